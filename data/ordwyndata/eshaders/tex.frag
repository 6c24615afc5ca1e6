// Texture unit 0 times the colour.
uniform sampler2D uTex0;

void main() {
  gl_FragColor = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
}
