// The deferred actor queue and the live heap, and joints: pending, made, dropped, broken, killed.
#include "physx_fixture.h"

namespace physxtest {
namespace {

// Boxes made by earlier Live calls stay in all_, so a later call carries on along x instead of
// placing its row inside the previous one.
class PhysXQueueTest : public PhysXTest {
 protected:
  // Queues n boxes with the key, one step each, in a row along x at the given time.
  std::vector<Obj*> Live(int n, int key, float y = 3) {
    std::vector<Obj*> v;
    for (int i = 0; i < n; i++) {
      // v counts this call's boxes and all_ those of earlier calls, as all_ grows only after the
      // loop. With 20 boxes already made, the next one lands at x = 40; a spacing of 2 leaves a
      // gap of 1 between unit boxes.
      Obj* o = Box(2.0f * (float)v.size() + 2.0f * (float)all_.size(), y, 0);
      EXPECT_EQ(PhysXAddDynamicEx(o, 100, key, 1), 0);
      // One step per box drains the queue before the next is added and moves the clock on 17 ms,
      // so each entry has a time of its own. The eviction tests depend on that order of age.
      Frame();
      EXPECT_NE(Actor(o), nullptr);
      v.push_back(o);
    }
    all_.insert(all_.end(), v.begin(), v.end());
    return v;
  }
  std::vector<Obj*> all_;
};

// A step takes one command from the queue. After step 0 just o[0] has an actor, after step 1 o[0]
// and o[1], after step 2 all three, which is what i <= step spells out.
TEST_F(PhysXQueueTest, ThreeQueuedInOneFrameAreBuiltInThreeStepsInOrder) {
  Obj* o[3] = {Box(0, 3, 0), Box(2, 3, 0), Box(4, 3, 0)};
  for (Obj* b : o) ASSERT_EQ(PhysXAddDynamic(b, 100), 0);
  // A null object is refused with -1 and leaves no entry behind, so the counts below still end at
  // 0 queued and 3 live.
  EXPECT_EQ(PhysXAddDynamic(nullptr, 100), -1);
  for (int step = 0; step < 3; step++) {
    Frame();
    for (int i = 0; i < 3; i++) EXPECT_EQ(Actor(o[i]) != nullptr, i <= step) << step << " " << i;
  }
  EXPECT_EQ(PhysXQueuedCount(), 0);
  EXPECT_EQ(PhysXLiveCount(), 3);
}

TEST_F(PhysXQueueTest, TheTwentyFirstBlockTakesTheSimulationFromTheEarliest) {
  std::vector<Obj*> blocks = Live(PHYSX_LIVE_MAX, PHYSX_KEY_BLOCK);
  // The heap is full here, so building this box must push one out. Keys are equal, which leaves
  // the time to decide: blocks[0] was queued first and goes.
  Obj* extra = Live(1, PHYSX_KEY_BLOCK)[0];
  EXPECT_EQ(Actor(blocks[0]), nullptr);
  EXPECT_NE(Actor(extra), nullptr);
  for (size_t i = 1; i < blocks.size(); i++) EXPECT_NE(Actor(blocks[i]), nullptr) << i;
  EXPECT_EQ(PhysXLiveCount(), PHYSX_LIVE_MAX);
  EXPECT_TRUE(VelOf(blocks[0])->velFlags & VELF_PIVOT);  // removed, left where it lay
}

TEST_F(PhysXQueueTest, AKeyFiftyEntryOutlastsKeyFiveOnes) {
  // Built first, this box is the oldest entry in the heap, so if age alone decided it would be the
  // first to go. Its higher key is what keeps it.
  Obj* keep = Live(1, PHYSX_KEY_DEFAULT)[0];
  std::vector<Obj*> blocks = Live(PHYSX_LIVE_MAX - 1, PHYSX_KEY_BLOCK);
  // The heap holds keep and 19 blocks at this point. Each of these 19 new blocks evicts one older
  // block, so none of the first row is left.
  Live(PHYSX_LIVE_MAX - 1, PHYSX_KEY_BLOCK);  // every earlier block evicted in turn
  EXPECT_NE(Actor(keep), nullptr);
  for (Obj* b : blocks) EXPECT_EQ(Actor(b), nullptr);
}

TEST_F(PhysXQueueTest, AFullHeapOfKeyFiftyDropsAKeyFiveCommand) {
  Live(PHYSX_LIVE_MAX, PHYSX_KEY_DEFAULT);
  Obj* block = Box(0, 20, 0);
  // Queued directly and not through Live, because Live expects an actor after the step and this
  // box must not get one. The command is used up, not put back: the queue count falls to 0 while
  // the heap stays full.
  PhysXAddDynamicEx(block, 100, PHYSX_KEY_BLOCK, 1);
  Frame();
  EXPECT_EQ(Actor(block), nullptr);
  EXPECT_EQ(PhysXQueuedCount(), 0);
  EXPECT_EQ(PhysXLiveCount(), PHYSX_LIVE_MAX);
}

TEST_F(PhysXQueueTest, EqualKeyAndTimeEvictTheLargerIdFirst) {
  // All queued at one game time, so only the ids tell them apart.
  std::vector<Obj*> blocks;
  for (int i = 0; i < PHYSX_LIVE_MAX + 1; i++) {
    blocks.push_back(Box(2.0f * i, 3, 0));
    PhysXAddDynamicEx(blocks.back(), 100, PHYSX_KEY_BLOCK, 1);
  }
  // One step for each queued command, 21 in all. The first 20 fill the heap and the last is
  // weighed against entries of the same key and time.
  Frames(PHYSX_LIVE_MAX + 1);
  // The 21st ranks after the top only when its id is smaller; it is the largest: dropped.
  EXPECT_EQ(Actor(blocks.back()), nullptr);
  for (int i = 0; i < PHYSX_LIVE_MAX; i++) EXPECT_NE(Actor(blocks[i]), nullptr) << i;
  // A later block evicts the largest id of the equal ones.
  Obj* later = Box(-4, 3, 0);
  // The clock has moved on by 21 frames, so this entry is newer than the equal ones and gets in.
  // Since blocks[20] was dropped, blocks[19] has the largest id among those left and makes room.
  PhysXAddDynamicEx(later, 100, PHYSX_KEY_BLOCK, 1);
  Frame();
  EXPECT_NE(Actor(later), nullptr);
  EXPECT_EQ(Actor(blocks[PHYSX_LIVE_MAX - 1]), nullptr);
  EXPECT_NE(Actor(blocks[0]), nullptr);
}

using PhysXJointTest = PhysXTest;

TEST_F(PhysXJointTest, APendingJointIsMadeInTheStepThatBuildsTheSecondActor) {
  Obj* a = Box(0, 3, 0);
  Obj* b = Box(0, 4, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(a, 100, 5, 0), 0);
  PhysXAddDynamic(b, 100);
  // Actor a exists but b is merely queued, so no joint can be made yet. The call returns 0 instead
  // of an object id and keeps the request pending.
  EXPECT_EQ(PhysXJointCreate(a, b, PHYSX_JOINT_DISTANCE, 0, 3.5f, 0, 1000, 0.01f, 0, 1), 0);
  EXPECT_EQ(PhysXPendingJointCount(), 1);
  Frame();
  EXPECT_EQ(PhysXPendingJointCount(), 0);
  ASSERT_EQ(SdkSceneJointCount(PhysXGetScene()), 1u);
  SdkJoint* j = nullptr;
  SdkSceneGetJoints(PhysXGetScene(), &j, 1);
  // The joint's user data holds the id of its physjoint object, which leads from a scene joint
  // back to the object layer.
  Obj* jo = ObjFindById((uint32_t)SdkJointUserData(j));
  ASSERT_NE(jo, nullptr);
  EXPECT_EQ(jo->lnk.sub, OBJ_PHYSJOINT);
  auto* pj = reinterpret_cast<PhysXJointObj*>(jo);
  EXPECT_EQ(pj->oidA, a->oid);
  EXPECT_EQ(pj->oidB, b->oid);
  EXPECT_EQ(pj->kind, PHYSX_JOINT_DISTANCE);
  // The anchor at y = 3.5 lies 0.5 above a's centre at 3 and 0.5 below b's at 4. The tight
  // tolerance also shows that the anchors are taken before the step moves a, whose fall in 17 ms
  // would be several thousandths of a unit.
  EXPECT_NEAR(pj->anchorA[1], 0.5f, 1e-4f);  // the global anchor in each actor's frame
  EXPECT_NEAR(pj->anchorB[1], -0.5f, 1e-4f);
  EXPECT_EQ(SdkJointGetType(j), SDK_JOINT_DISTANCE);
  EXPECT_EQ(PhysXObjHasJoint(jo), 1);
}

TEST_F(PhysXJointTest, PendingJointsAreDroppedWhenAnActorOrObjectGoes) {
  Obj* a = Box(0, 3, 0);
  Obj* b = Box(0, 4, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(a, 100, 5, 0), 0);
  PhysXJointCreate(a, b, PHYSX_JOINT_FIXED, PHYSX_NO_VALUE, 0, 0, 0, 0, 0, 0);
  // Object a lives on and loses just its actor, yet that is enough to drop the request: b's
  // arrival in the next step makes no joint.
  PhysXRemove(a);  // the first actor goes before the second comes
  PhysXAddDynamic(b, 100);
  Frame();
  EXPECT_EQ(PhysXPendingJointCount(), 0);
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 0u);
  // Neither has an actor: the request waits, through a reset, until an object goes.
  Obj* c = Box(5, 3, 0);
  Obj* d = Box(5, 4, 0);
  PhysXJointCreate(c, d, PHYSX_JOINT_FIXED, PHYSX_NO_VALUE, 0, 0, 0, 0, 0, 0);
  Frames(3);
  PhysXReset();
  Frames(3);
  EXPECT_EQ(PhysXPendingJointCount(), 1);
  // Killing marks the object and the sweep frees it. The step that follows finds d gone and drops
  // the request.
  ObjKill(d);
  ObjSweep();
  Frame();
  EXPECT_EQ(PhysXPendingJointCount(), 0);
}

TEST_F(PhysXJointTest, AJointOfOneActorIsRefused) {
  Obj* a = Box(0, 3, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(a, 100, 5, 0), 0);
  // The result 0 is also what a pending request returns, so the joint and pending counts are
  // needed to tell a refusal from a wait. A null object gives -1 instead.
  EXPECT_EQ(PhysXJointCreate(a, a, PHYSX_JOINT_FIXED, PHYSX_NO_VALUE, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 0u);
  EXPECT_EQ(PhysXPendingJointCount(), 0);
  EXPECT_EQ(PhysXJointCreate(nullptr, a, 0, 0, 0, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(PhysXObjHasJoint(nullptr), 0);
  EXPECT_EQ(PhysXSetJointBreakable(nullptr, 1), -1);
  EXPECT_EQ(PhysXReleaseJointsAndKill(nullptr), -1);
}

TEST_F(PhysXJointTest, AJointPulledAboveItsLimitBreaksAndIsGoneAtOnce) {
  Obj* a = Box(0, 3, 0);
  Obj* b = Box(0, 4, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(a, 100, 5, 0), 0);
  ASSERT_EQ(PhysXBuildDynamicActor(b, 100, 5, 0), 0);
  int id = PhysXJointCreate(a, b, PHYSX_JOINT_FIXED, PHYSX_NO_VALUE, 0, 0, 100, 0, 0, 0);
  ASSERT_GT(id, 0);
  Obj* jo = ObjFindById((uint32_t)id);
  ASSERT_EQ(PhysXSetJointBreakable(jo, 100), 0);
  PhysXSetVelocity(b, 0, 0.05f, 0);  // 50 units a second apart
  Frame();
  EXPECT_EQ(PhysXObjHasJoint(jo), 0);
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 0u);
  ObjExecAll();  // the executor kills a physjoint without joint
  // The object can still be read because no sweep has run since it was killed.
  EXPECT_TRUE(jo->lnk.flags & OBJF_KILLED);
}

TEST_F(PhysXJointTest, AnUnbreakableJointHoldsAndAKilledOneIsGoneNextStep) {
  Base();
  Obj* a = Box(0, 0.5f, 0);
  Obj* b = Box(0, 1.5f, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(a, 100, 5, 0), 0);
  ASSERT_EQ(PhysXBuildDynamicActor(b, 100, 5, 0), 0);
  int id = PhysXJointCreate(a, b, PHYSX_JOINT_FIXED, PHYSX_NO_VALUE, 0, 0, 0, 0, 0, 0);
  ASSERT_GT(id, 0);
  // The same pull that breaks the limited joint in the test above; this joint must last through
  // five steps of it.
  PhysXSetVelocity(b, 0, 0.05f, 0);
  Frames(5);
  Obj* jo = ObjFindById((uint32_t)id);
  EXPECT_EQ(PhysXObjHasJoint(jo), 1);
  ObjKill(jo);
  ObjSweep();
  Frame();
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 0u);
}

TEST_F(PhysXJointTest, ReleasingAJointKillsItsObjectAndReleasingAnActorItsJoints) {
  Obj* a = Box(0, 3, 0);
  Obj* b = Box(0, 4, 0);
  Obj* c = Box(0, 5, 0);
  for (Obj* o : {a, b, c}) ASSERT_EQ(PhysXBuildDynamicActor(o, 100, 5, 0), 0);
  Obj* ab = ObjFindById((uint32_t)PhysXJointCreate(a, b, 0, PHYSX_NO_VALUE, 0, 0, 0, 0, 0, 0));
  Obj* bc = ObjFindById((uint32_t)PhysXJointCreate(b, c, 0, PHYSX_NO_VALUE, 0, 0, 0, 0, 0, 0));
  ASSERT_TRUE(ab && bc);
  EXPECT_EQ(PhysXReleaseJointsAndKill(ab), 0);
  EXPECT_TRUE(ab->lnk.flags & OBJF_KILLED);
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 1u);
  // Removing c's actor takes the joint between b and c with it and marks that joint's object
  // killed. No sweep runs in this test, so the flags of ab and bc stay readable.
  PhysXRemove(c);
  EXPECT_EQ(SdkSceneJointCount(PhysXGetScene()), 0u);
  EXPECT_TRUE(bc->lnk.flags & OBJF_KILLED);
  Obj* lone = Box(9, 9, 9);
  // The -1 reports that no joint was found, but the object is killed all the same.
  EXPECT_EQ(PhysXReleaseJointsAndKill(lone), -1);  // no joint: killed once
  EXPECT_TRUE(lone->lnk.flags & OBJF_KILLED);
}

}  // namespace
}  // namespace physxtest
