// The object layer reaches physics through its hooks once the world is made: dynamic bodies,
// groups, joints that never break, and physjoint objects freed or left without joint.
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

}  // namespace
}  // namespace physxtest
