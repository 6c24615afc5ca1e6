// Bloom hot spots: where r + g + b passes uThreshold (2.0 by default: only near-white parts),
// the colour scaled by how far it passes on the way to full white. With an inner kernel set
// (uInnerCount above 0) the hot spots of every tap are blurred by both kernels at once
// (kernel2.frag), as a bright pass followed by two blur passes would give.
uniform sampler2D uTex0;
uniform float uThreshold;
uniform int uInnerCount;

vec3 KernelSum2(vec2 uv, float scale);
vec3 Stored8(vec3 c);

vec3 KernelTap(vec2 p) {
  vec3 c = texture2D(uTex0, p).rgb;
  float sum = c.r + c.g + c.b;
  float k = clamp((sum - uThreshold) / max(3.0 - uThreshold, 0.0001), 0.0, 1.0);
  return Stored8(c * k);  // as the target of a bright pass on its own holds it
}

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec3 c = uInnerCount > 0 ? KernelSum2(uv, 1.0) : KernelTap(uv);
  gl_FragColor = vec4(c, 1.0);
}
