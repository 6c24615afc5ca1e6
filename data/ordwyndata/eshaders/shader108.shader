# The program shader108: its sources are compiled with the render-option prelude in front.
Name: shader108
Descr: Glow Shader
VertShader: tex.vert
VertShader: eye.vert
FragShader: glow.frag
UniformData: int uTex0 0
