// Parts moved, collected, split off, given the group's flags, joined and shattered; a vel child
// that looks along a direction or turns about the geometry's centre; geometry swapped.
#include <cmath>

#include "core/qmath.h"
#include "objects/anim.h"
#include "objects/disp.h"
#include "util_fixture.h"

namespace objtest {
namespace {

using Parts = UtilTest;
using qtest::PayloadFixture;

// Runs operations on groups of parts and on an object's geometry, and checks both the objects left
// behind and the calls recorded in gUtil. The helper here builds a named list of part names as a
// resource. The operations then look that resource up by name to decide which parts to move, split
// off or join. Parts change owner as they go, so within a test the later expectations depend on
// the earlier moves. The geometry tests at the end need a vel child for turning and a pivot, and
// named meshes for swapping.
Res* Tree(UtilTest* t, const char* name, const std::vector<const char*>& names) {
  // Fixed-width rows lie end to end in memory, which is what allows the cast below to an array of
  // names. Keep holds them because the payload stores just the pointer.
  auto* rows = t->pay.Keep(std::vector<std::array<char, UTIL_PART_NAME_SIZE>>(names.size()));
  for (size_t i = 0; i < names.size(); i++) snprintf(rows[i].data(), UTIL_PART_NAME_SIZE, "%s", names[i]);
  auto* d = t->pay.New<DtreeData>();
  d->count = int32_t(names.size());
  d->names = reinterpret_cast<const char(*)[UTIL_PART_NAME_SIZE]>(rows);
  return t->Keep(t->pay.Resource(28, name, d));
}

TEST_F(Parts, MoveByNameAndByTree) {
  ObjDisp* from = PartGroup("from", {0, 0, 0}, {"a", "b", "c", "d"});
  ObjDisp* to = PartGroup("to", {0, 0, 0}, {});
  // The name is matched without regard to case: "B" takes part "b".
  EXPECT_EQ(ObjPartsMoveByName(O(from->h), "B", O(to->h), 0), 1);
  // The final 1 stops after one match, so the wildcard takes "a" and leaves "c" and "d". Moved
  // parts join the end of the target's list, hence the order b, a.
  EXPECT_EQ(ObjPartsMoveByName(O(from->h), "*", O(to->h), 1), 1);
  EXPECT_EQ(PartNames(O(to->h)), (std::vector<std::string>{"b", "a"}));
  // A tree entry that matches no part is skipped and not counted, so the result is 1 for "d".
  Tree(this, "split", {"d", "missing"});
  EXPECT_EQ(ObjPartsMoveByTree(O(from->h), "split", O(to->h)), 1);
  EXPECT_EQ(PartNames(O(from->h)), (std::vector<std::string>{"c"}));
  EXPECT_EQ(ObjPartsMoveByTree(O(from->h), "nosuchtree", O(to->h)), 0);
  EXPECT_EQ(ObjPartsMoveByName(O(from->h), "*", O(Disp()->h), 0), 0);  // no parts group there
  // Source and target being the same group moves nothing.
  EXPECT_EQ(ObjPartsMoveByName(O(from->h), "*", O(from->h), 0), 0);
}

// A part's place in the tree comes from the joint it binds to, and collecting takes the parts
// bound to joints below that one.
TEST_F(Parts, CollectBelowAJointOfTheTree) {
  ObjDisp* g = PartGroup("g", {0, 0, 0}, {"body", "upper", "hand", "leg"}, 4);
  // Replace the skeleton by a chain root <- spine <- arm <- hand, with "leg" under root.
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(O(g->h)));
  sk->h.res = pay.SkRes("chain", {{"root", "", {}, {}}, {"spine", "root", {}, {}},
                                  {"arm", "spine", {}, {}}, {"hand", "arm", {}, {}}});
  // Parts bind to joints 0..3 in turn; "leg" names the root through its collision child.
  Obj* leg = reinterpret_cast<Obj*>(ObjKids(PartsOf(O(g->h)))->prev);
  snprintf(reinterpret_cast<ObjColr*>(ObjFindColr(leg))->h.name, 32, "root");
  Obj* out[8];
  // "upper" sits on spine. Below it are arm and hand, and the one part bound there is "hand", on
  // arm.
  ASSERT_EQ(ObjPartsCollectByTree(O(g->h), "upper", out, 8), 1);
  EXPECT_EQ(Name(&out[0]->lnk), "hand");
  EXPECT_EQ(ObjPartsCollectByTree(O(g->h), "body", out, 8), 2);  // upper and hand; leg is the root
  // The array size caps the result: two parts qualify, but one is written and 1 returned.
  EXPECT_EQ(ObjPartsCollectByTree(O(g->h), "body", out, 1), 1);
  EXPECT_EQ(ObjPartsCollectByTree(O(g->h), "nose", out, 8), 0);
}

TEST_F(Parts, SplitOffAPartGroupOfItsOwn) {
  // The parts' meshes lie in the group resource "tower", which has a skeleton of its name.
  Res* group = Keep(pay.Group("tower"));
  pay.SkRes("tower", {{"root", "", {}, {}}, {"spine", "root", {}, {}}}, group);
  ObjDisp* g = PartGroup("tower", {0, 0, 0}, {"left", "right"});
  // The list is a ring that ends at its head node. Each part gets a mesh resource of its own name
  // inside "tower".
  for (N2* n = ObjKids(PartsOf(O(g->h)))->next; n->type != N2_HEAD; n = n->next) {
    auto* p = reinterpret_cast<ObjDisp*>(n);
    p->h.res = pay.D3Res(p->h.name, pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), group);
  }
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(O(g->h)));
  // A recognisable move in the group's pose. Finding it in the new skeleton below shows that the
  // pose was copied and not left at its initial state.
  sk->skin[1][0] = 8;
  g->drawGroup = 5;
  // With no tree given, the name does two jobs: it picks the part to move and names the new group.
  Obj* split = ObjSplitPart(O(g->h), "left", 0, nullptr, 1);
  ASSERT_NE(split, nullptr);
  auto* s = reinterpret_cast<ObjDisp*>(split);
  EXPECT_STREQ(s->h.name, "left");
  EXPECT_EQ(s->dispKind, DISP_KIND_GROUP);
  EXPECT_EQ(s->drawGroup, 5);
  EXPECT_EQ(PartNames(split), (std::vector<std::string>{"left"}));
  EXPECT_EQ(PartNames(O(g->h)), (std::vector<std::string>{"right"}));
  // It is placed as the group was: the vel child was copied, and counted as its matrix mode.
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(split));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(s->rd.matrixMode, 1);
  // Its skeleton took the group's pose.
  auto* ssk = reinterpret_cast<ObjSk*>(ObjFindSk(split));
  ASSERT_NE(ssk, nullptr);
  EXPECT_EQ(ssk->h.res, sk->h.res);
  EXPECT_FLOAT_EQ(ssk->skin[1][0], 8);
  // Nothing to move: the new group goes again.
  EXPECT_EQ(ObjSplitPart(O(g->h), "nose", 0, nullptr, 1), nullptr);
  // An object without parts cannot be split and gives null too.
  EXPECT_EQ(ObjSplitPart(O(Disp()->h), "x", 0, nullptr, 1), nullptr);
  Tree(this, "rest", {"right"});
  // With a tree given, the tree picks the parts and the first name is used for the new group.
  Obj* byTree = ObjSplitPart(O(g->h), "rest_group", 1, "rest", 0);
  ASSERT_NE(byTree, nullptr);
  EXPECT_EQ(PartNames(byTree), (std::vector<std::string>{"right"}));
}

