// The world: start-up, pause and resume, the step's order with frame time 0, the reset, debug
// switching, totals and the actor listing.
#include <string>

#include "physx_fixture.h"

namespace physxtest {
namespace {

using PhysXWorldTest = PhysXTest;

TEST_F(PhysXWorldTest, InitMakesASoftwareSceneWithGroundAndDefaults) {
  EXPECT_EQ(initOutput_, "PhysX ready & running in SOFTWARE mode.\n");
  SdkScene* s = PhysXGetScene();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SdkSceneActorCount(s), 1u);  // the ground
  SdkActor* ground = FirstActor();
  // The ground stands for no object and carries -1 where other actors carry an object id.
  EXPECT_EQ(SdkActorUserData(ground), -1);
  EXPECT_FALSE(SdkActorIsDynamic(ground));
  SdkMaterial* m0 = SdkSceneMaterial(s, 0);
  EXPECT_FLOAT_EQ(SdkMaterialRestitution(m0), 0.3f);
  EXPECT_FLOAT_EQ(SdkMaterialStaticFriction(m0), 0.5f);
  EXPECT_FLOAT_EQ(SdkMaterialDynamicFriction(m0), 0.4f);
  // By default a pair reports the start of a touch and not the steps that follow; tests that need
  // every step call PhysXSetPairFlags.
  EXPECT_EQ(SdkSceneGetActorGroupPairFlags(s, 0, 0), (unsigned)SDK_NOTIFY_ON_START_TOUCH);
  EXPECT_FLOAT_EQ(SdkGetParameter(PhysXGetSdk(), SDK_PARAM_SKIN_WIDTH), 0.05f);
  float gx = 1, gy = 1, gz = 1;
  PhysXGetGravity(&gx, &gy, &gz);
  // The scene keeps gravity per second squared, while this getter gives it per millisecond
  // squared, hence the division by 1000 * 1000.
  EXPECT_FLOAT_EQ(gy, -24.5f / 1000000);
  EXPECT_FLOAT_EQ(gx, 0);
  PhysXGetGravity(nullptr, nullptr, nullptr);  // null pointers are passed over
}

TEST_F(PhysXWorldTest, PauseAndResumeReportTheStateTheyFind) {
  // Both calls return 0 when they change the state and -1 when it was already so.
  EXPECT_EQ(PhysXResume(), -1);  // stepping is on from the start
  EXPECT_EQ(PhysXPause(), 0);
  EXPECT_EQ(PhysXPause(), -1);
  Obj* box = Box(0, 5, 0);
  PhysXAddDynamic(box, 100);
  Frames(3);
  EXPECT_EQ(Actor(box), nullptr);  // a paused step does nothing
  EXPECT_EQ(PhysXResume(), 0);
  // The command stayed in the queue through the three paused steps, so a single step after
  // resuming builds the box.
  Frame();
  EXPECT_NE(Actor(box), nullptr);
}

TEST_F(PhysXWorldTest, FrameTimeZeroRunsTheQueueAndJointsButDoesNotMove) {
  Obj* a = Box(0, 5, 0);
  Obj* b = Box(0, 7, 0);
  PhysXAddDynamic(a, 100);
  PhysXAddDynamic(b, 100);
  EXPECT_EQ(PhysXJointCreate(a, b, PHYSX_JOINT_FIXED, PHYSX_NO_VALUE, 0, 0, 0, 0, 0, 0), 0);
  // The queue yields one actor a step even when no time passes, so b and the joint that waits for
  // it come with the second frame.
  Frame(0);
  ASSERT_NE(Actor(a), nullptr);
  EXPECT_EQ(Actor(b), nullptr);
  Frame(0);
  ASSERT_NE(Actor(b), nullptr);
  EXPECT_EQ(PhysXPendingJointCount(), 0);
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 1u);
  EXPECT_FLOAT_EQ(SdkActorGlobalPosition(Actor(a)).y, 5);
  EXPECT_FLOAT_EQ(VelOf(a)->translation[1], 5);
  EXPECT_TRUE(VelOf(a)->velFlags & VELF_FROZEN);  // the pose copies ran
}

