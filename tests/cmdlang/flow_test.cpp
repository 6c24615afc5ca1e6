// Program flow and variables: if, br, sub, set and cat.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"

using cmdtest::CmdTest;
using cmdtest::TextRun;

namespace {

// Runs small command texts and checks three things: the result code, the order in which words were
// reached and the state left behind. Print records each argument here, so a branch, a skipped
// block or a return shows up as a list of names. Program adds a label table to a text and hands it
// to a TextRun, whose parameter block feeds $0 and up; texts that need no labels go straight to a
// TextRun or to respExecString. The list is shared by the tests, so SetUp empties it, and a test
// with several runs clears it between them.
std::vector<std::string> gCalls;
// "print(x)" stands for any later word: it records its argument.
int Print(RespCtx* ctx, Res*) {
  char buf[32] = {};
  if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_OPEN) return Q7_ERR_SYNTAX;
  respGetArg(ctx, 's', sizeof(buf), buf);
  gCalls.push_back(buf);
  return respSkipArgs(ctx);
}

// A text with its label table in one block, as in a compiled sequence: the targets are 32-bit
// offsets from the label records into the text. Every "name:" of the text becomes a label.
struct Program {
  // Text and labels share one object, so the distance from a record to its target fits 32 bits and
  // does not change with the object's address.
  char text[256] = {};
  RespLabel labels[16] = {};
  int count = 0;
  explicit Program(const char* t) {
    snprintf(text, sizeof(text), "%s", t);
    std::string s(text);
    // Takes each colon and walks back over letters, digits and underscores to find the name. In
    // "br(b) a: print(a)" the colon is at 7, the name "a" starts at 6 and the target is the 'p' at
    // 9. Colons past the sixteenth label are left alone.
    for (size_t p = 0; (p = s.find(':', p)) != std::string::npos && count < 16; p++) {
      size_t b = p;
      while (b > 0 && (isalnum(s[b - 1]) || s[b - 1] == '_')) b--;
      RespLabel& l = labels[count++];
      snprintf(l.name, sizeof(l.name), "%s", s.substr(b, p - b).c_str());
      size_t at = s.find_first_not_of(' ', p + 1);
      // The offset counts from the target field itself, not from the start of the record or the
      // table. A label needs a word after it, because that is where its target points.
      l.target = int32_t(text + at - reinterpret_cast<const char*>(&l.target));
    }
  }
  // The run gets a pointer to this object's table, so the Program must outlive the run. One
  // TextRun can serve several Programs in turn, since each call replaces the table and count.
  int Run(TextRun& run) {
    run.params.labels = labels;
    run.params.labelCount = uint16_t(count);
    return run(text);
  }
};

class FlowTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    gCalls.clear();
    // Handlers outlast a single test, so Print goes in after the base set-up and TearDown takes it
    // out again before the base clears up.
    respSetHandler(54, Print);
  }
  void TearDown() override {
    respSetHandler(54, nullptr);
    CmdTest::TearDown();
  }
};

TEST_F(FlowTest, IfRunsOrSkipsItsBlock) {
  TextRun run;
  // $0 is read from index 2 of the block, so $2 is at 2 + 2.
  run.paramBlock[2 + 2] = 0;
  EXPECT_EQ(run("if($2 print(a) print(b)) print(c)"), -10993);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c"}));
  gCalls.clear();
  run.paramBlock[2 + 2] = 5;
  // The inner if is skipped only up to its own bracket, so print(b) still runs. The unpaired ")"
  // then ends the run with 0 before print(d), whereas reaching the end of the text gives -10993.
  EXPECT_EQ(run("if($2 print(a) if(0 print(x)) print(b)) print(c) ) print(d)"), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "b", "c"}));
  gCalls.clear();
  // A non-zero number counts as true and a plain word as false.
  EXPECT_EQ(run("if(7 print(a)) if(word print(b)) print(c)"), -10993);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(run("if($9 print(a))"), -10996);
  run.params.params = nullptr;
  EXPECT_EQ(run("if($0 print(a))"), -10997);
}

