# The program shader103b: its sources are compiled with the render-option prelude in front.
Name: shader103b
Descr: Bloom/glow convolver
VertShader: tex.vert
VertShader: eye.vert
FragShader: convolve_scaled.frag
FragShader: kernel2.frag
UniformData: int uTex0 0
UniformData: int uTex1 1
