// Joints: fixed and distance joints hold, break above their limit and not below it, and keep or
// drop collision between their actors.
#include "sdk_fixture.h"

namespace sdktest {
namespace {

class BreakNotify : public SdkUserNotify {
 public:
  bool onJointBreak(float force, SdkJoint* j) override {
    breaks.push_back(SdkJointUserData(j));
    return release;
  }
  void onWake(SdkActor**, uint32_t) override {}
  void onSleep(SdkActor**, uint32_t) override {}
  bool release = true;
  std::vector<intptr_t> breaks;
};

class SdkJointTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    SdkSceneSetUserNotify(scene, &notify);
    ceiling = Static(ceilingShape, V(0, 10.5f, 0));
  }

  // A unit block (mass 100, so 2000 N under gravity 20) hung under the ceiling by a joint whose
  // anchor is the middle of the block's top face.
  SdkJoint* Hang(SdkJointType type, float limit, SdkActor** block) {
    *block = Dynamic(blockShape, V(0, 9.5f, 0), 100, 5);
    SdkJointDesc d;
    d.type = type;
    d.actors[0] = *block;
    d.actors[1] = ceiling;
    if (type == SDK_JOINT_DISTANCE) {
      d.maxDistance = 0.01f;
      d.distanceFlags = SDK_DJF_MAX_DISTANCE;
    }
    if (limit > 0) d.maxForce = d.maxTorque = limit;
    d.userData = 77;
    SdkJointDescSetGlobalAnchor(&d, V(0, 10, 0));
    return SdkSceneCreateJoint(scene, d);
  }

  SdkShapeDesc ceilingShape = BoxShape(2, 0.5f, 2);
  SdkShapeDesc blockShape = BoxShape(0.5f, 0.5f, 0.5f);
  SdkActor* ceiling = nullptr;
  BreakNotify notify;
};

// The block's weight is 2000 N; the distance joint's 0.01 of slack adds the jerk of catching it.
struct BreakCase {
  const char* name;
  SdkJointType type;
  float limit;  // 0: unbreakable
  bool breaks;
};

