// The interpreter: statements, modes, the star prefix, blocks, return and fail, the unknown-word
// path and the entry points.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"

using cmdtest::CmdTest;
using cmdtest::TextRun;

namespace {

// A stand-in handler for words whose own handlers live above the command language: records its
// word and skips its list.
std::vector<std::string> gCalls;
int Recorder(RespCtx* ctx, Res*) {
  // The word is recorded before its list is checked, so a call without "(" still shows in gCalls.
  // Arguments are not kept: kill(a) and kill(b) both leave "kill", and a test can tell how many
  // ran but not which.
  gCalls.push_back(std::string(ctx->stmtWord, ctx->stmtWordEnd));
  if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_OPEN) return Q7_ERR_SYNTAX;
  return respSkipArgs(ctx);
}
// Turns Recorder's success into 7, so that the nop row in the table shows a positive handler
// result neither ending the run nor becoming its result.
int Positive(RespCtx* ctx, Res* src) { return Recorder(ctx, src) < 0 ? -1 : 7; }

// Puts the recording handlers in place for each test and empties gCalls, which is shared by the
// whole file. The handler table is not tied to a run context, so TearDown clears the same three
// slots.
class RunTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    gCalls.clear();
    respSetHandler(32, Recorder);  // kill
    respSetHandler(6, Recorder);   // dc
    respSetHandler(76, Positive);  // nop
  }
  void TearDown() override {
    respSetHandler(32, nullptr);
    respSetHandler(6, nullptr);
    respSetHandler(76, nullptr);
    CmdTest::TearDown();
  }
};

TEST_F(RunTest, EntryPointResults) {
  struct {
    const char* text;
    int want;
    std::vector<std::string> calls;
  } cases[] = {
      {"", 0, {}},
      {"kill(a) kill(b)", 0, {"kill", "kill"}},
      {"kill(a) ) kill(b)", 0, {"kill"}},           // ")" ends the run
      {"fail() return()", -10995, {}},
      {"fail()", 0, {}},
      {"( kill(a) return() kill(b) ) kill(c)", 0, {"kill", "kill"}},
      {"xyz(1) kill(a)", -10999, {}},
      {"\"str\" kill(a)", -10999, {}},
      {"lbl: kill(a)", 0, {"kill"}},
      {". kill(a) kill(b)", 0, {"kill"}},          // a lone '.' passes over kill(a)
      {".dc x(1) kill(b)", 0, {"kill"}},           // command mode passes over dotted words
      {".dc(x) kill(b)", -10999, {}},              // ... with the word after it: x is read next
      {"nop(1) geo bozoret", 0, {"nop"}},
      {"deer kill(a)", -1, {}},
      {"return(x)", -10999, {}},
      {"* kill(a)", 0, {"kill"}},
      {"vers help", 0, {}},
  };
  // gCalls is emptied for each row, but the two lockup codes are looked for once after the loop,
  // so they show only that some row raised them.
  for (auto& c : cases) {
    gCalls.clear();
    EXPECT_EQ(respExecString(c.text), c.want) << c.text;
    EXPECT_EQ(gCalls, c.calls) << c.text;
  }
  EXPECT_TRUE(Locked(1120));
  EXPECT_TRUE(Locked(1068));
}

TEST_F(RunTest, CreatertWithoutItsHandlerTakesTheUnknownPath) {
  // TearDown does not touch this slot, so the test keeps the installed handler and puts it back
  // itself at the end.
  RespHandler installed = respGetHandler(RW_CREATERT);
  respSetHandler(RW_CREATERT, nullptr);
  EXPECT_EQ(respExecString("creatert(t 64 64) kill(a)"), -10999);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(Locked(1120));
  // With its handler, a failure to make the texture does not end the run.
  respSetHandler(RW_CREATERT, [](RespCtx* ctx, Res* src) { return Recorder(ctx, src), -1; });
  EXPECT_EQ(respExecString("creatert(t 64 64) kill(a)"), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"creatert", "kill"}));
  respSetHandler(RW_CREATERT, installed);
}

TEST_F(RunTest, RawResultsOfRunText) {
  TextRun run;
  // A text that simply runs out gives -10993 here, where respExecString gives 0. A closing ")"
  // ends the run with 0.
  EXPECT_EQ(run("kill(a)"), -10993);
  EXPECT_EQ(run("kill(a) )"), 0);
  run.params.flags = RESP_RUN_SINGLE;
  gCalls.clear();
  EXPECT_EQ(run("kill(a) kill(b)"), 0);
  EXPECT_EQ(gCalls.size(), 1u);
  const char* stop = nullptr;
  const char* text = "kill(a) kill(b)";
  // RESP_RUN_SINGLE is still set, so the run ends after kill(a) and stop is left at the space
  // before kill(b), from where a caller could go on.
  EXPECT_EQ(respRunTextFrom(&run.res, text, &stop), 0);
  EXPECT_STREQ(stop, " kill(b)");
}

