// Heat haze: texture set 0 carries the distortion map; set 1 is the fragment's place on the
// screen, through the bias matrix on texture unit 1.
void main() {
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = ftransform();
  gl_TexCoord[1] = gl_TextureMatrix[1] * gl_Position;
}
