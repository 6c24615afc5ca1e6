# The program shader111: its sources are compiled with the render-option prelude in front.
Name: shader111
Descr: Tex + vert color + B&W
VertShader: tex.vert
VertShader: eye.vert
FragShader: tex_bw.frag
UniformData: int uTex0 0
