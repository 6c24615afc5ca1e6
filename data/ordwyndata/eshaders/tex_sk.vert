// Skinned positions with texture coordinate set 0 and the colour.
vec4 EyePosition(vec4 p);
vec4 SkinPosition(vec4 p);

void main() {
  vec4 ec = EyePosition(SkinPosition(gl_Vertex));
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = gl_ProjectionMatrix * ec;
}
