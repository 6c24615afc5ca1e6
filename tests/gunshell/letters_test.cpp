// 3-D letters: widths, the two-line layouts, numbers, spelling, the canned words, fc3DText and the
// letters' script functions, over the shell fixture's recording command language.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cmdlang/resp.h"
#include "gunshell/letters.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// Lays out words and numbers as 3-D letters and checks the create commands that result and where
// the made objects stand. The line builders fill the global Letter3DLayout, Letter3DSpell and
// fc3DText turn its records into letters, and Letter3DMoveToSlot later steers a letter to its
// record. That layout outlives a call, so the set-up empties it before every test. Commands and
// made objects gather in gCalls, which the tests with several cases reset before each one so that
// indexes start at 0 again.
class LettersTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Letter3DLayout = {};
  }
  // The commands run that create letters, and where each made letter stands.
  static std::vector<std::string> Creates() {
    // Matching from the start of the command leaves out the marks, the camera and the lights.
    std::vector<std::string> out;
    for (const std::string& c : gCalls.commands)
      if (c.rfind("create(f3d.", 0) == 0) out.push_back(c);
    return out;
  }
  // An index past the made objects gives null, which ExpectAt reports as a failure instead of
  // reading out of range.
  static ObjVel* Made(size_t i) { return i < gCalls.made.size() ? VelOf(gCalls.made[i]) : nullptr; }
  // The letters made after the set-up's two lights.
  static std::vector<ObjVel*> Letters() {
    // Goes by the object's name and not its position, because the canned words make lights before
    // their letters.
    std::vector<ObjVel*> out;
    for (size_t i = 0; i < gCalls.made.size(); i++)
      if (strncmp(reinterpret_cast<ObjDisp*>(gCalls.made[i])->h.name, "f3d.", 4) == 0) out.push_back(Made(i));
    return out;
  }
  static void ExpectAt(const ObjVel* v, float x, float y, float z, const std::string& what) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(v, nullptr) << what;
    EXPECT_NEAR(v->translation[0], x, 1e-4) << what;
    EXPECT_NEAR(v->translation[1], y, 1e-4) << what;
    EXPECT_NEAR(v->translation[2], z, 1e-4) << what;
  }
};

TEST_F(LettersTest, WidthsFollowTheTableForBothCasesAndOtherCharactersTakeNoRoom) {
  const struct {
    char c;
    float w;
  } cases[] = {{'A', 6.5f}, {'a', 6.5f}, {'C', 5.5f}, {'I', 4.0f}, {'i', 4.0f}, {'L', 5.8f}, {'M', 9.0f},
               {'R', 7.0f}, {'W', 9.0f}, {'Z', 6.0f}, {'0', 6.0f}, {'9', 6.0f}, {' ', 0.0f}, {'-', 0.0f},
               {'\xE9', 0.0f}};
  // The character is printed as a number because '\xE9' may not be readable; where char is signed
  // it is also negative, outside any plain table index.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Letter3DCharWidth(c.c), c.w) << int(c.c);
  EXPECT_FLOAT_EQ(Letter3DTextWidth("Mi 9"), 9 + 4 + 0 + 6);
  EXPECT_FLOAT_EQ(Letter3DTextWidth(nullptr), 0);
}

TEST_F(LettersTest, TwoLinesAreCentredAndASpaceTakesNoRoom) {
  struct Rec {
    char c;
    float x, y;
  };
  const struct {
    bool tight;
    const char* top;
    const char* bottom;
    std::vector<Rec> recs;
  } cases[] = {
      // "I W": 4 + 0 + 9 = 13 wide, from -6.5.
      {false, "I W", "A", {{'I', -4.5f, 7.5f}, {' ', -2.5f, 7.5f}, {'W', 2.0f, 7.5f}, {'A', 0.0f, 0.5f}}},
      {true, "m", "", {{'m', 0.0f, 4.5f}}},
      {true, "", "01", {{'0', -3.0f, -4.5f}, {'1', 3.0f, -4.5f}}},
  };
  for (const auto& c : cases) {
    int n = c.tight ? Letter3DLine2Tight(c.top, c.bottom) : Letter3DLine2(c.top, c.bottom);
    ASSERT_EQ(n, int(c.recs.size())) << c.top;
    EXPECT_EQ(Letter3DLayout.count, n);
    for (int i = 0; i < n; i++) {
      const Letter3DRec& r = Letter3DLayout.rec[i];
      EXPECT_EQ(r.c, c.recs[i].c) << c.top << " " << i;
      EXPECT_NEAR(r.x, c.recs[i].x, 1e-5) << c.top << " " << i;
      EXPECT_FLOAT_EQ(r.y, c.recs[i].y) << c.top << " " << i;
      EXPECT_FLOAT_EQ(r.z, 0) << c.top << " " << i;
    }
  }
}

