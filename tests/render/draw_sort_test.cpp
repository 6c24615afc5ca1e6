// The render lists without GL: the three orders, culling against the list's camera, the
// sphere-against-frustum test, the depth conversions, and the list operations no frame calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/qmath.h"
#include "cmdlang/resp.h"
#include "core/result.h"
#include "core/wnd.h"
#include "objects/obj.h"
#include "objects/partemitter.h"
#include "objects/payload.h"
#include "render/render.h"
#include "render/shader.h"
#include "support/testroot.h"

namespace {

// Shader program records as the resource tree holds them (header, then payload).
struct Program {
  Res res;
  ShaderProgram sp;
};

// Each test starts with a reset object world, initialised draw state and render lists, and three
// program records that exist only in memory. No GL context is opened, so the tests may call only
// code that gets by without one.
class DrawSort : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  Program programs[3] = {};  // sort keys 128, 200 and 128 again (a later record)
  void SetUp() override {
    ObjSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(DrawInit(), 0);
    ASSERT_EQ(DrawListsInit(), 0);
    const uint8_t keys[3] = {128, 200, 128};
    for (int i = 0; i < 3; i++) {
      Program& p = programs[i];
      p.res.lnk.type = N2_RES;
      p.res.lnk.sub = RES_SHADERPROGRAM;
      // The header points at the payload in the same record. The array is a fixture member and
      // never moves, so the pointer holds for the whole test.
      p.res.data = &p.sp;
      p.sp.sortKey = keys[i];
    }
  }
  void TearDown() override {
    ObjClose();
    ObjSetHooks(nullptr);
    DrawListsFree();
  }
  // Counts from 1 so that 0 can mean no program. P(1) and P(3) share sort key 128 and differ only
  // in their record, while P(2) has key 200.
  Res* P(int n) { return n ? &programs[n - 1].res : nullptr; }
};

// ---- The three orders -------------------------------------------------------------------------------

struct Item {
  // The defaults describe an opaque, visible display object with program 1 at view depth -10, so a
  // table row names only the fields its rule depends on.
  int kind = OBJ_DISP;
  bool culled = false;
  uint32_t flags = 0;  // display flags
  int program = 1;     // 0 none, else programs[program - 1]
  uint8_t group = 0;
  uint32_t texture = 0;
  float z = -10;
  int orientation = 0;  // emitters
};

// The three numbers are the expected signs for the world, overlay and depth-pass comparators: 1
// puts a after b, -1 puts a before b, 0 leaves them equal.
struct OrderCase {
  const char* what;
  Item a, b;  // a has the smaller object id
  int world, overlay, depth;
};

// Stands for a broken depth. NaN compares false with every number, so a comparator using plain <
// and > would call it equal to all of them and lose a consistent order.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Depths are negative in front of the eye, so -5 is nearer than -10. In "opaque front to back" a
// is the farther one: world and depth pass put it second (1), overlay draws far to near and puts
// it first (-1). Where a rule belongs to one order only, the other columns show what decides
// instead, often depth or id. In the last row NaN ranks as nearer than 1e30, hence last in the
// back-to-front orders and first in the depth pass.
const OrderCase kOrders[] = {
    {"culled last", {.culled = true}, {}, 1, 1, 1},
    {"two culled are equal", {.culled = true}, {.kind = OBJ_STR, .culled = true}, 0, 0, 0},
    {"display objects first", {.kind = OBJ_STR}, {}, 1, 1, 1},
    {"blended after opaque", {.flags = DISPF_BLENDED}, {}, 1, -1, -1},
    {"sortfirst first", {.flags = DISPF_SORT_FIRST, .z = -5}, {.z = -10}, -1, 1, -1},
    {"sortlast last", {.flags = DISPF_SORT_LAST}, {}, 1, 1, 1},
    {"first and last after first", {.flags = DISPF_SORT_FIRST | DISPF_SORT_LAST}, {.flags = DISPF_SORT_FIRST}, 1, 1, 1},
    {"first and last before last", {.flags = DISPF_SORT_FIRST | DISPF_SORT_LAST}, {.flags = DISPF_SORT_LAST}, -1, -1, -1},
    {"blended back to front", {.flags = DISPF_BLENDED, .z = -5}, {.flags = DISPF_BLENDED, .z = -10}, 1, 1, -1},
    {"blended at one depth by id", {.flags = DISPF_BLENDED}, {.flags = DISPF_BLENDED}, -1, -1, -1},
    {"no program after a program", {.program = 0}, {}, 1, -1, -1},
    {"two without program are equal", {.program = 0, .z = -5}, {.program = 0}, 0, 1, -1},
    {"smaller sort key first", {.program = 2}, {.program = 1}, 1, -1, -1},
    {"one key: by program record", {.program = 3}, {.program = 1}, 1, -1, -1},
    {"then the draw group", {.group = 2}, {.group = 1}, 1, -1, -1},
    {"then the texture", {.texture = 5}, {.texture = 3}, 1, -1, -1},
    {"opaque front to back", {.z = -10}, {.z = -5}, 1, -1, 1},
    {"opaque at one depth by id", {}, {}, -1, -1, -1},
    {"skinned after unskinned (depth pass)", {.flags = DISPF_SKINNED, .z = -5}, {.z = -10}, -1, 1, 1},
    {"emitter-fixed emitters first", {.kind = OBJ_PARTEMITTER}, {.kind = OBJ_PARTEMITTER, .orientation = 3}, 1, -1, -1},
    {"emitters back to front", {.kind = OBJ_PARTEMITTER, .z = -5}, {.kind = OBJ_PARTEMITTER, .z = -10}, 1, -1, -1},
    {"other pairs by kind", {.kind = OBJ_PARTEMITTER}, {.kind = OBJ_STR}, 1, 1, 1},
    {"other pairs of a kind by id", {.kind = OBJ_FUNC}, {.kind = OBJ_FUNC}, -1, -1, -1},
    {"a broken depth after every number", {.flags = DISPF_BLENDED, .z = kNaN}, {.flags = DISPF_BLENDED, .z = 1e30f}, 1, 1, -1},
};

