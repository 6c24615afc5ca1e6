// Heat haze: the screen on unit 1 seen through the distortion map on unit 0 (red and green the
// offset around 0.5, alpha its strength and the coverage).
uniform sampler2D uTex0;
uniform sampler2D uTex1;

void main() {
  vec4 d = texture2D(uTex0, gl_TexCoord[0].st);
  vec2 screen = gl_TexCoord[1].st / gl_TexCoord[1].q + (d.rg - 0.5) * (0.05 * d.a);
  gl_FragColor = vec4(texture2D(uTex1, screen).rgb, d.a * gl_Color.a);
}
