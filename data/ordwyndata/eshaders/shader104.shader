# The program shader104: its sources are compiled with the render-option prelude in front.
Name: shader104
Descr: Box blur convolver
VertShader: tex.vert
VertShader: eye.vert
FragShader: boxblur.frag
UniformData: int uTex0 0
