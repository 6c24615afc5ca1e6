// Tokens, keyword codes, arguments and variables.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cmd_fixture.h"

using cmdtest::CmdTest;

namespace {

// One expected or read token: a negative code ends the text, 0 is a plain word, and a positive
// code is a keyword, a sign, a quoted string or a label.
struct Tok {
  int code;
  std::string text;
};

// Each call moves ctx.pos on, so the loop walks the text. The ending code is stored too, with
// empty text, which is why every expected list closes with -10993.
std::vector<Tok> Tokens(const char* text, bool words = false) {
  RespCtx ctx{};
  ctx.pos = text;
  std::vector<Tok> out;
  // The bound stops a reader that never reports the end; 32 entries are more than any text here
  // yields.
  for (int i = 0; i < 32; i++) {
    const char* s = nullptr;
    const char* e = nullptr;
    int c = words ? respNextWord(&ctx, &s, &e, nullptr) : respNextToken(&ctx, &s, &e, nullptr);
    // On a negative code s and e may still be null, so no string is built from them.
    out.push_back({c, c < 0 ? "" : std::string(s, e)});
    if (c < 0) break;
  }
  return out;
}

struct TokCase {
  const char* text;
  std::vector<Tok> want;
};

// A case is named by its text, its line ends spelled out: the run's names stay the same from one
// build to the next (the default prints the object's bytes, pointers among them).
void PrintTo(const TokCase& c, std::ostream* os) {
  *os << '[';
  for (const char* p = c.text; *p; p++) {
    if (*p == '\r') *os << "\\r";
    else if (*p == '\n') *os << "\\n";
    else *os << *p;
  }
  *os << ']';
}

class TokenTable : public CmdTest, public ::testing::WithParamInterface<TokCase> {};

TEST_P(TokenTable, ReadsAsListed) {
  auto got = Tokens(GetParam().text);
  auto& want = GetParam().want;
  // The sizes must agree before the loop, which indexes both lists by the expected length.
  ASSERT_EQ(got.size(), want.size()) << GetParam().text;
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].code, want[i].code) << GetParam().text << " #" << i;
    EXPECT_EQ(got[i].text, want[i].text) << GetParam().text << " #" << i;
  }
}

// Quoted strings (119) lose their quotes, while labels (120) keep their colon and need it
// attached: "start :" is keyword 53 and then a plain ":". A lone "-" is 117 but "-loop" is one
// word. A comment ends at either \r or \n, and a quote that is never closed stays part of a plain
// word.
INSTANTIATE_TEST_SUITE_P(
    Cmdlang, TokenTable,
    ::testing::Values(
        TokCase{"create(a)", {{69, "create"}, {113, "("}, {0, "a"}, {114, ")"}, {-10993, ""}}},
        TokCase{"SEQ seq seqs", {{33, "SEQ"}, {33, "seq"}, {0, "seqs"}, {-10993, ""}}},
        TokCase{"  // note\r\nkill(x)", {{32, "kill"}, {113, "("}, {0, "x"}, {114, ")"}, {-10993, ""}}},
        TokCase{"// note", {{-10993, ""}}},
        TokCase{"// a\r\rb", {{0, "b"}, {-10993, ""}}},
        TokCase{"\"a b\" \"\"", {{119, "a b"}, {119, ""}, {-10993, ""}}},
        TokCase{"start: x", {{120, "start:"}, {0, "x"}, {-10993, ""}}},
        TokCase{"start :", {{53, "start"}, {0, ":"}, {-10993, ""}}},
        TokCase{"-loop -)", {{0, "-loop"}, {117, "-"}, {114, ")"}, {-10993, ""}}},
        TokCase{"abc//x\nd", {{0, "abc"}, {0, "d"}, {-10993, ""}}},
        TokCase{"a / b , = ?", {{0, "a"}, {0, "/"}, {0, "b"}, {0, ","}, {0, "="}, {115, "?"}, {-10993, ""}}},
        TokCase{"x\\)y \"open", {{0, "x\\)y"}, {0, "\"open"}, {-10993, ""}}},
        TokCase{"", {{-10993, ""}}}));

