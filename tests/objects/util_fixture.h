// The fixture of the camera, pick and object-utility tests: a motion world with the resources of
// the test found by name through the hooks, the calls of the layers above recorded as text, and
// builders of skinned display objects and part groups with collision meshes.
#pragma once
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/qmath.h"
#include "core/wnd.h"
#include "motion_fixture.h"
#include "objects/cam.h"
#include "objects/util.h"

namespace objtest {

struct UtilCalls {
  std::vector<Res*> resources;     // what the resource hooks find, by name and type
  std::vector<std::string> calls;  // command texts run, sounds, physics, video
  std::vector<Obj*> owners;        // the owner of each command text run
  Obj* created = nullptr;          // what a "create(" text leaves in the run record
  intptr_t value = 0;
  int execResult = 0;
};
inline UtilCalls gUtil;

class UtilTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    gUtil = UtilCalls{};
    ObjHooks h = {};
    h.resFind = [](const char* name, int type) -> Res* {
      for (Res* r : gUtil.resources)
        if (r->lnk.sub == type && strncasecmp(r->name, name, sizeof(r->name)) == 0) return r;
      return nullptr;
    };
    h.resFindByName = [](N2*, const char* name, int*, int) -> Res* {
      for (Res* r : gUtil.resources)
        if (strncasecmp(r->name, name, sizeof(r->name)) == 0) return r;
      return nullptr;
    };
    h.execStringEx = [](Obj* owner, intptr_t* run, void*, const char* text) {
      gUtil.calls.push_back(text);
      gUtil.owners.push_back(owner);
      if (gUtil.execResult < 0) return gUtil.execResult;
      run[2] = reinterpret_cast<intptr_t>(gUtil.created);
      run[4] = gUtil.value;
      return 0;
    };
    h.sndPlayNum = [](int n) {
      gUtil.calls.push_back("snd " + std::to_string(n));
      return 0;
    };
    h.physAddDynamic = [](Obj* o, float mass) {
      gUtil.calls.push_back("dyn " + Name(&o->lnk) + " " + std::to_string(int(mass)));
      return 0;
    };
    h.physSetNonCollideGroup = [](Obj* o, int g) {
      gUtil.calls.push_back("group " + Name(&o->lnk) + " " + std::to_string(g));
      return 0;
    };
    h.physJointCreate = [](Obj* a, Obj* b, float force, float torque) {
      gUtil.calls.push_back("joint " + Name(&a->lnk) + " " + Name(&b->lnk) +
                            (force == 2147483648.0f && torque == 2147483648.0f ? " unbreakable" : ""));
      return 0;
    };
    h.videoUnbind = [](const char* pattern) {
      gUtil.calls.push_back(std::string("unbind ") + pattern);
      return 1;
    };
    ObjSetHooks(&h);
    FbSetMode(FbModeByName("1366x768"));
  }
  void TearDown() override {
    FbInit();
    MotionTest::TearDown();
  }

 public:
  Res* Keep(Res* r) {
    gUtil.resources.push_back(r);
    return r;
  }

  static const float* Identity() {
    static const float id[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    return id;
  }

  // A square of side 2 in the plane z = 0 of a joint, as two triangles.
  static qtest::PayloadFixture::Cell SquareCell(int joint, float half = 1) {
    qtest::PayloadFixture::Cell c = {};
    c.joint = joint;
    c.radius = 10;
    c.tris = {{{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}}},
              {{{-half, -half, 0}, {half, half, 0}, {-half, half, 0}}}};
    return c;
  }

  // A skeleton child whose joints' skin transforms are the identity.
  ObjSk* IdentitySk(Obj* owner, int joints) {
    std::vector<qtest::PayloadFixture::Joint> js;
    static const char* names[] = {"root", "spine", "arm", "hand"};
    for (int j = 0; j < joints; j++) js.push_back({names[j], j ? names[0] : "", {0, 0, 0}, {0, 0, 0}});
    ObjSk* sk = Sk(owner, pay.SkRes("skel", js), uint16_t(joints));
    for (int j = 0; j < joints; j++) memcpy(sk->skin[j], Identity(), sizeof(float) * 12);
    return sk;
  }

  ObjColr* SkinnedColr(Obj* owner, const char* name, int joint = 0) {
    auto* c = Kid<ObjColr>(owner, OBJ_COLR);
    c->h.res = pay.ColRes(name, COL_KIND_SKINNED, {SquareCell(joint)});
    snprintf(c->h.name, sizeof(c->h.name), "%s", name);
    return c;
  }

  Res* MeshRes(const char* name) { return pay.D3Res(name, pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})); }

  // A top-level display object of d3 geometry with a skeleton and a skinned square at (x, y, z).
  ObjDisp* SkinnedDisp(const char* name, qtest::V3 at) {
    ObjDisp* d = Disp();
    snprintf(d->h.name, sizeof(d->h.name), "%s", name);
    d->h.res = MeshRes(name);
    Vel(O(d->h), {0, 0, 0}, at);
    IdentitySk(O(d->h), 1);
    SkinnedColr(O(d->h), name);
    return d;
  }

  // A part group at (x, y, z) with a skeleton of `joints` joints and one part per name, each with
  // a skinned square bound to joint i.
  ObjDisp* PartGroup(const char* name, qtest::V3 at, const std::vector<const char*>& parts, int joints = 2) {
    ObjDisp* g = Disp();
    snprintf(g->h.name, sizeof(g->h.name), "%s", name);
    g->dispKind = DISP_KIND_GROUP;
    Vel(O(g->h), {0, 0, 0}, at);
    IdentitySk(O(g->h), joints);
    Obj* grp = Make(OBJ_GRP, "parts", O(g->h));
    for (size_t i = 0; i < parts.size(); i++) {
      ObjDisp* p = Disp(grp);
      snprintf(p->h.name, sizeof(p->h.name), "%s", parts[i]);
      p->h.res = MeshRes(parts[i]);
      p->partFlags = DISPP_PART;
      p->dispFlags = DISPF_FROM_OWNER | DISPF_SKINNED;
      p->h.o.lnk.flags |= OBJF_INACTIVE;
      SkinnedColr(O(p->h), parts[i], int(i) % joints);
    }
    return g;
  }

  static Obj* PartsOf(Obj* g) { return ObjFindGrp(g); }
  static std::vector<std::string> PartNames(Obj* g) {
    Obj* grp = PartsOf(g);
    return grp ? Names(ObjKids(grp)) : std::vector<std::string>{};
  }
};

}  // namespace objtest
