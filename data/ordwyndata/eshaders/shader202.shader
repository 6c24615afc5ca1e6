# The program shader202: its sources are compiled with the render-option prelude in front.
Name: shader202
Descr: Blocks
VertShader: lit.vert
VertShader: eye.vert
FragShader: block_rim.frag
FragShader: fog.frag
FragShader: shadow.frag
FragShader: lights.glsl
UniformData: int uTex0 0
UniformData: int uShadMap 7