TEST_F(RunTest, SyntaxMessageNamesTheWord) {
  TextRun run;
  EXPECT_EQ(run("kill(a) xyz()"), -10999);
  EXPECT_STREQ(run.msg, "syntax 'xyz'");
  EXPECT_EQ(run("vers"), -10993);
  EXPECT_STREQ(run.msg, "1.80.0");
  EXPECT_EQ(run("help"), -10993);
  EXPECT_STREQ(run.msg, "commands: (see doc)");
}

TEST_F(RunTest, OptionMode) {
  TextRun run;
  // With dataFlags at 0, plain words are passed over with their lists and dotted words run, the
  // reverse of the command-mode rows in EntryPointResults. The recorded word keeps its dot.
  run.res.dataFlags = 0;
  EXPECT_EQ(run("abc(1 2) .dc(dcol) kill(x) .kill(y)"), -10993);
  EXPECT_EQ(gCalls, (std::vector<std::string>{".dc", ".kill"}));
  gCalls.clear();
  EXPECT_EQ(run(".zz(1)"), -10999);
}

TEST_F(RunTest, UnknownWordCallback) {
  TextRun run;
  // Static because the lambda captures nothing, and cleared because a static outlives one run of
  // the test.
  static std::vector<int> codes;
  codes.clear();
  run.params.unknown = [](int code, RespCtx* ctx, Res*, intptr_t user) {
    codes.push_back(code);
    if (code == RW_HOLD) return int(RESP_SUSPENDED);
    return int(user);
  };
  // The callback returns this 5 for sleep and frame, and the run goes on. For hold it returns
  // RESP_SUSPENDED, which ends the run just past that word, so kill(a) is not reached.
  run.params.user = 5;
  const char* stop = nullptr;
  const char* text = "sleep frame hold kill(a)";
  EXPECT_EQ(respRunTextFrom(&run.res, text, &stop), RESP_SUSPENDED);
  EXPECT_EQ(codes, (std::vector<int>{57, 35, 26}));
  EXPECT_STREQ(stop, " kill(a)");
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(RunTest, StarPrefix) {
  respSetHooks(nullptr);
  EXPECT_EQ(respExecString("*p*kill(a)"), 0);
  EXPECT_EQ(respGetHooks()->getFrameFlags() & 1u, 1u);
  // Cleared so that the next check can show that a plain "*" leaves bit 0 alone, while "*p*" sets
  // it.
  respGetHooks()->setFrameFlags(0);
  EXPECT_EQ(respExecString("*kill(a)"), 0);
  EXPECT_EQ(respGetHooks()->getFrameFlags(), 0u);
  EXPECT_TRUE(Locked(1119));
  EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(RunTest, PauseStepAndLoop) {
  respGetHooks()->setFrameFlags(0);
  // The flags carry over between these calls. A step with no pause changes nothing; pause sets 2
  // and step then adds 1, giving 3; a further pause drops the step bit and leaves 2.
  respExecString("step");
  EXPECT_EQ(respGetHooks()->getFrameFlags(), 0u);
  respExecString("pause step");
  EXPECT_EQ(respGetHooks()->getFrameFlags(), 3u);
  respExecString("pause");
  EXPECT_EQ(respGetHooks()->getFrameFlags(), 2u);
  TextRun run;
  run("loop");
  EXPECT_TRUE(run.res.dataFlags & RESD_LOOP);
  run("dontloop");
  EXPECT_FALSE(run.res.dataFlags & RESD_LOOP);
  // The zeroed record has dataFlags 0, so the dotted words act as options, and both leave their
  // bits in the first half-word of data.
  Res geo{};
  uint16_t geoData[2] = {0, 0};
  geo.lnk.type = N2_RES;
  geo.lnk.sub = RES_D2;
  geo.data = geoData;
  respRunText(&geo, ".gnd .dontcull");
  EXPECT_EQ(geoData[0], 0x2200);
}

TEST_F(RunTest, ExecStringExTakesARange) {
  RespCell results[4];
  RespBlockInit(results, 4);
  RespCell params[4];
  RespBlockInit(params, 4);
  // Cell 2 is what $0 reads, as the block's first two cells are not parameters. It must be nonzero
  // for the if to run kill(a).
  params[2] = 1;
  const char* text = "if($0 kill(a)) kill(b)";
  // The end is exclusive: 14 characters take in "if($0 kill(a))" and leave out kill(b). A null
  // end, as below, reads on to the terminator.
  EXPECT_EQ(respExecStringEx(nullptr, results, params, text, text + 14), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"kill"}));
  gCalls.clear();
  EXPECT_EQ(respExecStringEx(nullptr, results, params, text, nullptr), 0);
  EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(RunTest, RunObjTextUsesTheProgramRecord) {
  RespRunParams prog{};
  prog.text = "kill(a) xyz";
  static int seen;
  seen = 0;
  // The record's own callback gets xyz, so the run ends suspended instead of with the syntax error
  // -10999. The kill before it has already run.
  prog.unknown = [](int, RespCtx*, Res*, intptr_t) {
    seen++;
    return int(RESP_SUSPENDED);
  };
  const char* stop = nullptr;
  EXPECT_EQ(respRunObjText(&prog, &stop), RESP_SUSPENDED);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(gCalls.size(), 1u);
}

}  // namespace
