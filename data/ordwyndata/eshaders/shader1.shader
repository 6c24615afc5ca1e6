# The program shader1: its sources are compiled with the render-option prelude in front.
Name: shader1
VertShader: tex2.vert
VertShader: eye.vert
FragShader: tex_fog.frag
FragShader: fog.frag
FragShader: shadow.frag
UniformData: int uTex0 0
UniformData: int uShadMap 7