TEST_F(CmdTest, NextWordNeverLooksUpKeywords) {
  // Seven entries: kill, (, x, ), lbl:, the quoted s and the end. Only the label and the string
  // keep codes of their own.
  auto got = Tokens("kill(x) lbl: \"s\"", true);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0].code, 0);
  EXPECT_EQ(got[1].code, 0);  // "(" is a word here
  EXPECT_EQ(got[4].code, 120);
  EXPECT_EQ(got[5].code, 119);
}

TEST_F(CmdTest, DelimiterSets) {
  RespCtx ctx{};
  ctx.pos = "a,b(c) rest";
  const char *s, *e;
  // The given set replaces the usual delimiters, so the comma and "(" stay in the word, which
  // stops at ")".
  EXPECT_EQ(respNextWord(&ctx, &s, &e, " )"), 0);
  EXPECT_EQ(std::string(s, e), "a,b(c");
  ctx.pos = "abba";
  // A leading "+" turns the set round: it now lists the characters a word may hold. "abba" is
  // taken whole, and "abcab" below stops at the c.
  EXPECT_EQ(respNextWord(&ctx, &s, &e, "+ab"), 0);
  EXPECT_EQ(std::string(s, e), "abba");
  ctx.pos = "abcab";
  respNextWord(&ctx, &s, &e, "+ab");
  EXPECT_EQ(std::string(s, e), "ab");
}

