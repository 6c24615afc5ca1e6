# The program shaderS: its sources are compiled with the render-option prelude in front.
Name: shaderS
Descr: Verts Only (for shadow map passes)
VertShader: pos.vert
FragShader: colour.frag
