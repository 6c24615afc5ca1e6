// Towers of unit blocks, one added per step on a static base, as the game builds them: they
// must stand still and upright, and fall when the lowest block is knocked out.
#include "sdk_fixture.h"

namespace sdktest {
namespace {

struct StackCase {
  const char* name;
  int blocks;
  bool convex;   // a cooked hull, as the game's blocks are; else a box shape
  bool wholeMs;  // frames of 16 and 17 ms in turn, as the game's millisecond clock gives them
  bool offset;   // each block set up to 5 mm off centre and turned up to 0.3 degrees about y
};

class SdkStackTest : public SdkTest, public ::testing::WithParamInterface<StackCase> {
 protected:
  // Builds the tower one block per step, each set on the block below as it is then.
  void Build(int n, bool convex) {
    SdkShapeDesc base = BoxShape(3, 0.5f, 3);
    ASSERT_NE(Static(base, V(0, -0.5f, 0)), nullptr);
    SdkConvexMesh* cube = Cube();
    ASSERT_NE(cube, nullptr);
    SdkShapeDesc block = convex ? ConvexShape(cube) : BoxShape(0.5f, 0.5f, 0.5f);
    block.material = BlockMaterial();
    for (int i = 0; i < n; i++) {
      float y = i == 0 ? 0.5f : SdkActorGlobalPosition(blocks.back()).y + 1.0f;
      SdkVec3 at = V(0, y, 0);
      float turn = 0;
      if (GetParam().offset) {  // a fixed scatter, the same every run
        at.x = ((i * 37) % 11 - 5) * 0.001f;
        at.z = ((i * 53) % 11 - 5) * 0.001f;
        turn = ((i * 29) % 11 - 5) * 0.001f;
      }
      SdkActor* a = Dynamic(block, at, 100, i + 1);
      SdkActorSetGlobalOrientationQuat(a, {0, std::sin(turn / 2), 0, std::cos(turn / 2)});
      ASSERT_NE(a, nullptr);
      blocks.push_back(a);
      ASSERT_TRUE(Step(FrameTime()));
    }
  }

  float FrameTime() { return GetParam().wholeMs ? (frame_++ % 2 ? 0.017f : 0.016f) : kFrame; }
  void Frames(int n) {
    for (int i = 0; i < n; i++) ASSERT_TRUE(Step(FrameTime()));
  }

  std::vector<SdkActor*> blocks;
  int frame_ = 0;
};

TEST_P(SdkStackTest, StandsStillAndUprightThenFallsWhenTheLowestIsPushed) {
  const StackCase& c = GetParam();
  Build(c.blocks, c.convex);
  Frames(300);  // 5 s to settle
  std::vector<SdkVec3> at;
  for (SdkActor* a : blocks) at.push_back(SdkActorGlobalPosition(a));
  Frames(300);  // 5 s more: 10 s in all
  for (int i = 0; i < c.blocks; i++) {
    SdkActor* a = blocks[i];
    SdkVec3 p = SdkActorGlobalPosition(a);
    float expected = i + 0.5f;
    EXPECT_LT(TiltDegrees(a), 1.0f) << "block " << i;
    EXPECT_NEAR(p.y, expected, 0.01f * expected) << "block " << i;
    EXPECT_LT(Len(V(p.x - at[i].x, p.y - at[i].y, p.z - at[i].z)), 0.002f) << "block " << i;
    EXPECT_LT(Len(SdkActorLinearVelocity(a)), 0.01f) << "block " << i;
    EXPECT_LT(Len(SdkActorAngularVelocity(a)), 0.01f) << "block " << i;
  }
  SdkActorSetLinearVelocity(blocks[0], V(40, 0, 0));
  Frames(240);
  EXPECT_GT(TiltDegrees(blocks.back()), 25.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Towers, SdkStackTest,
    ::testing::Values(StackCase{"Hull9", 9, true, false, false}, StackCase{"Hull20", 20, true, false, false},
                      StackCase{"Hull20WholeMs", 20, true, true, false},
                      StackCase{"Hull20Offset", 20, true, true, true},
                      StackCase{"Box9", 9, false, false, false}, StackCase{"Box20", 20, false, false, false}),
    [](const ::testing::TestParamInfo<StackCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sdktest
