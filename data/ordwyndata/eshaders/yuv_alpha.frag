// Video with alpha: the picture is stacked, its colour in the upper half and its alpha as luma in
// the lower half. The colour comes from the Y, U and V planes (video range, BT.601) of the upper
// half, the alpha from the luma of the same point in the lower half.
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec2 top = vec2(uv.s, uv.t * 0.5);
  vec2 low = vec2(uv.s, uv.t * 0.5 + 0.5);
  float y = 1.164 * (texture2D(uTex0, top).r - 0.0625);
  float u = texture2D(uTex1, top).r - 0.5;
  float v = texture2D(uTex2, top).r - 0.5;
  vec3 rgb = vec3(y + 1.596 * v, y - 0.392 * u - 0.813 * v, y + 2.017 * u);
  gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), texture2D(uTex0, low).r) * gl_Color;
}
