# The program shader2: its sources are compiled with the render-option prelude in front.
Name: shader2
VertShader: tex2.vert
VertShader: eye.vert
FragShader: tex2.frag
FragShader: fog.frag
FragShader: shadow.frag
UniformData: int uTex0 0
UniformData: int uTex1 1
UniformData: int uShadMap 7
