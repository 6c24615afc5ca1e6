# The program shader200: its sources are compiled with the render-option prelude in front.
Name: shader200
Descr: Hit FX
VertShader: tex.vert
VertShader: eye.vert
FragShader: hitfx.frag
UniformData: int uTex0 0
