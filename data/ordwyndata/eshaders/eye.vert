// A vertex in eye space, with the fog coordinate the fixed pipeline would give it.
vec4 EyePosition(vec4 p) {
  vec4 ec = gl_ModelViewMatrix * p;
  gl_FogFragCoord = abs(ec.z);
  return ec;
}
