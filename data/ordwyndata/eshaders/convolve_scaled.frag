// The bloom and glow blur: the weighted sum of the taps, scaled by uScale, opaque. With an inner
// kernel set (uInnerCount above 0) two blur passes run at once (kernel2.frag). With uPairSum set it
// adds no taps but the texel of uTex0 and of uTex1, scaled: both bloom levels in one composite.
#define KERNEL_TAPS 64
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uKernel[KERNEL_TAPS];
uniform vec2 uOffsets[KERNEL_TAPS];
uniform int uCount;
uniform int uInnerCount;
uniform int uPairSum;
uniform float uScale;

vec3 KernelSum2(vec2 uv, float scale);

vec3 KernelTap(vec2 p) { return texture2D(uTex0, p).rgb; }

void main() {
  vec2 uv = gl_TexCoord[0].st;
  if (uPairSum > 0) {
    gl_FragColor = vec4((texture2D(uTex0, uv).rgb + texture2D(uTex1, uv).rgb) * uScale, 1.0);
    return;
  }
  if (uInnerCount > 0) {
    gl_FragColor = vec4(KernelSum2(uv, uScale), 1.0);
    return;
  }
  vec3 sum = vec3(0.0);
  for (int i = 0; i < KERNEL_TAPS; i++) {
    if (i >= uCount) break;
    sum += uKernel[i] * texture2D(uTex0, uv + uOffsets[i]).rgb;
  }
  gl_FragColor = vec4(sum * uScale, 1.0);
}
