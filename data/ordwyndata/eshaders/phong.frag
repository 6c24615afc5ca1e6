// Texture times colour lit per fragment, shadowed and fogged.
uniform sampler2D uTex0;
varying vec4 vEc;
varying vec3 vNormal;
vec3 Fogged(vec3 c);
float ShadowTerm(vec4 ec);
void Lights(vec3 ec, vec3 N, out vec3 diffuse, out vec3 specular);

void main() {
  vec4 base = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
  vec3 d, s;
  Lights(vEc.xyz, normalize(vNormal), d, s);
  gl_FragColor = vec4(Fogged((base.rgb * d + s) * ShadowTerm(vEc)), base.a);
}
