// Skinned and lit per vertex.
vec4 EyePosition(vec4 p);
vec4 SkinPosition(vec4 p);
vec3 SkinNormal(vec3 n);
void Lights(vec3 ec, vec3 N, out vec3 diffuse, out vec3 specular);
varying vec3 vDiffuse;
varying vec3 vSpecular;
varying vec4 vEc;

void main() {
  vEc = EyePosition(SkinPosition(gl_Vertex));
  Lights(vEc.xyz, normalize(gl_NormalMatrix * SkinNormal(gl_Normal)), vDiffuse, vSpecular);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = gl_ProjectionMatrix * vEc;
}
