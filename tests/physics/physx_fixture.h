// A physics world over a fresh object world per test: display objects with geometry records of
// their own (unit boxes by default), vel children, and frames stepped on an injected clock.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <deque>
#include <vector>

#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "physics/physics.h"
#include "support/testroot.h"

namespace physxtest {

constexpr float kDeg = 57.2957795f;

// The 36 corners of a box's 12 triangles, centred on the origin.
inline std::vector<float> BoxTriangles(float hx, float hy, float hz) {
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                   {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<float> v;
  auto corner = [&](int i) {
    v.push_back(i & 1 ? hx : -hx);
    v.push_back(i & 2 ? hy : -hy);
    v.push_back(i & 4 ? hz : -hz);
  };
  for (const auto& f : kFaces) {
    corner(f[0]), corner(f[1]), corner(f[2]);
    corner(f[0]), corner(f[2]), corner(f[3]);
  }
  return v;
}

class PhysXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjSetHooks(nullptr);
    ObjSetIdCounter(0);
    ASSERT_EQ(ObjWorldReset(0), 0);
    clock_ = 0;
    ObjSetFrameClock(0, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(PhysXInit(), 0);
    initOutput_ = testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    PhysXClose();
    ObjClose();
    ObjSetHooks(nullptr);
  }

  // A geometry record of its own: the corners given, placed at position with angles.
  Res* Geometry(const std::vector<float>& corners, uint16_t flags = 0, const float* position = nullptr,
                const float* angles = nullptr) {
    positions_.push_back(corners);
    D3Data& d = d3_.emplace_back();
    d.flags = flags;
    d.vertexCount = (uint16_t)(corners.size() / 3);
    d.positions = positions_.back().data();
    for (int i = 0; i < 3; i++) {
      d.place.scale[i] = 1;
      d.place.translation[i] = position ? position[i] : 0;
      d.place.angles[i] = angles ? angles[i] : 0;
    }
    Res& r = res_.emplace_back();
    r.lnk.type = N2_RES;
    r.lnk.sub = RES_D3;
    r.data = &d;
    return &r;
  }

  ObjDisp* Disp(Res* geometry, const char* name = "box") {
    Obj* o = nullptr;
    EXPECT_EQ(ObjAlloc(&o, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
    auto* d = reinterpret_cast<ObjDisp*>(o);
    snprintf(d->h.name, sizeof d->h.name, "%s", name);
    d->h.res = geometry;
    return d;
  }

  ObjVel* Vel(Obj* owner, float x = 0, float y = 0, float z = 0) {
    Obj* o = nullptr;
    EXPECT_EQ(ObjAlloc(&o, OBJ_VEL, sizeof(ObjVel), OBJA_UNLINKED), 0);
    NodeListAppend(ObjKids(owner), &o->lnk);
    auto* v = reinterpret_cast<ObjVel*>(o);
    v->translation[0] = x, v->translation[1] = y, v->translation[2] = z;
    for (float& s : v->scale) s = 1;
    return v;
  }

  // A unit box with a vel child at (x, y, z).
  Obj* Box(float x, float y, float z, ObjVel** vel = nullptr, const char* name = "box") {
    ObjDisp* d = Disp(Geometry(BoxTriangles(0.5f, 0.5f, 0.5f)), name);
    ObjVel* v = Vel(&d->h.o, x, y, z);
    if (vel) *vel = v;
    return &d->h.o;
  }

  // A static base of half extents (3, 0.5, 3) whose top is at y = 0.
  Obj* Base() {
    float at[3] = {0, -0.5f, 0};
    ObjDisp* d = Disp(Geometry(BoxTriangles(3, 0.5f, 3), 0, at), "base");
    EXPECT_EQ(PhysXAddStatic(&d->h.o), 0);
    return &d->h.o;
  }

  void Frame(int ms = 17) {
    clock_ += (uint32_t)ms;
    ObjSetFrameClock(ms, clock_);
    PhysXStep();
  }
  void Frames(int n, int ms = 17) {
    for (int i = 0; i < n; i++) Frame(ms);
  }

  // The scene's first actor (the ground while nothing was released before it).
  static SdkActor* FirstActor() {
    SdkActor* a = nullptr;
    SdkSceneGetActors(PhysXGetScene(), &a, 1);
    return a;
  }
  static SdkActor* Actor(Obj* o) { return o ? PhysXFindActor(o->oid) : nullptr; }
  static ObjVel* VelOf(Obj* o) { return reinterpret_cast<ObjVel*>(ObjFindVel(o)); }

  // Degrees from upright, whatever the turn about y and the quaternion's sign.
  static float TiltDegrees(Obj* o) {
    SdkQuat q = SdkActorGlobalOrientationQuat(Actor(o));
    float up = 1 - 2 * (q.x * q.x + q.z * q.z);  // the y axis's y component after the turn
    up = up > 1 ? 1 : (up < -1 ? -1 : up);
    return std::acos(up) * kDeg;
  }

  std::deque<std::vector<float>> positions_;
  std::deque<D3Data> d3_;
  std::deque<Res> res_;
  uint32_t clock_ = 0;
  std::string initOutput_;
  qtest::TempRoot root_;
};

}  // namespace physxtest