TEST_F(Parts, ShatterFreesEveryPart) {
  // The group draws with the "_sk" shader. Once loose, a part is no longer skinned and must end up
  // with the shader of the same name without that suffix.
  Res* skShader = Keep(pay.Resource(22, "shader1_sk", nullptr));
  Res* plain = Keep(pay.Resource(22, "shader1", nullptr));
  ObjDisp* g = PartGroup("g", {10, 0, 0}, {"left", "right"});
  g->shader = skShader;
  g->drawGroup = 3;
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(O(g->h)));
  sk->skin[1][1] = 4;
  // The tree named after "left" lists "right", which is what makes the shatter join the two loose
  // pieces.
  Tree(this, "left", {"right"});
  ObjDisp* after = Disp();
  // With no anchor the pieces go directly behind the group in its list and ahead of the object
  // that followed it, in their old order.
  ASSERT_EQ(ObjShatterParts(O(g->h), nullptr, 1), 2);
  // The joint is recorded before either piece is made dynamic.
  EXPECT_EQ(gUtil.calls, (std::vector<std::string>{"joint left right unbreakable", "dyn left 100", "dyn right 100"}));
  EXPECT_TRUE(PartNames(O(g->h)).empty());
  EXPECT_EQ(Name(g->h.o.lnk.next), "left");
  EXPECT_EQ(Name(g->h.o.lnk.next->next), "right");
  EXPECT_EQ(g->h.o.lnk.next->next->next, &after->h.o.lnk);
  auto* right = reinterpret_cast<ObjDisp*>(g->h.o.lnk.next->next);
  EXPECT_STREQ(right->groupName, "bits");
  EXPECT_EQ(right->drawGroup, 3);
  EXPECT_EQ(right->shader, plain);
  EXPECT_EQ(right->dispFlags & (DISPF_SKINNED | DISPF_FROM_OWNER), 0u);
  EXPECT_EQ(right->partFlags & DISPP_PART, 0);
  EXPECT_FALSE(right->h.o.lnk.flags & OBJF_INACTIVE);
  // A loose piece can no longer take its place from the owner's skeleton, so it holds a matrix of
  // its own: X 10 from the group plus Y 4 from joint 1.
  EXPECT_NE(right->rd.matrixMode, 0);
  EXPECT_TRUE(Near3(right->rd.world, {10, 4, 0}));  // where its joint put it
  float p[3];
  ObjGetWorldTransform(0, O(right->h), nullptr, p, nullptr, nullptr);
  EXPECT_TRUE(Near3(p, {10, 4, 0}));
  // The link back to the group has to be gone as well, or the piece would still count as one of
  // its parts.
  EXPECT_EQ(ObjGetPartOwner(O(right->h)), nullptr);
  // After an anchor.
  ObjDisp* g2 = PartGroup("g2", {0, 0, 0}, {"x"});
  // Given an anchor, the pieces are put behind that object and not behind the group.
  ASSERT_EQ(ObjShatterParts(O(g2->h), O(after->h), 0), 1);
  EXPECT_EQ(Name(after->h.o.lnk.next), "x");
  EXPECT_EQ(ObjShatterParts(O(Disp()->h), nullptr, 0), 0);
}