class SdkJointBreakTest : public SdkJointTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(SdkJointBreakTest, AJointHoldsBelowItsLimitAndBreaksAboveIt) {
  const BreakCase& c = GetParam();
  SdkActor* block;
  SdkJoint* j = Hang(c.type, c.limit, &block);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(SdkJointUserData(j), 77);
  Run(120);
  float y = SdkActorGlobalPosition(block).y;
  if (c.breaks) {
    EXPECT_EQ(notify.breaks, std::vector<intptr_t>{77});
    EXPECT_EQ(SdkSceneJointCount(scene), 0u);  // released at once by the notify's answer
    EXPECT_LT(y, 0);
  } else {
    EXPECT_TRUE(notify.breaks.empty());
    EXPECT_EQ(SdkSceneJointCount(scene), 1u);
    EXPECT_EQ(SdkJointGetState(j), SDK_JOINT_SIMULATING);
    EXPECT_NEAR(y, 9.5f, 0.02f);
    EXPECT_LT(TiltDegrees(block), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, SdkJointBreakTest,
                         ::testing::Values(BreakCase{"FixedUnbreakable", SDK_JOINT_FIXED, 0, false},
                                           BreakCase{"FixedAbove", SDK_JOINT_FIXED, 3000, false},
                                           BreakCase{"FixedBelow", SDK_JOINT_FIXED, 1000, true},
                                           BreakCase{"DistanceUnbreakable", SDK_JOINT_DISTANCE, 0, false},
                                           BreakCase{"DistanceAbove", SDK_JOINT_DISTANCE, 8000, false},
                                           BreakCase{"DistanceBelow", SDK_JOINT_DISTANCE, 1000, true}),
                         [](const ::testing::TestParamInfo<BreakCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(SdkJointTest, AJointKeptByTheNotifyStaysBrokenAndIsReportedOnce) {
  notify.release = false;
  SdkActor* block;
  SdkJoint* j = Hang(SDK_JOINT_FIXED, 1000, &block);
  ASSERT_NE(j, nullptr);
  Run(60);
  EXPECT_EQ(notify.breaks.size(), 1u);
  EXPECT_EQ(SdkJointGetState(j), SDK_JOINT_BROKEN);
  EXPECT_EQ(SdkSceneJointCount(scene), 1u);
  EXPECT_LT(SdkActorGlobalPosition(block).y, 9);
  SdkJointSetBreakable(j, 5000, 5000);  // a broken joint does not mend
  Run(10);
  EXPECT_EQ(SdkJointGetState(j), SDK_JOINT_BROKEN);
  float f, t;
  SdkJointBreakable(j, &f, &t);
  EXPECT_EQ(f, 5000);
  SdkSceneReleaseJoint(scene, j);
  EXPECT_EQ(SdkSceneJointCount(scene), 0u);
}

TEST_F(SdkJointTest, RaisingTheLimitOfAHoldingJointKeepsItAndLoweringItBreaksIt) {
  SdkActor* block;
  SdkJoint* j = Hang(SDK_JOINT_FIXED, 3000, &block);
  Run(30);
  ASSERT_TRUE(notify.breaks.empty());
  SdkJointSetBreakable(j, 1000, 1000);
  Run(30);
  EXPECT_EQ(notify.breaks.size(), 1u);
  EXPECT_EQ(SdkSceneJointCount(scene), 0u);
}

TEST_F(SdkJointTest, ADistanceJointKeepsItsAnchorsWithinRange) {
  SdkSceneSetGravity(scene, V(0, 0, 0));
  SdkActor* a = Dynamic(blockShape, V(0, 5, 0), 100, 1);
  SdkActor* b = Dynamic(blockShape, V(3, 5, 0), 100, 2);
  SdkJointDesc d;
  d.type = SDK_JOINT_DISTANCE;
  d.actors[0] = a;
  d.actors[1] = b;
  d.minDistance = 2;
  d.maxDistance = 4;
  d.distanceFlags = SDK_DJF_MIN_DISTANCE | SDK_DJF_MAX_DISTANCE;
  ASSERT_NE(SdkSceneCreateJoint(scene, d), nullptr);  // anchors at the two centres, 3 apart
  SdkActorSetLinearVelocity(b, V(6, 0, 0));
  Run(60);
  float apart = SdkActorGlobalPosition(b).x - SdkActorGlobalPosition(a).x;
  EXPECT_NEAR(apart, 4, 0.05f);
  SdkActorSetLinearVelocity(b, V(-12, 0, 0));
  SdkActorSetLinearVelocity(a, V(0, 0, 0));
  Run(60);
  apart = std::fabs(SdkActorGlobalPosition(b).x - SdkActorGlobalPosition(a).x);
  EXPECT_GT(apart, 1.95f);
  EXPECT_LT(apart, 4.05f);
}

TEST_F(SdkJointTest, JointedActorsCollideOnlyWhenTheJointSaysSo) {
  // Two blocks overlapping by half, already pushing apart, put back and fixed together: without
  // collision they stay where they are; with it, their contact keeps pushing them about.
  SdkSceneSetGravity(scene, V(0, 0, 0));
  for (bool collide : {false, true}) {
    SdkActor* a = Dynamic(blockShape, V(5, 5, 0), 100, 1);
    SdkActor* b = Dynamic(blockShape, V(5.5f, 5, 0), 100, 2);
    Run(2);
    ASSERT_LT(SdkActorGlobalPosition(a).x, 4.99f);
    SdkActorSetGlobalPosition(a, V(5, 5, 0));
    SdkActorSetGlobalPosition(b, V(5.5f, 5, 0));
    SdkActorSetLinearVelocity(a, V(0, 0, 0));
    SdkActorSetLinearVelocity(b, V(0, 0, 0));
    SdkJointDesc d;
    d.actors[0] = a;
    d.actors[1] = b;
    d.flags = collide ? unsigned(SDK_JF_COLLISION_ENABLED) : 0u;
    ASSERT_NE(SdkSceneCreateJoint(scene, d), nullptr);
    Run(30);
    SdkVec3 pa = SdkActorGlobalPosition(a), pb = SdkActorGlobalPosition(b);
    float moved = std::fabs(pa.x - 5) + std::fabs(pb.x - 5.5f) + std::fabs(pa.y - 5) + std::fabs(pb.y - 5);
    if (collide)
      EXPECT_GT(moved, 0.01f);
    else
      EXPECT_LT(moved, 1e-4f);
    SdkSceneReleaseActor(scene, a);  // its joint goes with it
    EXPECT_EQ(SdkSceneJointCount(scene), 0u);
    SdkSceneReleaseActor(scene, b);
  }
}

TEST_F(SdkJointTest, JointsThatCannotBeAreRefused) {
  SdkActor* a = Dynamic(blockShape, V(0, 5, 0), 100, 1);
  SdkActor* ground = Static(blockShape, V(5, 0, 0));
  SdkJointDesc d;
  d.actors[0] = a;
  d.actors[1] = a;
  EXPECT_EQ(SdkSceneCreateJoint(scene, d), nullptr);  // an actor with itself
  d.actors[0] = ceiling;
  d.actors[1] = ground;
  EXPECT_EQ(SdkSceneCreateJoint(scene, d), nullptr);  // nothing can move
  d.actors[1] = nullptr;
  EXPECT_EQ(SdkSceneCreateJoint(scene, d), nullptr);
  d.actors[0] = a;
  d.actors[1] = ground;
  d.type = SDK_JOINT_DISTANCE;
  d.maxDistance = -1;
  EXPECT_EQ(SdkSceneCreateJoint(scene, d), nullptr);
  EXPECT_EQ(SdkSceneJointCount(scene), 0u);
}

TEST_F(SdkJointTest, AGlobalAnchorBecomesEachActorsLocalAnchor) {
  SdkActor* a = Dynamic(blockShape, V(1, 2, 3), 100, 1);
  SdkMat33 quarter = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};  // +90 degrees about z
  SdkActorSetGlobalOrientation(a, quarter);
  SdkJointDesc d;
  d.actors[0] = a;
  d.actors[1] = nullptr;
  SdkJointDescSetGlobalAnchor(&d, V(1, 3, 3));  // one unit above the actor's origin
  EXPECT_NEAR(d.localAnchor[0].x, 1, 1e-5f);    // its local +x points up
  EXPECT_NEAR(d.localAnchor[0].y, 0, 1e-5f);
  EXPECT_NEAR(d.localAnchor[1].y, 3, 1e-5f);  // the world's anchor is the point itself
}

}  // namespace
}  // namespace sdktest
