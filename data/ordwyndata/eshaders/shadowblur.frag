// The shadow blur: the weighted sum of the taps' first channel, as a grey intensity.
#define KERNEL_TAPS 64
uniform sampler2D uTex0;
uniform float uKernel[KERNEL_TAPS];
uniform vec2 uOffsets[KERNEL_TAPS];
uniform int uCount;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  float sum = 0.0;
  for (int i = 0; i < KERNEL_TAPS; i++) {
    if (i >= uCount) break;
    sum += uKernel[i] * texture2D(uTex0, uv + uOffsets[i]).r;
  }
  gl_FragColor = vec4(sum, sum, sum, 1.0);
}
