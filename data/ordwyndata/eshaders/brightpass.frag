// Bloom hot spots: where r + g + b passes uThreshold (2.0 by default: only near-white parts),
// the colour scaled by how far it passes on the way to full white.
uniform sampler2D uTex0;
uniform float uThreshold;

void main() {
  vec3 c = texture2D(uTex0, gl_TexCoord[0].st).rgb;
  float sum = c.r + c.g + c.b;
  float k = clamp((sum - uThreshold) / max(3.0 - uThreshold, 0.0001), 0.0, 1.0);
  gl_FragColor = vec4(c * k, 1.0);
}
