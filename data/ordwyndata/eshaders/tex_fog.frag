// Texture unit 0 times the colour, shadowed and fogged: the standard program.
uniform sampler2D uTex0;
varying vec4 vEc;
vec3 Fogged(vec3 c);
float ShadowTerm(vec4 ec);

void main() {
  vec4 c = texture2D(uTex0, gl_TexCoord[0].st) * gl_Color;
  gl_FragColor = vec4(Fogged(c.rgb * ShadowTerm(vEc)), c.a);
}
