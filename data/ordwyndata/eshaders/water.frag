// Water: two copies of the normal map on unit 1 drift against each other with uTime; their sum
// bends the normal and shifts the surface texture on unit 0; lit per fragment and fogged.
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uTime;
varying vec4 vEc;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBitangent;
vec3 Fogged(vec3 c);
float ShadowTerm(vec4 ec);
void Lights(vec3 ec, vec3 N, out vec3 diffuse, out vec3 specular);

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec3 n1 = texture2D(uTex1, uv + vec2(uTime, uTime * 0.5)).xyz * 2.0 - 1.0;
  vec3 n2 = texture2D(uTex1, uv * 1.7 - vec2(uTime * 0.7, uTime)).xyz * 2.0 - 1.0;
  vec3 n = normalize(n1 + n2);
  vec4 base = texture2D(uTex0, uv + n.xy * 0.02) * gl_Color;
  vec3 N = normalize(n.x * vTangent + n.y * vBitangent + n.z * vNormal);
  vec3 d, s;
  Lights(vEc.xyz, N, d, s);
  gl_FragColor = vec4(Fogged((base.rgb * d + s) * ShadowTerm(vEc)), base.a);
}
