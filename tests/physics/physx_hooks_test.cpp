// The object layer reaches physics through its hooks once the world is made: dynamic bodies,
// groups, joints that never break, and physjoint objects freed or left without joint.
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "objects/util.h"
#include "physx_fixture.h"

namespace physxtest {
namespace {

using PhysXHooksTest = PhysXTest;

TEST_F(PhysXHooksTest, ObjectUtilitiesQueueBodiesInTheirGroup) {
  Obj* box = Box(0, 3, 0);
  EXPECT_EQ(ObjMakeDynamic(box), 0);
  EXPECT_EQ(VelOf(box)->physGroup, UTIL_DYNAMIC_GROUP);
  Frame();
  SdkActor* a = Actor(box);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SdkShapeGroup(SdkActorShape(a)), UTIL_DYNAMIC_GROUP);
  EXPECT_FALSE(SdkSceneGetGroupCollisionFlag(PhysXGetScene(), UTIL_DYNAMIC_GROUP, UTIL_DYNAMIC_GROUP));
}

// create's physics options reach the world through the command language's hooks.
TEST_F(PhysXHooksTest, TheCreateWordsPhysicsReachesTheWorld) {
  Obj* box = Box(0, 3, 0);
  EXPECT_GE(respGetHooks()->physAddDynamic(box, 100.0f), 0);
  Frame();
  EXPECT_NE(Actor(box), nullptr);
}

// Placing a mesh whose extension block asks for physics builds its actor in the world: a
// static floor, and a body of the block's density and material that falls onto it and writes
// its pose into its own geometry.
TEST_F(PhysXHooksTest, PlacedMeshesGetTheActorsAndMaterialOfTheirPhysicsBlock) {
  ASSERT_EQ(ResInit(), 0);
  ASSERT_EQ(ResTreeInit(0), 0);
  ASSERT_EQ(ObjWorldSetup(), 0);
  struct Piece {
    const char* name;
    std::vector<float> corners;
    float at[3];
    GeoPhysics phys;
  } pieces[] = {
      {"floor", BoxTriangles(3, 0.5f, 3), {0, -0.5f, 0}, {GEO_PHYS_STATIC, 0, 0.6f, 0.5f, 0.1f}},
      {"crate", BoxTriangles(0.5f, 0.5f, 0.5f), {0, 2, 0}, {GEO_PHYS_DYNAMIC, 100, 0.7f, 0.6f, 0.2f}},
  };
  Res* group = nullptr;
  ASSERT_EQ(ResAlloc(&group, RES_GROUP, sizeof(Res), RESA_KIDS, "yard"), 0);
  std::vector<D3Data*> geometry;
  for (Piece& p : pieces) {
    Res* g = Geometry(p.corners, GEO_EXTRA_BLOCK, p.at);
    D3Data* d = static_cast<D3Data*>(g->data);
    d->phys = p.phys;
    geometry.push_back(d);
    Res* r = nullptr;
    ASSERT_EQ(ResAlloc(&r, RES_D3, sizeof(Res), RESA_NO_LINK, p.name), 0);
    NodeListAppend(ResKids(group), &r->lnk);
    r->data = d;
  }
  ASSERT_EQ(ResAddByName("yard", 0, 1, 0, nullptr), 0);
  Obj* floor = ObjFindByName("floor", OBJ_DISP);
  Obj* crate = ObjFindByName("crate", OBJ_DISP);
  ASSERT_NE(Actor(floor), nullptr);
  EXPECT_FALSE(SdkActorIsDynamic(Actor(floor)));
  Frames(3);  // the body was queued
  SdkActor* a = Actor(crate);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(SdkActorIsDynamic(a));
  EXPECT_NEAR(SdkActorMass(a), 100.0f, 0.5f);
  const SdkMaterial* m = SdkSceneMaterial(PhysXGetScene(), SdkShapeMaterial(SdkActorShape(a)));
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(SdkMaterialRestitution(m), 0.2f);
  EXPECT_FLOAT_EQ(SdkMaterialStaticFriction(m), 0.7f);
  EXPECT_FLOAT_EQ(SdkMaterialDynamicFriction(m), 0.6f);
  Frames(180);
  EXPECT_NEAR(geometry[1]->place.translation[1], 0.5f, 0.05f);  // resting on the floor's top
  EXPECT_FLOAT_EQ(geometry[0]->place.translation[1], -0.5f);
  ResTreeClose();
}

TEST_F(PhysXHooksTest, AJointAskedNeverToBreakIsUnbreakableAndGoesWithItsObject) {
  Obj* a = Box(0, 3, 0);
  Obj* b = Box(0, 4, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(a, 100, 5, 0), 0);
  ASSERT_EQ(PhysXBuildDynamicActor(b, 100, 5, 0), 0);
  int id = ObjGetHooks()->physJointCreate(a, b, kUtilUnbreakable, kUtilUnbreakable);
  ASSERT_GT(id, 0);
  SdkJoint* j = nullptr;
  SdkSceneGetJoints(PhysXGetScene(), &j, 1);
  float force = 0, torque = 0;
  SdkJointBreakable(j, &force, &torque);
  EXPECT_EQ(force, 3.4028235e38f);
  EXPECT_EQ(SdkJointGetType(j), SDK_JOINT_FIXED);
  Obj* jo = ObjFindById((uint32_t)id);
  EXPECT_EQ(ObjGetHooks()->physXObjHasJoint(jo), 1);
  ObjKill(jo);
  ObjSweep();  // freeing the physjoint object releases its joint
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 0u);
}

// The physx word of command text reaches the world: gravity, the default material, a body by its
// object id, its velocity and group, and a reset that clears every body.
TEST_F(PhysXHooksTest, ThePhysxWordDrivesTheWorld) {
  ASSERT_EQ(ResInit(), 0);
  ASSERT_EQ(ResTreeInit(0), 0);
  Base();
  Obj* box = Box(0, 3, 0);
  std::string id = std::to_string(box->oid);
  EXPECT_EQ(respExecString("physx(grav 1 -9 2) physx(mat 0 0.25 0.5 0.125)"), 0);
  SdkVec3 g = SdkSceneGetGravity(PhysXGetScene());
  EXPECT_FLOAT_EQ(g.x, 1);
  EXPECT_FLOAT_EQ(g.y, -9);
  EXPECT_FLOAT_EQ(g.z, 2);
  const SdkMaterial* m0 = SdkSceneMaterial(PhysXGetScene(), 0);
  EXPECT_FLOAT_EQ(SdkMaterialRestitution(m0), 0.25f);
  EXPECT_FLOAT_EQ(SdkMaterialStaticFriction(m0), 0.5f);
  EXPECT_FLOAT_EQ(SdkMaterialDynamicFriction(m0), 0.125f);
  EXPECT_EQ(respExecString(("physx(addSimple " + id + " 10)").c_str()), 0);
  Frames(2);
  SdkActor* a = Actor(box);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(SdkActorIsDynamic(a));
  EXPECT_EQ(respExecString(("physx(setVel " + id + " 0 0 0) physx(setNonCollideGroup " + id +
                            " 3.9)").c_str()),
            0);
  EXPECT_EQ(SdkShapeGroup(SdkActorShape(a)), 3);
  EXPECT_EQ(respExecString("physx(reset)"), 0);
  EXPECT_EQ(Actor(box), nullptr);
  EXPECT_FLOAT_EQ(SdkSceneGetGravity(PhysXGetScene()).y, -24.5f);  // the scene's own again
  ResTreeClose();
}

}  // namespace
}  // namespace physxtest
