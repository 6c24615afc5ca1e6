// CARD_TEST over the simulated serial card reader behind a pseudo-terminal: no reader, a player
// card whose name is markup shown only as text, a start button pressed while waiting, and the
// reader given back to the game's handler on leaving.
#include <unistd.h>

#include <string>

#include "cabinet/card.h"
#include "cabinet/inp.h"
#include "card_sim.h"
#include "core/proc.h"
#include "diag_fixture.h"
#include "operator/diag_online.h"

namespace {

using namespace diagtest;

int ShortSleep(int ms) { return usleep(useconds_t(ms) * 100); }

class DiagCardPage : public DiagTest {
 protected:
  CardSim* sim = nullptr;
  void SetUp() override {
    DiagTest::SetUp();
    ProcInit();
    OnlinePagesReset();
  }
  void TearDown() override {
    OnlinePagesReset();
    ProcInit();
    CardShutdown();
    if (sim) CardSimDestroy(sim);
    CardSetSleep(nullptr);
    DiagTest::TearDown();
  }
  void OpenReader() {
    CardSetSleep(ShortSleep);
    sim = CardSimCreate(root.path().c_str());
    ASSERT_NE(sim, nullptr);
    CardSimStart(sim);
    ASSERT_EQ(CardInit(), 0);
    ASSERT_EQ(CardOpen(CARD_TYPE_SERIAL), 0);
    // Armed once its four set-up requests are in.
    for (int i = 0; i < 30000 && CardSimCommands(sim).size() < 4; i++) usleep(1000);
    ASSERT_GE(CardSimCommands(sim).size(), 4u);
  }
  // Frames of the page: the reader's step, the scheduler, the draw; until the condition holds.
  template <class F>
  bool FramesUntil(F done) {
    for (int i = 0; i < 30000; i++) {
      CardLoop();
      ProcSchedule();
      Draw();
      if (done()) return true;
      usleep(1000);
    }
    return false;
  }
  void Swipe(const std::string& t1, const std::string& t2) {
    size_t before = CardSimCommands(sim).size();
    CardSimInsert(sim);
    ASSERT_TRUE(FramesUntil([&] { return CardSimCommands(sim).size() >= before + 3; }));
    CardSimRemove(sim, t1, t2);
  }
};

TEST_F(DiagCardPage, WithoutAReaderThePageSaysSo) {
  Enter(DIAG_PG_CARD_TEST);
  Draw();
  const Text* t = Drawn("Card Reader Not Found");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->colour, 0xFFFF00u);
  EXPECT_EQ(t->align, DIAG_ALIGN_CENTRE);
  EXPECT_EQ(Drawn("Please Insert Card"), nullptr);
}

TEST_F(DiagCardPage, ACardsNameIsShownAsTextAndTheNextCardIsAwaited) {
  OpenReader();
  ASSERT_FALSE(HasFatalFailure());
  Enter(DIAG_PG_CARD_TEST);
  ASSERT_TRUE(FramesUntil([&] { return Drawn("Please Insert Card") != nullptr; }));
  EXPECT_EQ(Drawn("Card Found:"), nullptr);
  const std::string number = CardSimNumber("123456789012345678");
  Swipe(CardSimTrack1('<', "<c 0xFF0000>X/ANNE", number), CardSimTrack2('<', number));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(FramesUntil([&] { return Drawn("Player card") != nullptr; }));
  const Text* name = nullptr;
  for (const Text& t : R().texts)
    if (t.text.find("<t>") != std::string::npos && t.text.find("X") != std::string::npos) name = &t;
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->colour, uint32_t(DIAG_WHITE));
  EXPECT_NE(name->text.find("<t>ANNE <c 0xFF0000>X</t>"), std::string::npos) << name->text;
  EXPECT_LT(name->text.find("<t>"), name->text.find("<c 0xFF0000>X")) << "inside the literal span";
  EXPECT_NE(ProcFindById(DIAG_CARD_PROC_ID), nullptr) << "waiting for the next card";
  // A start button while waiting (the menu's own select on it is off here): the card is unknown
  // and the test waits again.
  // The process waiting for the next card has taken its snapshot of the start buttons first.
  for (int i = 0; i < 3; i++) ProcSchedule();
  DiagClearInputCallbacks();
  Down('S');
  Poll();
  ASSERT_TRUE(FramesUntil([&] { return Drawn("Unknown card") != nullptr; }));
  Up('S');
  Poll();
  bool na = false;
  for (const Text& t : R().texts) na |= t.text.find("<t> N/A</t>") != std::string::npos;
  EXPECT_TRUE(na);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_CARD_TEST));
  Cursor()->handler(DIAG_EV_SELECT, Cursor());
  ProcSchedule();
  ProcFreeDead();
  EXPECT_EQ(ProcFindById(DIAG_CARD_PROC_ID), nullptr);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_ONLINE_TESTS_MENU));
}

}  // namespace