// Comparators promise only a sign, not a size, so results are reduced to -1, 0 or 1 before they
// are held against the table.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST_F(DrawSort, TheThreeOrdersRuleByRule) {
  typedef int (*Compare)(const RenderListEntry*, const RenderListEntry*);
  // Same order as the world, overlay and depth columns; expected[k] below is matched to
  // compares[k] by position.
  const Compare compares[3] = {DrawListCompareWorld, DrawListCompareOverlay, DrawListCompareDepthPass};
  for (const OrderCase& c : kOrders) {
    SCOPED_TRACE(c.what);
    RenderListEntry e[2] = {};
    const Item* items[2] = {&c.a, &c.b};
    for (int i = 0; i < 2; i++) {
      const Item& it = *items[i];
      Obj* o = nullptr;
      size_t size = it.kind == OBJ_PARTEMITTER ? sizeof(ObjPartEmitter) : sizeof(ObjDisp);
      // a is allocated before b, which gives it the smaller object id that the "by id" rows count
      // on.
      ASSERT_EQ(ObjAlloc(&o, it.kind, size, OBJA_ROOT), 0);
      // Flags, program, group and texture are written only to display objects, and orientation
      // only to emitters. In a row with another kind those Item fields have no effect.
      if (it.kind == OBJ_DISP) {
        auto* d = reinterpret_cast<ObjDisp*>(o);
        d->dispFlags = it.flags;
        d->shader = P(it.program);
        d->drawGroup = it.group;
        d->rd.textures[0] = it.texture;
      } else if (it.kind == OBJ_PARTEMITTER) {
        reinterpret_cast<ObjPartEmitter*>(o)->e.orientation = it.orientation;
      }
      e[i].object = o;
      e[i].cullResult = it.culled ? -1 : 0;
      e[i].viewZ = it.z;
    }
    const int expected[3] = {c.world, c.overlay, c.depth};
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(Sign(compares[k](&e[0], &e[1])), expected[k]) << "comparator " << k;
      // Swapping the arguments must flip the sign, and 0 must stay 0. A comparator without this
      // symmetry would make the sorted order depend on where entries started.
      EXPECT_EQ(Sign(compares[k](&e[1], &e[0])), -expected[k]) << "comparator " << k << " reversed";
    }
  }
}

