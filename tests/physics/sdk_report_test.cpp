// Contact reports, joint breaks and sleep: what is reported, to whom, how often, and that the
// callbacks may change the scene.
#include <functional>

#include "sdk_fixture.h"

namespace sdktest {
namespace {

struct Seen {
  intptr_t first, second;
  unsigned events;
  uint32_t points;
  SdkVec3 mean, normal;
  float force;
};

class Recorder : public SdkContactReport {
 public:
  void onContactNotify(const SdkContactPair& p, unsigned events) override {
    Seen s{SdkActorUserData(p.actors[0]),
           SdkActorUserData(p.actors[1]),
           events,
           p.pointCount,
           {0, 0, 0},
           {0, 0, 0},
           0};
    uint32_t counted = 0;
    for (uint32_t sp = 0; sp < p.shapePairCount; sp++) {
      const SdkContactShapePair& pair = p.shapePairs[sp];
      EXPECT_EQ(pair.shapes[0], SdkActorShape(p.actors[0]));
      EXPECT_EQ(pair.shapes[1], SdkActorShape(p.actors[1]));
      for (uint32_t k = 0; k < pair.patchCount; k++) {
        const SdkContactPatch& patch = p.patches[pair.firstPatch + k];
        s.normal = patch.normal;
        for (uint32_t i = 0; i < patch.pointCount; i++) {
          const SdkContactPoint& pt = p.points[patch.firstPoint + i];
          s.mean.x += pt.position.x;
          s.mean.y += pt.position.y;
          s.mean.z += pt.position.z;
          s.force += pt.normalForce;
          EXPECT_LT(pt.separation, 0.02f);
          counted++;
        }
      }
    }
    EXPECT_EQ(counted, p.pointCount);
    if (counted) s.mean = V(s.mean.x / counted, s.mean.y / counted, s.mean.z / counted);
    seen.push_back(s);
    if (then) then(p);
  }
  std::vector<Seen> seen;
  std::function<void(const SdkContactPair&)> then;

  int Count(intptr_t a, intptr_t b) const {
    int n = 0;
    for (const Seen& s : seen) n += (s.first == a && s.second == b) || (s.first == b && s.second == a);
    return n;
  }
};

class SdkReportTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    SdkSceneSetContactReport(scene, &rec);
  }
  Recorder rec;
};

TEST_F(SdkReportTest, TouchingPairsAreReportedOncePerStepWithRolesPointsAndForces) {
  SdkSceneSetActorGroupPairFlags(scene, 0, 0, SDK_NOTIFY_ON_TOUCH);
  SdkShapeDesc base = BoxShape(3, 0.5f, 3);
  SdkShapeDesc heavy = ConvexShape(Cube());  // carries point forces
  SdkShapeDesc plain = BoxShape(0.5f, 0.5f, 0.5f);
  Static(base, V(0, -0.5f, 0), -1);
  Dynamic(plain, V(0, 0.5f, 0), 100, 1);
  Dynamic(heavy, V(0, 1.5f, 0), 100, 2);
  Run(120);
  rec.seen.clear();
  ASSERT_TRUE(Step());
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.Count(-1, 1), 1);
  EXPECT_EQ(rec.Count(1, 2), 1);
  for (const Seen& s : rec.seen) {
    EXPECT_EQ(s.events, unsigned(SDK_NOTIFY_ON_TOUCH));
    EXPECT_GE(s.points, 1u);
    bool upper = s.first == 2 || s.second == 2;
    EXPECT_NEAR(s.mean.y, upper ? 1 : 0, 0.01f);  // the mean lies on the face between them
    EXPECT_NEAR(s.mean.x, 0, 0.05f);
    // The normal points from the second actor to the first.
    float towardsFirst = (s.first > s.second ? 1.0f : -1.0f);
    EXPECT_NEAR(s.normal.y * towardsFirst, 1, 1e-3f);
    if (upper)
      EXPECT_NEAR(s.force, 100 * 20, 100);  // the upper block's weight
    else
      EXPECT_EQ(s.force, 0);  // neither shape asked for forces
  }
}

