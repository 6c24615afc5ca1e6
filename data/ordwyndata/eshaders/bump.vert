// Lit per fragment through a normal map: the tangent frame (aTangent, its w the handedness of
// the bitangent) goes to the fragments in eye space.
vec4 EyePosition(vec4 p);
attribute vec4 aTangent;
varying vec4 vEc;
varying vec3 vNormal;
varying vec3 vTangent;
varying vec3 vBitangent;

void main() {
  vEc = EyePosition(gl_Vertex);
  vNormal = normalize(gl_NormalMatrix * gl_Normal);
  vTangent = normalize(gl_NormalMatrix * aTangent.xyz);
  vBitangent = cross(vNormal, vTangent) * aTangent.w;
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = gl_ProjectionMatrix * vEc;
}
