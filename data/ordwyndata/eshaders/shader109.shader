# The program shader109: its sources are compiled with the render-option prelude in front.
Name: shader109
Descr: Heat FX Shader
VertShader: heat.vert
FragShader: heat.frag
UniformData: int uTex0 0
UniformData: int uTex1 1
