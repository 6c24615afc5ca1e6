# The program shader3_sk: its sources are compiled with the render-option prelude in front.
Name: shader3_sk
VertShader: gouraud_sk.vert
VertShader: skin.vert
VertShader: eye.vert
VertShader: lights.glsl
FragShader: gouraud.frag
FragShader: fog.frag
FragShader: shadow.frag
VertData: aJoints 4
VertData: aWeights 5
UniformData: int uTex0 0
UniformData: int uShadMap 7
