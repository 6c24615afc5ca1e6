# The program shader102: its sources are compiled with the render-option prelude in front.
Name: shader102
Descr: Quick Bloom Hot Spot Finder
VertShader: tex.vert
VertShader: eye.vert
FragShader: brightpass.frag
FragShader: kernel2.frag
UniformData: int uTex0 0
