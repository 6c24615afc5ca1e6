// Texture times colour, in black and white.
uniform sampler2D uTex0;

void main() {
  vec4 c = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
  float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  gl_FragColor = vec4(g, g, g, c.a);
}
