// Linear fog from the GL fog settings. Between fogged objects the renderer moves the fog beyond
// the far plane, so this leaves a colour as it is unless fog is on for the object.
vec3 Fogged(vec3 c) {
  float f = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0);
  return mix(gl_Fog.color.rgb, c, f);
}
