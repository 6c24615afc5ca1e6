// Lit per fragment: eye position and normal to the fragments.
vec4 EyePosition(vec4 p);
varying vec4 vEc;
varying vec3 vNormal;

void main() {
  vEc = EyePosition(gl_Vertex);
  vNormal = gl_NormalMatrix * gl_Normal;
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = gl_ProjectionMatrix * vEc;
}
