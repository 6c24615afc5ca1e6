// Lit per vertex: the light sums go to the fragments, which add the texture.
vec4 EyePosition(vec4 p);
void Lights(vec3 ec, vec3 N, out vec3 diffuse, out vec3 specular);
varying vec3 vDiffuse;
varying vec3 vSpecular;
varying vec4 vEc;

void main() {
  vEc = EyePosition(gl_Vertex);
  Lights(vEc.xyz, normalize(gl_NormalMatrix * gl_Normal), vDiffuse, vSpecular);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = gl_ProjectionMatrix * vEc;
}
