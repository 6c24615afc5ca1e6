// The interpolated colour.
void main() {
  gl_FragColor = gl_Color;
}
