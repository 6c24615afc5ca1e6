# The program shader108b: its sources are compiled with the render-option prelude in front.
Name: shader108b
Descr: Glow Shader (vert color only)
VertShader: pos.vert
FragShader: colour.frag