TEST_F(PhysXWorldTest, ResetEmptiesTheWorldAndKeepsMaterialZeroAndTheHighest) {
  PhysXSetGravity(0, -20, 0);
  Obj* box = Box(0, 5, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  // Every call makes a new material, numbered from 1. The reset releases 1 to 3 and keeps 4, the
  // highest, along with material 0.
  for (int i = 0; i < 4; i++) PhysXSetMaterial(box, 0.1f * i, 1, 1);  // materials 1 to 4
  SdkScene* s = PhysXGetScene();
  ASSERT_EQ(SdkSceneHighestMaterialIndex(s), 4);
  Obj* queued = Box(0, 9, 0);
  PhysXAddDynamic(queued, 100);
  EXPECT_EQ(PhysXReset(), 0);
  EXPECT_EQ(Actor(box), nullptr);
  EXPECT_EQ(SdkSceneActorCount(s), 1u);  // a new ground
  EXPECT_EQ(SdkActorUserData(FirstActor()), -1);
  EXPECT_EQ(SdkSceneJointCount(s), 0u);
  for (int i = 1; i < 4; i++) EXPECT_EQ(SdkSceneMaterial(s, (uint16_t)i), nullptr) << i;
  EXPECT_NE(SdkSceneMaterial(s, 4), nullptr);
  EXPECT_FLOAT_EQ(SdkSceneGetGravity(s).y, -24.5f);
  // The reset gives the default material a restitution of 0.6, not the 0.3 that start-up sets, so
  // the two states differ.
  EXPECT_FLOAT_EQ(SdkMaterialRestitution(SdkSceneMaterial(s, 0)), 0.6f);
  EXPECT_EQ(VelOf(box)->velFlags & VELF_FROZEN, 0u);  // released, not removed: no write-back
  Frame();
  EXPECT_NE(Actor(queued), nullptr);  // the queue outlives the reset
}

TEST_F(PhysXWorldTest, VisualisationFollowsTheDebugSwitchEveryStep) {
  SdkPhysics* sdk = PhysXGetSdk();
  const SdkParam kParams[] = {SDK_PARAM_VISUALIZE_SHAPES, SDK_PARAM_VISUALIZE_JOINTS,
                              SDK_PARAM_VISUALIZE_CONTACTS};
  PhysXSetDebugDraw(1);
  // The switch is carried over to the SDK parameters by the step, so a frame must run before they
  // are read.
  Frame();
  for (SdkParam p : kParams) EXPECT_EQ(SdkGetParameter(sdk, p), 1.0f);
  PhysXSetDebugDraw(0);
  Frame();
  for (SdkParam p : kParams) EXPECT_EQ(SdkGetParameter(sdk, p), 0.0f);
}

TEST_F(PhysXWorldTest, TotalsAddTheShapeCountsOfEveryStep) {
  Base();
  Obj* box = Box(0, 3, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  Frames(3);
  // The totals add up over the steps: 2 static shapes in each of 3 steps make 6, and 1 dynamic
  // shape makes 3. PhysXGetShapeCount is not summed and gives the 3 shapes present now. An unknown
  // name totals 0.
  EXPECT_EQ(PhysXStatTotal("PxNumStatic"), 6u);  // ground and base, three steps
  EXPECT_EQ(PhysXStatTotal("PxNumDynam"), 3u);
  EXPECT_EQ(PhysXStatTotal("other"), 0u);
  EXPECT_EQ(PhysXGetShapeCount(), 3);
}

TEST_F(PhysXWorldTest, GroundLevelMovesThePlane) {
  EXPECT_EQ(PhysXSetGroundLevel(0), 0);
  Obj* box = Box(0, 2, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  Frames(120);
  // With the plane at 0, the box comes to rest with its centre half its height above it.
  EXPECT_NEAR(VelOf(box)->translation[1], 0.5f, 0.02f);
}

TEST_F(PhysXWorldTest, ListingSkipsCountsAndFitsItsBuffer) {
  Obj* base = Base();
  Obj* box = Box(1, 2, 3, nullptr, "cube");
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  char out[256];
  // The last two arguments are how many actors to pass over and how many to list. Static actors
  // get an S line without position, dynamic ones a D line with it.
  ASSERT_EQ(PhysXListActors(out, sizeof out, 0, 5), 0);
  std::string want = "S - " + std::to_string(base->oid) + " - base\nD - " + std::to_string(box->oid) +
                     " - cube - (1.000000,2.000000,3.000000)\n";
  EXPECT_EQ(std::string(out), want);
  ASSERT_EQ(PhysXListActors(out, sizeof out, 2, 5), 0);  // ground and base passed over
  EXPECT_EQ(std::string(out).rfind("D - ", 0), 0u);
  // The ground prints nothing and does not use up the count here, though it does count among the
  // actors passed over above.
  ASSERT_EQ(PhysXListActors(out, sizeof out, 0, 0), 0);  // count + 1 actors
  EXPECT_EQ(std::string(out), "S - " + std::to_string(base->oid) + " - base\n");
  char small[8];
  // Text that does not fit is cut to 7 characters plus the terminator, and the -1 tells the caller
  // so.
  EXPECT_EQ(PhysXListActors(small, sizeof small, 0, 5), -1);
  EXPECT_EQ(strlen(small), 7u);
  // The object is freed while its actor stays in the scene, so the listing meets an actor whose id
  // finds no object. It prints a message and returns -1.
  ObjKill(box);
  ObjSweep();
  testing::internal::CaptureStdout();
  EXPECT_EQ(PhysXListActors(out, sizeof out, 0, 5), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot find obj associated with physx actor to print!\n");
}

TEST_F(PhysXWorldTest, CloseReleasesEverythingAndInitStartsAgain) {
  Obj* box = Box(0, 3, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  EXPECT_EQ(PhysXClose(), 0);
  EXPECT_EQ(PhysXGetScene(), nullptr);
  // The box object outlives the world; what is gone is its actor, so the lookup must cope with
  // having no scene.
  EXPECT_EQ(Actor(box), nullptr);
  EXPECT_EQ(PhysXStep(), 0);  // no scene: nothing
  testing::internal::CaptureStdout();
  // This second world is the one TearDown closes. The capture around it keeps the start-up line
  // out of the test output.
  ASSERT_EQ(PhysXInit(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(SdkSceneActorCount(PhysXGetScene()), 1u);
}

}  // namespace
}  // namespace physxtest
