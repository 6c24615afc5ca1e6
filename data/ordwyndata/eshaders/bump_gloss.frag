// As the normal-mapped program, with the specular term scaled by the normal map's alpha (gloss).
uniform sampler2D uTex0;
uniform sampler2D uTex1;
varying vec4 vEc;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBitangent;
vec3 Fogged(vec3 c);
float ShadowTerm(vec4 ec);
void Lights(vec3 ec, vec3 N, out vec3 diffuse, out vec3 specular);

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec4 base = texture2D(uTex0, uv) * gl_Color;
  vec4 map = texture2D(uTex1, uv);
  vec3 n = map.xyz * 2.0 - 1.0;
  vec3 N = normalize(n.x * vTangent + n.y * vBitangent + n.z * vNormal);
  vec3 d, s;
  Lights(vEc.xyz, N, d, s);
  gl_FragColor = vec4(Fogged((base.rgb * d + s * map.a) * ShadowTerm(vEc)), base.a);
}
