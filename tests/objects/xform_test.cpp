// Transform composition, world matrices of display objects, cameras and UV animations.
#include <random>

#include "core/qmath.h"
#include "core/wnd.h"
#include "motion_fixture.h"

namespace objtest {
namespace {

using Xform = MotionTest;
using WorldMatrix = MotionTest;
using Camera = MotionTest;
using UvAnim = MotionTest;

// Builds small object trees and compares the transform composed from them with results worked out
// by hand or by a separate matrix product. A transform is twelve floats, the translation first and
// then the three columns of the rotation, and points are mapped through it to judge its effect.
// World matrices and cameras then take their placement from the same chain, falling back to stored
// values when nothing in it applies. Cameras and world matrices also read the frame clock, so
// tests set it before an update whose result depends on time. UV animations are stepped directly
// and feed the chain as children.
constexpr float kHalfPi = 1.5707963f;

qtest::V3 Map(const float* x, qtest::V3 p) {
  const float* R = x + 3;
  qtest::V3 out;
  // The columns start at 3, 6 and 9, so component r of the result takes R[r], R[3 + r] and R[6 +
  // r], plus the translation.
  for (int r = 0; r < 3; r++) out[r] = x[r] + R[r] * p[0] + R[3 + r] * p[1] + R[6 + r] * p[2];
  return out;
}

TEST_F(Xform, NothingAppliedGivesTheIdentityAndCountZero) {
  ObjDisp* d = Disp();
  float X[12], p[3], a[3], s[3];
  // The return value counts the contributions that applied. Zero still fills the outputs, with the
  // identity and a scale of 1.
  EXPECT_EQ(ObjGetWorldTransform(0, O(d->h), X, p, a, s), 0);
  const float id[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(Near(X, id, 12));
  EXPECT_TRUE(Near3(s, {1, 1, 1}));
  // No object at all is an error, distinct from a count of zero.
  EXPECT_EQ(ObjGetWorldTransform(0, nullptr, X, nullptr, nullptr, nullptr), -1);
}

// What each kind of child adds, one child at a time; a point mapped through the result.
TEST_F(Xform, EachChildKindAndItsSwitches) {
  // Each row hangs its children on a fresh object, then checks the count and where one point
  // lands. For "vel", the quarter turn takes (1, 0, 0) to (0, 1, 0) and the move makes it (1, 3,
  // 3).
  struct Case {
    const char* what;
    void (*build)(Obj* owner);
    int count;
    qtest::V3 in, out;
  } cases[] = {
      {"applied animation", [](Obj* o) {
         ObjAniRes* a = Ani(o);
         a->pose.angles[2] = kHalfPi;
         a->pose.translation[0] = 1;
       }, 1, {1, 0, 0}, {1, 1, 0}},
      {"animation not applied", [](Obj* o) { Ani(o, 0)->pose.translation[0] = 5; }, 0, {1, 0, 0}, {1, 0, 0}},
      {"animation of another channel", [](Obj* o) { Ani(o, ANIF_APPLIED, 2)->pose.translation[0] = 5; }, 0,
       {1, 0, 0}, {1, 0, 0}},
      {"killed child", [](Obj* o) { ObjKill(O(Vel(o, {0, 0, 0}, {5, 0, 0})->h)); }, 0, {1, 0, 0}, {1, 0, 0}},
      {"vel", [](Obj* o) { Vel(o, {0, 0, kHalfPi}, {1, 2, 3}); }, 1, {1, 0, 0}, {1, 3, 3}},
      {"vel disabled", [](Obj* o) { Vel(o, {0, 0, 0}, {5, 0, 0}, {1, 1, 1}, VELF_DISABLED); }, 0, {1, 0, 0},
       {1, 0, 0}},
      {"vel scale (0, 2, 0) is (1, 2, 1)", [](Obj* o) { Vel(o, {0, 0, 0}, {0, 0, 0}, {0, 2, 0}); }, 1,
       {1, 1, 1}, {1, 2, 1}},
      {"vel scale without its flag", [](Obj* o) { Vel(o, {0, 0, 0}, {0, 0, 0}, {3, 3, 3}, 0); }, 1, {1, 1, 1},
       {1, 1, 1}},
      {"pivot after", [](Obj* o) {
         // With this flag alone the pivot is taken off before the turn and not put back: (2, 0, 0)
         // becomes (1, 0, 0), then (0, 1, 0).
         Vel(o, {0, 0, kHalfPi}, {0, 0, 0}, {1, 1, 1}, VELF_PIVOT)->pivot[0] = 1;
       }, 1, {2, 0, 0}, {0, 1, 0}},
      {"pivot both sides", [](Obj* o) {
         // With both flags the pivot is added again after the turn, so (0, 1, 0) ends at (1, 1,
         // 0), a turn about the point (1, 0, 0).
         Vel(o, {0, 0, kHalfPi}, {0, 0, 0}, {1, 1, 1}, VELF_PIVOT | VELF_PIVOT_BEFORE)->pivot[0] = 1;
       }, 1, {2, 0, 0}, {1, 1, 0}},
      {"pivot-before alone does nothing", [](Obj* o) {
         // The vel child still applies and counts as 1; it just has no effect.
         Vel(o, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, VELF_PIVOT_BEFORE)->pivot[0] = 1;
       }, 1, {2, 0, 0}, {2, 0, 0}},
      {"uv animation", [](Obj* o) {
         auto* u = Kid<ObjUvAnim>(o, OBJ_UVANIM);
         // Half size, then a shift: (1, 1) becomes (0.5, 0.5) and then (1, 0.75).
         const float x[12] = {0.5f, 0.25f, 0, 0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1};
         memcpy(u->xform, x, sizeof(x));
       }, 1, {1, 1, 0}, {1, 0.75f, 0}},
      {"two children in list order", [](Obj* o) {
         // The first child is the outermost. The point is turned by the second child to (0, 1, 0)
         // and then moved by the first to (10, 1, 0); swapping them would give (0, 11, 0).
         Vel(o, {0, 0, 0}, {10, 0, 0});
         Vel(o, {0, 0, kHalfPi}, {0, 0, 0});
       }, 2, {1, 0, 0}, {10, 1, 0}},
  };
  for (const Case& c : cases) {
    ObjDisp* d = Disp();
    c.build(O(d->h));
    float X[12];
    EXPECT_EQ(ObjGetWorldTransform(0, O(d->h), X, nullptr, nullptr, nullptr), c.count) << c.what;
    EXPECT_TRUE(Near(Map(X, c.in).data(), c.out.data(), 3)) << c.what;
  }
}

TEST_F(Xform, InheritedParentComesFirstAndItsCountAdds) {
  ObjDisp* parent = Disp();
  Vel(O(parent->h), {0, 0, kHalfPi}, {10, 0, 0});
  ObjDisp* child = Disp(O(parent->h));
  Vel(O(child->h), {0, 0, 0}, {0, 5, 0});
  float X[12], p[3];
  // Sitting in the parent's list is not enough to inherit its transform; that takes the flag set
  // below.
  EXPECT_EQ(ObjGetWorldTransform(0, O(child->h), X, p, nullptr, nullptr), 1);
  EXPECT_TRUE(Near3(p, {0, 5, 0}));
  child->h.o.flags |= OBJO_INHERIT;
  EXPECT_EQ(ObjGetWorldTransform(0, O(child->h), X, p, nullptr, nullptr), 2);
  EXPECT_TRUE(Near3(p, {5, 0, 0}));  // (0, 5, 0) turned a quarter about Z, then moved by 10
  // A top-level object asking for its parent finds none.
  parent->h.o.flags |= OBJO_INHERIT;
  EXPECT_EQ(ObjGetWorldTransform(0, O(parent->h), X, nullptr, nullptr, nullptr), 1);
}

TEST_F(Xform, AttachmentTargetsJointsAndDropFlags) {
  ObjDisp* target = Disp();
  Vel(O(target->h), {0, 0, kHalfPi}, {5, 0, 0});
  // Two joints, so index 2 in the table below is the first one past the end.
  SkData* skd = pay.Sk({{"root", "", {}, {}}, {"hand", "root", {}, {}}});
  ObjSk* sk = Sk(O(target->h), pay.Resource(RES_SKELETON, "sk", skd), 2);
  // The model and skin transforms of the same joint move Z by opposite amounts, which shows which
  // of the two was used.
  const float model[12] = {0, 0, 7, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float skin[12] = {0, 0, -7, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  memcpy(sk->model[1], model, sizeof(model));
  memcpy(sk->skin[1], skin, sizeof(skin));
  ObjCam* cam = Cam();
  const float camWorld[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  memcpy(cam->world, camWorld, sizeof(camWorld));
  // The target turns (1, 0, 0) to (0, 1, 0) and moves it by 5, giving (5, 1, 0). Dropping the
  // translation leaves (0, 1, 0) and dropping the rotation leaves (6, 0, 0). A joint past the
  // skeleton falls back to the plain placement, and a missing target is not counted.
  struct Case {
    const char* what;
    Obj* target;
    int mode, joint;
    uint32_t flags;
    int count;
    qtest::V3 out;  // where the owner's (1, 0, 0) lands
  } cases[] = {
      {"plain", O(target->h), 0, 0, 0, 1, {5, 1, 0}},
      {"joint model transform", O(target->h), ATTACH_JOINT_MODEL, 1, 0, 1, {5, 1, 7}},
      {"joint skin transform", O(target->h), ATTACH_JOINT_SKIN, 1, 0, 1, {5, 1, -7}},
      {"joint past the skeleton", O(target->h), ATTACH_JOINT_MODEL, 2, 0, 1, {5, 1, 0}},
      {"no translation", O(target->h), 0, 0, ATTACHF_NO_TRANSLATION, 1, {0, 1, 0}},
      {"no rotation", O(target->h), 0, 0, ATTACHF_NO_ROTATION, 1, {6, 0, 0}},
      {"camera target", O(cam->h), 0, 0, 0, 1, {2, 2, 3}},
      {"missing target", nullptr, 0, 0, 0, 0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    ObjDisp* owner = Disp();
    Attach(O(owner->h), c.target, c.mode, c.joint, c.flags);
    float X[12];
    EXPECT_EQ(ObjGetWorldTransform(0, O(owner->h), X, nullptr, nullptr, nullptr), c.count) << c.what;
    EXPECT_TRUE(Near(Map(X, {1, 0, 0}).data(), c.out.data(), 3)) << c.what;
  }
  // The attachment's own children move the owner on from the target; they do not count apart.
  ObjDisp* owner = Disp();
  ObjAttachment* at = Attach(O(owner->h), O(target->h));
  Vel(O(at->h), {0, 0, 0}, {0, 0, 4});
  float X[12], p[3];
  EXPECT_EQ(ObjGetWorldTransform(0, O(owner->h), X, p, nullptr, nullptr), 1);
  EXPECT_TRUE(Near3(p, {5, 0, 4}));
  // An object cannot attach to itself.
  Attach(O(owner->h), O(owner->h));
  // The attachment to itself adds nothing, so the count is still the 1 from the earlier
  // attachment.
  EXPECT_EQ(ObjGetWorldTransform(0, O(owner->h), X, p, nullptr, nullptr), 1);
}

TEST_F(Xform, ScreenAttachmentNeedsBothCameras) {
  // No camera before either object: the attachment contributes nothing and is not counted.
  ObjDisp* early = Disp();
  // This object is made before any camera, so none precedes it in the list.
  Vel(O(early->h), {0, 0, 0}, {0.5f, -0.5f, 0});
  ObjDisp* earlyOwner = Disp();
  Attach(O(earlyOwner->h), O(early->h), 0, 0, ATTACHF_SCREEN);
  float X[12], p[3];
  EXPECT_EQ(ObjGetWorldTransform(0, O(earlyOwner->h), X, p, nullptr, nullptr), 0);

  ObjCam* cam = Cam(CAMF_ORTHO);
  cam->orthoHalfWidth = 100;
  cam->orthoHalfHeight = 50;
  // With an identity view-projection the target's position is already its position on screen in -1
  // to 1. X 0.5 becomes (0.5 + 1) / 2 = 0.75 of the width, and Y -0.5 becomes 0.25 of the height.
  const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  memcpy(cam->viewProjection, id, sizeof(id));
  ObjDisp* target = Disp();
  Vel(O(target->h), {0, 0, 0}, {0.5f, -0.5f, 0});
  ObjDisp* owner = Disp();
  Attach(O(owner->h), O(target->h), 0, 0, ATTACHF_SCREEN);
  EXPECT_EQ(ObjGetWorldTransform(0, O(owner->h), X, p, nullptr, nullptr), 1);
  EXPECT_TRUE(Near3(p, {150, 25, 0}));  // (0.75 x 2 x 100, 0.25 x 2 x 50)
}

TEST_F(Xform, AttachmentCyclesEndAndAddNothingForTheRepeat) {
  ObjDisp* a = Disp();
  ObjDisp* b = Disp();
  Vel(O(a->h), {0, 0, 0}, {1, 0, 0});
  Vel(O(b->h), {0, 0, 0}, {0, 10, 0});
  Attach(O(a->h), O(b->h));
  Attach(O(b->h), O(a->h));
  float X[12], p[3];
  // a: its own vel, then b's placement, in which b's attachment back to a adds nothing.
  EXPECT_EQ(ObjGetWorldTransform(0, O(a->h), X, p, nullptr, nullptr), 2);
  EXPECT_TRUE(Near3(p, {1, 10, 0}));
  // A long ring, and an attachment whose own offset inherits its owner: both end.
  std::vector<ObjDisp*> ring;
  // Each object in the ring adds 1 to X, so the X of the result tells how many links were followed
  // before the walk stopped.
  for (int i = 0; i < 40; i++) ring.push_back(Disp());
  for (int i = 0; i < 40; i++) {
    Vel(O(ring[i]->h), {0, 0, 0}, {1, 0, 0});
    Attach(O(ring[i]->h), O(ring[(i + 1) % 40]->h));
  }
  int n = ObjGetWorldTransform(0, O(ring[0]->h), X, p, nullptr, nullptr);
  EXPECT_EQ(n, 2);
  EXPECT_LE(p[0], float(OBJ_XFORM_DEPTH));
  ObjDisp* c = Disp();
  ObjAttachment* at = Attach(O(c->h), O(b->h));
  // The attachment now inherits from c, whose own chain runs through that attachment again. The
  // walk has to notice the repeat or it would not end.
  at->h.o.flags |= OBJO_INHERIT;
  EXPECT_EQ(ObjGetWorldTransform(0, O(c->h), X, p, nullptr, nullptr), 1);
}

// Random chains of inherited parents and transform children equal the product of their
// matrices, built here independently in double precision.
struct M4 {
  // Indexed by row, then column, for column vectors, so the translation sits in the last column.
  double m[4][4];
  static M4 Id() {
    M4 r = {};
    for (int i = 0; i < 4; i++) r.m[i][i] = 1;
    return r;
  }
  // In a * b, b acts on the point first.
  M4 operator*(const M4& b) const {
    M4 r = {};
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) r.m[i][j] += m[i][k] * b.m[k][j];
    return r;
  }
  static M4 T(double x, double y, double z) {
    M4 r = Id();
    r.m[0][3] = x, r.m[1][3] = y, r.m[2][3] = z;
    return r;
  }
  static M4 S(double x, double y, double z) {
    M4 r = Id();
    r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
    return r;
  }
  static M4 R(int axis, double a) {
    M4 r = Id();
    // The two other axes in cyclic order. For axis 2 they are 0 and 1, which puts -sin at [0][1]
    // and turns X towards Y.
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[i][i] = cos(a), r.m[i][j] = -sin(a), r.m[j][i] = sin(a), r.m[j][j] = cos(a);
    return r;
  }
  // Rz(c) Ry(b) Rx(a): the X turn first.
  static M4 Euler(const float* a) { return R(2, a[2]) * R(1, a[1]) * R(0, a[0]); }
};

TEST_F(Xform, RandomChainsEqualTheProductOfTheirMatrices) {
  // A fixed seed keeps the run repeatable, so a reported trial number can be reproduced.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f), move(-20, 20), size(0.5f, 2.0f);
  std::uniform_int_distribution<int> pick(0, 3), kids(0, 3), depth(1, 4);
  for (int trial = 0; trial < 200; trial++) {
    // Drops the objects of the previous trial, so that each chain starts in an empty world.
    ObjWorldReset(0);
    Obj* parent = nullptr;
    M4 expect = M4::Id();
    int count = 0;
    int levels = depth(rng);
    for (int level = 0; level < levels; level++) {
      ObjDisp* d = Disp(parent);
      // Without the flag the levels above would be left out of the result while the expected
      // product includes them.
      if (parent) d->h.o.flags |= OBJO_INHERIT;
      int n = kids(rng);
      for (int k = 0; k < n; k++) {
        // The elements of a braced list are evaluated from left to right, so the order of the
        // random draws is fixed.
        float a[3] = {angle(rng), angle(rng), angle(rng)}, t[3] = {move(rng), move(rng), move(rng)};
        float s[3] = {size(rng), size(rng), size(rng)};
        int kind = pick(rng);
        if (kind == 0) {
          ObjAniRes* ani = Ani(O(d->h));
          std::copy(a, a + 3, ani->pose.angles), std::copy(t, t + 3, ani->pose.translation);
          std::copy(s, s + 3, ani->pose.scale);
          // Multiplying on the right puts later children closer to the point, matching the list
          // order. Within a child the scale acts first, then the turn, then the move.
          expect = expect * M4::T(t[0], t[1], t[2]) * M4::Euler(a) * M4::S(s[0], s[1], s[2]);
        } else if (kind == 1) {
          Vel(O(d->h), {a[0], a[1], a[2]}, {t[0], t[1], t[2]}, {s[0], s[1], s[2]});
          expect = expect * M4::T(t[0], t[1], t[2]) * M4::Euler(a) * M4::S(s[0], s[1], s[2]);
        } else if (kind == 2) {
          ObjVel* v = Vel(O(d->h), {a[0], a[1], a[2]}, {t[0], t[1], t[2]}, {1, 1, 1},
                          VELF_PIVOT | VELF_PIVOT_BEFORE);
          // Reuses the size draw, giving pivots from 1.5 to 6, so none is near zero where a
          // mistake would not show.
          float pv[3] = {s[0] * 3, s[1] * 3, s[2] * 3};
          std::copy(pv, pv + 3, v->pivot);
          // The point is moved by -pivot, turned, moved by the translation and then moved back by
          // the pivot.
          expect = expect * M4::T(pv[0], pv[1], pv[2]) * M4::T(t[0], t[1], t[2]) * M4::Euler(a) *
                   M4::T(-pv[0], -pv[1], -pv[2]);
        } else {
          Ani(O(d->h), 0)->pose.translation[0] = 99;  // not applied: no part of the product
          // Skips the count below as well, because an animation that is not applied must not be
          // counted.
          continue;
        }
        count++;
      }
      parent = O(d->h);
    }
    float X[12];
    ASSERT_EQ(ObjGetWorldTransform(0, parent, X, nullptr, nullptr, nullptr), count) << trial;
    // The origin tests the translation by itself; the other two points bring in the rotation and
    // scale.
    for (qtest::V3 p : {qtest::V3{0, 0, 0}, qtest::V3{1, 2, 3}, qtest::V3{-4, 0.5f, 7}}) {
      qtest::V3 got = Map(X, p), want;
      for (int r = 0; r < 3; r++)
        want[r] = float(expect.m[r][0] * p[0] + expect.m[r][1] * p[1] + expect.m[r][2] * p[2] + expect.m[r][3]);
      // Float error grows with the size of the result, so the tolerance is 2e-4 of it, with 1
      // added to keep it above zero near the origin.
      float scale = 1 + std::fabs(want[0]) + std::fabs(want[1]) + std::fabs(want[2]);
      ASSERT_TRUE(Near(got.data(), want.data(), 3, 2e-5f * scale * 10)) << "trial " << trial;
    }
  }
}

TEST_F(Xform, GlAndRowForms) {
  const float x[12] = {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  float gl[16], rows[16];
  XformToGL(x, gl);
  XformToRows(x, rows);
  // The rotation's columns (1 2 3), (4 5 6), (7 8 9) are the GL matrix's first three columns.
  const float wantGl[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  // The same sixteen numbers as the GL form: storing columns for column vectors and storing rows
  // for row vectors put the values in the same places.
  const float wantRows[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  EXPECT_TRUE(Near(gl, wantGl, 16));
  EXPECT_TRUE(Near(rows, wantRows, 16));
}

// ---- World matrix -------------------------------------------------------------------------------

TEST_F(WorldMatrix, FallbacksWhenNothingApplies) {
  D3Data* mesh = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The geometry's own placement, used when no child applies: (1, 1, 1) scales to (2, 3, 4) and
  // moves up 3 to (2, 6, 4).
  mesh->place.translation[1] = 3;
  mesh->place.scale[0] = 2, mesh->place.scale[1] = 3, mesh->place.scale[2] = 4;
  Res* geo = pay.Resource(RES_D3, "mesh", mesh);
  ObjSetFrameClock(16, 5000);

  ObjDisp* d = Disp();
  d->h.res = geo;
  EXPECT_EQ(ObjUpdateWorldMatrix(d), 0u);  // render data not built: untouched
  EXPECT_EQ(d->rd.updateMs, 0u);
  d->rd.built = 1;
  // Returns the clock's current time, which is also the stamp stored on a successful update.
  EXPECT_EQ(ObjUpdateWorldMatrix(d), 5000u);
  EXPECT_EQ(d->rd.matrixValid, 1);
  EXPECT_TRUE(Near3(Map(d->rd.world, {1, 1, 1}).data(), {2, 6, 4}));
  EXPECT_FLOAT_EQ(d->rd.largestScale, 4);
  // In the GL layout elements 12 to 14 hold the translation, so 13 is Y.
  EXPECT_FLOAT_EQ(d->rd.glModel[13], 3);

  mesh->flags |= GEO_FULL_XFORM;
  // With GEO_FULL_XFORM the twelve floats replace the separate translation and scale. The largest
  // scale is then the longest column, here 5.
  const float full[12] = {7, 0, 0, 5, 0, 0, 0, 0, 5, 0, -5, 0};  // a quarter about X, scale 5
  memcpy(mesh->place.xform, full, sizeof(full));
  ObjUpdateWorldMatrix(d);
  EXPECT_TRUE(Near(d->rd.world, full, 12));
  EXPECT_FLOAT_EQ(d->rd.largestScale, 5);

  // The part record outranks the geometry: (2, 2, 2) halves to (1, 1, 1) and moves to Z 0. The
  // geometry's scale of 5 plays no part any more.
  auto* part = pay.New<DispPartData>();
  part->translation[2] = -1;
  part->scale[0] = part->scale[1] = part->scale[2] = 0.5f;
  d->part = pay.Resource(0, "part", part);
  ObjUpdateWorldMatrix(d);
  EXPECT_TRUE(Near3(Map(d->rd.world, {2, 2, 2}).data(), {1, 1, 0}));
  EXPECT_FLOAT_EQ(d->rd.largestScale, 0.5f);

  // A transform chain wins over the fallbacks.
  Vel(O(d->h), {0, 0, 0}, {0, 9, 0});
  Vel(O(d->h), {0, 0, 0}, {1, 0, 0});
  ObjUpdateWorldMatrix(d);
  EXPECT_EQ(d->rd.matrixValid, 2);
  EXPECT_FLOAT_EQ(d->rd.glModel[12], 1);
  EXPECT_FLOAT_EQ(d->rd.glModel[13], 9);

  ObjDisp* bare = Disp();
  bare->rd.built = 1;
  ObjUpdateWorldMatrix(bare);
  // No chain, part or geometry places this one, so the matrix is marked not valid and the largest
  // scale is 1.
  EXPECT_EQ(bare->rd.matrixValid, 0);
  EXPECT_FLOAT_EQ(bare->rd.largestScale, 1);
}

TEST_F(WorldMatrix, HeldMatrixIsComposedForOthersButNotIntoItself) {
  ObjDisp* d = Disp();
  d->rd.built = 1;
  d->rd.matrixMode = 1;
  Vel(O(d->h), {0, 0, 0}, {2, 0, 0});
  ObjUpdateWorldMatrix(d);
  // The second update is the real test: if the held matrix fed into its own computation, X would
  // now be 4.
  ObjUpdateWorldMatrix(d);
  EXPECT_FLOAT_EQ(d->rd.world[0], 2);  // computed from the chain, not compounded
  float X[12];
  // A caller from outside gets the held 2 and the chain's 2, together 4. The held matrix is not
  // counted, hence 1.
  EXPECT_EQ(ObjGetWorldTransform(0, O(d->h), X, nullptr, nullptr, nullptr), 1);
  EXPECT_FLOAT_EQ(X[0], 4);  // the held matrix, then the chain
  EXPECT_EQ(ObjGetWorldTransform(2, O(d->h), X, nullptr, nullptr, nullptr), 0);
  EXPECT_FLOAT_EQ(X[0], 0);  // other channels ignore the held matrix
}

// ---- Cameras ------------------------------------------------------------------------------------

class WindowSize {
 public:
  // The window state is shared by the whole program, so the old size is saved here and put back by
  // the destructor, even when an ASSERT leaves the test early.
  WindowSize(int w, int h) : s_(WndGetState()), w_(s_->width), h_(s_->height) {
    s_->width = w, s_->height = h;
  }
  ~WindowSize() { s_->width = w_, s_->height = h_; }

 private:
  // Must stay declared ahead of w_ and h_: members are initialised in this order, and theirs read
  // through this pointer.
  WndState* s_;
  int w_, h_;
};

TEST_F(Camera, Projections) {
  WindowSize win(640, 480);
  ObjCam* pixel = Cam(CAMF_ORTHO | CAMF_PIXELS);
  ObjCamUpdate(pixel);
  float want[16];
  // The far edges are the last pixel, 639 and 479, not the window size. Top and bottom are swapped
  // so that Y runs down and pixel (0, 0) lands at (-1, 1), the upper left.
  Mat4Ortho(0, 639, 479, 0, 0, 1, want);
  EXPECT_TRUE(Near(pixel->projection, want, 16));
  EXPECT_FLOAT_EQ(pixel->projection[0], 2.0f / 639);
  EXPECT_FLOAT_EQ(pixel->projection[5], -2.0f / 479);
  EXPECT_FLOAT_EQ(pixel->projection[12], -1);
  EXPECT_FLOAT_EQ(pixel->projection[13], 1);

  ObjCam* ortho = Cam(CAMF_ORTHO);
  ortho->orthoHalfHeight = 10;
  ObjCamUpdate(ortho);
  // The half width was left unset and comes from the window, 639, while the half height keeps the
  // value given. The depth range defaults to 1 to 1000.
  Mat4Ortho(-639, 639, -10, 10, 1, 1000, want);
  EXPECT_TRUE(Near(ortho->projection, want, 16));

  ObjCam* persp = Cam();
  persp->nearClip = 0.5f;  // never below 1
  persp->farClip = 101;
  ObjCamUpdate(persp);
  // The near distance is raised from 0.5 to 1, so this is -(101 + 1) / (101 - 1), and the next
  // value is -2 x 101 x 1 / 100.
  EXPECT_FLOAT_EQ(persp->projection[10], -102.0f / 100);
  EXPECT_FLOAT_EQ(persp->projection[14], -2.0f * 101 / 100);
  EXPECT_FLOAT_EQ(persp->projection[11], -1);
  // The default field of view is 1.0471975 radians, or 60 degrees, measured vertically.
  EXPECT_NEAR(persp->projection[5], 1 / std::tan(1.0471975f / 2), 1e-5);
  // The aspect is the full 640 / 480, unlike the orthographic edges, which stop one pixel short.
  EXPECT_NEAR(persp->projection[0], persp->projection[5] / (4.0f / 3), 1e-5);
  float product[16];
  Mat4Mul(product, persp->projection, persp->inverseProjection);
  const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(Near(product, id, 16));

  // A degenerate volume gives the identity, never infinities.
  EXPECT_EQ(Mat4Ortho(1, 1, 0, 1, 0, 1, want), -1);
  EXPECT_TRUE(Near(want, id, 16));
  // A zero angle and equal near and far distances would both divide by zero, so they are refused
  // with -1.
  EXPECT_EQ(Mat4Perspective(0, 1, 1, 10, want), -1);
  EXPECT_EQ(Mat4Perspective(1, 1, 5, 5, want), -1);
}

TEST_F(Camera, PlacementViewAndVelocity) {
  ObjCam* cam = Cam();
  ObjVel* v = Vel(O(cam->h), {0, kHalfPi, 0}, {0, 0, 10});
  ObjSetFrameClock(16, 16);
  ObjCamUpdate(cam);
  EXPECT_TRUE(Near3(cam->position, {0, 0, 10}));
  // Velocity is the change in position over the frame step, in units per ms: from 0 to 10 in 16
  // ms.
  EXPECT_TRUE(Near3(cam->velocity, {0, 0, 10.0f / 16}));
  // The view is the inverse of the placement, so the camera's own position maps to the origin.
  EXPECT_TRUE(Near3(Map(cam->view, {0, 0, 10}).data(), {0, 0, 0}));
  EXPECT_TRUE(Near3(Map(cam->view, {-1, 0, 10}).data(), {0, 0, -1}));  // turned to look along -x
  EXPECT_TRUE(Near3(Map(cam->world, {0, 0, 0}).data(), {0, 0, 10}));
  EXPECT_FLOAT_EQ(cam->viewMatrix[14], cam->view[2]);
  float vp[16];
  Mat4Mul(vp, cam->projection, cam->viewMatrix);
  EXPECT_TRUE(Near(cam->viewProjection, vp, 16));

  v->translation[2] = 26;
  // A step of 0 gives nothing to divide by. The position still moves on to 26 in this update,
  // which is why the next frame of 16 ms measures no movement.
  ObjSetFrameClock(0, 16);  // paused: the velocity stays
  ObjCamUpdate(cam);
  EXPECT_TRUE(Near3(cam->velocity, {0, 0, 10.0f / 16}));
  ObjSetFrameClock(16, 32);
  ObjCamUpdate(cam);
  EXPECT_TRUE(Near3(cam->velocity, {0, 0, 0}));

  // Fixed placement: zero velocity, the chain is not read.
  cam->camFlags |= CAMF_FIXED;
  v->translation[2] = 100;
  ObjCamUpdate(cam);
  EXPECT_TRUE(Near3(cam->velocity, {0, 0, 0}));
  // The chain now says 100, but a fixed camera keeps the 26 it had.
  EXPECT_TRUE(Near3(cam->position, {0, 0, 26}));

  // No transform applies: zero velocity, position kept.
  ObjCam* still = Cam();
  still->position[0] = 4;
  // A stale value that the update has to clear.
  still->velocity[0] = 9;
  ObjCamUpdate(still);
  EXPECT_FLOAT_EQ(still->velocity[0], 0);
  EXPECT_FLOAT_EQ(still->position[0], 4);
}

TEST_F(Camera, ViewGivenRollAndLookAtVelocity) {
  ObjCam* cam = Cam(CAMF_FROM_VIEW);
  float angles[3] = {0.3f, -0.4f, 0.2f}, pos[3] = {1, 2, 3};
  // Builds a view from known angles and a position. With CAMF_FROM_VIEW the update goes the other
  // way and must recover both.
  XformCameraView(cam->view, angles, pos, nullptr, nullptr);
  ObjCamUpdate(cam);
  EXPECT_TRUE(Near(cam->angles, angles, 3));
  EXPECT_TRUE(Near(cam->position, pos, 3));

  ObjCam* rolled = Cam(CAMF_ROLL);
  Vel(O(rolled->h), {0, 0, 0}, {0, 0, 0});
  ObjCamUpdate(rolled);
  EXPECT_TRUE(Near3(rolled->angles, {0, 0, 1.57f}));
  ObjCam* global = Cam();
  Vel(O(global->h), {0, 0, 0}, {0, 0, 0});
  // The render flag rolls a camera that does not have the roll flag itself.
  gMotion.renderFlags = OBJ_RENDER_ROLL;
  ObjCamUpdate(global);
  EXPECT_TRUE(Near3(global->angles, {0, 0, 1.57f}));
  // Cleared again because the cameras below would otherwise be rolled too.
  gMotion.renderFlags = 0;

  // A look-at animation's key velocity replaces the measured one.
  ObjCam* follow = Cam();
  ObjAniRes* ani = Ani(O(follow->h));
  // X goes from 0 to 10 over 100 ms, so the key velocity is 0.1 per ms. At time 0 the camera has
  // not moved, and a measured velocity would be zero.
  ASSERT_EQ(ObjAniSetRes(ani, pay.KanRes("path", {pay.Key(100), pay.Key(100, {}, {10, 0, 0})}, true)), 0);
  ObjSetFrameClock(16, 0);
  ObjAniEvaluate(ani, ani->h.res, 0);
  ObjCamUpdate(follow);
  EXPECT_TRUE(Near3(follow->velocity, {0.1f, 0, 0}));

  // A refresh reports the camera and places it from its first animation.
  ObjSetFrameClock(16, 50);
  // Halfway through the 100 ms segment, so X is 5.
  ObjAniEvaluate(ani, ani->h.res, 50);
  ObjRefresh(O(follow->h));
  EXPECT_TRUE(Near3(follow->position, {5, 0, 0}));
  EXPECT_EQ(Lockups(), std::vector<int>{1163});
}

// ---- UV animation -------------------------------------------------------------------------------

TEST_F(UvAnim, GridCellsLoopsAndTables) {
  ObjDisp* d = Disp();
  auto* uv = Kid<ObjUvAnim>(O(d->h), OBJ_UVANIM);
  uv->rate = 0.01f;  // a frame each 100 ms
  uv->frameCount = 4;
  uv->columns = uv->rows = 2;
  // 350 x 0.01 is 3.5, so frame 3: column 3 % 2 = 1 and row 3 / 2 = 1. Each cell is half the
  // texture, which gives the offset (0.5, 0.5) and the scale of 0.5.
  ObjUvAnimStep(uv, 350);  // frame 3: column 1, row 1
  const float frame3[12] = {0.5f, 0.5f, 0, 0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1};
  EXPECT_TRUE(Near(uv->xform, frame3, 12));
  uv->loopLimit = 1;
  // The total is now 450 ms, or frame 4.5, past the end of 4. That is the one loop allowed, so the
  // last frame is held from here on.
  ObjUvAnimStep(uv, 100);  // wraps once: then it stays on the last frame
  EXPECT_EQ(uv->loops, 1);
  EXPECT_TRUE(Near(uv->xform, frame3, 12));
  ObjUvAnimStep(uv, 100);
  EXPECT_TRUE(Near(uv->xform, frame3, 12));

  // Maps a frame to a cell, so cells can repeat or come out of order. It is static because the
  // object keeps the pointer.
  static const int32_t table[4] = {2, 2, 0, 1};
  auto* t = Kid<ObjUvAnim>(O(d->h), OBJ_UVANIM);
  t->rate = 0.01f, t->frameCount = 4, t->columns = 2, t->rows = 2, t->frameTable = table;
  ObjUvAnimStep(t, 150);  // frame 1 -> cell 2: column 0, row 1
  EXPECT_TRUE(Near3(t->xform, {0, 0.5f, 0}));
  // The elapsed time goes from 150 to -100 ms. Frame -1 wraps to 3, the table gives cell 1, and
  // that is column 1, row 0.
  ObjUvAnimStep(t, -250);  // a step back to -100 ms: frame -1 is frame 3 -> cell 1
  EXPECT_TRUE(Near3(t->xform, {0.5f, 0, 0}));

  auto* z = Kid<ObjUvAnim>(O(d->h), OBJ_UVANIM);
  z->frameCount = 3;
  // With a rate of 0 the frame stays the first however large the step, and with no columns or rows
  // there is no grid to divide by.
  ObjUvAnimStep(z, 1e9f);  // no rate, no grid: the whole texture
  const float whole[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(Near(z->xform, whole, 12));
  // Any of the outputs may be null. The count covers the three UV children, including the one that
  // has finished its loops.
  EXPECT_EQ(ObjGetWorldTransform(0, O(d->h), nullptr, nullptr, nullptr, nullptr), 3);
}

}  // namespace
}  // namespace objtest
