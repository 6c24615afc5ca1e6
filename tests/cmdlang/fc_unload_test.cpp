// fc against a test routine table of recording functions in the three calling forms, beside a
// function table the program did not make; the compiled-in "sys" table and the game's
// installation of its functions; and unload of groups by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdlang/res_load.h"
#include "objword_fixture.h"

namespace cmdtest {
namespace {

enum { W_FC = 55, W_UNLOAD = 112 };

std::vector<std::string> gCalls;
Obj* gOwner;
std::string gArg;  // what the form-3 function read after its name

std::string OwnerName(Obj* o) { return o ? (o == gOwner ? "owner" : "other") : "none"; }

ResFtEntry Entry(const char* name, uint32_t form) {
  ResFtEntry e{};
  strncpy(e.name, name, RES_FT_NAME_SIZE - 1);
  e.word = form;
  return e;
}

ResFtEntry* TestTable() {
  static ResFtEntry t[6];
  t[0] = Entry("plainOne", RES_FT_PLAIN);
  t[0].plain = [] { gCalls.push_back("plainOne"); };
  t[1] = Entry("withOwner", RES_FT_OWNER);
  t[1].withOwner = [](Obj* o) { gCalls.push_back("withOwner " + OwnerName(o)); };
  t[2] = Entry("ctxReader", RES_FT_CONTEXT);
  t[2].fn = [](Obj* o, RespCtx* ctx) {
    char word[32] = {};
    respGetArg(ctx, 's', sizeof word, word);
    gArg = word;
    gCalls.push_back("ctxReader " + OwnerName(o));
    return 0;
  };
  t[3] = Entry("ctxFailing", RES_FT_CONTEXT);
  t[3].fn = [](Obj*, RespCtx*) {
    gCalls.push_back("ctxFailing");
    return -1;
  };
  t[4] = Entry("noFunction", RES_FT_CONTEXT);
  t[5] = Entry("loose*", RES_FT_PLAIN);
  t[5].plain = [] { gCalls.push_back("loose*"); };
  return t;
}

// A table like one a file would bring: its entries were never registered.
ResFtEntry* LoadedTable() {
  static ResFtEntry t[1];
  t[0] = Entry("loaded", RES_FT_PLAIN);
  t[0].plain = [] { gCalls.push_back("loaded"); };
  return t;
}

class FcTest : public WordTest {
 protected:
  void SetUp() override {
    WordTest::SetUp();
    gCalls.clear();
    gArg.clear();
    loaded = {1, LoadedTable()};
    MakeRes(RES_FUNCTABLE, "file", &loaded);
    table = {6, TestTable()};
    ASSERT_EQ(ResRegisterFuncTable(table.entries, table.count), 0);
    Res* g = MakeRes(RES_GROUP, "game", nullptr, nullptr, RESA_KIDS);
    MakeRes(RES_FUNCTABLE, "tests", &table, g);
    gOwner = &Display("owner")->h.o;
  }
  void TearDown() override {
    ResUnregisterFuncTable(table.entries);
    gOwner = nullptr;
    WordTest::TearDown();
  }
  FtData table{};
  FtData loaded{};
};

TEST_F(FcTest, CallsByNameAndForm) {
  const struct {
    const char* text;
    int result;
    std::vector<std::string> calls;
  } kCases[] = {
      {"(plainOne)", 0, {"plainOne"}},
      {"(PLAINONE)", 0, {"plainOne"}},               // A-Z folded
      {"(with*)", 0, {"withOwner none"}},            // a trailing '*' takes the first that begins so
      {"(looseEnd)", 0, {"loose*"}},                 // so does one in the entry's name
      {"(ctxReader word (nested) x)", 0, {"ctxReader none"}},
      {"(noFunction)", RESP_FC_NO_FUNCTION, {}},
      {"(nothing here)", 0, {}},
      {"(loaded)", 0, {}},                           // a table the program did not make
      {"()", 0, {}},
      {"(plainOne", Q7_END_OF_TEXT, {}},
      {"plainOne", Q7_ERR_SYNTAX, {}},
  };
  for (const auto& c : kCases) {
    gCalls.clear();
    std::string text = std::string(c.text) + " after";
    EXPECT_EQ(Word(W_FC, text.c_str()), c.result) << c.text;
    EXPECT_EQ(gCalls, c.calls) << c.text;
    if (c.result >= 0) {
      EXPECT_STREQ(rest, " after") << c.text;  // whatever the function read
    }
  }
  EXPECT_EQ(gArg, "word");
}

TEST_F(FcTest, TheOwnerIsTheRunningProgramsAndAFailingFunctionFailsTheRun) {
  TextRun run;
  run.params.owner = gOwner;
  EXPECT_EQ(run("fc(withOwner) fc(ctxReader a) set(str1 after)"), Q7_END_OF_TEXT);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"withOwner owner", "ctxReader owner"}));
  EXPECT_STREQ(respStrVar(1), "after");

  // The run goes on to its return, which gives the failure.
  gCalls.clear();
  EXPECT_EQ(run("fc(ctxFailing) set(str2 went) return() set(str3 never)"), RESP_FAILED);
  EXPECT_EQ(gCalls, std::vector<std::string>{"ctxFailing"});
  EXPECT_STREQ(respStrVar(2), "went");
  EXPECT_STREQ(respStrVar(3), "");
  EXPECT_EQ(respExecString("fc(ctxFailing) )"), RESP_FAILED);  // or at the run's closing ')'
}