TEST_F(FlowTest, BrConditionsAndTables) {
  // A branch that is taken lands on its label; one that is not falls through into the text after
  // it, so {"a", "b"} means "not taken". The .t form uses the value as an index from 0: 2 picks c,
  // while -1 picks nothing and print(n) runs. Unknown conditions and unknown labels also fall
  // through.
  struct {
    const char* text;
    RespCell value;
    std::vector<std::string> calls;
  } cases[] = {
      {"br(b) a: print(a) b: print(b)", 0, {"b"}},
      {"br(.g $0 b) a: print(a) b: print(b)", 1, {"b"}},
      {"br(.g $0 b) a: print(a) b: print(b)", 0, {"a", "b"}},
      {"br(.ge $0 b) a: print(a) b: print(b)", 0, {"b"}},
      {"br(.l $0 b) a: print(a) b: print(b)", -1, {"b"}},
      {"br(.le $0 b) a: print(a) b: print(b)", 1, {"a", "b"}},
      {"br(.n $0 b) a: print(a) b: print(b)", 3, {"b"}},
      {"br(.z $0 b) a: print(a) b: print(b)", 3, {"a", "b"}},
      {"br(.t $0 a b c) a: print(a) b: print(b) c: print(c)", 2, {"c"}},
      {"br(.t $0 a b c) print(n) a: print(a) b: print(b) c: print(c)", -1, {"n", "a", "b", "c"}},
      {"br(.fj b) a: print(a) b: print(b)", 0, {"a", "b"}},
      {"br(.q b) a: print(a) b: print(b)", 0, {"a", "b"}},
      {"br(nowhere) a: print(a)", 0, {"a"}},
  };
  for (auto& c : cases) {
    gCalls.clear();
    TextRun run;
    run.paramBlock[2] = c.value;
    Program p(c.text);
    // Taken or not, each case reads on to the end of its text, so the code is the same for the
    // whole table and only the recorded calls tell the branches apart.
    EXPECT_EQ(p.Run(run), -10993) << c.text;
    EXPECT_EQ(gCalls, c.calls) << c.text << " with " << c.value;
  }
  EXPECT_TRUE(Locked(1092));
}

TEST_F(FlowTest, BrErrors) {
  TextRun run;
  Program p("br(.g 5 a) a: print(a)");
  EXPECT_EQ(p.Run(run), -10999);
  // The label is also the next statement, so both outcomes record "a". What counts is that $-1 is
  // accepted as a variable, where the literal 5 above gives -10999.
  Program q("br(.g $-1 a) a: print(a)");
  *respRegister(0) = 1;
  gCalls.clear();
  EXPECT_EQ(q.Run(run), -10993);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a"}));
  Program r("br(.t $0 a) a: print(a)");
  // Far beyond a table of one label: no jump is made, the run goes on and lockup 1091 is left.
  run.paramBlock[2] = 1048575;
  EXPECT_EQ(r.Run(run), -10993);
  EXPECT_TRUE(Locked(1091));
  // Without labels the statement ends the run.
  TextRun bare;
  EXPECT_EQ(bare("br(a) print(x)"), -1);
}

TEST_F(FlowTest, SubAndReturn) {
  TextRun run;
  // The first return() ends the whole run with 0, as no call is open by then. Without it, reading
  // would go on into f and record "in" a second time.
  Program p("sub(f) print(back) return() f: print(in) return()");
  EXPECT_EQ(p.Run(run), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"in", "back"}));
  gCalls.clear();
  respExecString("set(str4 f)");
  Program q("sub($str4) print(back) return() f: print(in) return()");
  EXPECT_EQ(q.Run(run), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"in", "back"}));
}

