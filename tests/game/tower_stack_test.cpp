// The tower on the real physics layer: blocks dropped on the base join it by joints and raise
// its height; a tipped or sunk block leaves with the blocks on it while they all stay in the
// world; a block at rest stays whatever the sign of its orientation quaternion.
#include "core/mem.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/control.h"
#include "physics/physx_fixture.h"

namespace {

using physxtest::PhysXTest;

class TowerStack : public PhysXTest {
 protected:
  void SetUp() override {
    PhysXTest::SetUp();
    GameZone = GameZoneState{};
    ObjDisp* d = Disp(Geometry(physxtest::BoxTriangles(3, 0.5f, 3)), "handle");
    Vel(&d->h.o, 0, -0.5f, 0);
    ASSERT_EQ(PhysXAddStatic(&d->h.o), 0);
    base = &d->h.o;
    GameStackReset(base->oid);
  }
  void TearDown() override {
    GameStackClear();
    PhysXTest::TearDown();
  }
  // One frame of the game: the step, then the walk.
  void Tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      Frame(16);
      GameStackWalk(&GameStackRoot, 0);
    }
  }
  Obj* Drop(float x = 0) {
    float y = blocks.empty() ? 0.6f : VelOf(blocks.back())->translation[1] + 1.1f;
    Obj* b = Box(x, y, 0, nullptr, "cube");
    EXPECT_EQ(PhysXAddDynamicEx(b, 100, PHYSX_KEY_BLOCK, 1), 0);
    EXPECT_EQ(ObjAddCallback(b, GameBlockContact), 0);
    Frame(16);
    EXPECT_EQ(PhysXSetMaterial(b, 0, 1, 1), 0);
    blocks.push_back(b);
    Tick(40);
    return b;
  }
  void Build(int n) {
    for (int i = 0; i < n; i++) {
      Drop();
      ASSERT_EQ(GameStackRoot.height, i + 2) << "after block " << i;
    }
  }
  GameStackNode* NodeOf(Obj* b) { return GameStackLookup(b->oid); }
  Obj* base = nullptr;
  std::vector<Obj*> blocks;
};

TEST_F(TowerStack, DroppedBlocksJoinByJointsAndRaiseTheHeight) {
  EXPECT_EQ(GameDiffRowIndex(), 0);
  Build(3);
  EXPECT_EQ(GameStackRoot.count, 4);
  GameStackNode* n = GameStackRoot.kids[0];
  for (int depth = 1; depth <= 3; depth++) {
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->blockId, blocks[depth - 1]->oid);
    EXPECT_EQ(n->depth, depth);
    EXPECT_EQ(n->height, 4 - depth);
    EXPECT_EQ(n->jointed, 1);
    EXPECT_EQ(n->restFace, 1);  // resting on its -y face
    Obj* joint = ObjFindById(n->jointId);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(PhysXObjHasJoint(joint), 1);
    n = n->kids[0];
  }
  EXPECT_EQ(GameDiffRowIndex(), 3);
}

TEST_F(TowerStack, NineStackedBlocksReadTheLastRow) {
  Build(9);
  EXPECT_EQ(GameStackRoot.height, 10);
  EXPECT_EQ(GameDiffRowIndex(), 8);
  GameZone.payoutLevel = 6;
  EXPECT_EQ(GameDiffValue4(), 300);  // level 6, step 9
}

class TowerLeave : public TowerStack, public ::testing::WithParamInterface<bool> {};

// The middle of three blocks tips past the limit (true) or sinks below the block under it.
TEST_P(TowerLeave, BlockLeavesWithItsSubtreeAndTheBlocksStay) {
  Build(3);
  Obj* mid = blocks[1];
  if (GetParam()) {
    SdkActorSetGlobalOrientationQuat(Actor(mid), {0, 0, 0.2588f, 0.9659f});  // 30 degrees
  } else {
    VelOf(mid)->translation[1] = VelOf(blocks[0])->translation[1] - 0.1f;
  }
  GameStackWalk(&GameStackRoot, 0);
  EXPECT_EQ(GameStackRoot.height, 2);
  EXPECT_EQ(GameStackRoot.count, 2);
  EXPECT_NE(NodeOf(blocks[0]), nullptr);
  EXPECT_EQ(NodeOf(mid), nullptr);
  EXPECT_EQ(NodeOf(blocks[2]), nullptr);
  for (Obj* b : blocks) {
    EXPECT_EQ(ObjFindById(b->oid), b);
    EXPECT_NE(Actor(b), nullptr);
  }
}
INSTANTIATE_TEST_SUITE_P(TippedOrSunk, TowerLeave, ::testing::Bool());

TEST_F(TowerStack, RestingBlockStaysWithEitherQuaternionSign) {
  Build(2);
  for (float sign : {1.0f, -1.0f}) {
    SdkQuat q = SdkActorGlobalOrientationQuat(Actor(blocks[1]));
    SdkActorSetGlobalOrientationQuat(Actor(blocks[1]), {sign * q.x, sign * q.y, sign * q.z, sign * q.w});
    GameStackWalk(&GameStackRoot, 0);
    EXPECT_EQ(GameStackRoot.height, 3) << "sign " << sign;
    EXPECT_NE(NodeOf(blocks[1]), nullptr);
  }
  EXPECT_NEAR(GameStackTilt(blocks[1], 1), 0.0f, 0.05f);
}

TEST_F(TowerStack, BrokenJointReleasesTheNode) {
  Build(1);
  GameStackNode* n = NodeOf(blocks[0]);
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(n->jointed, 1);
  PhysXReleaseJointsAndKill(ObjFindById(n->jointId));
  GameStackWalk(&GameStackRoot, 0);
  EXPECT_EQ(NodeOf(blocks[0]), nullptr);
  EXPECT_EQ(GameStackRoot.height, 1);
}

int SceneJoints() {
  static int n;
  n = 0;
  PhysXForEachJoint([](SdkJoint*) { n++; });
  return n;
}

TEST_F(TowerStack, FourthBlockOnABlockStaysLoose) {
  Build(1);
  GameStackNode* n = NodeOf(blocks[0]);
  for (GameStackNode*& kid : n->kids) {  // three blocks already on it (gone from the world)
    kid = static_cast<GameStackNode*>(MemAllocZero(sizeof(GameStackNode)));
    kid->blockId = 99999, kid->parent = n, kid->height = kid->count = 1;
  }
  ASSERT_EQ(SceneJoints(), 1);
  Obj* loose = Drop();
  EXPECT_EQ(NodeOf(loose), nullptr);
  EXPECT_EQ(SceneJoints(), 1);  // each contact's new joint was released
  EXPECT_EQ(ObjFindById(loose->oid), loose);
}

}  // namespace
