# The program shader3: its sources are compiled with the render-option prelude in front.
Name: shader3
VertShader: gouraud.vert
VertShader: eye.vert
VertShader: lights.glsl
FragShader: gouraud.frag
FragShader: fog.frag
FragShader: shadow.frag
UniformData: int uTex0 0
UniformData: int uShadMap 7
