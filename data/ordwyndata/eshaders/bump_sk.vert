// Skinned, lit per fragment through a normal map.
vec4 EyePosition(vec4 p);
vec4 SkinPosition(vec4 p);
vec3 SkinNormal(vec3 n);
attribute vec4 aTangent;
varying vec4 vEc;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBitangent;

void main() {
  vEc = EyePosition(SkinPosition(gl_Vertex));
  vNormal = normalize(gl_NormalMatrix * SkinNormal(gl_Normal));
  vTangent = normalize(gl_NormalMatrix * SkinNormal(aTangent.xyz));
  vBitangent = cross(vNormal, vTangent) * aTangent.w;
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = gl_ProjectionMatrix * vEc;
}
