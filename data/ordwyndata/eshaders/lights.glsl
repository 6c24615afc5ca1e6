// The fixed-function lights, for either stage: the light model's ambient, then the active lights
// of the standard slot layout (directional lights in slots 0-1, point lights in 2-5, spot lights
// in 6-7), each with its diffuse and a Blinn specular term.
uniform int uActiveDirLights;
uniform int uActivePointLights;
uniform int uActiveSpotLights;

void LightAdd(int i, vec3 L, float atten, vec3 N, vec3 V, inout vec3 diffuse, inout vec3 specular) {
  float nl = max(dot(N, L), 0.0);
  diffuse += atten * nl * gl_FrontLightProduct[i].diffuse.rgb;
  if (nl > 0.0) {
    float nh = max(dot(N, normalize(L + V)), 0.0);
    specular += atten * pow(nh, gl_FrontMaterial.shininess) * gl_FrontLightProduct[i].specular.rgb;
  }
}

float LightAttenuation(int i, float d) {
  return 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * d +
                gl_LightSource[i].quadraticAttenuation * d * d);
}

void Lights(vec3 ec, vec3 N, out vec3 diffuse, out vec3 specular) {
  vec3 V = normalize(-ec);
  diffuse = gl_FrontLightModelProduct.sceneColor.rgb;
  specular = vec3(0.0);
  for (int k = 0; k < 2; k++) {
    if (k < uActiveDirLights)
      LightAdd(k, normalize(gl_LightSource[k].position.xyz), 1.0, N, V, diffuse, specular);
  }
  for (int k = 0; k < 4; k++) {
    if (k < uActivePointLights) {
      vec3 d = gl_LightSource[2 + k].position.xyz - ec;
      float dist = length(d);
      LightAdd(2 + k, d / dist, LightAttenuation(2 + k, dist), N, V, diffuse, specular);
    }
  }
  for (int k = 0; k < 2; k++) {
    if (k < uActiveSpotLights) {
      vec3 d = gl_LightSource[6 + k].position.xyz - ec;
      float dist = length(d);
      vec3 L = d / dist;
      float sd = dot(-L, normalize(gl_LightSource[6 + k].spotDirection));
      float a = 0.0;
      if (sd >= gl_LightSource[6 + k].spotCosCutoff)
        a = LightAttenuation(6 + k, dist) * pow(max(sd, 0.0), gl_LightSource[6 + k].spotExponent);
      LightAdd(6 + k, L, a, N, V, diffuse, specular);
    }
  }
}
