// The bloom and glow blur: the weighted sum of the taps, scaled by uScale, opaque.
#define KERNEL_TAPS 64
uniform sampler2D uTex0;
uniform float uKernel[KERNEL_TAPS];
uniform vec2 uOffsets[KERNEL_TAPS];
uniform int uCount;
uniform float uScale;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < KERNEL_TAPS; i++) {
    if (i >= uCount) break;
    sum += uKernel[i] * texture2D(uTex0, uv + uOffsets[i]).rgb;
  }
  gl_FragColor = vec4(sum * uScale, 1.0);
}