// A sorted list keeps every adjacent pair in order, culled entries at its end: with a few
// programs (sorted by packed keys) and with more programs than a byte ranks (rule by rule), over
// every kind of rule, broken and signed-zero depths included.
TEST_F(DrawSort, ASortedListIsInOrderWithTheCulledAtTheEnd) {
  // Sized once and never grown, because each record's res.data points into the vector and display
  // objects keep pointers to its elements.
  std::vector<Program> many(300);
  for (Program& p : many) {
    p.res.lnk.type = N2_RES;
    p.res.lnk.sub = RES_SHADERPROGRAM;
    p.res.data = &p.sp;
    // Only the keys 0, 1 and 2 occur, so many programs share a key and the tie has to be broken by
    // program record. The index is cut to a byte before the modulo: record 256 gets key 0.
    p.sp.sortKey = uint8_t(&p - many.data()) % 3;
  }
  for (int distinct : {4, 300}) {
    SCOPED_TRACE(distinct);
    // The loop below writes entries[i] for the i-th object added, so each pass has to begin with
    // an empty list.
    ASSERT_EQ(DrawListsInit(), 0);
    RenderList* l = DrawGetList(0);
    for (int i = 0; i < 600; i++) {
      Obj* o = nullptr;
      // The test for 7 comes first, so object 77, divisible by both 7 and 11, is an emitter.
      int kind = i % 7 == 0 ? OBJ_PARTEMITTER : (i % 11 == 0 ? OBJ_STR : OBJ_DISP);
      // The size covers both structs together, so one allocation call serves every kind in the
      // mix.
      ASSERT_EQ(ObjAlloc(&o, kind, sizeof(ObjPartEmitter) + sizeof(ObjDisp), OBJA_ROOT), 0);
      if (kind == OBJ_DISP) {
        auto* d = reinterpret_cast<ObjDisp*>(o);
        d->dispFlags = (i % 3 == 0 ? uint32_t(DISPF_BLENDED) : 0u) | (i % 13 == 0 ? uint32_t(DISPF_SORT_LAST) : 0u) |
                       (i % 17 == 0 ? uint32_t(DISPF_SORT_FIRST) : 0u);
        // The first pass cycles through no program and the three fixture programs. The second
        // draws on the large table and leaves every fifth object without a program.
        d->shader = distinct == 4 ? P(i % 4) : (i % 5 ? &many[size_t(i) % many.size()].res : nullptr);
        d->drawGroup = uint8_t(i % 5);
        d->rd.textures[0] = uint32_t(i % 6);
      } else if (kind == OBJ_PARTEMITTER) {
        reinterpret_cast<ObjPartEmitter*>(o)->e.orientation = i % 2 ? 3 : 0;
      }
      ASSERT_EQ(DrawListAdd(0, o), 0);
      // Scatters whole depths over -100 to 0: i = 1 gives -63, i = 2 gives -26, i = 3 gives -90.
      // The pattern repeats after 101 objects, so equal depths occur and the tie rules are
      // exercised. Later lines override it, so object 0, which matches all three, ends with +0.
      float z = float((i * 37) % 101) - 100;
      if (i % 29 == 0) z = kNaN;
      if (i % 31 == 0) z = -0.0f;
      if (i % 41 == 0) z = 0.0f;
      // Depth and cull result are written straight into the entry in place of a culling pass, so
      // the sort gets exactly these values.
      l->entries[i].viewZ = z;
      l->entries[i].cullResult = i % 9 == 0 ? -1 : 0;
    }
    ASSERT_EQ(DrawListSort(l), 0);
    bool culled = false;
    for (int i = 0; i + 1 < l->count; i++) {
      // Zero is allowed, since two culled entries, for example, compare equal. Checking neighbours
      // is enough when the comparator is consistent.
      ASSERT_LE(DrawListCompareWorld(&l->entries[i], &l->entries[i + 1]), 0) << i;
      if (l->entries[i].cullResult < 0) culled = true;
      // Once one culled entry has been seen, each entry after it must be culled too.
      if (culled) {
        EXPECT_LT(l->entries[i + 1].cullResult, 0) << i;
      }
    }
    // Without a culled entry the check above would never have run, and the test would pass without
    // proving anything.
    EXPECT_TRUE(culled);
  }
}

// ---- Culling ----------------------------------------------------------------------------------------

// A camera at the origin looking down -z: near 1, far 100, tan(fov / 2) 0.5, aspect 2.
ObjCam Camera(uint16_t flags = 0) {
  // The clip distances are positive although visible points have negative z. The view matrix holds
  // its translation in elements 0 to 2 and a 3x3 rotation in 3 to 11, so setting 3, 7 and 11 gives
  // the identity.
  ObjCam c = {};
  c.camFlags = flags;
  c.nearClip = 1;
  c.farClip = 100;
  c.tanHalfFov = 0.5f;
  c.aspect = 2;
  c.orthoHalfWidth = 4;
  c.orthoHalfHeight = 3;
  c.view[3] = c.view[7] = c.view[11] = 1;
  return c;
}

