// The name filter over its compiled lists, the names it writes into the player slots, and the
// high-score initials: the gun callback on an aim the tracker gives, and both cleanups.
#include <cstring>
#include <set>
#include <string>

#include "cabinet/cab.h"
#include "cabinet/gun_aim.h"
#include "cabinet/inp.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/wnd.h"
#include "initials_fixture.h"
#include "game/game_slots.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "operator/initials_form.h"

namespace {

using namespace diagtest;

TEST(InitialsFilter, TheListsAreUpperCaseWordsOfTheirShape) {
  std::set<std::string> seen;
  auto check = [&](const char* w) {
    ASSERT_NE(w, nullptr);
    size_t n = strlen(w);
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, size_t(INITIALS_WORD_MAX)) << w;
    for (const char* c = w; *c; c++) EXPECT_TRUE(*c >= 'A' && *c <= 'Z') << w;
    EXPECT_TRUE(seen.insert(w).second) << "twice: " << w;
  };
  for (const char* w : InitialsWordList) check(w);
  for (const char* f : InitialsPatternList) check(f);
  EXPECT_EQ(seen.size(), size_t(INITIALS_WORDS + INITIALS_PATTERNS));
  EXPECT_EQ(InitialsIsBadName("AAA"), 0);  // the replacement itself passes
}

TEST(InitialsFilter, WordsWholeFragmentsAnywhereInBothForms) {
  const char* word = InitialsWordList[0];
  const char* fragment = InitialsPatternList[0];
  std::string inside = std::string("XX") + fragment + "YY";
  std::string longer = std::string(word) + "Q";
  std::string lower = word;
  for (char& c : lower) c = char(c - 'A' + 'a');
  const struct {
    std::string text;
    int word, name;
  } cases[] = {
      {word, 1, 1},
      {longer, 0, 0},  // a word is compared whole
      {inside, 1, 1},  // a fragment is found anywhere
      {lower, 0, 0},   // exact case
      {"", 0, 0},
      {"AAA", 0, 0},
      {"A A A", 0, 0},   // both forms are AAA
      {"12 68", 0, 0},   // digits and blanks: empty letters-only form, "I268" look-alike
      {"A55", 0, 1},     // look-alike digits: ASS
      {"5H17", 0, 1},    // SHIT, found as a fragment of the look-alike form
      {"F U C K", 0, 1}, // blanks drop out of both forms
      {"F-U-C-K", 0, 1}, // only the letters-only form drops the dashes
      {"K K K", 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InitialsIsBadWord(c.text.c_str()), c.word) << c.text;
    EXPECT_EQ(InitialsIsBadName(c.text.c_str()), c.name) << c.text;
  }
  EXPECT_EQ(InitialsIsBadWord(nullptr), 0);
  EXPECT_EQ(InitialsIsBadName(nullptr), 0);
}

class InitialsNames : public ::testing::Test {
 protected:
  void SetUp() override {
    InitialsResetForm();
    for (int p = 0; p < GAME_SLOTS; p++) {
      GameSlotClearNames(p);
      GamePlayerSlot(p)->flags = 0;
    }
    GamePlayerSlot(0)->flags = GAME_SLOT_JOINED;
  }
  void TearDown() override {
    SetUp();
    GamePlayerSlot(0)->flags = 0;
  }
  void Typed(int p, const char* t) { snprintf(S().text[p], INITIALS_TEXT_SIZE, "%s", t); }
  InitialsFormState& S() { return *InitialsGetFormState(); }
  GamePlayerSlotRec& Slot(int p) { return *GamePlayerSlot(p); }
};

