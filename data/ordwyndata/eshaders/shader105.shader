# The program shader105: its sources are compiled with the render-option prelude in front.
Name: shader105
Descr: Color Correction
VertShader: tex.vert
VertShader: eye.vert
FragShader: colorcorrect.frag
UniformData: int uTex0 0
