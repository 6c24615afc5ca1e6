// Positions, in the current colour or the colour array.
void main() {
  gl_FrontColor = gl_Color;
  gl_Position = ftransform();
}