TEST_F(LettersTest, TheLineBuildersStopAtTheTablesRecords) {
  // The top line alone overfills the table, so no B gets in and the last record is still an A.
  std::string top(40, 'A'), bottom(10, 'B');
  EXPECT_EQ(Letter3DLine2(top.c_str(), bottom.c_str()), LETTER3D_RECORDS);
  EXPECT_EQ(Letter3DLayout.count, LETTER3D_RECORDS);
  EXPECT_EQ(Letter3DLayout.rec[LETTER3D_RECORDS - 1].c, 'A');
  // 20 letters on top leave room for 12 of the 16 below, and U to Z with 0 to 5 make those 12.
  EXPECT_EQ(Letter3DLine2("ABCDEFGHIJKLMNOPQRST", "UVWXYZ0123456789"), LETTER3D_RECORDS);
  EXPECT_EQ(Letter3DLayout.rec[LETTER3D_RECORDS - 1].c, '5');  // the bottom line cut at its 12th
}

TEST_F(LettersTest, NumbersUseTheLayoutOfTheirLength) {
  struct Pos {
    char d;
    float x, y;
  };
  // Digits are 6 wide, so four of them centre at -9, -3, 3 and 9. Values below 0 or above 9999
  // have no layout and make nothing.
  const struct {
    int value;
    int signal;
    std::vector<Pos> letters;
  } cases[] = {
      {9999, 0, {{'9', -9, 0.5f}, {'9', -3, 0.5f}, {'9', 3, 0.5f}, {'9', 9, 0.5f}}},
      {120, 0, {{'1', -6, 0.5f}, {'2', 0, 0.5f}, {'0', 6, 0.5f}}},
      {47, 0, {{'4', -3, 0.5f}, {'7', 3, 0.5f}}},
      {7, 0, {{'7', 0, -7.5f}}},  // one digit: centred
      {0, 0, {{'0', 0, -7.5f}}},
      {35, 8, {{'3', 1000, 0.5f}, {'5', 1000, 0.5f}}},  // signal 8 starts outside the view
      {10000, 0, {}},
      {-1, 0, {}},
  };
  for (const auto& c : cases) {
    gCalls = Calls{};
    EXPECT_EQ(Letter3DNumber(c.value, c.signal), int(c.letters.size())) << c.value;
    std::vector<std::string> creates = Creates();
    ASSERT_EQ(creates.size(), c.letters.size()) << c.value;
    for (size_t i = 0; i < creates.size(); i++) {
      EXPECT_EQ(creates[i], std::string("create(f3d.f3d") + c.letters[i].d + " .s=f3dSeq .v .lb)");
      // Made(i) can be indexed directly here because a number makes no lights ahead of its digits.
      ExpectAt(Made(i), c.letters[i].x, c.letters[i].y, 0, std::to_string(c.value));
    }
  }
}

TEST_F(LettersTest, SpellingUpperCasesAndMakesNothingForSpacesOrOtherCharacters) {
  // The space and the bracket take records as well, so six records give only four letters.
  ASSERT_EQ(Letter3DLine2("a b", "x)y"), 6);
  EXPECT_EQ(Letter3DSpell(Letter3DLayout.rec, Letter3DLayout.count, 0), 4);
  const std::vector<std::string> want = {"create(f3d.f3dA .s=f3dSeq .v .lb)", "create(f3d.f3dB .s=f3dSeq .v .lb)",
                                         "create(f3d.f3dX .s=f3dSeq .v .lb)", "create(f3d.f3dY .s=f3dSeq .v .lb)"};
  EXPECT_EQ(Creates(), want);
  ExpectAt(Made(0), Letter3DLayout.rec[0].x, 7.5f, 0, "a");
  EXPECT_EQ(Letter3DSpell(nullptr, 3, 0), 0);
  gCalls.failCreate = true;
  EXPECT_EQ(Letter3DSpell(Letter3DLayout.rec, Letter3DLayout.count, 0), 0);  // nothing made, no crash
}

