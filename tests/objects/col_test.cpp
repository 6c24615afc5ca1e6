// Probe lists, rigid and skinned collision meshes, the ground probe and ground following.
#include <cmath>
#include <cstddef>

#include "core/qmath.h"
#include "motion_fixture.h"

namespace objtest {
namespace {

using ProbeLists = MotionTest;
using RigidMesh = MotionTest;
using SkinnedMesh = MotionTest;
using Ground = MotionTest;

using Cell = qtest::PayloadFixture::Cell;

// A triangle across the z axis at depth z, about the point (x, y).
std::vector<qtest::V3> TriAt(float z, float x = 0, float y = 0) {
  // The corners run so that the normal, taken from the first two edges, points along +z: (2,0,0) x
  // (1,2,0) = (0,0,4). A ray going up the z axis through (x, y) crosses the triangle's inside, not
  // an edge.
  return {{x - 1, y - 1, z}, {x + 1, y - 1, z}, {x, y + 1, z}};
}

// The default sphere, radius 50 about the origin, is wide enough for the triangles the tests place
// near the z axis. A test that wants the sphere to matter passes its own centre and radius.
Cell RigidCell(std::vector<std::vector<qtest::V3>> polys, uint8_t id = 4, qtest::V3 centre = {0, 0, 0},
               float radius = 50) {
  Cell c = {};
  c.id = id;
  c.part = 6;
  c.centre = centre;
  c.radius = radius;
  c.polys = std::move(polys);
  return c;
}

// Fills the matrix and nothing else; the callers set rd.matrixValid themselves afterwards.
void Place(float* world, qtest::V3 t, qtest::V3 s = {1, 1, 1}) {
  XformCompose(world, nullptr, t.data(), s.data());
}

// A null owner is used for a collision object that is handed straight to the collide functions. A
// null resource is accepted here too, which is how the missing-resource faults are provoked.
// snprintf cuts a long name to the field's size.
ObjColr* Colr(MotionTest* t, Obj* owner, Res* res, const char* name = "") {
  auto* c = MotionTest::Kid<ObjColr>(owner, OBJ_COLR);
  c->h.res = res;
  snprintf(c->h.name, sizeof(c->h.name), "%s", name);
  return c;
}

// A probe carries two links: the one in its object header and link2, which joins it to a probe
// list. The first argument of Probe() picks the list, and link2.sub records its number.
TEST_F(ProbeLists, AddLinksTheSecondLinkIntoOneList) {
  ObjCola* p = Probe(1, {0, 0, 0}, {0, 0, 1}, 1);
  EXPECT_TRUE(p->h.o.lnk.flags & OBJF_PROBE_LINKED);
  EXPECT_EQ(p->h.link2.type, N2_LINK2);
  EXPECT_EQ(p->h.link2.sub, 1);
  EXPECT_EQ(ObjColList(1), &p->h.link2);
  ObjColListAdd(3, p);  // moves: never in two lists
  // An empty list answers with its own head in the world record, so a result equal to &probe[n]
  // means that list n has no probes.
  EXPECT_EQ(ObjColList(1), &ObjGetWorldRecord()->probe[1]);
  EXPECT_EQ(ObjColList(3), &p->h.link2);
  ObjColListAdd(4, p);  // ignored
  ObjColListAdd(-1, p);
  // The refused numbers 4 and -1 must leave the probe as it was. Unlinking it before checking the
  // range would lose it from list 3.
  EXPECT_EQ(ObjColList(3), &p->h.link2);
  EXPECT_EQ(p->h.link2.sub, 3);
  // The sweep takes a killed probe out of its list.
  ObjKill(O(p->h));
  // The kill comes first and the sweep second. Only after the sweep is the list expected to be
  // back to its bare head.
  ObjSweep();
  EXPECT_EQ(ObjColList(3), &ObjGetWorldRecord()->probe[3]);
}

TEST_F(ProbeLists, ColrFlagsByName) {
  ObjColr* c = Colr(this, nullptr, nullptr, "Door");
  // The third field picks the direction: 0 sets the given bits and 1 clears them. Names are
  // compared without regard to case, so "door" and "DOOR" both reach the object named "Door".
  ObjColrFlagsOp set = {"door", COLRF_NOT_TESTED, 0}, clear = {"DOOR", COLRF_NOT_TESTED, 1};
  ObjColrFlagsOp other = {"wall", COLRF_NO_NEAR_MISS, 0};
  EXPECT_EQ(ObjColrSetFlagsByName(O(c->h), &set), 0);
  EXPECT_EQ(c->colrFlags, COLRF_NOT_TESTED);
  ObjColrSetFlagsByName(O(c->h), &other);
  EXPECT_EQ(c->colrFlags, COLRF_NOT_TESTED);
  ObjColrSetFlagsByName(O(c->h), &clear);
  EXPECT_EQ(c->colrFlags, 0u);
  // A null object or a null operation gives -1. An object with another name or of another type is
  // not an error and gives 0, since the call is meant to be offered to objects that may not match.
  EXPECT_EQ(ObjColrSetFlagsByName(nullptr, &set), -1);
  EXPECT_EQ(ObjColrSetFlagsByName(O(c->h), nullptr), -1);
  EXPECT_EQ(ObjColrSetFlagsByName(O(Disp()->h), &set), 0);  // not a colr: nothing
}

TEST_F(RigidMesh, NearestHitSurvivesAndItsRecord) {
  // The order of the depths matters. 3 is met first and must give way to the nearer 2, while 12
  // lies beyond the probe's length of 10.
  Res* res = pay.ColRes("wall", COL_KIND_RIGID, {RigidCell({TriAt(3), TriAt(2), TriAt(12)})});
  ObjColr* colr = Colr(this, nullptr, res);
  ObjDisp* hitObj = Disp();
  ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
  ObjCola* q = Probe(1, {0, 0, 0}, {0, 0, 1}, 10);
  ObjCola* stub = Probe(0, {0, 0, 0}, {0, 0, 1}, 0);     // length 0: never tested
  ObjCola* other = Probe(2, {0, 0, 0}, {0, 0, 1}, 10);   // list 2: not a rigid list
  p->probeFlags = COLAF_EXACT | COLAF_KIND_GROUND;      // kind bits of an old hit go
  // The object reported as hitObj is the one passed first, here a display object unrelated to the
  // collision object. With the last two arguments null the mesh is tested where its vertices lie,
  // so the hit is at z = 2.
  EXPECT_EQ(ColProbesVsMesh(O(hitObj->h), colr, nullptr, nullptr), 0);
  // Rigid meshes are tested against lists 0 and 1, so p and q must get the same record. In p the
  // old ground kind has to be replaced by the rigid kind rather than joined to it.
  for (ObjCola* c : {p, q}) {
    EXPECT_EQ(c->probeFlags & (COLAF_HIT | COLAF_KIND), COLAF_HIT | COLAF_KIND_RIGID);
    EXPECT_FLOAT_EQ(c->hitDistance, 2);
    EXPECT_TRUE(Near3(c->hitPoint, {0, 0, 2}));
    EXPECT_TRUE(Near3(c->hitNormal, {0, 0, 1}));
    EXPECT_EQ(c->hitObj, O(hitObj->h));
    EXPECT_EQ(c->hitPart, 6);
    EXPECT_EQ(c->hitId, 7);
  }
  // COLAF_EXACT is a request made by the probe's owner, not part of a result, so writing a hit
  // must leave it set.
  EXPECT_TRUE(p->probeFlags & COLAF_EXACT);
  EXPECT_FALSE(stub->probeFlags & COLAF_HIT);
  EXPECT_FALSE(other->probeFlags & COLAF_HIT);
}

TEST_F(RigidMesh, AHitAtDistanceZeroIsKept) {
  // Distance 0 is a real hit and must not be taken for "nothing hit yet". If it were, the triangle
  // at depth 1 would replace it.
  Res* res = pay.ColRes("wall", COL_KIND_RIGID, {RigidCell({TriAt(0), TriAt(1)})});
  ObjColr* colr = Colr(this, nullptr, res);
  ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
  ColProbesVsMesh(O(colr->h), colr, nullptr, nullptr);
  EXPECT_TRUE(p->probeFlags & COLAF_HIT);
  EXPECT_FLOAT_EQ(p->hitDistance, 0);
  EXPECT_TRUE(Near3(p->hitPoint, {0, 0, 0}));
}

TEST_F(RigidMesh, NearMissesWithinTheRadius) {
  // The ray passes 0.3 beside the triangle's lower edge.
  auto tri = std::vector<std::vector<qtest::V3>>{{{-1, 0.3f, 4}, {1, 0.3f, 4}, {0, 2.3f, 4}}};
  // flags go to the probe and colrFlags to the collision object. The triangle's corners have y =
  // 0.3, 0.3 and 2.3, so its centroid is at 2.9 / 3 = 0.3 + 2/3. The ray runs at y = 0, which a
  // radius of 0.2 cannot bridge and 0.5 can. A near miss reports the centroid, an exact probe the
  // point where the ray crosses the plane.
  struct Case {
    const char* what;
    float radius;
    uint16_t flags;
    uint32_t colrFlags;
    bool hit;
    qtest::V3 at;
  } cases[] = {
      {"thin ray misses", 0, 0, 0, false, {}},
      {"radius too small", 0.2f, 0, 0, false, {}},
      {"graze at the centroid", 0.5f, 0, 0, true, {0, 0.3f + 2.0f / 3, 4}},
      {"exact probe at the crossing", 0.5f, COLAF_EXACT, 0, true, {0, 0, 4}},
      {"no near-miss test", 0.5f, 0, COLRF_NO_NEAR_MISS, false, {}},
  };
  for (const Case& c : cases) {
    // A fresh world for each case keeps the probe and the hit of the case before out of this one.
    ObjWorldReset(0);
    ObjColr* colr = Colr(this, nullptr, pay.ColRes("t", COL_KIND_RIGID, {RigidCell(tri)}));
    colr->colrFlags = c.colrFlags;
    ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10, c.radius);
    p->probeFlags = c.flags;
    ColProbesVsMesh(O(colr->h), colr, nullptr, nullptr);
    EXPECT_EQ((p->probeFlags & COLAF_HIT) != 0, c.hit) << c.what;
    if (c.hit) {
      EXPECT_TRUE(Near3(p->hitPoint, c.at)) << c.what;
    }
  }
}

TEST_F(RigidMesh, CellsPolygonsPlacementAndFaults) {
  // One probe serves the whole test. Its flags are set back to 0 before a collide that follows a
  // hit, because a leftover COLAF_HIT would pass for a new one.
  ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
  // A cell whose sphere is far from the ray is passed over, whatever its triangles.
  ObjColr* far = Colr(this, nullptr, pay.ColRes("far", COL_KIND_RIGID, {RigidCell({TriAt(3)}, 1, {100, 0, 0}, 1)}));
  ColProbesVsMesh(O(far->h), far, nullptr, nullptr);
  EXPECT_FALSE(p->probeFlags & COLAF_HIT);
  // A quad: its first triangle is tested and its hit reports the extra vertex.
  std::vector<qtest::V3> quad = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};
  // The ray passes through (0, 0), which lies on the diagonal from the quad's first corner to its
  // third. That diagonal is an edge of the first triangle.
  ObjColr* q = Colr(this, nullptr, pay.ColRes("quad", COL_KIND_RIGID, {RigidCell({quad})}));
  ColProbesVsMesh(O(q->h), q, nullptr, nullptr);
  EXPECT_FLOAT_EQ(p->hitDistance, 5);
  EXPECT_EQ(Lockups(), std::vector<int>{1131});
  // The payload's own placement; a zero scale component drops the scale.
  Res* placed = pay.ColRes("placed", COL_KIND_RIGID, {RigidCell({TriAt(0)})});
  auto* data = static_cast<ColData*>(placed->data);
  // With this flag the collision data brings its own placement: the triangle at depth 0 is moved
  // to depth 4 by the translation.
  data->flags = COL_OWN_PLACEMENT;
  data->translation[2] = 4;
  // Applied as it stands, a zero x scale would squash the triangle to a line. The hit at 4 below
  // shows that the scale was left out and the translation kept.
  data->scale[0] = 0;
  ObjColr* own = Colr(this, nullptr, placed);
  p->probeFlags = 0;
  EXPECT_EQ(ObjColrCollide(own), 0);
  EXPECT_FLOAT_EQ(p->hitDistance, 4);
  p->probeFlags = 0;
  own->colrFlags = COLRF_NOT_TESTED;
  ObjColrCollide(own);
  EXPECT_FALSE(p->probeFlags & COLAF_HIT);
  // The probe's offset moves the ray's origin.
  p->probeFlags = 0;
  // The quad lies at depth 5 and the ray now starts at 1, so the distance is 4. The probe's own
  // origin is unchanged.
  p->offset[2] = 1;
  ColProbesVsMesh(O(q->h), q, nullptr, nullptr);
  EXPECT_FLOAT_EQ(p->hitDistance, 4);

