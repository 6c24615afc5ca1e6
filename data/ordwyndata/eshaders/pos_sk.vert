// Skinned positions, in the current colour or the colour array.
vec4 SkinPosition(vec4 p);

void main() {
  gl_FrontColor = gl_Color;
  gl_Position = gl_ModelViewProjectionMatrix * SkinPosition(gl_Vertex);
}