TEST_F(Parts, DynamicJoinAndCopiesToParts) {
  ObjDisp* d = Disp();
  snprintf(d->h.name, 32, "crate");
  ObjMakeDynamic(O(d->h));
  EXPECT_EQ(gUtil.calls, (std::vector<std::string>{"dyn crate 100", "group crate 21"}));
  ObjDisp* g = PartGroup("g", {0, 0, 0}, {"a", "b"});
  EXPECT_EQ(ObjJoinPartByTree(O(d->h), O(g->h)), UTIL_ERR_NOT_FOUND);  // no tree named "crate"
  Tree(this, "crate", {"b"});
  EXPECT_EQ(ObjJoinPartByTree(O(d->h), O(g->h)), 0);
  EXPECT_EQ(gUtil.calls.back(), "joint crate b unbreakable");
  // This tree exists but names a part the group does not have, which gives the same error as
  // having no tree.
  Tree(this, "a", {"nose"});  // names no part
  Obj* partA = reinterpret_cast<Obj*>(ObjKids(PartsOf(O(g->h)))->next);
  EXPECT_EQ(ObjJoinPartByTree(partA, O(g->h)), UTIL_ERR_NOT_FOUND);

  // Two collision flags that must not reach the parts, next to two flags that must. The parts also
  // gain DISPF_FROM_OWNER.
  g->dispFlags = 0x8 | DISPF_SKIN_COLLIDE | DISPF_RIGID_COLLIDE | DISPF_NO_FOG;
  Res* record = pay.Resource(30, "rec", nullptr);
  g->part = record;
  EXPECT_EQ(ObjCopyPartsSkin(O(g->h)), 2);
  auto* a = reinterpret_cast<ObjDisp*>(ObjKids(PartsOf(O(g->h)))->next);
  EXPECT_EQ(a->dispFlags, 0x8u | DISPF_NO_FOG | DISPF_FROM_OWNER);
  // Copying the skin leaves the part record alone; the pose copy below is what hands it over.
  EXPECT_EQ(a->part, nullptr);
  EXPECT_EQ(ObjCopyPartsPose(O(g->h)), 2);
  EXPECT_EQ(a->part, record);
  EXPECT_EQ(ObjCopyPartsSkin(O(d->h)), 0);
}

// ---- Motion and geometry --------------------------------------------------------------------------

using Geometry = UtilTest;

