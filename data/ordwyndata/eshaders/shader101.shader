# The program shader101: its sources are compiled with the render-option prelude in front.
Name: shader101
Descr: Water FX
VertShader: bump.vert
VertShader: eye.vert
FragShader: water.frag
FragShader: fog.frag
FragShader: shadow.frag
FragShader: lights.glsl
VertData: aTangent 1
UniformData: int uTex0 0
UniformData: int uTex1 1
UniformData: int uShadMap 7
