// Skinned positions with texture coordinate sets 0 and 1 and the colour.
vec4 EyePosition(vec4 p);
vec4 SkinPosition(vec4 p);
varying vec4 vEc;

void main() {
  vEc = EyePosition(SkinPosition(gl_Vertex));
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;
  gl_Position = gl_ProjectionMatrix * vEc;
}