TEST_F(FlowTest, BrAndSubReachTheLabelsOfACompiledSequence) {
  // A compiled sequence "sq" in one block: header, text, one label "go".
  static struct {
    uint8_t head[16];
    char text[48];
    RespLabel label;
  } data{};
  // The size is that of the whole array, not of the string in it, so header plus text ends exactly
  // where the label record begins.
  uint16_t textSize = sizeof(data.text), labels = 1;
  memcpy(data.head + 4, &textSize, 2);
  memcpy(data.head + 12, &labels, 2);
  strcpy(data.text, "go: print(seq) return()");
  strcpy(data.label.name, "go");
  data.label.target = int32_t(data.text + 4 - reinterpret_cast<char*>(&data.label.target));
  Res* res = nullptr;
  ASSERT_EQ(ResAlloc(&res, RES_SEQUENCE, sizeof(Res), 0, "sq"), 0);
  res->data = &data;
  // After br the sequence's own return() ends the run, so nothing later in the calling text is
  // read. After sub the same return() comes back to the caller. Sequence and label names match
  // without regard to case, and a name that is not found lets the run go on with the next word.
  struct {
    const char* text;
    int want;
    std::vector<std::string> calls;
  } cases[] = {
      {"br(SQ.go) print(no) a: print(a)", 0, {"seq"}},
      {"sub(sq.GO) print(back) a: print(a)", -10993, {"seq", "back", "a"}},
      {"br(nosuch.go) print(n) a: print(a)", -10993, {"n", "a"}},
      {"br(sq.gone) print(n) a: print(a)", -10993, {"n", "a"}},
      {"sub(nosuch.go) print(n) a: print(a)", -10993, {"n", "a"}},
  };
  for (auto& c : cases) {
    gCalls.clear();
    TextRun run;
    Program p(c.text);
    EXPECT_EQ(p.Run(run), c.want) << c.text;
    EXPECT_EQ(gCalls, c.calls) << c.text;
  }
  EXPECT_TRUE(Locked(1));
  EXPECT_TRUE(Locked(1092));
  res->data = nullptr;
}

TEST_F(FlowTest, SubDepthIsBounded) {
  // f calls itself: eight calls nest, the ninth reports LOCKUP 1 and goes on after it.
  TextRun run;
  Program p("sub(f) return() f: print(x) sub(f) print(over) return()");
  EXPECT_EQ(p.Run(run), 0);
  // The eighth body has its own sub(f) refused and prints "over"; each of the seven returns then
  // resumes a body that prints it too, hence eight of both.
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "x"), 8);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "over"), 8);
  EXPECT_TRUE(Locked(1));
}

TEST_F(FlowTest, SubErrors) {
  TextRun run;
  EXPECT_EQ(run("sub(f) print(a)"), -1);  // no label table
  Program p("sub(nope) print(a) x: print(b)");
  gCalls.clear();
  EXPECT_EQ(p.Run(run), -10993);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "b"}));
  Program q("sub($str9) print(a) x: print(b)");
  EXPECT_EQ(q.Run(run), -10993);
  Program r("sub(noseq.x) print(a) x: print(b)");
  EXPECT_EQ(r.Run(run), -10993);
}

TEST_F(FlowTest, SetAndCatVariables) {
  // str3 keeps 15 of its 20 characters. v31 is the last register set here; v32 is passed over
  // without an error.
  EXPECT_EQ(respExecString("set(str1 atstart) set(str3 abcdefghijklmnopqrst) set(v0 -5) set(v31 7) set(v32 9)"), 0);
  EXPECT_STREQ(respStrVar(1), "atstart");
  EXPECT_STREQ(respStrVar(3), "abcdefghijklmno");
  EXPECT_EQ(*respRegister(0), -5);
  EXPECT_EQ(*respRegister(31), 7);
  EXPECT_EQ(respExecString("set(str3 -) set(str1 nul) set(v0 nul) set(str9 x)"), 0);
  EXPECT_STREQ(respStrVar(3), "");
  EXPECT_STREQ(respStrVar(1), "");
  EXPECT_EQ(*respRegister(0), 0);
  EXPECT_EQ(respExecString("set(cfg abc) cat(cfg def) set(flags x) cat(flags y)"), 0);
  EXPECT_STREQ(respGetCfg(), "abcdef");
  EXPECT_STREQ(respGetFlags(), "xy");
  EXPECT_EQ(respExecString("set(cfg tool2)"), 0);
  EXPECT_STREQ(respGetCfg(), "tool2");
  // "tool2" and 40 digits would make 45 characters; the text is cut at 31.
  EXPECT_EQ(respExecString("cat(cfg 0123456789012345678901234567890123456789)"), 0);
  EXPECT_EQ(strlen(respGetCfg()), 31u);
}

