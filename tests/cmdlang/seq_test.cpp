// The seq word: the compiled layout byte for byte, labels and signal entries, sizes, the address
// it reports, and the texts it refuses.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"

using cmdtest::CmdTest;
using cmdtest::TextRun;

namespace {

class SeqTest : public CmdTest {
 protected:
  static Res* Find(const char* name) { return ResFind(nullptr, name, RES_SEQUENCE, nullptr); }
  static const uint8_t* Data(Res* r) { return static_cast<const uint8_t*>(r->data); }
  static RespSeqHead Head(Res* r) {
    RespSeqHead h{};
    EXPECT_TRUE(respSeqHead(r, &h));
    return h;
  }
  static const char* Text(Res* r) { return respSeqText(r); }
  static const RespLabel* Labels(Res* r) {
    return reinterpret_cast<const RespLabel*>(Data(r) + 16 + Head(r).textSize);
  }
  // Where word w of signal entry n points, or null when it is 0.
  static const char* SignalWord(Res* r, int n, int w) {
    RespSeqHead h = Head(r);
    const uint8_t* at = Data(r) + 16 + h.textSize + 20 * h.labelCount + 12 * n + 4 * w;
    int32_t off;
    memcpy(&off, at, 4);
    return off ? reinterpret_cast<const char*>(at) + off : nullptr;
  }
};

void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, int32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(uint8_t(uint32_t(x) >> (8 * i)));
}

TEST_F(SeqTest, FirstLayoutByteForByte) {
  const std::string src =
      "seq x( alloc(2) signals(1) before( set(a 1) ) frame(1) go: hold(2) br(go) "
      "signal(0 go - go) )";
  ASSERT_EQ(respExecString(src.c_str()), 0);
  Res* r = Find("x");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->data, static_cast<void*>(r + 1));  // the data follows the record
  // The kept text runs from "before(" to the list's ")", which the terminator replaces.
  size_t start = src.find("before(");
  std::string text = src.substr(start, src.size() - 1 - start);
  const uint16_t T = uint16_t(text.size() + 1);
  const uint16_t body = uint16_t(text.find("frame(1)"));
  const size_t hold = text.find("hold(2)");
  std::vector<uint8_t> want;
  for (uint16_t w : {uint16_t(1), uint16_t(16), T, uint16_t(8), uint16_t(0), body, uint16_t(1),
                     uint16_t(1)})
    Put16(want, w);
  want.insert(want.end(), text.begin(), text.end());
  want.push_back(0);
  const char label[16] = "go";
  want.insert(want.end(), label, label + 16);
  const size_t targetAt = want.size();  // offsets count from their own field
  Put32(want, int32_t(16 + hold - targetAt));
  const size_t entryAt = want.size();
  Put32(want, int32_t(16 + hold - entryAt));      // word 0: the first label
  Put32(want, int32_t(16 + hold - entryAt - 4));  // word 1: the third
  Put32(want, 0);                                  // word 2: the second, "-"
  ASSERT_EQ(want.size(), size_t(16 + T + 20 + 12));
  EXPECT_EQ(std::vector<uint8_t>(Data(r), Data(r) + want.size()), want);
  EXPECT_EQ(std::string(Text(r) + 8, 8), "set(a 1)");
  EXPECT_EQ(RespLabelTarget(&Labels(r)[0]), Text(r) + hold);
  EXPECT_EQ(SignalWord(r, 0, RESP_SIGNAL_BEFORE), Text(r) + hold);
  EXPECT_EQ(SignalWord(r, 0, RESP_SIGNAL_JUMP), Text(r) + hold);
  EXPECT_EQ(SignalWord(r, 0, RESP_SIGNAL_AFTER), nullptr);
  EXPECT_TRUE(Lockups().empty());
}

TEST_F(SeqTest, SecondLayoutKeepsOnlyTheTerminator) {
  ASSERT_EQ(respExecString("seq s( alloc(1) )"), 0);
  Res* r = Find("s");
  ASSERT_NE(r, nullptr);
  const uint8_t want[17] = {1, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(Data(r), want, sizeof(want)), 0);
  ObjSeqInfo info;
  ASSERT_EQ(ObjGetHooks()->seqInfo(r, &info), 0);
  EXPECT_STREQ(info.text, "");
  EXPECT_EQ(info.startText, nullptr);
  EXPECT_EQ(info.localsSize, 12u);
}