  ObjColr* none = Colr(this, nullptr, nullptr);
  ObjColr* skinned = Colr(this, nullptr, pay.ColRes("s", COL_KIND_SKINNED, {}));
  EXPECT_EQ(ColProbesVsMesh(O(none->h), none, nullptr, nullptr), COL_FAULT_NO_RESOURCE);
  EXPECT_EQ(ColProbesVsMesh(O(skinned->h), skinned, nullptr, nullptr), COL_FAULT_WRONG_KIND);
  // The log adds up over the whole test: 1131 from each of the two collides with the quad, then -1
  // for the missing resource and -2 for the wrong kind.
  EXPECT_EQ(Lockups(), (std::vector<int>{1131, 1131, -1, -2}));
}

TEST_F(RigidMesh, DisplayObjectsCollideAtTheirWorldMatrix) {
  ObjDisp* d = Disp();
  Colr(this, O(d->h), pay.ColRes("body", COL_KIND_RIGID, {RigidCell({TriAt(0)}, 4, {0, 0, 0}, 1)}));
  ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
  // The triangle lies in the plane z = 0, so a scale of 3 leaves its depth alone and the
  // translation puts it at 6.
  Place(d->rd.world, {0, 0, 6}, {3, 3, 3});
  d->rd.matrixValid = 1;
  ObjDispCollide(d);  // needs its rigid-collide flag
  EXPECT_FALSE(p->probeFlags & COLAF_HIT);
  d->dispFlags = DISPF_RIGID_COLLIDE;
  ObjDispCollide(d);
  EXPECT_FLOAT_EQ(p->hitDistance, 6);
  EXPECT_EQ(p->hitObj, O(d->h));
}