TEST_F(FlowTest, SetSettings) {
  EXPECT_EQ(respExecString("set(level 2) set(tag 9)"), 0);
  EXPECT_EQ(ObjGetCreateLevel(), 2);
  EXPECT_EQ(ObjGetDefaultDispTag(), 9);
  Res* r = nullptr;
  ASSERT_EQ(ResAlloc(&r, RES_GROUP, sizeof(Res), 0, "lvl"), 0);
  // The level in force when a resource is made is kept in its flags from bit 4 up.
  EXPECT_EQ((r->lnk.flags & RESF_LEVEL) >> 4, 2);
  respExecString("set(level 0)");
  respExecString("set(game pause)");
  // The low two bits hold the game state: pause sets bit 0, step sets both and run clears both.
  EXPECT_EQ(respGetHooks()->getFrameFlags() & 3u, 1u);
  respExecString("set(game step)");
  EXPECT_EQ(respGetHooks()->getFrameFlags() & 3u, 3u);
  respExecString("set(game run)");
  EXPECT_EQ(respGetHooks()->getFrameFlags() & 3u, 0u);
  respExecString("set(time 10)");
  uint32_t clock = 0;
  respGetHooks()->gameClockOp(RESP_CLOCK_GET, intptr_t(&clock));
  // One unit of "time" is 16 on this clock, so 10 gives 160.
  EXPECT_EQ(clock, 160u);
  EXPECT_EQ(respExecString("set(bogus 1) print(no)"), -10999);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(respExecString("set level 2"), -10999);
}

TEST_F(FlowTest, SetTimeZeroRestartsSequences) {
  Obj* o = nullptr;
  ASSERT_EQ(ObjAlloc(&o, OBJ_SEQ, sizeof(ObjSeq), OBJA_ROOT), 0);
  // Start values other than the expected ones, so that the checks below can only pass if the word
  // changed them.
  reinterpret_cast<ObjSeq*>(o)->startMs = 1;
  reinterpret_cast<ObjSeq*>(o)->wait = 9;
  EXPECT_EQ(respExecString("set(time 0)"), 0);
  EXPECT_NE(reinterpret_cast<ObjSeq*>(o)->startMs, 1u);
  EXPECT_EQ(reinterpret_cast<ObjSeq*>(o)->wait, 0);
  uint32_t clock = 1;
  respGetHooks()->gameClockOp(RESP_CLOCK_GET, intptr_t(&clock));
  EXPECT_EQ(clock, 0u);
}

TEST_F(FlowTest, SetShadowAndGunSpeed) {
  // The top byte of the colour, 0x80, goes to the last element and the other three fill 0 to 2 in
  // order. The vector is scaled to length 1: 0 3 4 has length 5, giving 0, 0.6 and 0.8.
  EXPECT_EQ(respExecString("set(shad c 0x80102030 s 512 v 0 3 4 d) print(after)"), 0);
  RespShadow* s = respGetShadow();
  EXPECT_EQ(s->color[0], 0x10);
  EXPECT_EQ(s->color[1], 0x20);
  EXPECT_EQ(s->color[2], 0x30);
  EXPECT_EQ(s->color[3], 0x80);
  EXPECT_EQ(s->size, 512);
  EXPECT_FLOAT_EQ(s->vec[1], 0.6f);
  EXPECT_FLOAT_EQ(s->vec[2], 0.8f);
  EXPECT_EQ(s->mode, (1u << 21) | (1u << 22));
  respExecString("set(shad p)");
  EXPECT_EQ(s->mode, 1u << 21);
  respExecString("set(shad l)");
  EXPECT_EQ(s->mode, 0u);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"after"}));
  // Static because a hook is a plain function pointer, so its lambda cannot capture a local.
  static float speed[2];
  RespHooks h{};
  h.setGunSpeed = [](int p, float v) { speed[p] = v; };
  respSetHooks(&h);
  respExecString("set(gunspeed 32)");
  EXPECT_FLOAT_EQ(speed[0], 2.f);
  EXPECT_FLOAT_EQ(speed[1], 2.f);
}