TEST_F(LettersTest, StaggerLocalsFollowTheSignal) {
  // The made letter gets a sequence "F3DSEQ" with five locals (named without regard to case).
  static intptr_t locals[2 + 5];
  // Static storage lets the lambda below use the locals and this resource without capturing them.
  static Res seqRes{};
  snprintf(seqRes.name, sizeof seqRes.name, "F3DSEQ");
  // Starts from the hooks in place and replaces only the command runner, so the rest of the
  // fixture keeps working.
  ObjHooks h = *ObjGetHooks();
  h.execStringEx = [](Obj*, intptr_t* run, void*, const char* text) {
    gCalls.commands.push_back(text);
    Obj* d = MakeDisp("f3d.letter", {0, 0, 0});
    ObjSeq* s = nullptr;
    EXPECT_EQ(ObjAllocT(&s, OBJ_SEQ, OBJA_UNLINKED), 0);
    s->h.res = &seqRes;
    // Every create refills the cells with -1, so a cell still at -1 afterwards was not written for
    // that signal.
    for (intptr_t& l : locals) l = -1;
    locals[0] = 5;
    s->locals = locals;
    // The sequence hangs under the letter, where the code under test has to find it.
    NodeListAppend(ObjKids(d), &s->h.o.lnk);
    gCalls.made.push_back(d);
    // The made object goes back to the caller through the first variable's cell.
    run[2] = reinterpret_cast<intptr_t>(d);
    return 0;
  };
  ObjSetHooks(&h);
  // Signals 1 and 14 write only local 1, signal 7 only local 2, signal 8 both, and 15 and 0
  // neither. Local 2, where written, is the letter's index.
  const struct {
    int signal, index;
    intptr_t local1, local2;
  } cases[] = {{1, 3, 7, -1}, {14, 0, 1, -1}, {7, 4, -1, 4}, {8, 2, 11, 2}, {15, 2, -1, -1}, {0, 2, -1, -1}};
  for (const auto& c : cases) {
    ASSERT_NE(Letter3DCreate("create(f3d.f3dA .s=f3dSeq .v .lb)", c.signal, c.index), nullptr);
    EXPECT_EQ(locals[2 + 1], c.local1) << c.signal;
    EXPECT_EQ(locals[2 + 2], c.local2) << c.signal;
    EXPECT_EQ(locals[2 + 0], -1) << c.signal;
  }
  // The sequences all point at the one static array, which none of them owns, so each lets go of
  // it before the objects are torn down.
  for (Obj* o : gCalls.made) reinterpret_cast<ObjSeq*>(ObjFindKid(o, OBJ_SEQ))->locals = nullptr;
}

