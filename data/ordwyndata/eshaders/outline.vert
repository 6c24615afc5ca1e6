// The outline pass: the surface pushed out along its normals by uExtrude, in uColor.
uniform vec4 uColor;
uniform float uExtrude;

void main() {
  gl_FrontColor = uColor;
  gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.xyz + gl_Normal * uExtrude, 1.0);
}
