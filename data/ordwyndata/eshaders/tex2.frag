// Two textures: the base on unit 0 times the light map on unit 1 (texture set 1), times the
// colour; shadowed and fogged.
uniform sampler2D uTex0;
uniform sampler2D uTex1;
varying vec4 vEc;
vec3 Fogged(vec3 c);
float ShadowTerm(vec4 ec);

void main() {
  vec4 c = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
  vec3 map = texture2D(uTex1, gl_TexCoord[1].st).rgb;
  gl_FragColor = vec4(Fogged(c.rgb * map * ShadowTerm(vEc)), c.a);
}
