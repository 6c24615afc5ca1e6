// A hit flash: the texture turned toward the colour by the colour's alpha; the texture's alpha.
uniform sampler2D uTex0;

void main() {
  vec4 t = texture2D(uTex0, gl_TexCoord[0].st);
  gl_FragColor = vec4(mix(t.rgb, gl_Color.rgb, gl_Color.a), t.a);
}