TEST_F(CmdTest, GetArgForms) {
  RespCtx ctx{};
  char buf[16];
  ctx.pos = "\"two words\")";
  ASSERT_EQ(respGetArg(&ctx, 's', sizeof(buf), buf), 0);
  EXPECT_STREQ(buf, "two words");
  ctx.pos = "abc)";
  ASSERT_EQ(respGetArg(&ctx, 's', sizeof(buf), buf), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_STREQ(ctx.pos, ")");
  ctx.pos = "a_very_long_argument_text";
  // The size counts the terminator: 8 leaves room for the seven characters "a_very_".
  respGetArg(&ctx, 's', 8, buf);
  EXPECT_STREQ(buf, "a_very_");
  int32_t n = 0;
  ctx.pos = "-42 0x1F";
  respGetArg(&ctx, 'i', 0, &n);
  EXPECT_EQ(n, -42);
  respGetArg(&ctx, 'i', 0, &n);
  EXPECT_EQ(n, 31);
  float f = 0;
  ctx.pos = "2.5";
  respGetArg(&ctx, 'f', 0, &f);
  EXPECT_FLOAT_EQ(f, 2.5f);
  const char* at = nullptr;
  ctx.pos = " word)";
  // 'S' hands back a pointer into the text itself, past the blank. Nothing ends the word there, so
  // the length has to be given.
  respGetArg(&ctx, 'S', 0, &at);
  EXPECT_EQ(std::string(at, 4), "word");
  EXPECT_EQ(respGetArg(&ctx, 's', sizeof(buf), buf), 0);  // the ')'
  EXPECT_EQ(respGetArg(&ctx, 's', sizeof(buf), buf), -10993);
}

TEST_F(CmdTest, ExpectAndSkip) {
  RespCtx ctx{};
  ctx.pos = "( a (b (c)) d ) next";
  EXPECT_EQ(respExpectToken(&ctx, 113), 113);
  // The opening parenthesis is already consumed, so skipping starts one level deep. The depth goes
  // 1, 2, 3, back to 1 after "(c))", and reaches 0 at the last ")", leaving "next" to be read.
  EXPECT_EQ(respSkipArgs(&ctx), 0);
  const char *s, *e;
  respNextToken(&ctx, &s, &e, nullptr);
  EXPECT_EQ(std::string(s, e), "next");
  EXPECT_EQ(respExpectToken(&ctx, 113), -10999);
  EXPECT_TRUE(Locked(1066));
  ctx.pos = "(a (b)";
  respNextToken(&ctx, nullptr, nullptr, nullptr);
  // The inner pair closes but the outer one does not, so the skip runs into the end of the text.
  EXPECT_EQ(respSkipArgs(&ctx), -10993);
}

TEST_F(CmdTest, OptionTables) {
  const char* w = "shadgeo";
  EXPECT_EQ(respOptBits(RESP_OPT_DISP, respOptIndex(RESP_OPT_DISP, w, w + 7)), 0x100200u);
  w = "-loop";
  EXPECT_EQ(respOptBits(RESP_OPT_BAN, respOptIndex(RESP_OPT_BAN, w, w + 5)), 0x8000u);
  w = "SYNC";
  EXPECT_EQ(respOptBits(RESP_OPT_ANI, respOptIndex(RESP_OPT_ANI, w, w + 4)), 0x8000u);
  w = "skip";
  EXPECT_EQ(respOptIndex(RESP_OPT_STEP, w, w + 4), 7);
  w = "nothing";
  EXPECT_EQ(respOptIndex(RESP_OPT_VIDEO, w, w + 7), 0);
  // An index outside the table yields no bits, the same as an unknown word's index 0.
  EXPECT_EQ(respOptBits(RESP_OPT_VIDEO, 99), 0u);
}

TEST_F(CmdTest, KeywordTableHas117Words) {
  EXPECT_STREQ(respKeyword(1), "geo");
  EXPECT_STREQ(respKeyword(112), "unload");
  EXPECT_STREQ(respKeyword(117), "-");
  EXPECT_STREQ(respKeyword(118), "");
  const char* w = "create_light";
  EXPECT_EQ(respKeywordIndex(w, w + strlen(w)), 109);
  for (int code = 1; code <= 117; code++) {
    std::string up = respKeyword(code);
    for (char& c : up) c = char(toupper(c));
    EXPECT_EQ(respKeywordIndex(up.c_str(), nullptr), code) << up;
    std::string longer = up + "x";
    EXPECT_EQ(respKeywordIndex(longer.c_str(), nullptr), 0) << longer;
    // The end pointer must cut the word just as a shorter string would. The shortened word may be
    // a keyword itself, so it is looked up rather than taken as 0; a single character shrinks to
    // nothing and gives 0.
    EXPECT_EQ(respKeywordIndex(up.c_str(), up.c_str() + up.size() - 1),
              up.size() == 1 ? 0 : respKeywordIndex(up.substr(0, up.size() - 1).c_str(), nullptr));
  }
  w = "trigger_sleep_and_more_than_sixteen";
  EXPECT_EQ(respKeywordIndex(w, nullptr), 0);
}

TEST_F(CmdTest, VariableReferences) {
  RespCell block[8];
  RespBlockInit(block, 8);
  // Two header cells come before the values, so $3 lives at index 5.
  block[2 + 3] = 77;
  RespCtx ctx{};
  ctx.params = block;
  auto ref = [&](const char* name) { return respVarRef(&ctx, name, nullptr); };
  EXPECT_EQ(*ref("$3"), 77);
  EXPECT_EQ(*ref("@3"), 77);
  EXPECT_EQ(*ref("3"), 77);
  EXPECT_NE(ref("5"), nullptr);  // size 8: $0 to $5
  EXPECT_EQ(ref("6"), nullptr);
  // Negative numbers name the registers, shifted by one: $-1 is register 0 and $-32 is register
  // 31, the last.
  EXPECT_EQ(ref("$-1"), respRegister(0));
  EXPECT_EQ(ref("$-32"), respRegister(31));
  EXPECT_EQ(ref("$-33"), nullptr);
  EXPECT_EQ(*ref("0x1F"), 31);
  EXPECT_EQ(*ref("$str2"), reinterpret_cast<RespCell>(respStrVar(2)));
  EXPECT_EQ(ref("str8"), nullptr);
  EXPECT_TRUE(Locked(1067));
  ctx.params = nullptr;
  EXPECT_EQ(ref("$0"), nullptr);
}

TEST_F(CmdTest, HexLiteralsKeepTheWholePointer) {
  RespCtx ctx{};
  // The value needs more than 32 bits; a narrower read would leave only 0x34567890.
  intptr_t big = intptr_t(0x7f1234567890);
  char text[32];
  snprintf(text, sizeof(text), "0x%lx", long(big));
  EXPECT_EQ(*respVarRef(&ctx, text, nullptr), big);
}

TEST_F(CmdTest, VariableSetAndGet) {
  RespCtx ctx{};
  respVarSet(&ctx, "$-2", nullptr, 123);
  RespCell v = 0;
  respVarGetInt(&ctx, "$-2", nullptr, &v);
  EXPECT_EQ(v, 123);
  // Without the "$" a negative number is a literal, not a register.
  respVarGetInt(&ctx, "-17", nullptr, &v);
  EXPECT_EQ(v, -17);
  float f = 1.5f;
  uint32_t bits;
  memcpy(&bits, &f, 4);
  // A cell carries a float as its bit pattern, not as a converted number, so 1.5 must come back
  // through the same bits.
  respVarSet(&ctx, "$-3", nullptr, RespCell(bits));
  float g = 0;
  respVarGetFloat(&ctx, "$-3", nullptr, &g);
  EXPECT_FLOAT_EQ(g, 1.5f);
  respVarGetFloat(&ctx, "0.25", nullptr, &g);
  EXPECT_FLOAT_EQ(g, 0.25f);
  // There is no such register, and the read overwrites the earlier -17 with 0.
  respVarGetInt(&ctx, "$-40", nullptr, &v);
  EXPECT_EQ(v, 0);
}

TEST_F(CmdTest, GetParamKinds) {
  RespCell block[8];
  RespBlockInit(block, 8);
  block[2] = 10, block[3] = 11;
  RespCtx ctx{};
  RespCell* first = nullptr;
  EXPECT_EQ(respGetParam(&ctx, 1, &first), 0);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(respGetParam(nullptr, 1, &first), -9097);
  ctx.pos = "$1";
  EXPECT_EQ(respGetParam(&ctx, 2, &first), -10997);
  ctx.params = block;
  // Kind 1 returns the block's room for values, 8 cells less 2 of header, not the number filled
  // in.
  EXPECT_EQ(respGetParam(&ctx, 1, &first), 6);
  EXPECT_EQ(first, block + 2);
  RespCell v = 0;
  // One call per word: $1 gives block[3], $6 lies past the last cell, x is no parameter, and then
  // the text ends. Each failure has its own code.
  ctx.pos = "$1 $6 x";
  EXPECT_EQ(respGetParam(&ctx, 2, &v), 0);
  EXPECT_EQ(v, 11);
  EXPECT_EQ(respGetParam(&ctx, 2, &v), -10996);
  EXPECT_EQ(respGetParam(&ctx, 2, &v), -2);
  EXPECT_EQ(respGetParam(&ctx, 2, &v), -10993);
  RespCell* cell = nullptr;
  ctx.pos = "$0";
  EXPECT_EQ(respGetParam(&ctx, 3, &cell), 0);
  EXPECT_EQ(cell, block + 2);
  EXPECT_EQ(respGetParam(&ctx, 4, &v), -2);  // no owner
  EXPECT_EQ(respGetParam(&ctx, 9, &v), -1);
  EXPECT_TRUE(Locked(-2));
}

TEST_F(CmdTest, PendingValueOfASequenceOwner) {
  Obj* o = nullptr;
  ASSERT_EQ(ObjAlloc(&o, OBJ_SEQ, sizeof(ObjSeq), OBJA_ROOT), 0);
  reinterpret_cast<ObjSeq*>(o)->signalData = intptr_t(0x123456789);
  RespCtx ctx{};
  ctx.owner = o;
  RespCell v = 0;
  EXPECT_EQ(respGetParam(&ctx, 5, &v), 0);
  EXPECT_EQ(v, intptr_t(0x123456789));
  // Kind 4 clears the pending value, so the next read by kind 5 gives 0.
  EXPECT_EQ(respGetParam(&ctx, 4, &v), 0);
  EXPECT_EQ(respGetParam(&ctx, 5, &v), 0);
  EXPECT_EQ(v, 0);
  Obj* grp = nullptr;
  ASSERT_EQ(ObjAlloc(&grp, OBJ_GRP, sizeof(ObjGrp), OBJA_ROOT), 0);
  ctx.owner = grp;
  EXPECT_EQ(respGetParam(&ctx, 5, &v), -3);
}

TEST_F(CmdTest, KeyValues) {
  char buf[8];
  // The key also matches the tail of a longer one, here "lgroup". The result is the length of the
  // value.
  EXPECT_EQ(respFindKeyValue("lgroup=3 x", "group", buf, sizeof(buf)), 1);
  EXPECT_STREQ(buf, "3");
  EXPECT_EQ(respFindKeyValue("group x=1 group=abc)", "group", buf, sizeof(buf)), 3);
  EXPECT_STREQ(buf, "abc");
  // A buffer of 8 takes six characters of the value, not seven, and the result is the length after
  // the cut.
  EXPECT_EQ(respFindKeyValue("k=0123456789", "k", buf, sizeof(buf)), 6);
  EXPECT_STREQ(buf, "012345");
  EXPECT_EQ(respFindKeyValue("nothing", "k", buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(respFindKeyValue(nullptr, "k", buf, sizeof(buf)), -1);
  EXPECT_EQ(respFindKeyValue("k=1", nullptr, buf, sizeof(buf)), -1);
}

TEST_F(CmdTest, FindLabel) {
  // Labels and text share one object because each target is a distance from the target field's own
  // address, here to text + 2 and text + 5.
  struct {
    RespLabel l[2];
    char text[8] = "abcdefg";
  } t;
  memset(t.l, 0, sizeof(t.l));
  strcpy(t.l[0].name, "go");
  strcpy(t.l[1].name, "Loop");
  t.l[0].target = int32_t(reinterpret_cast<char*>(t.text + 2) - reinterpret_cast<char*>(&t.l[0].target));
  t.l[1].target = int32_t(reinterpret_cast<char*>(t.text + 5) - reinterpret_cast<char*>(&t.l[1].target));
  const char* out = nullptr;
  EXPECT_EQ(respFindLabel(t.l, 2, "LOOP", nullptr, &out), 0);
  EXPECT_EQ(out, t.text + 5);
  EXPECT_EQ(respFindLabel(t.l, 2, "gox", nullptr, &out), -1);
  // "-" stands for no label and has its own result, apart from -1 for a name that is not found.
  EXPECT_EQ(respFindLabel(t.l, 2, "-", nullptr, &out), -2);
  const char* g = "go)";
  EXPECT_EQ(respFindLabel(t.l, 2, g, g + 2, &out), 0);
  EXPECT_EQ(out, t.text + 2);
}

TEST_F(CmdTest, ValueBlocks) {
  RespCell b[4];
  RespBlockInit(b, 4);
  EXPECT_EQ(RespBlockAppend(b, 1), 0);
  EXPECT_EQ(RespBlockAppend(b, 2), 0);
  EXPECT_EQ(RespBlockAppend(b, 3), -1);
  // Cell 1 holds the index of the next free cell: 2 header cells and 2 values make 4, which is
  // also the size, so the third append was refused.
  EXPECT_EQ(b[1], 4);
  // The slot is a plain cell index that counts the header, so 3 is the last one in a block of 4.
  EXPECT_EQ(RespBlockSetSlot(b, 3, 9), 0);
  EXPECT_EQ(RespBlockSetSlot(b, 4, 9), -1);
  EXPECT_EQ(RespBlockSetSlot(nullptr, 2, 9), -1);
}

}  // namespace
