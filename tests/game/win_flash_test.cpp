// The win flash: a cooperative process that visits the tower breadth first, a node per 144 ms,
// then clears the stack; its flag holds while it runs, also when it is killed asleep, and a node
// released while it sleeps is passed over.
#include "core/proc.h"
#include "play_fixture.h"

namespace playtest {
namespace {

class WinFlash : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, reinterpret_cast<intptr_t>(&time_));
    GameStackReset(Thing("handle")->oid);
    a = Add(&GameStackRoot, 0, Thing("cube0", 0, 1, 0));
    Add(&GameStackRoot, 2, Thing("cube1", 2, 1, 0));
    Add(a, 0, Thing("cube2", 0, 2, 0));
  }
  void TearDown() override {
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, 0);
    ProcInit();
    PlayTest::TearDown();
  }
  GameStackNode* Add(GameStackNode* parent, int slot, Obj* block) {
    auto* n = static_cast<GameStackNode*>(MemAllocZero(sizeof(GameStackNode)));
    n->blockId = block->oid, n->parent = parent, n->height = n->count = 1;
    parent->kids[slot] = n;
    return n;
  }
  // Schedules in steps of 16 ms until the flag drops; the time it ran.
  uint32_t RunToEnd(Proc* p) {
    uint32_t start = time_;
    for (int k = 0; k < 1000 && GameGetPlay()->winFlash; k++) {
      time_ += 16;
      ProcSchedule();
    }
    (void)p;
    return time_ - start;
  }
  uint32_t time_ = 1000;
  GameStackNode* a = nullptr;
};

TEST_F(WinFlash, VisitsEveryNodeThenClearsTheStack) {
  Proc* p = nullptr;
  ASSERT_EQ(ProcCreate(&p, "WinFlashProc", GAME_WINFLASH_STACK, 0, 0, WinFlashProc), 0);
  ProcSchedule();
  EXPECT_EQ(GameGetPlay()->winFlash, 1);
  EXPECT_EQ(RunToEnd(p), 4u * 144 + 192);  // root and three blocks, then the end pause
  EXPECT_EQ(GameStackRoot.blockId, 0u);
  for (GameStackNode* kid : GameStackRoot.kids) EXPECT_EQ(kid, nullptr);
}

TEST_F(WinFlash, ReleasedNodeIsPassedOverAndAKillClearsTheFlag) {
  Proc* p = nullptr;
  ASSERT_EQ(ProcCreate(&p, "WinFlashProc", GAME_WINFLASH_STACK, 0, 0, WinFlashProc), 0);
  ProcSchedule();  // asleep at the root
  GameStackRelease(a);  // and its block on top
  EXPECT_EQ(RunToEnd(p), 2u * 144 + 192);
  ASSERT_EQ(ProcCreate(&p, "WinFlashProc", GAME_WINFLASH_STACK, 0, 0, WinFlashProc), 0);
  ProcSchedule();
  EXPECT_EQ(GameGetPlay()->winFlash, 1);
  ProcControl(p, PROC_OP_KILL, 0);
  ProcSchedule();
  EXPECT_EQ(GameGetPlay()->winFlash, 0);
}

}  // namespace
}  // namespace playtest
