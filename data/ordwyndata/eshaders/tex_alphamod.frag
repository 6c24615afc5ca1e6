// The texture's colour as it is, its alpha modulated by the colour's alpha.
uniform sampler2D uTex0;

void main() {
  vec4 t = texture2D(uTex0, gl_TexCoord[0].st);
  gl_FragColor = vec4(t.rgb, t.a * gl_Color.a);
}
