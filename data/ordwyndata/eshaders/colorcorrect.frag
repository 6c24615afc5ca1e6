// The final composite: the input levels of the picture on unit 0 stretched from uInBlack over
// 1 / uInRangeInv, opaque.
uniform sampler2D uTex0;
uniform float uInBlack;
uniform float uInRangeInv;

void main() {
  vec3 c = texture2D(uTex0, gl_TexCoord[0].st).rgb;
  gl_FragColor = vec4(clamp((c - uInBlack) * uInRangeInv, 0.0, 1.0), 1.0);
}
