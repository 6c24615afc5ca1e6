// Skinning: up to four joints per vertex, their numbers in aJoints and their weights in aWeights,
// each joint's matrix in uSkelMats.
#define SKIN_BONES 64
attribute vec4 aJoints;
attribute vec4 aWeights;
uniform mat4 uSkelMats[SKIN_BONES];

vec4 SkinPosition(vec4 p) {
  vec4 r = aWeights.x * (uSkelMats[int(aJoints.x)] * p);
  r += aWeights.y * (uSkelMats[int(aJoints.y)] * p);
  r += aWeights.z * (uSkelMats[int(aJoints.z)] * p);
  r += aWeights.w * (uSkelMats[int(aJoints.w)] * p);
  return r;
}

vec3 SkinNormal(vec3 n) {
  vec4 d = vec4(n, 0.0);
  vec4 r = aWeights.x * (uSkelMats[int(aJoints.x)] * d);
  r += aWeights.y * (uSkelMats[int(aJoints.y)] * d);
  r += aWeights.z * (uSkelMats[int(aJoints.z)] * d);
  r += aWeights.w * (uSkelMats[int(aJoints.w)] * d);
  return r.xyz;
}
