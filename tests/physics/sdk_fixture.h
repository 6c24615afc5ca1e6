// A scene set up the way the game sets up its world: skin width 0.05, gravity (0, -20, 0), the
// default material (restitution 0.3, friction 0.5 and 0.4), frames of 1/60 s; with a cooked unit
// cube and helpers to build and step.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics/sdk/sdk.h"

namespace sdktest {

constexpr float kFrame = 1.0f / 60.0f;
// Degrees in a radian, 180 / pi.
constexpr float kDeg = 57.2957795f;

inline SdkVec3 V(float x, float y, float z) { return {x, y, z}; }
inline float Len(SdkVec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The angle in degrees of an actor's rotation away from upright (any turn about y included).
inline float TiltDegrees(const SdkActor* a) {
  SdkQuat q = SdkActorGlobalOrientationQuat(a);
  // q and -q are the same rotation, so the sign of w is dropped. Rounding can leave |w| slightly
  // above 1, where acos would give NaN, hence the clamp. For w = 0.7071 the result is 90 degrees.
  float w = std::fabs(q.w) > 1 ? 1 : std::fabs(q.w);
  return 2 * std::acos(w) * kDeg;
}

// The corners of a box of the given half extents.
inline std::vector<float> BoxCorners(float hx, float hy, float hz) {
  std::vector<float> p;
  // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 is (hx, -hy, hz). Tests index
  // their triangles by this order, so changing it changes their meshes.
  for (int i = 0; i < 8; i++) {
    p.push_back(i & 1 ? hx : -hx);
    p.push_back(i & 2 ? hy : -hy);
    p.push_back(i & 4 ? hz : -hz);
  }
  return p;
}

class SdkTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so tests can use sdk, scene and cooking
  // without checking them.
  void SetUp() override {
    int err = -1;
    sdk = SdkCreate(SDK_VERSION, &err);
    ASSERT_NE(sdk, nullptr);
    ASSERT_EQ(err, SDK_CREATE_OK);
    ASSERT_EQ(SdkSetParameter(sdk, SDK_PARAM_SKIN_WIDTH, 0.05f), SDK_OK);
    SdkSceneDesc d;
    scene = SdkCreateScene(sdk, d);
    ASSERT_NE(scene, nullptr);
    SdkSceneSetGravity(scene, V(0, -20, 0));
    SdkMaterial* m0 = SdkSceneMaterial(scene, 0);
    SdkMaterialSetRestitution(m0, 0.3f);
    SdkMaterialSetStaticFriction(m0, 0.5f);
    SdkMaterialSetDynamicFriction(m0, 0.4f);
    cooking = SdkCookingGet(SDK_VERSION);
    ASSERT_EQ(SdkCookingInit(cooking), SDK_OK);
  }
  // The scene and its actors go with the SDK, so a test releases actors only when the release is
  // part of what it checks.
  void TearDown() override { SdkRelease(sdk); }

  SdkConvexMesh* Cube(float half = 0.5f) {
    std::vector<float> pts = BoxCorners(half, half, half);
    SdkConvexMeshDesc d;
    d.points = pts.data();
    d.pointCount = 8;
    SdkMemoryWriter w;
    if (SdkCookConvexMesh(cooking, d, w) != SDK_OK) return nullptr;
    // The reader works on the writer's bytes, so w has to outlive the creation of the mesh.
    SdkMemoryReader r(w.data(), w.size());
    return SdkCreateConvexMesh(sdk, r);
  }

  SdkActor* Static(const SdkShapeDesc& shape, SdkVec3 at, intptr_t user = -1) {
    // Leaving the body out is what makes the actor static.
    SdkActorDesc d;
    d.shape = &shape;
    d.globalPose.t = at;
    d.userData = user;
    return SdkSceneCreateActor(scene, d);
  }

  SdkActor* Dynamic(const SdkShapeDesc& shape, SdkVec3 at, float density, intptr_t user = 0) {
    // The body's mass is left at its default, so the mass follows from density and the shape's
    // volume.
    SdkBodyDesc body;
    SdkActorDesc d;
    d.shape = &shape;
    d.body = &body;
    d.density = density;
    d.globalPose.t = at;
    d.userData = user;
    return SdkSceneCreateActor(scene, d);
  }

  SdkShapeDesc BoxShape(float hx, float hy, float hz) {
    SdkShapeDesc s;
    s.type = SDK_SHAPE_BOX;
    s.halfExtents = V(hx, hy, hz);
    return s;
  }

  SdkShapeDesc ConvexShape(SdkConvexMesh* m) {
    SdkShapeDesc s;
    s.type = SDK_SHAPE_CONVEX;
    s.convexMesh = m;
    s.flags = SDK_SF_POINT_CONTACT_FORCE;
    return s;
  }

  SdkShapeDesc Ground(float y = 0) {
    SdkShapeDesc s;
    s.type = SDK_SHAPE_PLANE;
    s.planeNormal = V(0, 1, 0);
    s.planeDistance = y;
    return s;
  }

  // The game's block material: no bounce, friction 1.
  uint16_t BlockMaterial() {
    SdkMaterialDesc d;
    d.restitution = 0;
    d.staticFriction = 1;
    d.dynamicFriction = 1;
    SdkMaterial* m = SdkSceneCreateMaterial(scene, d);
    // Index 0 is the default material, used here if the new one cannot be made.
    return m ? SdkMaterialIndex(m) : 0;
  }

  bool Step(float dt = kFrame) {
    if (SdkSceneSimulate(scene, dt) != SDK_OK) return false;
    // Starting from 1 means a step passes only if the fetch itself writes 0.
    unsigned err = 1;
    bool ok = SdkSceneFetchResults(scene, &err);
    return ok && err == 0;
  }

  void Run(int frames, float dt = kFrame) {
    // ASSERT_TRUE returns from Run alone: after a failed step the calling test goes on to its next
    // line, already marked as failed.
    for (int i = 0; i < frames; i++) ASSERT_TRUE(Step(dt));
  }

  SdkPhysics* sdk = nullptr;
  SdkScene* scene = nullptr;
  SdkCooking* cooking = nullptr;
};

}  // namespace sdktest