TEST_F(RigidMesh, TriPointDistanceTable) {
  // The distance is measured to the triangle's outline, not to its surface: (1, 1, 0) lies inside
  // the triangle and still gives 1, the way to the nearest edge. (-3, -4, 0) is nearest to corner
  // a and gives 5, and (2, 2, 2) stands 2 above the middle of the slanted edge.
  const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 4, 0};
  struct Case {
    qtest::V3 p;
    float d;
  } cases[] = {{{2, -1, 0}, 1}, {{-3, -4, 0}, 5}, {{6, 0, 0}, 2}, {{1, 1, 0}, 1}, {{2, 2, 2}, 2}, {{0, 0, 3}, 3}};
  for (const Case& k : cases) EXPECT_NEAR(TriPointDistance(k.p.data(), a, b, c), k.d, 1e-5);
  const float p[3] = {3, 4, 0};
  // With all edges of length zero the function must still give a usable number: the distance to
  // the single point, 5 for (3, 4).
  EXPECT_NEAR(TriPointDistance(p, a, a, a), 5, 1e-5);  // all corners one point
}

// ---- Skinned ------------------------------------------------------------------------------------

class SkinnedBody : public SkinnedMesh {
 protected:
  void SetUp() override {
    SkinnedMesh::SetUp();
    Build();
  }
  // A display object with a two-joint skeleton whose joint 1 is moved, and a skinned collision
  // mesh with a cell on joint 1 and one on a joint it lacks.
  void Build() {
    // The reset drops the objects of the last build, so the members below are assigned anew.
    // Probes must be made after Build(), as they belong to the world too.
    ObjWorldReset(0);
    disp = Disp();
    disp->dispFlags = DISPF_SKIN_COLLIDE;
    sk = Sk(O(disp->h), pay.SkRes("body", {{"a", "", {}, {}}, {"b", "a", {}, {}}}), 2);
    // The first three floats are the translation and the other nine an identity matrix. The model
    // matrix moves joint 1 to z = 2 and the skinning matrix moves its bind-space points by 5. The
    // two values differ so that a mix-up shows in the results.
    const float model[12] = {0, 0, 2, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float skin[12] = {0, 0, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(sk->model[1], model, sizeof(model));
    memcpy(sk->skin[1], skin, sizeof(skin));
    Cell c = {};
    c.id = 2, c.part = 1, c.radius = 3, c.joint = 1;
    c.tris = {{qtest::V3{-1, -1, 0}, qtest::V3{1, -1, 0}, qtest::V3{0, 1, 0}}};
    Cell lost = c;
    // The skeleton has joints 0 and 1, so a cell on joint 5 has no matrix to follow. It has to be
    // passed over without stopping the cell beside it.
    lost.joint = 5;
    colRes = pay.ColRes("skin", COL_KIND_SKINNED, {c, lost});
    colr = Colr(this, O(disp->h), colRes);
    // The collide is given a drawing mesh as well as the collision data, and it does nothing when
    // that mesh is null or has no faces.
    mesh = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  }

 public:
  // Public because the lambdas in WhatStopsTheTest reach these members through a SkinnedBody
  // pointer, which protected access would refuse from a derived test class.
  ObjDisp* disp = nullptr;
  ObjSk* sk = nullptr;
  Res* colRes = nullptr;
  ObjColr* colr = nullptr;
  D3Data* mesh = nullptr;
};

TEST_F(SkinnedBody, HitsFollowTheJointAndComeBackInJointSpaces) {
  ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
  // List 1 is tested against rigid meshes but not against skinned ones, so this probe must stay
  // without a hit.
  ObjCola* rigidOnly = Probe(1, {0, 0, 0}, {0, 0, 1}, 10);
  EXPECT_EQ(ObjSkinCollide(disp, mesh), 0);
  EXPECT_EQ(p->probeFlags & (COLAF_HIT | COLAF_KIND), COLAF_HIT | COLAF_KIND_SKINNED);
  EXPECT_FLOAT_EQ(p->hitDistance, 5);
  EXPECT_EQ(p->hitJoint, 1);
  EXPECT_EQ(p->hitId, 5);
  // The same hit in two spaces. The point in the world is z = 5; taking off the joint's model
  // translation of 2 gives 3, and taking off the skinning translation of 5 gives 0, the depth at
  // which the cell's triangle was built.
  EXPECT_TRUE(Near3(p->hitPointJoint, {0, 0, 3}));
  EXPECT_TRUE(Near3(p->hitPointBind, {0, 0, 0}));
  EXPECT_TRUE(Near3(p->hitNormalBind, {0, 0, 1}));
  EXPECT_FALSE(rigidOnly->probeFlags & COLAF_HIT);
  EXPECT_EQ(Lockups(), std::vector<int>{1139});  // the cell of joint 5, once for the test

  // Placed by the display object's world matrix.
  p->probeFlags = 0;
  Place(disp->rd.world, {0, 0, 1});
  disp->rd.matrixValid = 1;
  ObjSkinCollide(disp, mesh);
  // The joint's 5 plus the placement's 1. The bind-space point stays at 0, since the placement is
  // taken out again before it is stored.
  EXPECT_FLOAT_EQ(p->hitDistance, 6);
  EXPECT_TRUE(Near3(p->hitPointBind, {0, 0, 0}));

  // One probe against the cells of one joint.
  ObjCola* solo = Probe(2, {0, 0, 0}, {0, 0, 1}, 10);
  EXPECT_EQ(ColProbeVsJoint(solo, disp, sk, colr, 0), 0);
  EXPECT_FALSE(solo->probeFlags & COLAF_HIT);
  ColProbeVsJoint(solo, disp, sk, colr, 1);
  EXPECT_FLOAT_EQ(solo->hitDistance, 6);
}

TEST_F(SkinnedBody, WhatStopsTheTest) {
  ObjCola* p = nullptr;
  struct Case {
    const char* what;
    void (*change)(SkinnedBody* t);
  } cases[] = {
      {"no skin-collide flag", [](SkinnedBody* t) { t->disp->dispFlags = 0; }},
      {"a vel child that stops it", [](SkinnedBody* t) { Vel(O(t->disp->h), {}, {}, {1, 1, 1}, VELF_NO_SKIN_COLLIDE); }},
      {"a mesh without faces", [](SkinnedBody* t) { t->mesh->faceCount = 0; }},
      {"no mesh", [](SkinnedBody* t) { t->mesh = nullptr; }},
  };
  for (const Case& c : cases) {
    // Every case changes the shared objects, so each begins from a new build. The probe follows
    // the build because the reset inside it would drop the probe.
    Build();
    p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
    c.change(this);
    ObjSkinCollide(disp, mesh);
    EXPECT_FALSE(p->probeFlags & COLAF_HIT) << c.what;
  }
  Build();
  // A disabled vel does not stop it; a level of detail brings its own mesh.
  Vel(O(disp->h), {}, {}, {1, 1, 1}, VELF_NO_SKIN_COLLIDE | VELF_DISABLED);
  disp->dispFlags |= DISPF_LOD;
  auto* lod = Kid<ObjLod>(O(disp->h), OBJ_LOD);
  lod->mesh = mesh;
  p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
  // The mesh argument is null, which stopped the test in the table above. The hit therefore comes
  // from the mesh held by the level-of-detail child.
  ObjSkinCollide(disp, nullptr);
  EXPECT_TRUE(p->probeFlags & COLAF_HIT);
  EXPECT_EQ(ColProbesVsSkinnedMesh(disp, mesh, sk, Colr(this, nullptr, nullptr)), COL_FAULT_NO_RESOURCE);
  ObjColr* rigid = Colr(this, nullptr, pay.ColRes("r", COL_KIND_RIGID, {}));
  EXPECT_EQ(ColProbesVsSkinnedMesh(disp, mesh, sk, rigid), COL_FAULT_WRONG_KIND);
}

TEST_F(SkinnedBody, PartsTakeSkeletonAndPlacementFromTheirOwnersOwner) {
  ObjDisp* owner = Disp();
  Place(owner->rd.world, {0, 0, 2});
  owner->rd.matrixValid = 1;
  ObjSk* ownerSk = Sk(O(owner->h), sk->h.res, 2);
  // The owner's joint moves by 1, while the fixture's own skeleton moves by 5, so the distance
  // shows which skeleton was used. The part hangs in a group under the owner, two steps down.
  const float skin[12] = {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  memcpy(ownerSk->skin[1], skin, sizeof(skin));
  auto* parts = Kid<ObjGrp>(O(owner->h), OBJ_GRP, OBJA_KIDS);
  ObjDisp* part = Disp(O(parts->h));
  part->dispFlags = DISPF_SKIN_COLLIDE | DISPF_FROM_OWNER;
  Colr(this, O(part->h), colRes);
  ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 10);
  ObjSkinCollide(part, mesh);
  EXPECT_FLOAT_EQ(p->hitDistance, 3);  // the owner's joint (1) and the owner's placement (2)
  EXPECT_EQ(p->hitObj, O(part->h));
}

// ---- Ground -------------------------------------------------------------------------------------

void AddGround(const GroundMesh* mesh) {
  ObjBuf* b = nullptr;
  // The list answering with its head means there is no buffer yet. When a test has made one
  // already, the ground entry goes in behind what is there.
  if (ObjGetBufList() == &ObjGetWorldRecord()->buffer) {
    ASSERT_EQ(ObjBufCreate(256, 1, &b), 0);
  }
  auto* e = static_cast<uint8_t*>(ObjBufAlloc(sizeof(ObjBufGround), OBJBUF_GROUND, &b));
  ASSERT_NE(e, nullptr);
  // The entry holds the pointer, not a copy of the mesh, so the mesh must live as long as the
  // buffer is searched.
  memcpy(e + offsetof(ObjBufGround, mesh), &mesh, sizeof(mesh));
}

TEST_F(Ground, ObjectsLandWithinReachAndStayBeyondIt) {
  AddGround(pay.FlatGround(0, 50));
  struct Case {
    float above;
    float y;
  } cases[] = {{30, 0}, {59, 0}, {-10, 0}, {70, 70}, {-60, -60}};
  // The object is set on the ground from 59 above or 10 below, but keeps its height at 70 above or
  // 60 below. The pitch and roll it started with are dropped in either case, and the yaw of 1.0
  // stays.
  for (const Case& c : cases) {
    ObjVel* v = Vel(O(Disp()->h), {0.3f, 1.0f, 0.2f}, {3, c.above, -4}, {1, 1, 1}, VELF_GROUND);
    EXPECT_EQ(ObjVelGroundFollow(v), 0);
    EXPECT_FLOAT_EQ(v->translation[1], c.y) << c.above;
    EXPECT_FLOAT_EQ(v->angles[0], 0) << c.above;  // level ground: no pitch, never any roll
    EXPECT_FLOAT_EQ(v->angles[2], 0) << c.above;
    EXPECT_FLOAT_EQ(v->angles[1], 1.0f) << c.above;
  }
  ObjCola q = {};
  // This probe is filled by hand and belongs to no list; ObjGroundProbe takes it directly. The ray
  // starts 2.5 behind the origin, at y = 12.5, and runs straight down to 0.
  q.origin[1] = 10, q.direction[1] = -1, q.length = 20;
  ObjGroundProbe(&q);
  EXPECT_EQ(q.probeFlags & (COLAF_HIT | COLAF_KIND), COLAF_HIT | COLAF_KIND_GROUND);
  EXPECT_STREQ(q.hitType, "type(gnd)");
  EXPECT_FLOAT_EQ(q.hitDistance, 12.5f);  // from 2.5 behind the origin
  EXPECT_TRUE(Near3(q.hitNormal, {0, 1, 0}));
  ObjCola off = {};
  off.origin[0] = 60, off.origin[1] = 10, off.direction[1] = -1, off.length = 20;  // beside the cell
  ObjGroundProbe(&off);
  EXPECT_FALSE(off.probeFlags & COLAF_HIT);
  ObjCola slant = {};
  // The direction has length 1 (0.6, 0.8). Falling 10 takes 12.5 along the ray, which ends at x =
  // 7.5, well within the ground.
  slant.origin[1] = 10, slant.direction[0] = 0.6f, slant.direction[1] = -0.8f, slant.length = 20;
  ObjGroundProbe(&slant);
  EXPECT_NEAR(slant.hitPoint[1], 0, 1e-4);
}

TEST_F(Ground, SlopePitchStepsTowardsTheGround) {
  auto* t1 = pay.GroundTriangle({-50, 25, -50}, {-50, -25, 50}, {50, -25, 50});
  auto* t2 = pay.GroundTriangle({-50, 25, -50}, {50, -25, 50}, {50, 25, -50});
  AddGround(pay.Ground({t1, t2}));  // y = -z / 2
  // The slope's normal is (0, 1, 0.5) divided by the square root of 1.25. The target pitch is its
  // z component, about 0.447, and not the slope's angle of about 0.464.
  const float target = 0.5f / std::sqrt(1.25f);
  struct Case {
    float rate;
    int32_t dt;
    uint32_t flags;
    float pitch;
  } cases[] = {
      {0, 16, 0, 0.01f},            // the default rate: 0.000625 per ms
      {0.1f, 16, 0, target / 2},    // half the difference when the rate allows it
      {-1, 16, 0, target},          // a negative rate: at once
      {0, 0, 0, 0},                 // no time, no step
      {-1, 16, VELF_GROUND_KEEP_PITCH, 0.7f},
  };
  // For the second case the rate allows 0.1 * 16 = 1.6, far more than half the difference, so the
  // half decides. In the first, 0.000625 * 16 = 0.01 is the smaller and decides.
  for (const Case& c : cases) {
    ObjSetFrameClock(c.dt, 1000);
    ObjVel* v = Vel(O(Disp()->h), {0.7f, 0, 0.4f}, {5, 10, -3}, {1, 1, 1}, VELF_GROUND | c.flags);
    v->groundPitchRate = c.rate;
    v->groundPitch = c.flags ? 0.7f : 0;
    ObjVelGroundFollow(v);
    // The height is right from the first frame, whatever the pitch does: at z = -3 the slope gives
    // y = 1.5.
    EXPECT_NEAR(v->translation[1], 1.5f, 1e-4);
    // With the keep flag the stored groundPitch stays at 0.7, but the object's own pitch angle is
    // still set to 0.
    EXPECT_NEAR(v->angles[0], c.flags ? 0.0f : c.pitch, 1e-5) << c.rate;
    EXPECT_NEAR(v->groundPitch, c.pitch, 1e-5) << c.rate;
  }
}

TEST_F(Ground, AnimationsFollowOnlyWithTheirFlag) {
  AddGround(pay.FlatGround(2, 50));
  ObjDisp* d = Disp();
  ObjAniRes* a = Ani(O(d->h));
  // Both keys hold the height 20, so the result does not depend on the time at which the animation
  // is evaluated.
  ObjAniSetRes(a, pay.KanRes("hop", {pay.Key(100, {}, {0, 20, 0}), pay.Key(100, {}, {0, 20, 0})}, true));
  // Without ANIF_GROUND the call is refused with 1 and a logged fault.
  EXPECT_EQ(ObjAniGroundFollow(a), 1);
  EXPECT_EQ(Lockups(), std::vector<int>{1});
  a->aniFlags |= ANIF_GROUND;
  ObjRefresh(O(a->h));  // evaluates, then follows the ground
  EXPECT_FLOAT_EQ(a->pose.translation[1], 2);
  EXPECT_FALSE(a->aniFlags & ANIF_EVALUATED);
}

TEST_F(Ground, BufferEntriesAreWalkedByTheirSizes) {
  ObjBuf* b = nullptr;
  ASSERT_EQ(ObjBufCreate(256, 1, &b), 0);
  // The ground entry comes second in the buffer, so finding it needs a correct step over this one.
  ObjBufAlloc(8, 5, &b);  // an entry of another kind is passed over
  AddGround(pay.FlatGround(0, 50));
  ObjCola q = {};
  q.origin[1] = 10, q.direction[1] = -1, q.length = 20;
  ObjGroundProbe(&q);
  EXPECT_TRUE(q.probeFlags & COLAF_HIT);
  // An entry whose size cannot be right ends the walk, so what follows is not read.
  ObjWorldReset(0);
  ASSERT_EQ(ObjBufCreate(256, 1, &b), 0);
  uint8_t* bad = static_cast<uint8_t*>(ObjBufAlloc(8, 5, &b));
  // Bytes 2 and 3 of an entry hold its size. A size of 2 would end before the size field itself
  // does, so the walk cannot go on from it.
  bad[2] = 2, bad[3] = 0;
  AddGround(pay.FlatGround(0, 50));
  // q lives outside the world, so the reset did not clear its earlier hit.
  q.probeFlags = 0;
  ObjGroundProbe(&q);
  EXPECT_FALSE(q.probeFlags & COLAF_HIT);
}

}  // namespace
}  // namespace objtest
