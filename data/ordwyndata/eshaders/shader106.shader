# The program shader106: its sources are compiled with the render-option prelude in front.
Name: shader106
Descr: Cell/Outline shader
VertShader: outline.vert
FragShader: colour.frag
