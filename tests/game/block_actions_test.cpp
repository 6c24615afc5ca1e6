// The block actions called frame by frame under an injected clock: the rise to the drop point,
// the hover and the held first drop, landing after more than 500 ms of stillness, strikes, and
// collision sounds once per neighbour.
#include "objects/obj.h"
#include "play_fixture.h"

namespace playtest {
namespace {

class BlockTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    handle = Thing("handle");
    GameStackReset(handle->oid);
    block = Thing("cube0", 0, 5, 0);
    p.owner = block;
    p.vel = VelOf(block);
  }
  int Callbacks(Obj* o) {
    int n = 0;
    N2* head = ObjKids(o);
    for (N2* k = head->next; k != head && k->type != N2_HEAD; k = k->next) n += k->sub == OBJ_FUNC;
    return n;
  }
  // Puts the block on the tower at depth 1 by hand.
  GameStackNode* OnBase() {
    auto* n = static_cast<GameStackNode*>(MemAllocZero(sizeof(GameStackNode)));
    n->blockId = block->oid, n->parent = &GameStackRoot, n->depth = 1, n->height = n->count = 1;
    GameStackRoot.kids[0] = n;
    GameStackRoot.height = 2, GameStackRoot.count = 2;
    return n;
  }
  Obj* handle = nullptr;
  Obj* block = nullptr;
  SM_Block_Params p = {};
};

TEST_F(BlockTest, RiseReachesTheDropPointOnThe22ndFrame) {
  SM_Block_Params& f = p;
  float start[3] = {1, 2, 3}, end[3] = {-1, 6.5f, 0};
  for (int k = 0; k < 3; k++) f.startPos[k] = start[k], f.endPos[k] = end[k];
  f.startColor[0] = 1, f.endColor[2] = 1;
  ASSERT_EQ(GameDiffValue3(), 350);
  SM_Handler place = Handler(ACT_BLOCK_ASSIGN_PLACE);
  EXPECT_EQ(Call(place, &p, nullptr), SM_NEXT);
  EXPECT_FLOAT_EQ(p.vel->scale[1], 0.75f);
  EXPECT_FLOAT_EQ(p.vel->translation[2], 3);
  SM_Handler rise = Handler(ACT_BLOCK_INIT_PLACE);
  for (int frame = 1; frame <= 21; frame++) ASSERT_EQ(Call(rise, &p, nullptr), SM_WAIT) << frame;
  EXPECT_NEAR(p.vel->scale[0], 0.75f + 0.25f * 336 / 350, 1e-5);
  EXPECT_EQ(Call(rise, &p, nullptr), SM_NEXT);
  for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(p.vel->translation[k], end[k]);
  EXPECT_FLOAT_EQ(p.vel->scale[0], 1);
  float r, g, b, a;
  ObjGetColor(block, &r, &g, &b, &a);
  EXPECT_FLOAT_EQ(r, 0);
  EXPECT_FLOAT_EQ(b, 1);
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_EQ(f.elapsed, 0u);  // the hover starts from nothing
}

TEST_F(BlockTest, HoverThenDropWithTheContactHandler) {
  SM_BlockDropParams arg = {};
  SM_Handler drop = Handler(ACT_BLOCK_DROP);
  EXPECT_EQ(Call(drop, &p, nullptr), SM_ERROR);
  NewInstruction();
  EXPECT_EQ(CallsUntilDone(drop, &p, &arg, 50), 13);  // 650 ms of hover
  EXPECT_EQ(Callbacks(block), 1);
}

TEST_F(BlockTest, FirstDropWaitsForTheHandleUntilMaxWait) {
  SM_Handler first = Handler(ACT_BLOCK_FIRST_DROP);
  SM_BlockDropParams arg = {3000, 1};
  VelOf(handle)->translation[0] = 1.0f;  // a third of the width 3 away
  gRec.state = 1;
  GameGetPlay()->dropStop = 1;
  int calls = CallsUntilDone(first, &p, &arg, 100);
  EXPECT_EQ(calls, 30);  // held to maxWait
  EXPECT_EQ(gRec.sounds, std::vector<std::string>{"useController"});  // after 1000 ms
  EXPECT_EQ(GameGetPlay()->dropStop, 0);
  EXPECT_EQ(Callbacks(block), 1);
  // The handle under the block: it goes as soon as the hover is over.
  Obj* hint = Thing("arrow_L");
  VelOf(handle)->translation[0] = 0.5f;
  p.elapsed = 0;
  arg.prompted = 1;
  EXPECT_EQ(CallsUntilDone(first, &p, &arg, 100), 7);
  EXPECT_TRUE(hint->lnk.flags & OBJF_KILLED);
}

TEST_F(BlockTest, LandsAfterMoreThan500MsStill) {
  OnBase();
  SM_Handler check = Handler(ACT_BLOCK_CHECK_LANDED);
  SM_BlockCheckLandedParams arg = {};
  EXPECT_EQ(Call(check, &p, &arg, 20), SM_WAIT);  // the settle starts at 20 ms
  EXPECT_EQ(p.settleStart, 20u);
  EXPECT_EQ(p.nodeHeight, 1);
  for (int k = 0; k < 25; k++) Call(check, &p, &arg, 20);  // 520 ms: exactly 500 still
  EXPECT_EQ(p.landed, 0);
  Call(check, &p, &arg, 20);
  EXPECT_EQ(p.landed, 1);
  EXPECT_EQ(gRec.sounds, std::vector<std::string>{"RAND_land_1"});
  EXPECT_EQ(GameGetPlay()->maxHeight, 1u);
  // Moving again clears the landing and the touched list; a second landing is silent.
  p.touched[0] = 7;
  p.vel->velocity[1] = -0.01f;
  EXPECT_EQ(Call(check, &p, &arg, 20), SM_WAIT);
  EXPECT_EQ(p.landed, 0);
  EXPECT_EQ(p.touched[0], 0);
  p.vel->velocity[1] = 0.004f;  // below the moving speed
  for (int k = 0; k < 30; k++) Call(check, &p, &arg, 20);
  EXPECT_EQ(p.landed, 1);
  EXPECT_EQ(gRec.sounds.size(), 1u);
}

