// Bloom hot spots: only what is brighter than uThreshold, by how much it is brighter.
uniform sampler2D uTex0;
uniform float uThreshold;

void main() {
  vec3 c = texture2D(uTex0, gl_TexCoord[0].st).rgb;
  float l = dot(c, vec3(0.299, 0.587, 0.114));
  gl_FragColor = vec4(c * (max(l - uThreshold, 0.0) / max(l, 0.0001)), 1.0);
}
