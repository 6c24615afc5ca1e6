// The join prompts: the texts by credits and price, the refresh command's redraws, and the prompt
// going when the player joins.
#include "cmdlang/resp.h"
#include "game/game.h"
#include "game/game_money.h"
#include "gunshell/hitfx.h"
#include "gunshell/join_prompt.h"
#include "screen_fixture.h"

namespace shelltest {
namespace {

// Sets a player's credits and the game's price words, has a join prompt drawn, and compares the
// recorded texts and the HUD's own words with what the rules call for. HUDShowJoinPrompt is driven
// directly, through HUDJoinCommand, and by name through the command language. Drawn texts pile up
// in gTexts, so a test either clears the list or counts on from the earlier total. The prompt id
// and animation flag live in the HUD, while the command's memory of the last credits lives in
// params.
class JoinPromptTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A join costs 4 credits here, with free play and the power-loss word off, so 1 credit leaves
    // 3 to pay.
    ASSERT_GE(AdjSet(ADJ_CONTINUE_COST, 4, 0), 0);
    ASSERT_GE(AdjSet(ADJ_FREEPLAY_DIAG, 0, 0), 0);
    AudAuditWords()[AUD_POWER_LOSS_GAME] = 0;
  }
  void TearDown() override {
    // Drops the hook that the last test installs, so that a join in a later test does not call it.
    GameSetHooks(nullptr);
    ScreenTest::TearDown();
  }
  struct JoinWords {
    int32_t& promptId;
    int32_t& animFlag;
  };
  // Returns references, so assigning through the temporary, as in HUDJoin(1).animFlag = 0, changes
  // the HUD's own word.
  JoinWords HUDJoin(int p) { return {*HUDFields(hud, p).joinPrompt, *HUDFields(hud, p).joinAnim}; }
  // An object marked killed counts as gone even if the lookup still finds it, so no frame has to
  // run first.
  static bool Live(uint32_t id) {
    Obj* o = ObjFindById(id);
    return o && !(o->lnk.flags & OBJF_KILLED);
  }
  static void Credits(int n) { AudCoinWords()[AUD_COIN_COINS_IN] = n; }
  static std::string Money(int coins) {
    char m[MONEY_TEXT_SIZE];
    MoneyText(CoinsToDisplayAmount(coins), m, sizeof m);
    return m;
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const Text& t : gTexts) out.push_back(t.text);
    return out;
  }
  // Two leading cells, then the variables: $0 is params[2 + 0] and $1 is params[2 + 1].
  RespCell params[2 + 2];
  // fc(HUDJoinCommand $0 ...) with the arguments after the variable.
  int Command(const char* args) {
    // The context is new for every call, so only params carries the drawn credits from one call to
    // the next.
    RespCtx ctx{};
    ctx.params = params;
    ctx.pos = args;
    return HUDJoinCommand(nullptr, &ctx);
  }
};

TEST_F(JoinPromptTest, TheTextsFollowTheCreditsAndThePrice) {
  Credits(1);
  HUDShowJoinPrompt(1);
  const std::string m = Money(3);
  // The coloured copy comes first and the white one after it, offset by 0.003 on both axes.
  const std::vector<std::string> insert = {
      "<f suig24><c 0xBBFF0909>INSERT", "<f ordwyn24><c 0xBBFF0909>" + m, "<f suig24><c 0xBBFF0909>TO JOIN",
      "<f suig24><c 0xFFFFFF>INSERT",   "<f ordwyn24><c 0xFFFFFF>" + m,   "<f suig24><c 0xFFFFFF>TO JOIN"};
  EXPECT_EQ(Texts(), insert);
  const float xs[] = {0.697f, 0.717f, 0.797f, 0.7f, 0.72f, 0.8f};
  const float ys[] = {0.013f, 0.013f, 0.013f, 0.01f, 0.01f, 0.01f};
  ASSERT_EQ(gTexts.size(), 6u);
  for (int i = 0; i < 6; i++) {
    EXPECT_NEAR(gTexts[i].x, xs[i], 1e-4) << i;
    EXPECT_NEAR(gTexts[i].y, ys[i], 1e-4) << i;
  }
  uint32_t first = uint32_t(HUDJoin(1).promptId);
  EXPECT_TRUE(Live(first));
  const std::vector<std::string> start = {"<f suig24><c 0xBBFF0909>PRESS START", "<f suig24><c 0xBBFF0909>TO JOIN",
                                          "<f suig24><c 0xFFFFFF>PRESS START", "<f suig24><c 0xFFFFFF>TO JOIN"};
  // Credits at the price, credits above it, free play and the power-loss word each give the start
  // text; 3 credits are one short.
  const struct {
    int credits, freePlay, powerLoss;
    bool pays;
  } cases[] = {{4, 0, 0, true}, {9, 0, 0, true}, {0, 1, 0, true}, {0, 0, 1, true}, {3, 0, 0, false}};
  for (const auto& c : cases) {
    gTexts.clear();
    Credits(c.credits);
    ASSERT_GE(AdjSet(ADJ_FREEPLAY_DIAG, c.freePlay, 0), 0);
    AudAuditWords()[AUD_POWER_LOSS_GAME] = c.powerLoss;
    HUDShowJoinPrompt(0);
    if (c.pays) EXPECT_EQ(Texts(), start) << c.credits;
    else EXPECT_EQ(Texts()[1], "<f ordwyn24><c 0xBBFF0909>" + Money(1));
    EXPECT_NEAR(gTexts[0].x, 0.117f, 1e-4);
  }
  // Drawn again, the old prompt goes.
  HUDShowJoinPrompt(1);
  // The loop drew only for player 0, so it is this second draw for player 1 that replaces the
  // first prompt.
  EXPECT_FALSE(Live(first));
}

