// The shadow a fragment receives: with shadow maps, the depth comparison on texture unit 7 through
// that unit's texture matrix, darkened to uShadIntensity; without them, none.
#if USE_SHADMAPS
uniform sampler2DShadow uShadMap;
uniform float uShadIntensity;

float ShadowTerm(vec4 ec) {
  float lit = shadow2DProj(uShadMap, gl_TextureMatrix[7] * ec).r;
  return mix(uShadIntensity, 1.0, lit);
}
#else
float ShadowTerm(vec4 ec) {
  return 1.0;
}
#endif