TEST_F(SdkReportTest, StartOfTouchIsReportedOnceAndAgainAfterAParting) {
  SdkSceneSetActorGroupPairFlags(scene, 0, 0, SDK_NOTIFY_ON_START_TOUCH);
  SdkShapeDesc base = BoxShape(3, 0.5f, 3);
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  base.material = box.material = BlockMaterial();  // no bounce: one landing, one touch
  Static(base, V(0, -0.5f, 0), -1);
  SdkActor* a = Dynamic(box, V(0, 1, 0), 100, 1);
  Run(120);
  ASSERT_EQ(rec.Count(-1, 1), 1);
  EXPECT_EQ(rec.seen[0].events, unsigned(SDK_NOTIFY_ON_START_TOUCH));
  SdkActorSetGlobalPosition(a, V(0, 3, 0));
  Run(120);
  EXPECT_EQ(rec.Count(-1, 1), 2);
  // Both flags: every step, the first of them marked as a start.
  SdkSceneSetActorGroupPairFlags(scene, 0, 0, SDK_NOTIFY_ON_START_TOUCH | SDK_NOTIFY_ON_TOUCH);
  SdkActorSetGlobalPosition(a, V(0, 2, 0));
  rec.seen.clear();
  Run(60);
  ASSERT_GT(rec.seen.size(), 30u);
  EXPECT_EQ(rec.seen[0].events, unsigned(SDK_NOTIFY_ON_START_TOUCH | SDK_NOTIFY_ON_TOUCH));
  for (size_t i = 1; i < rec.seen.size(); i++) EXPECT_EQ(rec.seen[i].events, unsigned(SDK_NOTIFY_ON_TOUCH));
}

TEST_F(SdkReportTest, GroupPairFlagsChooseThePairsAndAFrameWithoutAStepReportsNothing) {
  SdkShapeDesc base = BoxShape(6, 0.5f, 3);
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  Static(base, V(0, -0.5f, 0), -1);
  SdkActor* g1 = Dynamic(box, V(-2, 0.5f, 0), 100, 1);
  SdkActor* g1b = Dynamic(box, V(-2, 1.5f, 0), 100, 2);
  Dynamic(box, V(2, 0.5f, 0), 100, 3);  // group 0 on the group-0 base
  SdkActorSetGroup(g1, 1);
  SdkActorSetGroup(g1b, 1);
  SdkSceneSetActorGroupPairFlags(scene, 1, 1, SDK_NOTIFY_ON_TOUCH);
  EXPECT_EQ(SdkSceneGetActorGroupPairFlags(scene, 1, 1), unsigned(SDK_NOTIFY_ON_TOUCH));
  EXPECT_EQ(SdkSceneGetActorGroupPairFlags(scene, 0, 1), 0u);
  Run(30);
  EXPECT_EQ(rec.Count(1, 2), 30);
  EXPECT_EQ(rec.Count(-1, 1) + rec.Count(-1, 3), 0);
  SdkSceneSetActorGroupPairFlags(scene, 1, 0, SDK_NOTIFY_ON_TOUCH);  // the same pair as (0, 1)
  rec.seen.clear();
  Run(1);
  EXPECT_EQ(rec.Count(-1, 1), 1);
  EXPECT_EQ(rec.Count(-1, 3), 0);
  rec.seen.clear();
  ASSERT_TRUE(Step(0.001f));  // no internal step is due: nothing simulated, nothing reported
  EXPECT_TRUE(rec.seen.empty());
}

TEST_F(SdkReportTest, APairWithoutPointsIsNotReported) {
  // A block lifted off its base stays in the base's neighbourhood: the pair is still known to
  // the broad phase but has no point left, and must call nothing.
  SdkSceneSetActorGroupPairFlags(scene, 0, 0, SDK_NOTIFY_ON_TOUCH);
  SdkShapeDesc base = BoxShape(3, 0.5f, 3);
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  Static(base, V(0, -0.5f, 0), -1);
  SdkActor* a = Dynamic(box, V(0, 0.5f, 0), 100, 1);
  Run(30);
  ASSERT_EQ(rec.Count(-1, 1), 30);
  SdkSceneSetGravity(scene, V(0, 0, 0));
  SdkActorSetGlobalPosition(a, V(0, 0.52f, 0));
  rec.seen.clear();
  Run(10);
  EXPECT_TRUE(rec.seen.empty());
  for (const Seen& s : rec.seen) EXPECT_GT(s.points, 0u);
}