TEST_F(JoinPromptTest, APlayerInTheGameGetsNoPromptAndLosesTheOldOne) {
  HUDShowJoinPrompt(0);
  uint32_t id = uint32_t(HUDJoin(0).promptId);
  ASSERT_NE(id, 0u);
  Join(0);
  // Cleared after the join, so that only the next call's texts count.
  gTexts.clear();
  HUDShowJoinPrompt(0);
  EXPECT_TRUE(gTexts.empty());
  EXPECT_EQ(HUDJoin(0).promptId, 0);
  EXPECT_FALSE(Live(id));
}

TEST_F(JoinPromptTest, TheCommandRedrawsOnlyWhenTheCreditsChangeOrThePromptDied) {
  RespBlockInit(params, 2 + 2);
  Credits(1);
  EXPECT_EQ(Command("$0 msg 1 join)"), 0);
  EXPECT_EQ(gTexts.size(), 6u);
  EXPECT_EQ(params[2 + 0], 1);  // the credits drawn for
  EXPECT_EQ(HUDJoin(1).animFlag, 1);
  EXPECT_EQ(Command("$0 msg 1 JOIN)"), 0);
  EXPECT_EQ(gTexts.size(), 6u);  // unchanged: drawn once
  Credits(4);
  EXPECT_EQ(Command("$0 msg 1 Join)"), 0);
  // 4 credits meet the price, so the four start texts follow the six insert texts.
  EXPECT_EQ(gTexts.size(), 6u + 4u);
  EXPECT_EQ(params[2 + 0], 4);
  // The prompt killed from outside: drawn again at once.
  ObjKill(ObjFindById(uint32_t(HUDJoin(1).promptId)));
  EXPECT_EQ(Command("$0 msg 1 join)"), 0);
  // The credits are still 4, so only the dead prompt can cause these four new texts.
  EXPECT_EQ(gTexts.size(), 6u + 8u);
  // Other keywords and players do nothing; player 1's flag stays 0.
  for (const char* other : {"$0 msg 1 leave)", "$0 msg 2 join)", "$0 msg -1 join)", "$0 msg 1)"}) {
    EXPECT_EQ(Command(other), 0);
    EXPECT_EQ(gTexts.size(), 6u + 8u) << other;
  }
  // Set beforehand, so that the 0 below shows that the command wrote the flag for player 0.
  HUDJoin(0).animFlag = 1;
  EXPECT_EQ(Command("$1 msg 0 join)"), 0);
  EXPECT_EQ(HUDJoin(0).animFlag, 0);
  EXPECT_EQ(params[2 + 1], 4);
}

TEST_F(JoinPromptTest, TheCommandIsInTheGunTable) {
  // The table has to be registered before the string runs, since the string names the command.
  ASSERT_EQ(GunRegisterScriptTable(), 0);
  RespBlockInit(params, 2 + 2);
  Credits(2);
  ASSERT_EQ(respExecStringEx(nullptr, nullptr, params, "fc(HUDJoinCommand $1 msg 0 JOIN)", nullptr), 0);
  EXPECT_NE(HUDJoin(0).promptId, 0);
  EXPECT_EQ(params[2 + 1], 2);
  EXPECT_EQ(gTexts.size(), 6u);
}

TEST_F(JoinPromptTest, JoiningRemovesThePromptAndTheAnimationWhenItsFlagIsSet) {
  GameHooks h = {};
  h.hudRemoveJoinPrompt = HUDRemoveJoinPrompt;
  GameSetHooks(&h);
  EXPECT_EQ(HUDRemoveJoinPrompt(1), 0);  // none
  auto* hudObject = reinterpret_cast<ObjFunc*>(ObjFindByName("HUDFunc", OBJ_FUNC));
  ASSERT_NE(hudObject, nullptr);
  // The object keeps its name and loses only its callback, which is enough for the HUD not to be
  // recognised.
  hudObject->fn = nullptr;  // no longer the HUD
  HUDShowJoinPrompt(1);     // no HUD: no prompt
  EXPECT_TRUE(gTexts.empty());
  EXPECT_EQ(HUDRemoveJoinPrompt(1), 0);
  hudObject->fn = reinterpret_cast<ObjCallbackFn>(&HUDUpdate);
  ObjSeq* anim = nullptr;
  ASSERT_EQ(ObjAllocT(&anim, OBJ_SEQ, OBJA_ROOT), 0);
  snprintf(anim->h.name, sizeof anim->h.name, "plMsgJoinP2");
  HUDShowJoinPrompt(1);
  uint32_t id = uint32_t(HUDJoin(1).promptId);
  HUDJoin(1).animFlag = 0;
  EXPECT_EQ(HUDRemoveJoinPrompt(1), 0);
  EXPECT_FALSE(anim->h.o.lnk.flags & OBJF_KILLED);  // flag 0: the animation stays
  EXPECT_FALSE(Live(id));
  HUDShowJoinPrompt(1);
  id = uint32_t(HUDJoin(1).promptId);
  HUDJoin(1).animFlag = 1;
  // The join itself reaches HUDRemoveJoinPrompt through the hook; nothing calls it directly here.
  Join(1);
  EXPECT_TRUE(anim->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(HUDJoin(1).promptId, 0);
  EXPECT_FALSE(Live(id));
}

}  // namespace
}  // namespace shelltest
