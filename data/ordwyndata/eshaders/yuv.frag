// Video: the Y, U and V planes on units 0, 1 and 2 (video range, BT.601) to RGB, times the colour.
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  float y = 1.164 * (texture2D(uTex0, uv).r - 0.0625);
  float u = texture2D(uTex1, uv).r - 0.5;
  float v = texture2D(uTex2, uv).r - 0.5;
  vec3 rgb = vec3(y + 1.596 * v, y - 0.392 * u - 0.813 * v, y + 2.017 * u);
  gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0) * gl_Color;
}