TEST_F(InitialsNames, TypedNamesReachTheJoinedPlayersSlotsFiltered) {
  const struct {
    int field;
    const char* typed;
    const char* name1;
    const char* name2;
    const char* name3;
  } cases[] = {
      {INITIALS_F_INITIALS, "BOB", "BOB", "", ""},
      {INITIALS_F_INITIALS, "A55", "AAA", "", ""},  // replaced: AAA exactly
      {INITIALS_F_INITIALS, "", "AAA", "", ""},
      {INITIALS_F_FIRST_NAME, "JO ANN", "JO ANN", "", ""},
      {INITIALS_F_LAST_NAME, "", "", " ", ""},
      {INITIALS_F_LAST_NAME, "SMITH", "", "SMITH", ""},
      {INITIALS_F_ID, "0123456789", "", "", "0123456789"},
      {INITIALS_F_BIRTH_DATE, "0229", "", "", ""},
  };
  for (const auto& c : cases) {
    SetUp();
    S().field = c.field;
    Typed(0, c.typed);
    Typed(1, "BOB");
    InitialsFilterNames();
    EXPECT_STREQ(Slot(0).name1, c.name1) << c.field << " " << c.typed;
    EXPECT_STREQ(Slot(0).name2, c.name2) << c.field << " " << c.typed;
    EXPECT_STREQ(Slot(0).name3, c.name3) << c.field << " " << c.typed;
    EXPECT_EQ(S().completion[0], 1);
    EXPECT_EQ(S().completion[1], 0);  // player 2 has not joined
    EXPECT_STREQ(Slot(1).name1, "");
  }
}

TEST_F(InitialsNames, TheLastNameIsJudgedJoinedToTheFirstName) {
  snprintf(Slot(0).name1, sizeof Slot(0).name1, "%s", "SH");
  S().field = INITIALS_F_LAST_NAME;
  Typed(0, "1T");  // neither part alone, but SH + IT
  InitialsFilterNames();
  EXPECT_STREQ(Slot(0).name2, " ");
  EXPECT_STREQ(S().text[0], " ");
}

TEST_F(InitialsNames, OtherFieldsEndTheForm) {
  GamePlayerSlot(1)->flags = GAME_SLOT_JOINED;
  InitialsEnableField(8);
  InitialsEnableField(INITIALS_TZ_FIELD);
  S().field = 8;
  Typed(0, "1 MAIN ST");
  InitialsFilterNames();
  for (int i = 0; i < INITIALS_FIELD_COUNT; i++) EXPECT_EQ(InitialsFields()[i].enabled, 0) << i;
  EXPECT_EQ(S().completion[0], 1);
  EXPECT_EQ(S().completion[1], 1);
  EXPECT_STREQ(Slot(0).name1, "");
}

// The initials entry over the menus' world with the forms' pieces, and a tracker that aims
// where the test says.
float gAimX[2], gAimY[2];
int AimPoint(int player, float* x, float* y, int) {
  *x = gAimX[player];
  *y = gAimY[player];
  return 0;
}
int AimValid(int) { return 0; }

class InitialsEntry : public InitialsWorld {
 protected:
  void SetUp() override {
    InitialsWorld::SetUp();
    CabHooks h{};
    h.irtGetAimPoint = AimPoint;
    h.irtIsAimInvalid = AimValid;
    CabSetHooks(&h);
  }
  void TearDown() override {
    CabSetHooks(nullptr);
    InitialsWorld::TearDown();
  }
  // The player aims at the centre of the mark (its rectangle in 76.8 x 136.6 units, y from the
  // top) and pulls (256 + 1) or presses button 2 (256 + 2).
  void Shoot(int player, int rect, int code = CAB_EV_PRESSED + 1) {
    const float* r = InitialsPlayerRects(player)[rect];
    gAimX[player] = (r[0] + r[2] / 2) / 76.8f * float(GUN_TRACKER_W);
    gAimY[player] = (r[1] + r[3] / 2) / 136.6f * float(GUN_TRACKER_H);
    InitialsGunCallback(code, CabGetPlayer(player), 0, 0);
  }
  // A live process runs that entry.
  static bool Running(ProcEntryFn entry) {
    N2* list = ProcGetList();
    for (N2* n = list->next; n != list; n = n->next) {
      const Proc* p = reinterpret_cast<const Proc*>(n);
      if (p->entry == entry && !(p->flags & PROC_DEAD)) return true;
    }
    return false;
  }
};

