# The program shader103: its sources are compiled with the render-option prelude in front.
Name: shader103
Descr: GP convolver
VertShader: tex.vert
VertShader: eye.vert
FragShader: convolve.frag
UniformData: int uTex0 0
