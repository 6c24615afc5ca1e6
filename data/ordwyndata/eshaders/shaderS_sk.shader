# The program shaderS_sk: its sources are compiled with the render-option prelude in front.
Name: shaderS_sk
VertShader: pos_sk.vert
VertShader: skin.vert
FragShader: colour.frag
VertData: aJoints 4
VertData: aWeights 5
