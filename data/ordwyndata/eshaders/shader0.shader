# The program shader0: its sources are compiled with the render-option prelude in front.
Name: shader0
VertShader: tex.vert
VertShader: eye.vert
FragShader: tex.frag
UniformData: int uTex0 0
