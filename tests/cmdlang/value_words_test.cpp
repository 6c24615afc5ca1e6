// The value and report words: bin's operations on variables, time's clock, info's reports and
// listings, print's plain output, and the words that only pass over their lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmdlang/res_load.h"
#include "core/text.h"
#include "objword_fixture.h"
#include "objects/payload.h"

namespace cmdtest {
namespace {

// Runs single value and report words by code and compares three things: the return code, the text
// left after the list, and the cells, message or output the word wrote. Run builds a new context
// for each call over the fixture's shared params, results and msg, then copies the end position
// and return depth back into rest and depth. Because those blocks outlive a call, later
// expectations in a test can rest on earlier runs, and the tables clear msg before each report.
// Two tests go through whole command texts instead, to show how a word sits among others.
enum { W_BIN = 38, W_TIME = 43, W_INFO = 49, W_PRINT = 54, W_MEM = 75, W_NOP = 76, W_TOOL = 77,
       W_DC = 6, W_GAME = 80 };

// A float value sits in a cell as its 32-bit pattern, so the low half is copied bit for bit; a
// numeric cast would turn the pattern itself into a number.
float AsFloat(RespCell c) {
  uint32_t bits = uint32_t(c);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

class ValueWordTest : public WordTest {
 protected:
  // The handler on the text with the context's return stack and result block as given.
  int Run(int code, const char* args, bool withResults = true, int retDepth = 0) {
    // Starting from zeroes means a handler sees just the fields set below, whatever the previous
    // run left in its context.
    RespCtx ctx{};
    ctx.pos = args;
    ctx.msg = msg;
    ctx.msgSize = sizeof(msg);
    ctx.results = withResults ? results : nullptr;
    ctx.params = params;
    ctx.retDepth = uint16_t(retDepth);
    int r = respGetHandler(code)(&ctx, nullptr);
    // The context dies with this call, so the position and depth must be saved before the return.
    rest = ctx.pos;
    depth = ctx.retDepth;
    return r;
  }
  // Parameter cells start after the block's head, so P(0) is the cell that command text calls $0.
  RespCell& P(int n) { return params[n + RESP_BLOCK_HEAD]; }
  int depth = 0;
};

TEST_F(ValueWordTest, BinOperations) {
  EXPECT_EQ(Run(W_BIN, "(si $0 5 ai $0 3) after"), 0);
  EXPECT_EQ(P(0), 8);
  EXPECT_STREQ(rest, " after");

  // 1.5 plus 2.25 gives 3.75. $-1 names register 0, and the operations run in order: cp takes the
  // 7 into $2 before cl sets the register back to 0.
  EXPECT_EQ(Run(W_BIN, "(sf $1 1.5 af $1 2.25 si $-1 7 cp $2 $-1 cl $-1)"), 0);
  EXPECT_FLOAT_EQ(AsFloat(P(1)), 3.75f);
  EXPECT_EQ(P(2), 7);
  EXPECT_EQ(*respRegister(0), 0);

  // The index given to mv counts from the first cell after the head, so 1 reads this cell.
  results[RESP_BLOCK_HEAD + 1] = 42;
  EXPECT_EQ(Run(W_BIN, "(mv $3 1)"), 0);
  EXPECT_EQ(P(3), 42);

  // Equal ends leave a random draw just one possible value, which makes the result exact.
  EXPECT_EQ(Run(W_BIN, "(ri $0 4 4 rf $1 2 2)"), 0);
  EXPECT_EQ(P(0), 4);
  EXPECT_FLOAT_EQ(AsFloat(P(1)), 2.0f);
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(Run(W_BIN, "(ri $0 1 6)"), 0);
    EXPECT_TRUE(P(0) >= 1 && P(0) <= 6) << P(0);
  }
  EXPECT_EQ(Run(W_BIN, "(ri $0 9 2)"), 0);  // a reversed range gives its first value
  EXPECT_EQ(P(0), 9);

  // s2 fills two neighbouring cells with the start and end of its word, here $0 and $1. ss gives
  // only a start, so the check below compares five characters and expects no terminator.
  const char* text = "(s2 $0 hello ss $2 world)";
  EXPECT_EQ(Run(W_BIN, text), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(P(0)), reinterpret_cast<const char*>(P(1))),
            "hello");
  EXPECT_EQ(strncmp(reinterpret_cast<const char*>(P(2)), "world", 5), 0);

