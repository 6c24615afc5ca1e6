// Blocks with a rim: lit per fragment, with a white rim where the surface turns away from the
// eye; shadowed and fogged.
uniform sampler2D uTex0;
varying vec4 vEc;
varying vec3 vNormal;
vec3 Fogged(vec3 c);
float ShadowTerm(vec4 ec);
void Lights(vec3 ec, vec3 N, out vec3 diffuse, out vec3 specular);

void main() {
  vec4 base = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
  vec3 N = normalize(vNormal);
  vec3 d, s;
  Lights(vEc.xyz, N, d, s);
  float edge = 1.0 - max(dot(N, normalize(-vEc.xyz)), 0.0);
  vec3 rim = vec3(0.35) * edge * edge;
  gl_FragColor = vec4(Fogged((base.rgb * d + s + rim) * ShadowTerm(vEc)), base.a);
}
