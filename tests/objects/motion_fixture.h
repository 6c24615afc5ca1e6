// A fresh object world with the payload builders, a log to read LOCKUP codes from, stand-ins
// that record the sound and effect calls, and builders of the objects that move others.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "obj_fixture.h"
#include "objects/anim.h"
#include "objects/col.h"
#include "objects/objects.h"
#include "objects/xform.h"
#include "support/payload_fixture.h"
#include "support/testroot.h"

namespace objtest {

// Sets up a test world whose sound, effect and render-flag hooks use one global record, and builds
// the objects that animate, move or attach others. SetUp installs the hooks after the base set-up,
// because that clears them. A test then builds a tree and can compare gMotion.calls, or the lockup
// codes in the log, with what it expects. Most builders go through Kid, which links a new object
// under its owner or at the root.
inline Obj* O(ObjHead& h) { return &h.o; }

// Global because the hooks are lambdas without captures, which can't reach the fixture object. The
// strings stand in the order the hooks ran, and renderFlags is what a test sets for the hook to
// return.
struct MotionCalls {
  std::vector<std::string> calls;
  uint32_t renderFlags = 0;
};
inline MotionCalls gMotion;

class MotionTest : public ObjTest {
 protected:
  void SetUp() override {
    root_ = std::make_unique<qtest::TempRoot>();
    ObjTest::SetUp();
    gMotion = MotionCalls{};
    ObjHooks h = {};
    h.renderFlags = [] { return gMotion.renderFlags; };
    h.sndPlayVol = [](const char* name, int volume) {
      gMotion.calls.push_back("vol " + std::string(name) + " " + std::to_string(volume));
    };
    h.sndPlayAtObject = [](const char* name, uint32_t oid) {
      gMotion.calls.push_back("at " + std::string(name) + " " + std::to_string(oid));
    };
    h.fxgroupLaunchAtNode = [](const char* group, const char* node, const float* o, uint32_t oid) {
      char text[160];
      // %g drops trailing zeros, so group g, node n and offset 0, 1.5, 2 on object 7 give "fx g n
      // 0,1.5,2 7".
      snprintf(text, sizeof(text), "fx %s %s %g,%g,%g %u", group, node, o[0], o[1], o[2], oid);
      gMotion.calls.push_back(text);
    };
    ObjSetHooks(&h);
    ObjGetWorldRecord()->bridgeTime = 24.0f;
    ObjSetFrameClock(0, 0);
  }
  void TearDown() override {
    ObjTest::TearDown();
    ObjSetFrameClock(0, 0);
    root_.reset();
  }

  std::vector<int> Lockups() const {
    std::vector<int> codes;
    std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
    // The marker is 8 characters long, so atoi starts right at the number and stops at the first
    // non-digit: "LOCKUP: 12 x" gives 12.
    for (size_t p = log.find("LOCKUP: "); p != std::string::npos; p = log.find("LOCKUP: ", p + 1))
      codes.push_back(atoi(log.c_str() + p + 8));
    return codes;
  }
  std::string Log() const { return root_->read("ordwynuser/log/syslog_tz5.txt"); }

  // ---- Builders: each new child is appended to the owner's child list ----
 public:
  template <typename T>
  static T* Kid(Obj* owner, int kind, uint32_t flags = 0, size_t extra = 0) {
    T* t = nullptr;
    // Without an owner the root placement is added to the flags. With one the object is appended
    // below instead, so siblings stand in the order of the calls.
    EXPECT_EQ(ObjAllocT(&t, kind, flags | (owner ? 0u : uint32_t(OBJA_ROOT)), extra), 0);
    if (owner) NodeListAppend(ObjKids(owner), &t->h.o.lnk);
    return t;
  }
  static ObjDisp* Disp(Obj* owner = nullptr) { return Kid<ObjDisp>(owner, OBJ_DISP, OBJA_KIDS); }
  static ObjCam* Cam(uint16_t flags = 0, Obj* owner = nullptr) {
    auto* c = Kid<ObjCam>(owner, OBJ_CAM, OBJA_KIDS);
    c->camFlags = flags;
    // 60 degrees in radians.
    c->fov = 1.0471975f;
    c->aspect = 4.0f / 3.0f;
    c->nearClip = 1;
    c->farClip = 1000;
    return c;
  }
  static ObjAniRes* Ani(Obj* owner, uint32_t flags = ANIF_APPLIED, int channel = 0) {
    auto* a = Kid<ObjAniRes>(owner, OBJ_ANI);
    a->aniFlags = flags;
    a->channel = uint8_t(channel);
    a->pose.scale[0] = a->pose.scale[1] = a->pose.scale[2] = 1;
    return a;
  }
  static ObjVel* Vel(Obj* owner, qtest::V3 angles, qtest::V3 translation, qtest::V3 scale = {1, 1, 1},
                     uint32_t flags = VELF_SCALE, int channel = 0) {
    auto* v = Kid<ObjVel>(owner, OBJ_VEL);
    for (int i = 0; i < 3; i++)
      v->angles[i] = angles[i], v->translation[i] = translation[i], v->scale[i] = scale[i];
    v->velFlags = flags;
    v->channel = uint8_t(channel);
    return v;
  }
  static ObjAttachment* Attach(Obj* owner, Obj* target, int mode = 0, int joint = 0,
                               uint32_t flags = 0) {
    auto* a = Kid<ObjAttachment>(owner, OBJ_ATTACHMENT, OBJA_KIDS | OBJA_KIDS_FIRST);
    // The target is held by id, not by pointer; a null target gives id 0.
    a->targetId = target ? target->oid : 0;
    a->jointMode = mode;
    a->jointIndex = joint;
    a->attachFlags = flags;
    return a;
  }
  static ObjAniChannel* Channel(Obj* owner, int number, int mode, float weight) {
    auto* c = Kid<ObjAniChannel>(owner, OBJ_ANICHANNEL, OBJA_KIDS | OBJA_KIDS_FIRST);
    c->channel = uint8_t(number);
    c->blendMode = mode;
    c->weight = weight;
    return c;
  }
  static ObjSk* Sk(Obj* owner, Res* skRes, uint16_t capacity) {
    ObjSk* sk = nullptr;
    EXPECT_EQ(ObjSkAlloc(&sk, capacity, 0), 0);
    sk->h.res = skRes;
    if (owner) NodeListAppend(ObjKids(owner), &sk->h.o.lnk);
    return sk;
  }
  static ObjCola* Probe(int list, qtest::V3 origin, qtest::V3 dir, float length, float radius = 0) {
    auto* p = Kid<ObjCola>(nullptr, OBJ_COLA);
    for (int i = 0; i < 3; i++) p->origin[i] = origin[i], p->direction[i] = dir[i];
    p->length = length;
    p->radius = radius;
    // The probe is filled in before it joins the list. Having no owner, it also got the root
    // placement in Kid.
    ObjColListAdd(list, p);
    return p;
  }

  qtest::PayloadFixture pay;
  std::unique_ptr<qtest::TempRoot> root_;
};

// Written as not (difference <= eps) so that a NaN fails: a comparison with NaN is false, so a
// plain > would let it pass. Stops at the first element that differs.
inline ::testing::AssertionResult Near(const float* a, const float* b, int n, float eps = 1e-4f) {
  for (int i = 0; i < n; i++)
    if (!(std::fabs(a[i] - b[i]) <= eps))
      return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult Near3(const float* a, qtest::V3 b, float eps = 1e-4f) {
  return Near(a, b.data(), 3, eps);
}

}  // namespace objtest
