// Texture times colour under the light sums of the vertices, shadowed and fogged.
uniform sampler2D uTex0;
varying vec3 vDiffuse;
varying vec3 vSpecular;
varying vec4 vEc;
vec3 Fogged(vec3 c);
float ShadowTerm(vec4 ec);

void main() {
  vec4 base = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
  float s = ShadowTerm(vEc);
  gl_FragColor = vec4(Fogged((base.rgb * vDiffuse + vSpecular) * s), base.a);
}