TEST_F(DrawSort, SpheresAgainstTheFrustum) {
  struct Case {
    const char* what;
    uint16_t flags;
    float x, y, z, r;
    int expected;
  };
  // At z = -10 the half height is 10 * 0.5 = 5. Adding the radius gives a limit of 6, and the
  // aspect doubles that to 12 sideways, so 6 and 12 are kept while 6.01 and 12.1 are culled.
  // Behind the eye at z = 0.5, radius 2 reaches -1.5, past the near plane at -1, but radius 1
  // stops at -0.5. The orthographic limits are 4 + 1 and 3 + 1 at every depth.
  const Case cases[] = {
      {"in front", 0, 0, 0, -10, 1, 0},
      {"behind the eye, reaching past the near plane", 0, 0, 0, 0.5f, 2, 0},
      {"behind the eye", 0, 0, 0, 0.5f, 1, -1},
      {"touching the far plane", 0, 0, 0, -101, 1, 0},
      {"beyond the far plane", 0, 0, 0, -101.5f, 1, -1},
      {"touching the top", 0, 0, 6, -10, 1, 0},
      {"above the top", 0, 0, 6.01f, -10, 1, -1},
      {"below the bottom", 0, 0, -6.01f, -10, 1, -1},
      {"touching the side, widened by the aspect", 0, 12, 0, -10, 1, 0},
      {"beside the side", 0, -12.1f, 0, -10, 1, -1},
      {"orthographic, inside its half extents", CAMF_ORTHO, 4.5f, 3.5f, -10, 1, 0},
      {"orthographic, beside them", CAMF_ORTHO, 5.5f, 0, -10, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjCam cam = Camera(c.flags);
    float centre[3] = {c.x, c.y, c.z}, view[3] = {};
    EXPECT_EQ(CamCullSphere(&cam, centre, c.r, view), c.expected);
    EXPECT_FLOAT_EQ(view[2], c.z);  // written also for a sphere outside
  }
  // Without a lens (tanHalfFov 0) only spheres within r of the view axis are kept.
  ObjCam bare = Camera();
  bare.tanHalfFov = 0;
  // The axes are tested separately: (0.9, 0.9) is about 1.27 from the view axis and still kept,
  // while 1.1 along y alone exceeds the radius.
  float near[3] = {0.9f, 0.9f, -50}, off[3] = {0, 1.1f, -50};
  EXPECT_EQ(CamCullSphere(&bare, near, 1, nullptr), 0);
  EXPECT_EQ(CamCullSphere(&bare, off, 1, nullptr), -1);
  // An orthographic camera without half extents shows the window, as its projection does; the
  // window is given its size, whatever an earlier test of the binary left open.
  WndState* wnd = WndGetState();
  // The window state is shared by the whole test binary, so a full copy is taken here and written
  // back at the end.
  const WndState saved = *wnd;
  wnd->width = 640, wnd->height = 480;
  ObjCam window = Camera(CAMF_ORTHO);
  window.orthoHalfWidth = window.orthoHalfHeight = 0;
  float wide[3] = {300, -200, -10}, outside[3] = {641, 0, -10};
  EXPECT_EQ(CamCullSphere(&window, wide, 1, nullptr), 0);
  EXPECT_EQ(CamCullSphere(&window, outside, 1, nullptr), -1);
  *wnd = saved;
}

TEST_F(DrawSort, CullingMarksTheDrawnAndDropsTheKilled) {
  RenderList* l = DrawGetList(0);
  l->camera = Camera();
  l->camera.view[2] = -10;  // the eye at z = 10
  // Adds a sphere of radius 1 at (x, 0, 0) to list 0. The order of the calls fixes the slots
  // checked later: shown is entry 0 and killed is entry 1.
  auto make = [&](uint32_t flags, Res* program, float x) {
    ObjDisp* d = nullptr;
    EXPECT_EQ(ObjAllocT(&d, OBJ_DISP, OBJA_ROOT), 0);
    d->dispFlags = flags;
    d->shader = program;
    d->rd.boundCentre[0] = x;
    d->rd.boundRadius = 1;
    EXPECT_EQ(DrawListAdd(0, &d->h.o), 0);
    return d;
  };
  ObjDisp* shown = make(0, P(1), 0);
  ObjDisp* killed = make(0, P(1), 0);
  ObjDisp* hidden = make(DISPF_HIDDEN, P(1), 0);
  ObjDisp* bare = make(0, nullptr, 0);
  // With the eye at z = 10 the view depth is -10, where the sideways limit is 12, so x = 50 is
  // well outside. The next object sits at the same place and is kept only by its flag.
  ObjDisp* outside = make(0, P(1), 50);
  ObjDisp* always = make(DISPF_NEVER_CULL, P(1), 50);
  ObjDisp* inactive = make(0, P(1), 0);
  ObjPartEmitter* em = nullptr;
  ASSERT_EQ(ObjAllocT(&em, OBJ_PARTEMITTER, OBJA_ROOT), 0);
  em->e.transform[2] = 3;
  ASSERT_EQ(DrawListAdd(0, &em->h.o), 0);
  // Killed and deactivated after being added, so the list still holds both and the culling pass
  // has to notice. They end differently: the killed entry is removed, the inactive one stays and
  // is marked culled.
  ObjKill(&killed->h.o);
  inactive->h.o.lnk.flags |= OBJF_INACTIVE;

  ASSERT_EQ(DrawListCull(l), 0);
  ASSERT_EQ(l->count, 7);
  // The killed object's slot took the last entry, the emitter, which was examined in turn.
  EXPECT_EQ(l->entries[1].object, &em->h.o);
  EXPECT_EQ(l->entries[1].cullResult, 0);
  // An emitter is placed by the translation in its transform: 3 - 10 = -7.
  EXPECT_FLOAT_EQ(l->entries[1].viewZ, -7);
  // Eight entries were added and one was removed, so the vacated last slot must be nulled and not
  // keep a second pointer to the emitter.
  EXPECT_EQ(l->entries[7].object, nullptr);
  auto result = [&](ObjDisp* d) {
    for (int i = 0; i < l->count; i++)
      if (l->entries[i].object == &d->h.o) return l->entries[i].cullResult;
    // No expected result is 99, so an object missing from the list fails its check instead of
    // passing as culled.
    return 99;
  };
  EXPECT_EQ(result(shown), 0);
  EXPECT_EQ(result(hidden), -1);
  EXPECT_EQ(result(bare), -1);
  EXPECT_EQ(result(outside), -1);
  EXPECT_EQ(result(always), 0);
  EXPECT_EQ(result(inactive), -1);
  EXPECT_FLOAT_EQ(l->entries[0].viewZ, -10);

  // An overlay list culls nothing against its camera; it still places the objects.
  RenderList* o = DrawGetList(2);
  o->camera = l->camera;
  ASSERT_EQ(DrawListAdd(2, &outside->h.o), 0);
  ASSERT_EQ(DrawListCull(o), 0);
  EXPECT_EQ(o->entries[0].cullResult, 0);
  EXPECT_FLOAT_EQ(o->entries[0].viewX, 50);
}

// ---- The next flagged light ---------------------------------------------------------------------

TEST_F(DrawSort, TheNextLightIsTheFirstFlaggedOneOfTheLastLightGroup) {
  ASSERT_EQ(ObjWorldSetup(), 0);
  EXPECT_EQ(ObjFindNextLight(), nullptr);  // an empty group
  N2* group = ObjGetWorldRecord()->lightGroup[1 + 201];
  ASSERT_NE(group, nullptr);
  LightData flagged = {};
  flagged.flags = 0x1;
  Res res = {};
  res.lnk.type = N2_RES;
  res.data = &flagged;
  ObjLit* lights[3] = {};
  for (ObjLit*& l : lights) {
    ASSERT_EQ(ObjAllocT(&l, OBJ_LIT, OBJA_UNLINKED), 0);
    NodeListAppend(group, &l->h.o.lnk);
  }
  EXPECT_EQ(ObjFindNextLight(), nullptr);  // none flagged
  // The flagged objects are set up back to front: the last light has its own flag, the middle one
  // gets it through its resource. The middle one must win because group order decides, not where
  // the flag is kept.
  lights[2]->litFlags = 0x1;
  lights[1]->h.res = &res;
  EXPECT_EQ(ObjFindNextLight(), &lights[1]->h.o);  // by its resource's flag
  // This also makes sure no light still points at the local resource when TearDown closes the
  // world.
  lights[1]->h.res = nullptr;
  EXPECT_EQ(ObjFindNextLight(), &lights[2]->h.o);  // by its own
}

// ---- Depth conversions -----------------------------------------------------------------------------

TEST_F(DrawSort, DepthConversionsMatchThePerspectiveProjection) {
  ObjCam cam = Camera();
  cam.nearClip = 2;
  cam.farClip = 300;
  EXPECT_NEAR(CamDepthFromEye(-2, &cam), 0, 1e-6);
  EXPECT_NEAR(CamDepthFromEye(-300, &cam), 1, 1e-6);
  float m[16];
  ASSERT_EQ(Mat4Perspective(1.0, 1.5, cam.nearClip, cam.farClip, m), 0);
  for (float z : {-2.5f, -7.0f, -40.0f, -299.0f}) {
    // Column-major matrix: elements 10 and 14 give clip z, and clip w is -z. The 0.5 scale and
    // offset then map -1..1 to the 0..1 depth range. For z = -7, ndc is about 0.438 and the depth
    // about 0.719. Field of view and aspect do not enter these two elements, so their values here
    // are arbitrary.
    float ndc = (m[10] * z + m[14]) / -z;
    EXPECT_NEAR(CamDepthFromEye(z, &cam), 0.5f * ndc + 0.5f, 1e-5) << z;
    // The tolerance grows with distance because depth changes very little far from the eye, so a
    // small rounding error there becomes a larger error in z.
    EXPECT_NEAR(CamEyeFromDepth(CamDepthFromEye(z, &cam), &cam), z, std::fabs(z) * 1e-4) << z;
  }
  float a = 0, b = 0;
  CamDepthConstants(&cam, &a, &b);
  // With these constants depth is b + a / z: a is about 2.0134 and b about 1.0067, which gives 0
  // at z = -2 and 1 at z = -300.
  EXPECT_FLOAT_EQ(a, 2 * 300 / 298.0f);
  EXPECT_FLOAT_EQ(b, 0.5f * 302 / 298.0f + 0.5f);
}

// ---- List operations no frame calls ------------------------------------------------------------------

TEST_F(DrawSort, CapacityClearAndGrow) {
  RenderList* l = DrawGetList(4);
  std::vector<Obj*> objs;
  for (int i = 0; i < 5; i++) {
    Obj* o = nullptr;
    ASSERT_EQ(ObjAlloc(&o, OBJ_STR, sizeof(ObjStr), OBJA_ROOT), 0);
    ASSERT_EQ(DrawListAdd(4, o), 0);
    objs.push_back(o);
  }
  // Resizing has to carry over the entries, the count and the comparator, as the checks below
  // confirm.
  ASSERT_EQ(DrawListSetCapacity(l, 7), 0);  // the lowest bit cleared
  EXPECT_EQ(l->capacity, 6);
  EXPECT_EQ(l->count, 5);
  EXPECT_EQ(l->entries[4].object, objs[4]);
  EXPECT_EQ(l->compare, DrawListCompareWorld);
  ASSERT_EQ(DrawListSetCapacity(l, 2), 0);  // entries beyond the room are dropped
  EXPECT_EQ(l->count, 2);
  EXPECT_EQ(l->entries[1].object, objs[1]);
  // A negative request selects the default capacity, and the two remaining entries survive the
  // change.
  ASSERT_EQ(DrawListSetCapacity(l, -3), 0);
  EXPECT_EQ(l->capacity, DRAW_LIST_CAPACITY);
  // Growing doubles the capacity and returns the new value.
  EXPECT_EQ(DrawListGrow(l), 2 * DRAW_LIST_CAPACITY);
  EXPECT_EQ(l->entries[1].object, objs[1]);
  ASSERT_EQ(DrawListClear(l), 0);
  EXPECT_EQ(l->count, 0);
  EXPECT_EQ(l->entries[0].object, nullptr);
  EXPECT_EQ(DrawListClear(nullptr), DRAW_ERR_ARG);
  EXPECT_EQ(DrawListSetCapacity(nullptr, 8), DRAW_ERR_ARG);
}

// ---- Display settings ------------------------------------------------------------------------------

TEST_F(DrawSort, DisplaySettingsAndTheirReset) {
  ASSERT_EQ(VidInit(), 0);
  VidState* v = VidGetState();
  EXPECT_EQ(VidGetDisplayFlags(), uint32_t(VID_DISPLAY_INIT));
  EXPECT_EQ(v->fogMode, uint32_t(0x2601));  // GL_LINEAR
  EXPECT_FLOAT_EQ(v->fogStart, 10000);
  EXPECT_FLOAT_EQ(v->fogEnd, 10001);
  EXPECT_FLOAT_EQ(v->shadowIntensity, 0.5f);
  EXPECT_EQ(v->gridCells, 10);
  EXPECT_EQ(v->shadow, respGetShadow());
  // The shadow-mode bits are the shadow record's: one copy.
  VidSetDisplayFlags(VID_DISPLAY_FOG | VID_DISPLAY_SHADOW_A | VID_DISPLAY_SHADOW_B);
  EXPECT_EQ(respGetShadow()->mode & VID_DISPLAY_SHADOW_MODE, uint32_t(VID_DISPLAY_SHADOW_MODE));
  // The bit is cleared in the shadow record alone, and the display flags must show it gone without
  // being set again.
  respGetShadow()->mode &= ~uint32_t(VID_DISPLAY_SHADOW_B);
  EXPECT_EQ(VidGetDisplayFlags(), uint32_t(VID_DISPLAY_FOG | VID_DISPLAY_SHADOW_A));
  // The object layer sets the shadow intensity through its hook.
  ObjGetHooks()->setLightValue(0.25f);
  EXPECT_FLOAT_EQ(v->shadowIntensity, 0.25f);

  // These settings are moved off their defaults so that the reset has something to undo.
  v->fogStart = 3;
  v->groupLightsOff = 1;
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_VSYNC2);
  ASSERT_EQ(DrawResetState(0), 0);
  // The shadow and VSYNC2 bits set above are gone after the reset, while fog comes out on and
  // marked as changed.
  EXPECT_EQ(VidGetDisplayFlags(), uint32_t(VID_DISPLAY_FOG | VID_DISPLAY_FOG_CHANGED | VID_DISPLAY_VSYNC |
                                            VID_DISPLAY_ROLL));
  EXPECT_TRUE(ObjGetHooks()->renderFlags() & OBJ_RENDER_ROLL);
  EXPECT_FLOAT_EQ(v->fogStart, 10000);
  EXPECT_EQ(v->groupLightsOff, 0u);
  EXPECT_EQ(respGetShadow()->size, 30);
  EXPECT_EQ(respGetShadow()->color[3], 100);
  // Display flags and the shadow record are shared state that TearDown does not touch, so the test
  // puts them back itself.
  VidSetDisplayFlags(0);
  respWordsReset();
}

