// Tilt from the rest orientation of each face, and contact reports delivered to the objects'
// contact callbacks.
#include <functional>

#include "objects/control.h"
#include "physics/physx_local.h"
#include "physx_fixture.h"

namespace physxtest {
namespace {

// The contact info is held by value, so a record keeps its numbers after the callback returns and
// later steps report new contacts.
struct Call {
  uint32_t own, other;
  PhysXContactInfo info;
};
// The callback is a plain function without a context argument, so its records go into a global.
// SetUp empties it, or calls from an earlier test would be counted.
std::vector<Call> gCalls;

int Record(Obj* own, Obj* other, const void* info) {
  gCalls.push_back({own->oid, other->oid, *static_cast<const PhysXContactInfo*>(info)});
  return 0;
}

class PhysXReportTest : public PhysXTest {
 protected:
  void SetUp() override {
    PhysXTest::SetUp();
    gCalls.clear();
  }
  int CallsOf(Obj* own) {
    int n = 0;
    for (const Call& c : gCalls) n += c.own == own->oid;
    return n;
  }
};

// Sine and cosine of 45 degrees: a quaternion holds half the angle, so a pair of these makes a
// quarter turn.
constexpr float kC = 0.70710677f;

// The expected values fit twice the arccosine of the dot product of q and the face's rest
// quaternion, with the sign kept. For face 0 at identity the dot is 0.7071, giving pi / 2; for
// face 5 with x negated it is -0.5 + 0.5 = 0, giving pi.
TEST_F(PhysXReportTest, TiltIsMeasuredFromTheFacesRestOrientation) {
  struct Case {
    unsigned face;
    SdkQuat q;
    float expected;
  } kCases[] = {
      {1, {0, 0, 0, 1}, 0},
      {1, {0, 0, 0, -1}, 6.2831855f},  // the opposite sign of the same orientation
      {9, {0, 0, 0, 1}, 0},            // faces above 5 rest upright
      {0, {0, 0, kC, kC}, 0},
      {0, {0, 0, 0, 1}, 3.1415927f / 2},
      {2, {-kC, 0, 0, kC}, 0},
      {3, {0, 0, -kC, kC}, 0},
      {4, {0, 0, 1, 0}, 0},
      {5, {kC, 0, 0, kC}, 0},
      {5, {-kC, 0, 0, kC}, 3.1415927f},
  };
  Obj* box = Box(0, 3, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  for (const Case& c : kCases) {
    // No step runs after this, so the angle is read from exactly the orientation set here.
    SdkActorSetGlobalOrientationQuat(Actor(box), c.q);
    // The arccosine is steep near a dot of 1: a rounding error of 1e-7 there already gives an
    // angle of about 9e-4, hence the tolerance.
    EXPECT_NEAR(PhysXTiltAngle(box, c.face), c.expected, 2e-3f) << "face " << c.face;
  }
  SdkActorSetGlobalOrientationQuat(Actor(box), {0, 0, 0, -1});
  EXPECT_EQ(PhysXTiltAngle(box, 1), 6.2831855f);
  EXPECT_EQ(PhysXTiltAngle(Box(0, 0, 0), 1), PHYSX_NO_VALUE);
  // Null gives 0, the same value as a box at rest, whereas an object without an actor gives
  // PHYSX_NO_VALUE.
  EXPECT_EQ(PhysXTiltAngle(nullptr, 1), 0.0f);
}

TEST_F(PhysXReportTest, TouchingBlocksCallBothWithRolesSwappedAndTheGroundCallsNone) {
  PhysXSetGroundLevel(0);
  // Without these flags a pair reports its first touch alone, and the counts of 30 below would not
  // be reached.
  PhysXSetPairFlags();
  Obj* a = Box(0, 0.5f, 0);
  Obj* b = Box(0, 1.5f, 0);
  for (Obj* o : {a, b}) {
    ASSERT_EQ(PhysXBuildDynamicActor(o, 100, 5, 0), 0);
    ASSERT_EQ(ObjAddCallback(o, Record), 0);
  }
  Frames(30);
  ASSERT_FALSE(gCalls.empty());
  EXPECT_EQ(CallsOf(a), 30);  // every step of touching
  EXPECT_EQ(CallsOf(b), 30);
  // Each contact adds two neighbouring records, one per object, so the loop goes by twos. A call
  // for the ground would shift the pairs and fail the role checks.
  for (size_t i = 0; i + 1 < gCalls.size(); i += 2) {
    const Call &x = gCalls[i], &y = gCalls[i + 1];
    EXPECT_EQ(x.other, y.own);  // a's contact with the ground called nothing
    EXPECT_EQ(y.other, x.own);
    // Both objects get identical info: the normal is not turned round for the second one, so the
    // check below takes its absolute value.
    EXPECT_EQ(memcmp(&x.info, &y.info, sizeof x.info), 0);
    EXPECT_NEAR(x.info.point[1], 1.0f, 0.02f);
    EXPECT_GE(x.info.pointCount, 1);
    EXPECT_LE(x.info.separation, 0.0f);
    EXPECT_NEAR(std::fabs(x.info.normal[1]), 1.0f, 0.02f);
  }
  EXPECT_GT(gCalls.back().info.force, 0.0f);  // hulls report point forces
}

TEST_F(PhysXReportTest, StartOfTouchReportsOnceAndEveryStepAfterThePairFlags) {
  Base();
  // The box starts 0.02 above the base's top and drops onto it, so there is one start of touch to
  // report. The pair flags then add one call for each of the ten later steps: 1 + 10 = 11.
  Obj* box = Box(0, 0.52f, 0);
  ASSERT_EQ(PhysXBuildDynamicActor(box, 100, 5, 0), 0);
  PhysXSetMaterial(box, 0, 1, 1);
  ASSERT_EQ(ObjAddCallback(box, Record), 0);
  Frames(60);
  EXPECT_EQ(CallsOf(box), 1);
  PhysXSetPairFlags();
  Frames(10);
  EXPECT_EQ(CallsOf(box), 11);
}

TEST_F(PhysXReportTest, ASpheresOnePointIsPassedAsItIs) {
  PhysXSetPairFlags();
  Base();
  Obj* ball = Box(1, 1, 0);
  // The simple actor is a sphere even though the geometry is a box. Resting on the base's top at y
  // = 0, it touches at one point below its centre, (1, 0, 0).
  ASSERT_EQ(PhysXBuildSimpleActor(ball, 100, 5, 0), 0);
  ASSERT_EQ(ObjAddCallback(ball, Record), 0);
  Frames(60);
  ASSERT_FALSE(gCalls.empty());
  const PhysXContactInfo& c = gCalls.back().info;
  EXPECT_EQ(c.pointCount, 1);
  EXPECT_NEAR(c.point[0], 1, 0.01f);
  EXPECT_NEAR(c.point[1], 0, 0.06f);
  EXPECT_NEAR(c.point[2], 0, 0.01f);
  EXPECT_EQ(c.force, 0.0f);  // spheres carry no point forces
}

TEST_F(PhysXReportTest, APairWithoutPointsCallsNothing) {
  Obj* a = Box(0, 3, 0);
  Obj* b = Box(3, 3, 0);
  for (Obj* o : {a, b}) {
    ASSERT_EQ(PhysXBuildDynamicActor(o, 100, 5, 0), 0);
    ASSERT_EQ(ObjAddCallback(o, Record), 0);
  }
  // The pair is built by hand and handed straight to the report object, with no step run. It
  // points at sp, patch and later pt, so changing patch below changes what the second call sees.
  SdkContactShapePair sp{{SdkActorShape(Actor(a)), SdkActorShape(Actor(b))}, 0, 1};
  SdkContactPatch patch{{0, 1, 0}, 0, 0};
  SdkContactPair pair{{Actor(a), Actor(b)}, &sp, 1, &patch, nullptr, 0};
  PhysXReportObject()->onContactNotify(pair, SDK_NOTIFY_ON_TOUCH);
  EXPECT_TRUE(gCalls.empty());
  SdkContactPoint pt{{1, 2, 3}, 0.01f, 5};
  patch.pointCount = 1;
  pair.points = &pt;
  pair.pointCount = 1;
  PhysXReportObject()->onContactNotify(pair, SDK_NOTIFY_ON_TOUCH);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].info.point[2], 3.0f);
  // The point's separation of 0.01 arrives negated.
  EXPECT_EQ(gCalls[0].info.separation, -0.01f);  // never positive
  EXPECT_EQ(gCalls[0].info.force, 5.0f);
}

TEST_F(PhysXReportTest, ThePrintingCallbackNamesBothObjects) {
  Obj* a = Box(0, 0, 0);
  Obj* b = Box(0, 0, 0);
  PhysXContactInfo info{};
  info.point[0] = 1.5f;
  testing::internal::CaptureStdout();
  PhysXPrintContact(a, b, &info);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Collision callback btwn " + std::to_string(a->oid) + " & " + std::to_string(b->oid) +
                " at 1.500000, 0.000000, 0.000000.\n");
}

}  // namespace
}  // namespace physxtest
