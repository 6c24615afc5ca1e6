# The program shader100b: its sources are compiled with the render-option prelude in front.
Name: shader100b
Descr: YUV Video w/ Alpha
VertShader: tex.vert
VertShader: eye.vert
FragShader: yuv_alpha.frag
UniformData: int uTex0 0
UniformData: int uTex1 1
UniformData: int uTex2 2