TEST_F(DrawSort, ExtensionsAsWholeWordsAndTheAnisotropyLimit) {
  VidState* v = VidGetState();
  const char* saved = v->glExtensions;
  v->glExtensions = "GL_ARB_multitexture GL_ARB_vertex_buffer_object GL_EXT_fog_coord";
  EXPECT_EQ(VidHasExtension("GL_ARB_vertex_buffer_object"), 1);
  EXPECT_EQ(VidHasExtension("GL_EXT_fog_coord"), 1);
  // A prefix of a listed word must not match, nor a piece from its middle. A name containing a
  // space is refused even though that exact text occurs in the list.
  EXPECT_EQ(VidHasExtension("GL_ARB_vertex"), 0);
  EXPECT_EQ(VidHasExtension("multitexture"), 0);
  EXPECT_EQ(VidHasExtension(""), 0);
  EXPECT_EQ(VidHasExtension("GL_ARB_multitexture GL_ARB_vertex_buffer_object"), 0);
  v->glExtensions = saved;
  EXPECT_FLOAT_EQ(VidClampAnisotropy(16), 2);
  EXPECT_FLOAT_EQ(VidClampAnisotropy(1), 1);
  // NaN comes out as 1, the lower bound, so a broken setting still yields a usable value.
  EXPECT_FLOAT_EQ(VidClampAnisotropy(kNaN), 1);
  // The scaled value is cut, not rounded: 0.5 * 255 = 127.5 becomes 127. Above 1 it wraps as a
  // byte would instead of stopping at 255: 2.0 gives 510, which leaves 254.
  EXPECT_FLOAT_EQ(DrawQuantize255(0.5f), 127 / 255.0f);
  EXPECT_FLOAT_EQ(DrawQuantize255(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(DrawQuantize255(2.0f), (510 % 256) / 255.0f);
}

}  // namespace
