# The program shader0_sk: its sources are compiled with the render-option prelude in front.
Name: shader0_sk
VertShader: tex_sk.vert
VertShader: skin.vert
VertShader: eye.vert
FragShader: tex.frag
VertData: aJoints 4
VertData: aWeights 5
UniformData: int uTex0 0
