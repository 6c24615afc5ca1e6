# The program shader106_sk: its sources are compiled with the render-option prelude in front.
Name: shader106_sk
Descr: Cell/Outline shader w/ skel anim
VertShader: outline_sk.vert
VertShader: skin.vert
FragShader: colour.frag
VertData: aJoints 4
VertData: aWeights 5
