# The program shader201: its sources are compiled with the render-option prelude in front.
Name: shader201
Descr: Blocks
VertShader: lit.vert
VertShader: eye.vert
FragShader: phong.frag
FragShader: fog.frag
FragShader: shadow.frag
FragShader: lights.glsl
UniformData: int uTex0 0
UniformData: int uShadMap 7
