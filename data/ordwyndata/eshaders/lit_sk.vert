// Skinned, lit per fragment.
vec4 EyePosition(vec4 p);
vec4 SkinPosition(vec4 p);
vec3 SkinNormal(vec3 n);
varying vec4 vEc;
varying vec3 vNormal;

void main() {
  vEc = EyePosition(SkinPosition(gl_Vertex));
  vNormal = gl_NormalMatrix * SkinNormal(gl_Normal);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = gl_ProjectionMatrix * vEc;
}
