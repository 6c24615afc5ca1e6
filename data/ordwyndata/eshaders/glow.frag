// Glow: texture times colour, brightened by up to twice where its luminance passes
// uGlowThreshold, over a ramp of 1 / uGlowRamp.
uniform sampler2D uTex0;
uniform float uGlowThreshold;
uniform float uGlowRamp;

void main() {
  vec4 c = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
  float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  float g = clamp((l - uGlowThreshold) * uGlowRamp, 0.0, 1.0);
  gl_FragColor = vec4(c.rgb * (1.0 + g), c.a);
}
