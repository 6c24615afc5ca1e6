// The outline pass of a skinned surface.
vec4 SkinPosition(vec4 p);
vec3 SkinNormal(vec3 n);
uniform vec4 uColor;
uniform float uExtrude;

void main() {
  vec4 p = SkinPosition(gl_Vertex);
  gl_FrontColor = uColor;
  vec3 n = normalize(SkinNormal(gl_Normal));
  gl_Position = gl_ModelViewProjectionMatrix * vec4(p.xyz + n * uExtrude, 1.0);
}