  // results[1] is the block's fill mark, and rb moves it back to just after the head. In the same
  // list rp lowers the return depth by one, from 3 to 2, while rP drops it to 0. At depth 0 rp
  // must leave it there, as the unsigned 16-bit field would otherwise wrap.
  results[1] = 5;
  EXPECT_EQ(Run(W_BIN, "(rb rp)", true, 3), 0);
  EXPECT_EQ(results[1], RESP_BLOCK_HEAD);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(Run(W_BIN, "(rP)", true, 3), 0);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(Run(W_BIN, "(rp)", true, 0), 0);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(Lockups(), std::vector<int>{});
}

TEST_F(ValueWordTest, BinRefusals) {
  // Without a result block the list is passed over and nothing changes.
  EXPECT_EQ(Run(W_BIN, "(si $0 5 ai $0 3) after", false), 1);
  EXPECT_EQ(P(0), 0);
  EXPECT_STREQ(rest, " after");

  const struct {
    const char* text;
    int result;
    int lockup;  // 0: none
  } kCases[] = {
      {"si $0 1", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},     // no "("
      {"(si $9 1)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},   // no such parameter
      {"(cl nothing)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},
      {"(mv $0 -1)", RESP_ERR_PARAM, 0},
      {"(mv $0 6)", RESP_ERR_PARAM, 0},              // slot 8 of an 8-cell block
      {"(mv $0 5)", 0, 0},                           // its last slot
      {"(s2 $5 word)", 0, RESP_LOCKUP_BIN_RANGE},    // the last parameter has no next cell
      {"(s2 $-32 word)", 0, RESP_LOCKUP_BIN_RANGE},  // nor the last register
      {"(si $0 1", Q7_END_OF_TEXT, 0},
      {"(zz $0 1 si $1 2)", 0, 0},                   // unknown words are passed over
  };
  // Lockups pile up over the whole table, so only the entries added after the count taken here
  // belong to the case. A range lockup is recorded even though the word itself returns 0.
  for (const auto& c : kCases) {
    size_t before = Lockups().size();
    EXPECT_EQ(Run(W_BIN, c.text), c.result) << c.text;
    std::vector<int> now = Lockups();
    std::vector<int> added(now.begin() + long(before), now.end());
    EXPECT_EQ(added, c.lockup ? std::vector<int>{c.lockup} : std::vector<int>{}) << c.text;
  }
}

// The clock read through the hook's pointer form.
uint32_t FrameClock() {
  uint32_t clock = 0;
  respGetHooks()->gameClockOp(RESP_CLOCK_GET, intptr_t(&clock));
  return clock;
}

TEST_F(ValueWordTest, TimeSetsTheFrameClock) {
  EXPECT_EQ(Run(W_TIME, "(x wave=1500 y) more"), 0);
  EXPECT_EQ(FrameClock(), 1500u);
  EXPECT_STREQ(rest, " more");
  // Blanks may stand around the equals sign, and assignments apply in order, so 30 replaces 20.
  EXPECT_EQ(Run(W_TIME, "(wave = 20 wave=30)"), 0);
  EXPECT_EQ(FrameClock(), 30u);
  EXPECT_EQ(Run(W_TIME, "(wave=) more"), 0);  // no number: the list ends at its ')'
  EXPECT_EQ(FrameClock(), 30u);
  EXPECT_STREQ(rest, " more");
  EXPECT_EQ(Run(W_TIME, "(wave=5"), Q7_END_OF_TEXT);
  EXPECT_EQ(Run(W_TIME, "(wave"), Q7_END_OF_TEXT);
  EXPECT_EQ(Run(W_TIME, "wave=5"), Q7_ERR_SYNTAX);
}

// Recording doubles of the hooks info reports through.
int gListRoom;
void Counts(int32_t* count, int32_t* bytes) {
  *count = 3;
  *bytes = 4096;
}
int ListBanks(char* out, int size) {
  // The size is kept so the test can check how much room the report offered.
  gListRoom = size;
  return StrFormat(out, size, "banks");
}

TEST_F(ValueWordTest, InfoReports) {
  RespHooks h{};
  h.textureCounts = Counts;
  h.sndListBanks = ListBanks;
  respSetHooks(&h);
  EXPECT_EQ(Run(W_INFO, "(disp extra words) more"), 0);
  EXPECT_STREQ(msg, "texAllocs=3\ntexMem=4096\n");
  EXPECT_STREQ(rest, " more");
  // Reports append: with two characters already there, the listing starts at the third.
  strcpy(msg, "ab");
  EXPECT_EQ(Run(W_INFO, "(sound)"), 0);
  EXPECT_STREQ(msg, "abbanks");
  EXPECT_EQ(gListRoom, int(sizeof(msg)) - 2);  // the free room after the text

  // The listing cuts each duration to a whole number before adding. The starts are therefore 0,
  // 100 and 100 + 50 = 150, where the plain sum 151.2 would print 151. The aux values come out in
  // hex.
  KanKey keys[3] = {};
  keys[0].duration = 100.7f;
  keys[0].aux = 0xA;
  keys[1].duration = 50.5f;
  keys[1].aux = 0xB;
  keys[2].duration = 10;
  KanData walk = {1, 3, 161.2f, keys, 0};
  KanData run = {0, 1, 10, keys + 2, 0};
  // For a group the report gives one length per animation: 100 + 50 + 10 = 160 for walk, not its
  // stored 161.2, and 10 for run.
  Res* g = MakeRes(RES_GROUP, "moves", nullptr, nullptr, RESA_KIDS);
  Res* walkRes = MakeRes(RES_KAN, "walk", &walk, g);
  MakeRes(RES_KAN, "run", &run, g);
  ResRegister(g, 1);
  const struct {
    const char* text;
    const char* out;
  } kCases[] = {
      {"(ani walk)", "walk numk=3 f=1 [0] A [100] B [150] 0"},
      {"(ani $0)", "walk numk=3 f=1 [0] A [100] B [150] 0"},  // the variable holds the record
      {"(ani moves)", " 160 10"},
      {"(ani nosuch)", ""},
      {"(ani)", ""},
      {"(log)", ""},
      {"(mem)", ""},
      {"(nosuch x y)", ""},
      {"()", ""},
  };
  // Set before the loop, as the "(ani $0)" case reads the record from this parameter.
  P(0) = Cell(walkRes);
  for (const auto& c : kCases) {
    msg[0] = 0;
    EXPECT_EQ(Run(W_INFO, c.text), 0) << c.text;
    EXPECT_STREQ(msg, c.out) << c.text;
  }
  EXPECT_EQ(Run(W_INFO, "(disp"), Q7_END_OF_TEXT);
  EXPECT_EQ(Run(W_INFO, "disp"), Q7_ERR_SYNTAX);
}

TEST_F(ValueWordTest, InfoOfSequencesLightsAndCollisions) {
  char seqData[4] = {};
  MakeRes(RES_SEQUENCE, "intro", seqData);
  // Whole values print without decimals and others with two, so 2.5 becomes 2.50. The intensity
  // leads the paX group, followed by the value entries.
  LightData lit = {};
  lit.type = LIGHT_TYPE_POINT;
  lit.position[0] = 1;
  lit.position[1] = 2.5f;
  lit.direction[1] = -1;
  lit.colour[0] = 1;
  lit.colour[1] = 0.5f;
  lit.intensity = 2;
  lit.value[0] = 0.25f;
  MakeRes(RES_LIGHT, "lamp", &lit);
  // Cells: a marker, a named one (its part), one of a kind no listing knows (the listing ends),
  // and one after it.
  ColCell cells[4] = {};
  cells[0].kind = 1;
  cells[1].kind = 2;
  cells[1].part = 7;
  cells[2].kind = 9;
  cells[3].kind = 1;
  ColData rigid = {};
  rigid.kind = COL_KIND_RIGID;
  rigid.cells = cells;
  // All four cells are offered, yet the output stops after "mm 7 " because the third cell's kind
  // ends the listing.
  rigid.cellCount = 4;
  ColData plain = {};
  plain.kind = 1;
  plain.cells = cells;
  plain.cellCount = 2;  // the cells end with the data's own count
  // With no cells attached, only the prefix for this kind is printed.
  ColData skinned = {};
  skinned.kind = COL_KIND_SKINNED;
  MakeRes(RES_COL, "hull", &rigid);
  MakeRes(RES_COL, "flat", &plain);
  MakeRes(RES_COL, "skin", &skinned);
  MakeRes(RES_COL, "empty");
  const struct {
    const char* text;
    const char* out;
  } kCases[] = {
      {"(seq intro)", "intro"},
      {"(seq other)", ""},
      {"(lightcreate lamp)",
       "pst xyz=1 2.50 0 dir=0 -1 0 rgb=1 0.50 0 paX=2 0.25 0"},  // the engine's %f
      {"(col hull)", "prc:mm 7 "},
      {"(col flat)", "coltype=1 mm 7 "},
      {"(col skin)", "skc:"},
      {"(col empty)", ""},
      {"(col none)", ""},
  };
  for (const auto& c : kCases) {
    msg[0] = 0;
    EXPECT_EQ(Run(W_INFO, c.text), 0) << c.text;
    EXPECT_STREQ(msg, c.out) << c.text;
  }
}

TEST_F(ValueWordTest, PrintWritesItsWordAsPlainText) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run(W_PRINT, "(hello%s more words) after"), 0);
  EXPECT_STREQ(rest, " after");
  // Longer than the word print keeps: 127 of the 200 characters come out.
  std::string longWord(200, 'x');
  std::string text = "(" + longWord + ")";
  EXPECT_EQ(Run(W_PRINT, text.c_str()), 0);
  // An empty list writes nothing, not even a line end, so the captured text has two lines.
  EXPECT_EQ(Run(W_PRINT, "()"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "hello%s\n" + std::string(127, 'x') + "\n");
  EXPECT_EQ(Run(W_PRINT, "hello"), Q7_ERR_SYNTAX);
}

TEST_F(ValueWordTest, PrintAppendsToTheMessageOfARun) {
  TextRun run;
  testing::internal::CaptureStdout();
  // The newline goes to standard output only; the message gets the bare word after the text of
  // vers. End of text is the normal result of a run.
  EXPECT_EQ(run("vers() print(ready)"), Q7_END_OF_TEXT);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ready\n");
  EXPECT_STREQ(run.msg, "1.80.0ready");
}

TEST_F(ValueWordTest, WordsThatPassOverTheirLists) {
  const struct {
    int code;
    const char* text;
    int result;
    const char* rest;
  } kCases[] = {
      {W_MEM, "(pool 12 more (x)) after", 0, " after"},  // reads two words, then passes over
      {W_MEM, "(pool 12) after", 0, " after"},
      {W_MEM, "(pool) after", 0, " after"},
      {W_MEM, "(pool", Q7_END_OF_TEXT, ""},
      {W_DC, "(dcol blend) after", 0, " after"},
      {W_GAME, "(a (b c) d) after", 0, " after"},
      {W_NOP, "(a (b c) d) after", 0, " after"},
      {W_TOOL, "(a) after", 0, " after"},
      {W_NOP, "(a (b", Q7_END_OF_TEXT, ""},
      {W_NOP, "a)", Q7_ERR_SYNTAX, ")"},
      {W_DC, "dcol", Q7_ERR_SYNTAX, ""},
  };
  // The opening bracket is checked by taking a token, so the faulty "a)" has lost its "a" and
  // leaves ")".
  for (const auto& c : kCases) {
    EXPECT_EQ(Run(c.code, c.text), c.result) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
  // dc stops after 100 tokens.
  std::string many = "(";
  for (int i = 0; i < 120; i++) many += "w" + std::to_string(i) + " ";
  many += ")";
  EXPECT_EQ(Run(W_DC, many.c_str()), 0);
  // w0 to w99 are the 100 tokens, so the position rests on the blank before w100. The result is 0
  // although the list is still open.
  EXPECT_EQ(strncmp(rest, " w100 ", 6), 0) << rest;
}

TEST_F(ValueWordTest, DcInCommandTextPassesOverItsList) {
  // set runs only if dc leaves the position exactly after its own bracket.
  EXPECT_EQ(respExecString("dc(dcol blend) set(str1 after)"), 0);
  EXPECT_STREQ(respStrVar(1), "after");
}

}  // namespace
}  // namespace cmdtest
