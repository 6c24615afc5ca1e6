# The program shader2_sk: its sources are compiled with the render-option prelude in front.
Name: shader2_sk
VertShader: tex2_sk.vert
VertShader: skin.vert
VertShader: eye.vert
FragShader: tex2.frag
FragShader: fog.frag
FragShader: shadow.frag
VertData: aJoints 4
VertData: aWeights 5
UniformData: int uTex0 0
UniformData: int uTex1 1
UniformData: int uShadMap 7