TEST_F(LettersTest, CannedWordsSetUpTheirMarkAndPlaceTheirLetters) {
  EXPECT_EQ(Letter3DTrophy(), 6);
  const std::vector<std::string> setup = {"mark(camScr)", "cam(camf3d .a .lb .z2)", "create(lightsf3d1 .f=lit .lb)",
                                          "create(lightsf3d2 .f=lit .lb)"};
  // Four set-up commands and six letters; the check also guards the indexing below.
  ASSERT_GE(gCalls.commands.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(gCalls.commands.begin(), gCalls.commands.begin() + 4), setup);
  // The trophy's T runs its own sequence, trScaleUp, where the other words' last letters run
  // f3dSeq.
  EXPECT_EQ(gCalls.commands[4], "create(f3d.f3dT .s=trScaleUp .v .lb)");
  std::vector<ObjVel*> t = Letters();
  ASSERT_EQ(t.size(), 6u);
  ExpectAt(t[2], 7.75f, 12.75f, -5, "trophy O");
  EXPECT_FLOAT_EQ(t[0]->scale[1], 0.7f);
  EXPECT_FLOAT_EQ(t[0]->angles[2], 1.1208f);
  EXPECT_FLOAT_EQ(t[5]->angles[2], -1.1292f);

  // The count is of letters made, so spaces are left out: HIDDEN BONUS gives 6 + 5 = 11 and
  // CURRENT LEADER 7 + 6 = 13.
  const struct {
    int (*fn)();
    const char* mark;
    int count;
    char c;
    float x, y, z;  // of the last letter
  } words[] = {
      {Letter3DHiddenBonus, "mark(srepM)", 11, 'S', 25.75f, 4.5f, -40},
      {Letter3DLeader, "mark(camScr)", 6, 'R', 15.55f, -7.5f, -25},
      {Letter3DParty, "mark(camScr)", 5, 'Y', 12.75f, 0.5f, -25},
      {Letter3DNew, "mark(camScr)", 3, 'W', 5.3f, 8.5f, -25},
      {Letter3DNew2, "mark(camScr)", 3, 'W', 5.3f, 8.5f, -25},
      {Letter3DBest, "mark(camScr)", 4, 'T', 8.7f, -7.5f, -25},
      {Letter3DPersonal, "mark(camScr)", 8, 'L', 20.6f, 0.5f, -25},
      {Letter3DCurrentLeader, "mark(cam2)", 13, 'R', 15.55f, -9.5f, -10},
  };
  for (const auto& w : words) {
    gCalls = Calls{};
    EXPECT_EQ(w.fn(), w.count) << w.mark;
    EXPECT_EQ(gCalls.commands[0], w.mark);
    std::vector<ObjVel*> l = Letters();
    ASSERT_EQ(int(l.size()), w.count);
    // The last letter's create is also the last command, so nothing more runs after the word is
    // spelled.
    EXPECT_EQ(gCalls.commands.back(), std::string("create(f3d.f3d") + w.c + " .s=f3dSeq .v .lb)");
    ExpectAt(l.back(), w.x, w.y, w.z, w.mark);
  }
}

TEST_F(LettersTest, Fc3DTextSpellsTheLayoutOffViewOnlyForVarAndAFilledLayout) {
  RespCtx ctx{};
  ctx.pos = "var)";
  EXPECT_EQ(fc3DText(nullptr, &ctx), 0);  // an empty layout
  EXPECT_TRUE(gCalls.commands.empty());
  ASSERT_EQ(Letter3DLine2("GO", ""), 2);
  // The keyword has to match as a whole: "variable" begins with var and is still refused.
  for (const char* bad : {"vat)", ")", "variable)"}) {
    ctx = RespCtx{};
    ctx.pos = bad;
    EXPECT_EQ(fc3DText(nullptr, &ctx), 0);
    EXPECT_TRUE(gCalls.commands.empty()) << bad;
  }
  ctx = RespCtx{};
  ctx.pos = "VaR)";
  EXPECT_EQ(fc3DText(nullptr, &ctx), 0);
  ASSERT_EQ(Creates().size(), 2u);
  EXPECT_EQ(gCalls.commands[0], "mark(camScr)");
  std::vector<ObjVel*> l = Letters();
  ASSERT_EQ(l.size(), 2u);
  // Only x is replaced by the off-view 1000; y is still the layout's top line.
  ExpectAt(l[1], 1000, 7.5f, 0, "O");
}

