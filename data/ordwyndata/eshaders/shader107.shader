# The program shader107: its sources are compiled with the render-option prelude in front.
Name: shader107
Descr: Shadow convolver
VertShader: tex.vert
VertShader: eye.vert
FragShader: shadowblur.frag
UniformData: int uTex0 0
