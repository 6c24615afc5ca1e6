# The program shaderC: its sources are compiled with the render-option prelude in front.
Name: shaderC
VertShader: pos.vert
FragShader: colour.frag