TEST_F(InitialsEntry, TheGunChoosesAndStoresThreeLetters) {
  InitialsPlayer* p = InitialsPlayerState(0);
  const char* typed = InitialsGetFormState()->text[0];
  Shoot(0, INITIALS_RECT_PREVIOUS);
  EXPECT_EQ(p->letter, INITIALS_KEY_CHARS - 1);  // below 0 to the blank
  Shoot(0, INITIALS_RECT_NEXT);
  EXPECT_EQ(p->letter, 0);  // after the blank back to A
  Shoot(0, INITIALS_RECT_NEXT);
  Shoot(0, INITIALS_RECT_ENTER);  // B
  Shoot(0, INITIALS_RECT_ENTER);  // B
  EXPECT_EQ(Count("metalAccent2"), 2);
  InitialsGunCallback(CAB_EV_PRESSED + 2, CabGetPlayer(0), 0, 0);  // button 2: the last one out
  EXPECT_EQ(p->count, 1);
  EXPECT_EQ(typed[1], ' ');
  InitialsGunCallback(2, CabGetPlayer(0), 0, 0);  // a release does nothing
  EXPECT_EQ(p->count, 1);
  Shoot(0, INITIALS_RECT_NEXT);
  Shoot(0, INITIALS_RECT_ENTER);  // C
  Shoot(0, INITIALS_RECT_ENTER);  // C, the third
  EXPECT_EQ(std::string(typed, 3), "BCC");
  EXPECT_EQ(p->finished, 1);
  EXPECT_EQ(Count("metalAccent1"), 1);
  Shoot(0, INITIALS_RECT_NEXT);  // a finished player ignores the gun
  InitialsGunCallback(CAB_EV_PRESSED + 2, CabGetPlayer(0), 0, 0);
  EXPECT_EQ(p->letter, 2);
  EXPECT_EQ(p->count, 3);
  // Player 2's marks are its own: player 1's places miss them.
  InitialsPlayer* q = InitialsPlayerState(1);
  const float* next1 = InitialsPlayerRects(0)[INITIALS_RECT_NEXT];
  gAimX[1] = (next1[0] + 1) / 76.8f * float(GUN_TRACKER_W);
  gAimY[1] = (next1[1] + 1) / 136.6f * float(GUN_TRACKER_H);
  InitialsGunCallback(CAB_EV_PRESSED + 1, CabGetPlayer(1), 0, 0);
  EXPECT_EQ(q->letter, 0);
  Shoot(1, INITIALS_RECT_NEXT);
  EXPECT_EQ(q->letter, 1);
}

TEST_F(InitialsEntry, EachCleanupTakesItsPlayersPiecesAndTheLastTheBackground) {
  Proc* p2 = nullptr;
  ASSERT_EQ(ProcCreate(nullptr, "InitialsSmP1Proc", INITIALS_PROC_STACK, 0, 0, InitialsSmP1Proc), 0);
  ASSERT_EQ(ProcCreate(&p2, "InitialsSmP2Proc", INITIALS_PROC_STACK, 0, 0, InitialsSmP2Proc), 0);
  Step();
  for (const char* name : {"hiscbg", "HS_P1", "enter1", "L_red_arrow1", "R_Wht_arrow1", "circle1P", "HS_P2",
                           "enter2", "circle2P", "p1_turret_ret", "p2_turret_ret"})
    EXPECT_NE(Live(name), nullptr) << name;
  for (int i = 0; i < 3; i++) Shoot(0, INITIALS_RECT_ENTER);
  EXPECT_EQ(InitialsPlayerState(0)->finished, 1);
  Step();  // player 1's process sees it and ends
  Step();
  EXPECT_FALSE(Running(InitialsSmP1Proc));
  EXPECT_TRUE(Running(InitialsSmP2Proc));
  for (const char* name : {"HS_P1", "enter1", "L_red_arrow1", "R_red_arrow1", "L_Wht_arrow1", "R_Wht_arrow1",
                           "circle1P", "p1_turret_ret"})
    EXPECT_EQ(Live(name), nullptr) << name;
  EXPECT_NE(Live("hiscbg"), nullptr);  // player 2 still enters
  EXPECT_NE(Live("HS_P2"), nullptr);
  ProcControl(p2, PROC_OP_KILL, 0);
  Step();
  EXPECT_EQ(InitialsPlayerState(1)->finished, 1);
  EXPECT_EQ(Live("HS_P2"), nullptr);
  EXPECT_EQ(Live("hiscbg"), nullptr);
  EXPECT_STREQ(InitialsGetFormState()->text[0], "AAA");
}

}  // namespace
