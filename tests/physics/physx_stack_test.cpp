// Towers built as the game builds them: unit boxes queued one per step with key 5, density 100
// and the block material, each set on the one below, on a static base. They must settle upright
// and still, and tip when the lowest box is pushed.
#include "physx_fixture.h"

namespace physxtest {
namespace {

class PhysXStackTest : public PhysXTest, public ::testing::WithParamInterface<int> {
 protected:
  void Build(int n) {
    PhysXSetGravity(0, -20, 0);
    PhysXSetPairFlags();
    Base();
    for (int i = 0; i < n; i++) {
      float y = blocks.empty() ? 0.5f : VelOf(blocks.back())->translation[1] + 1.0f;
      Obj* b = Box(0, y, 0);
      ASSERT_EQ(PhysXAddDynamicEx(b, 100, PHYSX_KEY_BLOCK, 1), 0);
      ASSERT_EQ(PhysXSetMaterial(b, 0, 1, 1), 0);
      blocks.push_back(b);
      Frame();
      ASSERT_NE(Actor(b), nullptr);
    }
  }
  std::vector<Obj*> blocks;
};

TEST_P(PhysXStackTest, SettlesUprightAndStillThenTipsWhenTheLowestIsPushed) {
  int n = GetParam();
  Build(n);
  Frames(300);  // about 5 s
  std::vector<std::vector<float>> at;
  for (Obj* b : blocks) at.push_back({VelOf(b)->translation, VelOf(b)->translation + 3});
  Frames(300);  // 10 s in all
  for (int i = 0; i < n; i++) {
    const float* p = VelOf(blocks[i])->translation;
    float expected = i + 0.5f;
    EXPECT_LT(TiltDegrees(blocks[i]), 1.0f) << "block " << i;
    EXPECT_NEAR(p[1], expected, 0.01f * expected) << "block " << i;
    float moved = std::fabs(p[0] - at[i][0]) + std::fabs(p[1] - at[i][1]) + std::fabs(p[2] - at[i][2]);
    EXPECT_LT(moved, 0.003f) << "block " << i;
    EXPECT_LT(PhysXGetSpeed(blocks[i]), 0.00001f) << "block " << i;  // 1 cm a second
  }
  PhysXSetVelocity(blocks[0], 0.04f, 0, 0);  // 40 units a second
  Frames(240);
  EXPECT_GT(TiltDegrees(blocks.back()), 25.0f);
}

INSTANTIATE_TEST_SUITE_P(Towers, PhysXStackTest, ::testing::Values(9, 20));

}  // namespace
}  // namespace physxtest