TEST_F(FlowTest, KeyMacros) {
  respExecString("set(keymacro a abcdefghijklmnopq) set(keymacro b two)");
  EXPECT_EQ(respGetKeyMacro(0)->key, 'a');
  EXPECT_STREQ(respGetKeyMacro(0)->text, "abcdefghijklm");
  EXPECT_EQ(respGetKeyMacro(1)->key, 'b');
  // Clearing a macro empties its slot without moving the others.
  respExecString("set(keymacro a nul)");
  EXPECT_EQ(respGetKeyMacro(0)->key, 0);
  for (char k = 'c'; k < 'c' + 8; k++) {
    std::string t = std::string("set(keymacro ") + k + " t)";
    respExecString(t.c_str());
  }
  EXPECT_TRUE(Locked(1073));
}

TEST_F(FlowTest, SetBrMovesTheOwningSequence) {
  // A sequence resource with one label "go" pointing into its text.
  struct {
    uint8_t head[16];
    char text[16];
    RespLabel label;
  } seqData{};
  uint16_t textSize = sizeof(seqData.text), labels = 1;
  memcpy(seqData.head + 4, &textSize, 2);
  memcpy(seqData.head + 12, &labels, 2);
  strcpy(seqData.text, "x go: hold(1)");
  strcpy(seqData.label.name, "go");
  // Six characters in, past "x go: ", is the 'h' of hold.
  seqData.label.target = int32_t(seqData.text + 6 - reinterpret_cast<char*>(&seqData.label.target));
  Res* res = nullptr;
  ASSERT_EQ(ResAlloc(&res, RES_SEQUENCE, sizeof(Res), 0, "s1"), 0);
  res->data = &seqData;
  Obj* o = nullptr;
  ASSERT_EQ(ObjAlloc(&o, OBJ_SEQ, sizeof(ObjSeq), OBJA_ROOT), 0);
  auto* seq = reinterpret_cast<ObjSeq*>(o);
  seq->h.res = res;
  seq->wait = 5;
  // The object passed as owner supplies the labels through its resource. The jump also clears the
  // wait, so the old delay does not hold up the new position. Without an owner the same word
  // leaves lockup 1076.
  EXPECT_EQ(respExecStringEx(o, nullptr, nullptr, "set(br go)", nullptr), 0);
  EXPECT_STREQ(seq->pos, "hold(1)");
  EXPECT_EQ(seq->wait, 0);
  respExecStringEx(o, nullptr, nullptr, "set(br nope)", nullptr);
  EXPECT_TRUE(Locked(1077));
  respExecString("set(br go)");
  EXPECT_TRUE(Locked(1076));
  // br reaches the labels of a sequence by "sequence.label": reading goes on in its text, where
  // "hold" (a word of object programs) has no handler in a plain run.
  TextRun run;
  Program p("br(s1.go) x: print(no)");
  EXPECT_EQ(p.Run(run), -10999);
  EXPECT_STREQ(run.msg, "syntax 'hold'");
  EXPECT_TRUE(gCalls.empty());
  // seqData ends with this function while the resource stays until the teardown, so the pointer
  // must not be left in it.
  res->data = nullptr;
}

}  // namespace