TEST_F(BlockTest, FallenBlocksCountStrikes) {
  struct Case {
    int cab;
    std::vector<std::string> sounds;
    std::vector<int> states;
  };
  const Case cases[] = {
      {1, {"strike", "strike_1", "strike", "strike_2", "music_gameover", "strike", "strike_3"}, {5}},
      {2, {"strike", "strike", "music_gameover", "strike"}, {5}},
  };
  SM_Handler check = Handler(ACT_BLOCK_CHECK_LANDED);
  SM_BlockCheckLandedParams arg = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cab);
    gRec.cab = c.cab;
    gRec.sounds.clear(), gRec.states.clear();
    GameGetPlay()->strikes = 0;
    for (int k = 0; k < 4; k++) {  // the fourth only counts
      Obj* b = Thing("cube", 0, -4.5f, 0);
      SM_Block_Params q = {};
      q.owner = b;
      EXPECT_EQ(Call(check, &q, &arg), SM_END);
      EXPECT_TRUE(b->lnk.flags & OBJF_KILLED);
    }
    EXPECT_EQ(GameGetPlay()->strikes, 4);
    EXPECT_EQ(gRec.sounds, c.sounds);
    EXPECT_EQ(gRec.states, c.states);
  }
}

TEST_F(BlockTest, CollisionSoundsOncePerNeighbour) {
  SM_Handler col = Handler(ACT_BLOCK_COL);
  GameColEvent ev = {42, {0, 0, 0}};
  EXPECT_EQ(Call(col, &p, nullptr), SM_ERROR);  // no event data
  inst_.eventData = &ev;
  EXPECT_EQ(Call(col, &p, nullptr), SM_NEXT);
  EXPECT_EQ(Call(col, &p, nullptr), SM_NEXT);
  EXPECT_EQ(gRec.sounds.size(), 1u);
  for (uint32_t id = 100; id < 130; id++) {  // 26 more fill the list; the rest find no room
    ev.oid = id;
    Call(col, &p, nullptr);
  }
  EXPECT_EQ(gRec.sounds.size(), (size_t)BLOCK_TOUCHED_MAX);
  inst_.eventData = nullptr;
}

TEST_F(BlockTest, DropIntervalDrawsBetweenOnceAndOneAndAHalf) {
  SM_Handler wait = Handler(ACT_BLOCK_DROP_INTERVAL);
  EXPECT_EQ(CallsUntilDone(wait, nullptr, nullptr, 100), 32);  // 3200 ms
  for (int k = 0; k < 20; k++) {
    SM_BlockDropIntervalParams arg = {0};
    int calls = CallsUntilDone(wait, nullptr, &arg, 100);
    EXPECT_GE(arg.interval, 3200);
    EXPECT_LT(arg.interval, 4800);
    EXPECT_EQ(calls, (arg.interval + 99) / 100);
  }
}

TEST_F(BlockTest, InitRisesFromTheNearestTileOfTheZoneRow) {
  for (int j = 0; j < TILE_COLS; j++) {
    char name[32];
    TileNameFormat(name, sizeof name, 9, j);
    Obj* t = Thing(name, -3.0f + 0.5f * j, 7, -9);
    ObjSetColor(t, COLOR_SET, 0.1f * j, 0, 0, 1);
  }
  SM_Handler init = Handler(ACT_BLOCK_INIT);
  SM_InitParams arg = {0.2f, 0.3f, 0.4f};
  EXPECT_EQ(Call(init, &p, &arg), SM_NEXT);
  float x = GameGetPlay()->dropTargetX;
  EXPECT_FLOAT_EQ(p.endPos[0], x);
  EXPECT_FLOAT_EQ(p.endPos[1], 6.5f);
  int j = (int)std::lround((p.startPos[0] + 3.0f) / 0.5f);
  EXPECT_LE(std::fabs(p.startPos[0] - x), 0.25f + 1e-5f);
  EXPECT_FLOAT_EQ(p.startPos[1], 7);
  EXPECT_NEAR(p.startColor[0], 0.1f * j, 1e-5);
  EXPECT_FLOAT_EQ(p.endColor[2], 0.4f);
}

TEST_F(BlockTest, StackUpdateByGameState) {
  SM_Handler update = Handler(ACT_STACK_UPDATE);
  OnBase();
  GameStackRoot.blockId = 0;
  EXPECT_EQ(Call(update, nullptr, nullptr), SM_WAIT);
  EXPECT_EQ(GameStackRoot.blockId, handle->oid);  // the base is the "handle" again
  EXPECT_EQ(GameStackRoot.kids[0], nullptr);        // walked: a block without actor has tipped
  OnBase();
  gRec.state = 3;
  EXPECT_EQ(Call(update, nullptr, nullptr), SM_NEXT);
  EXPECT_NE(GameStackRoot.kids[0], nullptr);
  gRec.state = 5;
  EXPECT_EQ(Call(update, nullptr, nullptr), SM_NEXT);
  EXPECT_EQ(GameStackRoot.kids[0], nullptr);
}

}  // namespace
}  // namespace playtest
