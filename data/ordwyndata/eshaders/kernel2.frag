// Two blur passes in one: the outer kernel's taps (uKernel, uOffsets, uCount) over what the inner
// kernel (uInnerKernel, uInnerOffsets, uInnerCount) would have written at each of them. A tap
// position is clamped to the texel centres of the target that pass would have written
// (uOuterClamp, uInnerClamp: min x, min y, max x, max y), as sampling that target clamps it, and
// each inner sum is scaled, kept within 0..1 and rounded to 8 bits as that target would have
// stored it.
#define KERNEL_TAPS 64
uniform float uKernel[KERNEL_TAPS];
uniform vec2 uOffsets[KERNEL_TAPS];
uniform int uCount;
uniform float uInnerKernel[KERNEL_TAPS];
uniform vec2 uInnerOffsets[KERNEL_TAPS];
uniform int uInnerCount;
uniform vec4 uOuterClamp;
uniform vec4 uInnerClamp;

vec3 KernelTap(vec2 p);

// A colour as an 8-bit target stores it.
vec3 Stored8(vec3 c) { return floor(c * 255.0 + 0.5) / 255.0; }

vec3 KernelSum2(vec2 uv, float scale) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < KERNEL_TAPS; i++) {
    if (i >= uCount) break;
    vec2 q = clamp(uv + uOffsets[i], uOuterClamp.xy, uOuterClamp.zw);
    vec3 inner = vec3(0.0);
    for (int j = 0; j < KERNEL_TAPS; j++) {
      if (j >= uInnerCount) break;
      inner += uInnerKernel[j] * KernelTap(clamp(q + uInnerOffsets[j], uInnerClamp.xy, uInnerClamp.zw));
    }
    sum += uKernel[i] * Stored8(clamp(inner * scale, 0.0, 1.0));
  }
  return sum * scale;
}