TEST_F(Geometry, LookAlongKeepsUpright) {
  ObjDisp* d = Disp();
  // Without a vel child there is nowhere to store the angles, and the call returns 1.
  EXPECT_EQ(ObjVelLookAlong(O(d->h), std::array<float, 3>{1, 0, 0}.data(), std::array<float, 3>{0, 1, 0}.data()), 1);
  ObjVel* v = Vel(O(d->h), {0, 0, 0}, {0, 0, 0});
  // The vectors need not be of unit length, and up need not be at right angles to the direction:
  // (0, -1, -1) is paired with (0, 1, 0).
  struct Case {
    qtest::V3 dir, up;
  } cases[] = {{{2, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, -1, 0}}, {{0, -1, -1}, {0, 1, 0}},
               {{-1, 0, -1}, {0, -3, 0}}};
  for (const Case& c : cases) {
    ASSERT_EQ(ObjVelLookAlong(O(d->h), c.dir.data(), c.up.data()), 0);
    // An unturned object looks along -Z with Y up. Turning both by the stored angles tests what
    // the angles do, so another set of angles with the same effect would pass too.
    float f[3] = {0, 0, -1}, u[3] = {0, 1, 0}, want[3] = {c.dir[0], c.dir[1], c.dir[2]};
    Vec3Normalize(want);
    Vec3RotateEuler(f, v->angles);
    Vec3RotateEuler(u, v->angles);
    // Looking along x is the lock of the angle order, where the angles come back less exactly.
    EXPECT_TRUE(Near(f, want, 3, 1e-3f)) << c.dir[0] << "," << c.dir[1] << "," << c.dir[2];
    // Up can lean when the direction is steep, so the test asks that it not point away from the
    // requested up, not that the two be equal.
    EXPECT_GE(u[0] * c.up[0] + u[1] * c.up[1] + u[2] * c.up[2], 0) << c.up[1];
  }
}

TEST_F(Geometry, PivotAtTheCentreKeepsItInPlace) {
  ObjDisp* d = Disp();
  D3Data* mesh = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // Set by hand, away from the vertices, so that the pivot can have come from the bounds alone.
  mesh->boundCentre[0] = 1, mesh->boundCentre[1] = 2, mesh->boundCentre[2] = 3;
  d->h.res = pay.D3Res("m", mesh);
  EXPECT_EQ(ObjSetPivotToCentre(O(d->h)), UTIL_ERR_NOT_FOUND);  // no vel child
  ObjVel* v = Vel(O(d->h), {0, 0, 1.5707963f}, {0, 0, 0}, {2, 2, 2});
  float before[12];
  // Taken before the pivot is set, because setting it changes the vel child's part in the chain.
  ObjGetWorldTransform(0, O(d->h), before, nullptr, nullptr, nullptr);
  ASSERT_EQ(ObjSetPivotToCentre(O(d->h)), 0);
  EXPECT_TRUE(v->velFlags & VELF_PIVOT);
  // The pivot is kept in the geometry's own units, before the scale of 2.
  EXPECT_TRUE(Near3(v->pivot, {1, 2, 3}));
  // Multiplying by a pure move of (1, 2, 3) leaves the centre's world position in the first three
  // floats. Here that is (2, 4, 6) after the scale and (-4, 2, 6) after the quarter turn about Z.
  auto centreAt = [&](float* out) {
    float X[12];
    ObjGetWorldTransform(0, O(d->h), X, nullptr, nullptr, nullptr);
    XformMul(X, X, std::array<float, 12>{1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}.data());
    memcpy(out, X, sizeof(float) * 3);
  };
  float c0[3], c1[3];
  float was[12];
  XformMul(was, before, std::array<float, 12>{1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}.data());
  centreAt(c0);
  EXPECT_TRUE(Near(c0, was, 3));  // the centre did not move
  v->angles[0] = 0.7f;            // it turns about its centre from now on
  centreAt(c1);
  EXPECT_TRUE(Near(c1, c0, 3));
}

TEST_F(Geometry, SwapKeepsTheTypeOrTakesTheOther) {
  ObjDisp* d = Disp();
  d->h.res = MeshRes("a");
  ASSERT_EQ(ObjBuildRenderData(d), 0);
  // Six vertices, so the count checked after the swap shows that the render data was rebuilt from
  // the new mesh.
  Keep(pay.D3Res("b", pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}})));
  Res* flat = Keep(pay.D2Res("flat", pay.D2Tris({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {}})));
  EXPECT_EQ(ObjSwapGeometry("b", O(d->h)), RES_D3);
  EXPECT_STREQ(d->h.res->name, "b");
  EXPECT_TRUE(d->rd.built);
  EXPECT_EQ(d->rd.vertexCount, 6);
  // The result is the type the object held before the swap, not the type found: RES_D3 although
  // the d2 is now in place, then RES_D2 on the next call.
  EXPECT_EQ(ObjSwapGeometry("flat", O(d->h)), RES_D3);  // no d3 of that name: the d2
  EXPECT_EQ(d->h.res, flat);
  EXPECT_EQ(d->extraBuf, nullptr);
  EXPECT_EQ(ObjSwapGeometry("flat", O(d->h)), RES_D2);
  EXPECT_EQ(ObjSwapGeometry("none", O(d->h)), UTIL_ERR_NOT_FOUND);
  // A failed swap leaves the old geometry on the object.
  EXPECT_EQ(d->h.res, flat);
}

}  // namespace
}  // namespace objtest
