# The program shader6_sk: its sources are compiled with the render-option prelude in front.
Name: shader6_sk
VertShader: bump_sk.vert
VertShader: skin.vert
VertShader: eye.vert
FragShader: bump_gloss.frag
FragShader: fog.frag
FragShader: shadow.frag
FragShader: lights.glsl
VertData: aTangent 1
VertData: aJoints 4
VertData: aWeights 5
UniformData: int uTex0 0
UniformData: int uTex1 1
UniformData: int uShadMap 7
