# The program shader4_sk: its sources are compiled with the render-option prelude in front.
Name: shader4_sk
VertShader: lit_sk.vert
VertShader: skin.vert
VertShader: eye.vert
FragShader: phong.frag
FragShader: fog.frag
FragShader: shadow.frag
FragShader: lights.glsl
VertData: aJoints 4
VertData: aWeights 5
UniformData: int uTex0 0
UniformData: int uShadMap 7