int gSysCalls;
int SysCounter(Obj*, RespCtx*) { return ++gSysCalls; }

TEST_F(FcTest, TheSysTableCallsTheGamesFunctionsOnceInstalled) {
  ASSERT_EQ(ResLoad("compiled"), 0);
  EXPECT_EQ(Word(W_FC, "(fcAtStart)"), 0);  // the least function
  ASSERT_EQ(ResSetScriptFunction("fcAtStart", SysCounter), 0);
  EXPECT_EQ(ResSetScriptFunction("fcNoSuch", SysCounter), -1);
  EXPECT_EQ(respExecString("fc(fcatstart) fc(fcAtStart x y)"), 0);
  EXPECT_EQ(gSysCalls, 2);
  ASSERT_EQ(ResSetScriptFunction("fcAtStart", nullptr), 0);  // the least one back
  EXPECT_EQ(Word(W_FC, "(fcAtStart)"), 0);
  EXPECT_EQ(gSysCalls, 2);
}

class UnloadTest : public WordTest {
 protected:
  Res* Group(const char* name) { return MakeRes(RES_GROUP, name, nullptr, nullptr, RESA_KIDS); }
  static bool Marked(const Res* r) { return r->lnk.flags & RESF_UNLOAD; }
};

TEST_F(UnloadTest, UnloadsEveryGroupOfTheName) {
  Res* a = Group("level1");
  Res* b = Group("level1");  // loaded twice under the same name
  Res* kid = MakeRes(RES_D2, "floor", nullptr, b);
  Res* other = Group("Level1");
  strcpy(respStrVar(4), "Level1");
  EXPECT_EQ(Word(W_UNLOAD, "(LEVEL1)"), 0);  // case counts
  EXPECT_FALSE(Marked(a) || Marked(b) || Marked(other));
  EXPECT_EQ(Word(W_UNLOAD, "(level1) after"), 0);
  EXPECT_STREQ(rest, " after");
  EXPECT_TRUE(Marked(a) && Marked(b) && Marked(kid));
  EXPECT_FALSE(Marked(other));
  EXPECT_EQ(Word(W_UNLOAD, "($str4)"), 0);
  EXPECT_TRUE(Marked(other));
}

TEST_F(UnloadTest, ArgumentsOtherThanOneNameAreRefused) {
  const struct {
    const char* text;
    int result;
    int lockup;
  } kCases[] = {
      {"()", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},
      {"(a b)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},
      {"a", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},
      {"($0)", RESP_UNLOAD_VAR, RESP_LOCKUP_UNLOAD_VAR},
      {"($str8)", RESP_UNLOAD_STR, RESP_LOCKUP_UNLOAD_STR},
      {"(a", Q7_END_OF_TEXT, 0},
  };
  for (const auto& c : kCases) {
    size_t before = Lockups().size();
    EXPECT_EQ(Word(W_UNLOAD, c.text), c.result) << c.text;
    std::vector<int> now = Lockups();
    std::vector<int> added(now.begin() + long(before), now.end());
    EXPECT_EQ(added, c.lockup ? std::vector<int>{c.lockup} : std::vector<int>{}) << c.text;
  }
}

}  // namespace
}  // namespace cmdtest
