# The program shader110: its sources are compiled with the render-option prelude in front.
Name: shader110
Descr: Tex color w/ alpha modulate
VertShader: tex.vert
VertShader: eye.vert
FragShader: tex_alphamod.frag
UniformData: int uTex0 0
