# The program shader6: its sources are compiled with the render-option prelude in front.
Name: shader6
VertShader: bump.vert
VertShader: eye.vert
FragShader: bump_gloss.frag
FragShader: fog.frag
FragShader: shadow.frag
FragShader: lights.glsl
VertData: aTangent 1
UniformData: int uTex0 0
UniformData: int uTex1 1
UniformData: int uShadMap 7
