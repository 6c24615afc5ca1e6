# The program shader100: its sources are compiled with the render-option prelude in front.
Name: shader100
Descr: YUV Video
VertShader: tex.vert
VertShader: eye.vert
FragShader: yuv.frag
UniformData: int uTex0 0
UniformData: int uTex1 1
UniformData: int uTex2 2