TEST_F(SeqTest, LabelsQuotedLabelsAndStartBodies) {
  ASSERT_EQ(respExecString("seq q( start( ignored ) one: hold(1) \"two:\"  sleep(1) )"), 0);
  Res* r = Find("q");
  ASSERT_NE(r, nullptr);
  RespSeqHead h = Head(r);
  EXPECT_STREQ(Text(r) + h.bodyAt, "one: hold(1) \"two:\"  sleep(1) ");
  EXPECT_EQ(h.bodyAt, 0);  // the body begins the kept text
  ASSERT_EQ(h.labelCount, 2);
  EXPECT_STREQ(Labels(r)[0].name, "one");
  EXPECT_STREQ(RespLabelTarget(&Labels(r)[0]), "hold(1) \"two:\"  sleep(1) ");
  EXPECT_STREQ(Labels(r)[1].name, "two");  // a quoted text ending in ':' counts as a label
  EXPECT_STREQ(RespLabelTarget(&Labels(r)[1]), "sleep(1) ");
  // A long label is cut to 15 characters.
  ASSERT_EQ(respExecString("seq l( frame(0) abcdefghijklmnopqrst: nop() )"), 0);
  EXPECT_STREQ(Labels(Find("l"))[0].name, "abcdefghijklmno");
}

TEST_F(SeqTest, EachSequenceTakesSignalsFromItsOwnList) {
  ASSERT_EQ(respExecString("seq a( signals(2) signal(7 go go go) signal(0 go - -) frame(0) "
                           "go: hold(1) ) "
                           "seq b( signals(1) frame(0) go: sleep(1) signal(0 - nope go) )"),
            0);
  Res* a = Find("a");
  Res* b = Find("b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // signal(7 ...) is past the two entries: ignored, and the pass goes on to signal(0 ...).
  EXPECT_STREQ(SignalWord(a, 0, RESP_SIGNAL_BEFORE), "hold(1) ");
  EXPECT_EQ(SignalWord(a, 0, RESP_SIGNAL_JUMP), nullptr);
  EXPECT_EQ(SignalWord(a, 1, RESP_SIGNAL_BEFORE), nullptr);
  EXPECT_EQ(SignalWord(b, 0, RESP_SIGNAL_BEFORE), nullptr);
  EXPECT_EQ(SignalWord(b, 0, RESP_SIGNAL_AFTER), nullptr);  // no such label
  EXPECT_STREQ(SignalWord(b, 0, RESP_SIGNAL_JUMP), "sleep(1) signal(0 - nope go) ");
}

TEST_F(SeqTest, DeclaredSizeLeavesZerosAndCopiesNothingAfterTheList) {
  ASSERT_EQ(respExecString("seq z( size(64) frame(0) ) set(str1 after)"), 0);
  Res* r = Find("z");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Head(r).textSize, 64);
  EXPECT_STREQ(Text(r), "frame(0) ");
  for (int i = int(strlen(Text(r))); i < 64; i++) EXPECT_EQ(Text(r)[i], 0) << i;
  EXPECT_STREQ(respStrVar(1), "after");
}

TEST_F(SeqTest, StatementsInTheListRunWhileCompiling) {
  ASSERT_EQ(respExecString("seq y( set(str1 ran) cleanup( set(str2 c) ) frame(0) )"), 0);
  EXPECT_STREQ(respStrVar(1), "ran");
  EXPECT_TRUE(Locked(RESP_LOCKUP_SEQ_STATEMENT));
  Res* r = Find("y");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(strncmp(Text(r), "set(str1 ran)", 13), 0);  // the text begins at the statement
  EXPECT_STREQ(Text(r) + Head(r).cleanupAt, "set(str2 c) ) frame(0) ");
  // A statement that fails ends the compile with its code.
  EXPECT_EQ(respExecString("seq w( bogus(1) frame(0) )"), Q7_ERR_SYNTAX);
  EXPECT_EQ(Find("w"), nullptr);
}