TEST_F(SdkReportTest, CallbacksMayReleaseActorsAndMakeJoints) {
  SdkSceneSetActorGroupPairFlags(scene, 0, 0, SDK_NOTIFY_ON_TOUCH);
  SdkShapeDesc base = BoxShape(3, 0.5f, 3);
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  Static(base, V(0, -0.5f, 0), -1);
  std::vector<SdkActor*> a;
  for (int i = 0; i < 4; i++) a.push_back(Dynamic(box, V(0, 0.5f + i, 0), 100, i + 1));
  Run(30);
  // The first report releases the actors of every pair it has not seen; later reports of those
  // actors must not arrive. It also joins its own pair.
  std::vector<intptr_t> gone;
  int calls = 0;
  rec.then = [&](const SdkContactPair& p) {
    for (intptr_t g : gone) {
      EXPECT_NE(SdkActorUserData(p.actors[0]), g);
      EXPECT_NE(SdkActorUserData(p.actors[1]), g);
    }
    if (calls++) return;
    SdkJointDesc j;
    j.actors[0] = p.actors[0];
    j.actors[1] = p.actors[1];
    if (!SdkActorIsDynamic(j.actors[0])) std::swap(j.actors[0], j.actors[1]);
    EXPECT_NE(SdkSceneCreateJoint(scene, j), nullptr);
    for (SdkActor* x : a)
      if (x != p.actors[0] && x != p.actors[1]) {
        gone.push_back(SdkActorUserData(x));
        SdkSceneReleaseActor(scene, x);
      }
  };
  rec.seen.clear();
  ASSERT_TRUE(Step());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(SdkSceneActorCount(scene), 5 - gone.size());
  EXPECT_EQ(SdkSceneJointCount(scene), 1u);
  rec.then = nullptr;
  Run(30);  // the scene steps on with what the callback left
  EXPECT_EQ(SdkSceneJointCount(scene), 1u);
}

class Notify : public SdkUserNotify {
 public:
  bool onJointBreak(float force, SdkJoint* j) override {
    breaks.push_back(SdkJointUserData(j));
    lastForce = force;
    return release;
  }
  void onWake(SdkActor** a, uint32_t n) override {
    for (uint32_t i = 0; i < n; i++) woke.push_back(SdkActorUserData(a[i]));
  }
  void onSleep(SdkActor** a, uint32_t n) override {
    for (uint32_t i = 0; i < n; i++) slept.push_back(SdkActorUserData(a[i]));
  }
  bool release = true;
  float lastForce = 0;
  std::vector<intptr_t> breaks, woke, slept;
};

TEST_F(SdkReportTest, RestingActorsFallAsleepReportNothingAsleepAndWakeWhenMoved) {
  Notify n;
  SdkSceneSetUserNotify(scene, &n);
  SdkSceneSetActorGroupPairFlags(scene, 0, 0, SDK_NOTIFY_ON_TOUCH | SDK_NOTIFY_ON_START_TOUCH);
  SdkShapeDesc base = BoxShape(3, 0.5f, 3);
  SdkShapeDesc box = BoxShape(0.5f, 0.5f, 0.5f);
  Static(base, V(0, -0.5f, 0), -1);
  SdkActor* a = Dynamic(box, V(0, 0.5f, 0), 100, 7);
  Run(240);
  EXPECT_TRUE(SdkActorIsSleeping(a));
  EXPECT_EQ(n.slept, std::vector<intptr_t>{7});
  rec.seen.clear();
  Run(10);
  EXPECT_TRUE(rec.seen.empty());  // a sleeping pair is not simulated
  SdkActorWakeUp(a);
  EXPECT_FALSE(SdkActorIsSleeping(a));
  Run(1);
  EXPECT_EQ(n.woke, std::vector<intptr_t>{7});
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].events, unsigned(SDK_NOTIFY_ON_TOUCH));  // still the same touch
}

}  // namespace
}  // namespace sdktest