TEST_F(LettersTest, TheMoverClosesOnTheSlotAndJumpsWithNoStepsLeft) {
  ASSERT_EQ(Letter3DLine2("AB", ""), 2);  // B at x 3.25, y 7.5
  Obj* letter = MakeDisp("f3d.f3dB", {13.25f, 7.5f, 10.0f});
  ObjVel* v = VelOf(letter);
  // 3 pi is the same heading as pi, so the half step below ends at pi / 2 and not at 1.5 pi.
  v->angles[1] = 3.0f * 3.14159265f;  // wraps to pi first
  RespCell params[2 + 2];
  RespBlockInit(params, 2 + 2);
  RespCtx ctx{};
  ctx.params = params;
  // $0 holds the steps left and $1 the letter's index in the layout.
  params[2 + 0] = 2;
  params[2 + 1] = 1;
  ctx.pos = "var)";
  EXPECT_EQ(Letter3DMoveToSlot(letter, &ctx), 0);
  // With 2 steps left the letter covers half of what remains: x is 10 away and moves 5, from 13.25
  // to 8.25, and z goes from 10 to 5.
  ExpectAt(v, 8.25f, 7.5f, 5.0f, "half way");
  EXPECT_NEAR(v->angles[1], 3.14159265f / 2, 1e-4);
  // Another argument moves only letter 0; an index past the layout moves nothing.
  ctx.pos = "x)";
  EXPECT_EQ(Letter3DMoveToSlot(letter, &ctx), 0);
  ExpectAt(v, 8.25f, 7.5f, 5.0f, "index 1 with another argument");
  // The layout holds two records, 0 and 1, so index 2 is the first one past the end.
  params[2 + 1] = 2;
  ctx.pos = "var)";
  EXPECT_EQ(Letter3DMoveToSlot(letter, &ctx), 0);
  ExpectAt(v, 8.25f, 7.5f, 5.0f, "past the layout");
  params[2 + 1] = 1;
  // With no steps left there is nothing to divide the distance by, so the letter lands on its slot
  // at once, with its turn at 0.
  params[2 + 0] = 0;
  ctx.pos = "var)";
  EXPECT_EQ(Letter3DMoveToSlot(letter, &ctx), 0);
  ExpectAt(v, 3.25f, 7.5f, 0, "jump");
  EXPECT_FLOAT_EQ(v->angles[1], 0);
}

TEST_F(LettersTest, TheCircleFlightEndsOnceForKind8) {
  Obj* letter = MakeDisp("f3d.f3dA", {0, 0, 0});
  ObjVel* v = VelOf(letter);
  RespCell params[2 + 2];
  RespBlockInit(params, 2 + 2);
  RespCtx ctx{};
  ctx.params = params;
  // $0 stays 1 while the letter flies and $1 is its index, which sets the starting angle; index 0
  // starts at angle 0.
  params[2 + 0] = 1;
  params[2 + 1] = 0;
  ctx.pos = "8)";
  EXPECT_EQ(Letter3DCircleInit(letter, &ctx), 0);
  int steps = 0;
  // The limit turns a flight that never ends into a failed count instead of a hang.
  while (params[2 + 0] == 1 && steps < 1000) {
    Letter3DCircleStep(letter, &ctx);
    steps++;
  }
  // The flight ends on the first step past 2.5 pi: 7.854 / 0.15 is 52.4, so it takes 53 steps and
  // stops at an angle of 7.95.
  EXPECT_EQ(steps, int(std::floor(2.5 * 3.14159265 / 0.15)) + 1);
  float a = 0.15f * steps;
  // x and z trace a circle of radius 15, and y swings by 5 along with x, which tilts the ring.
  EXPECT_NEAR(v->translation[0], 15 * std::cos(a), 1e-3);
  EXPECT_NEAR(v->translation[1], 5 * std::cos(a), 1e-3);
  EXPECT_NEAR(v->translation[2], 15 * std::sin(a), 1e-3);
  EXPECT_NEAR(v->angles[1], 3.14159265f / 2 - a, 1e-3);
  EXPECT_FLOAT_EQ(v->angles[2], 0.2618f);
  // Another kind starts at -4 x index and flies on.
  params[2 + 0] = 1;
  params[2 + 1] = 2;
  ctx.pos = "3)";
  Letter3DCircleInit(letter, &ctx);
  for (int i = 0; i < 200; i++) Letter3DCircleStep(letter, &ctx);
  // Index 2 starts at -8, and 200 steps of 0.15 bring it to 22, far past 2.5 pi, yet the flag is
  // still 1: kind 3 does not stop there.
  EXPECT_EQ(params[2 + 0], 1);
  EXPECT_NEAR(v->translation[2], 15 * std::sin(-8.0f + 0.15f * 200), 1e-2);
}

}  // namespace
}  // namespace shelltest
