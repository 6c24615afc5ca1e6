# The program shader1_sk: its sources are compiled with the render-option prelude in front.
Name: shader1_sk
VertShader: tex2_sk.vert
VertShader: skin.vert
VertShader: eye.vert
FragShader: tex_fog.frag
FragShader: fog.frag
FragShader: shadow.frag
VertData: aJoints 4
VertData: aWeights 5
UniformData: int uTex0 0
UniformData: int uShadMap 7