// A statement that jumps while compiling would scatter the sequence's parts over texts.
TEST_F(SeqTest, StatementsThatMoveTheReadingBackAreRefused) {
  struct {  // labels beside their text, as in a compiled sequence
    char text[80] = "back: seq j( br(back) frame(0) ) seq k( br(ahead) frame(0) ahead: )";
    RespLabel labels[2] = {};
  } p;
  strcpy(p.labels[0].name, "back");
  RespLabelSetTarget(&p.labels[0], p.text);
  strcpy(p.labels[1].name, "ahead");
  RespLabelSetTarget(&p.labels[1], strstr(p.text, "ahead:") + 6);
  TextRun run;
  run.params.labels = p.labels;
  run.params.labelCount = 2;
  EXPECT_EQ(run(p.text), Q7_ERR_SYNTAX);
  EXPECT_EQ(Find("j"), nullptr);
  EXPECT_EQ(run(strstr(p.text, "seq k")), Q7_END_OF_TEXT);  // forward in the same text is taken
  Res* k = Find("k");
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(Text(k), "br(ahead) frame(0) ahead: ");
}

TEST_F(SeqTest, ReportsTheWholeAddressOfItsData) {
  TextRun run;
  ASSERT_EQ(run("seq m( frame(0) )"), Q7_END_OF_TEXT);
  Res* r = Find("m");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(run.results[2], reinterpret_cast<RespCell>(r->data));
  ASSERT_EQ(strncmp(run.msg, "0x", 2), 0);
  const char* end = strchr(run.msg, ' ');
  ASSERT_NE(end, nullptr);
  RespCell* back = respVarRef(nullptr, run.msg, end);  // the "0x" reader takes it back whole
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, reinterpret_cast<RespCell>(r->data));
  EXPECT_GT(uintptr_t(*back), uintptr_t(UINT32_MAX));  // else the test proves nothing
}

TEST_F(SeqTest, RefusedTextsMakeNoSequence) {
  const std::string big = "seq x( frame(0) " + std::string(70000, 'a') + " )";
  const std::string manyLabels = [] {
    std::string s = "seq x( frame(0) ";
    for (int i = 0; i < 13000; i++) s += "a: ";
    return s + ")";
  }();
  const struct {
    std::string text;
    int lockup;
  } kCases[] = {
      {"seq x( frame(0) hold(1)", RESP_LOCKUP_SEQ_UNENDED},  // ends inside the list
      {"seq x( alloc(2)", RESP_LOCKUP_SEQ_UNENDED},
      {"seq x(", RESP_LOCKUP_SEQ_UNENDED},
      {"seq", RESP_LOCKUP_SEQ_UNENDED},
      {"seq x frame(0) )", Q7_ERR_SYNTAX},
      {"seq x( alloc 2 ) )", Q7_ERR_SYNTAX},
      {"seq x( alloc(2 3) )", Q7_ERR_SYNTAX},
      {"seq x( alloc(-1) )", Q7_ERR_SYNTAX},
      {"seq x( alloc(16382) )", Q7_ERR_SYNTAX},  // 4n + 8 past 16 bits
      {"seq x( size(65536) )", Q7_ERR_SYNTAX},
      {"seq x( signals(65536) )", Q7_ERR_SYNTAX},
      {"seq x( before set(a 1) )", Q7_ERR_SYNTAX},
      {"seq x( start frame(0) )", Q7_ERR_SYNTAX},
      {"seq x( signal 0 )", Q7_ERR_SYNTAX},
      {"seq x( signals(1) frame(0) go: signal(0 go go) )", Q7_ERR_SYNTAX},
      {"seq x( signals(1) frame(0) go: signal(0 go go go go) )", Q7_ERR_SYNTAX},
      {"seq x( frame(0) signal go )", Q7_ERR_SYNTAX},
      {big, Q7_ERR_SYNTAX},  // the text does not fit its 16-bit size
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    TearDown();
    SetUp();
    EXPECT_EQ(respExecString(c.text.c_str()), Q7_ERR_SYNTAX);
    EXPECT_TRUE(Locked(c.lockup));
    EXPECT_EQ(Find("x"), nullptr);
  }
  EXPECT_EQ(respExecString(manyLabels.c_str()), 0);  // 13000 labels still fit
  EXPECT_EQ(Head(Find("x")).labelCount, 13000);
}

}  // namespace
