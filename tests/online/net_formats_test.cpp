// Argument texts, reply rows and record comparison by the client's record formats.
#include <cmath>

#include "online/net_test_support.h"

namespace {

using nettest::Rec;

class NetFormats : public nettest::ClientTest {
 protected:
  // The system's formats fill slots 8..33; a test's own follow, in order.
  int AddFormat(const NetRecordFormat& f) {
    EXPECT_EQ(NetAddRecordFormats(1, &f), 1);
    return next_++;
  }
  int next_ = 34;
};

std::string Arg(int format, const Rec& r, int capacity = 1024, int* rc = nullptr) {
  std::vector<char> out((size_t)capacity);
  int n = NetBuildArgText(format, r.data(), r.size(), out.data(), capacity);
  if (rc) *rc = n;
  return n < 0 ? "<" + std::to_string(n) + ">" : std::string(out.data());
}

TEST_F(NetFormats, GoldenArgumentTextsOfTheSystemFormats) {
  struct Case {
    int format;
    Rec rec;
    const char* text;
  };
  const Case cases[] = {
      {14, Rec(104).text(0, "abc").put<int32_t>(32, 5).put<int32_t>(36, -2).text(40, "x"),
       "'abc', '5', '-2', 'x'"},
      {15, Rec(144).put<uint32_t>(0, 4000000000u).text(4, "A").put<int32_t>(36, 1).text(40, "B")
               .text(72, "C").put<int32_t>(104, 2).put<float>(108, 2.5f).text(112, "D"),
       "'4000000000', 'A', '1', 'B', 'C', '2', '2.500000', 'D'"},
      {17, Rec(36).put<int32_t>(0, 7).text(4, "f.dat"), "'7', 'f.dat'"},
      {23, Rec(84).text(0, "unit").text(32, "eth0").put<uint32_t>(64, 1).put<uint32_t>(68, 2)
               .put<uint32_t>(72, 3).put<uint32_t>(76, 4).put<uint32_t>(80, 5),
       "'unit', 'eth0', '1', '2', '3', '4', '5'"},
      // A text filling its member has no NUL: it ends at the member's size.
      {30, Rec(32).text(0, std::string(32, 'x')), "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'"},
      // Quotes, backslashes and line ends cannot close the value or the call's line.
      {29, Rec(64).text(0, "it's").text(32, "a\\b\nc\r"), "'it\\'s', 'a\\\\b\\nc\\r'"},
      {4, Rec(4).put<int32_t>(0, -17), "'-17'"},
      {0, Rec(0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Arg(c.format, c.rec), c.text) << "format " << c.format;
}

TEST_F(NetFormats, ArgumentTextOfTheSmallKindsAndNestedRecords) {
  NetRecordFormat small = {12, 5, {{NET_MEMBER_CHAR, 1}, {NET_MEMBER_PAD, 1},
                                   {NET_MEMBER_INT16, 1}, {NET_MEMBER_LONG, 1},
                                   {NET_MEMBER_FLOAT, 1}}};
  int s = AddFormat(small);
  Rec r = Rec(12).put<int8_t>(0, -3).put<uint8_t>(1, 0xEE).put<int16_t>(2, -300)
              .put<int32_t>(4, -70000).put<float>(8, 0.25f);
  EXPECT_EQ(Arg(s, r), "'-3', '-300', '-70000', '0.250000'");
  NetRecordFormat outer = {28, 2, {{s, 2}, {NET_MEMBER_INT32, 1}}};
  int o = AddFormat(outer);
  Rec two(28);
  memcpy(two.bytes.data(), r.data(), 12);
  memcpy(two.bytes.data() + 12, r.data(), 12);
  two.put<int32_t>(24, 9);
  EXPECT_EQ(Arg(o, two), "'-3', '-300', '-70000', '0.250000', '-3', '-300', '-70000', "
                         "'0.250000', '9'");
  EXPECT_EQ(NetFormatFieldCount(o), 9);
}

TEST_F(NetFormats, ArgumentTextThatDoesNotFitFailsWhole) {
  Rec r = Rec(104).text(0, "abc").put<int32_t>(32, 5).put<int32_t>(36, 6).text(40, "it's");
  std::string whole = Arg(14, r);
  ASSERT_EQ(whole, "'abc', '5', '6', 'it\\'s'");
  int rc;
  EXPECT_EQ(Arg(14, r, (int)whole.size() + 1, &rc), whole);
  EXPECT_EQ(rc, 4);
  for (int cap : {1, 8, (int)whole.size() - 2, (int)whole.size()}) {
    std::vector<char> out((size_t)cap, 'z');
    EXPECT_EQ(NetBuildArgText(14, r.data(), r.size(), out.data(), cap), NET_FMT_NO_ROOM) << cap;
    EXPECT_EQ(out[0], '\0') << "no cut quote is left behind";
  }
}

TEST_F(NetFormats, RefusedFormatsAndArguments) {
  char out[64];
  Rec r(104);
  EXPECT_EQ(NetBuildArgText(-1, r.data(), r.size(), out, sizeof out), NET_FMT_RANGE);
  EXPECT_EQ(NetBuildArgText(NET_FORMAT_SLOTS, r.data(), r.size(), out, sizeof out), NET_FMT_RANGE);
  EXPECT_EQ(NetBuildArgText(14, nullptr, 0, out, sizeof out), NET_FMT_NULL);
  EXPECT_EQ(NetBuildArgText(14, r.data(), r.size(), nullptr, 0), NET_FMT_NULL);
  EXPECT_EQ(NetBuildArgText(14, r.data(), 103, out, sizeof out), NET_FMT_SHORT);
  // Members past the record's size, a format nesting itself, an unknown kind.
  NetRecordFormat overrun = {8, 1, {{NET_MEMBER_INT32, 3}}};
  int a = AddFormat(overrun);
  NetRecordFormat self = {4, 1, {{next_, 1}}};  // names the slot it lands in
  int b = AddFormat(self);
  NetRecordFormat unknown = {4, 1, {{NET_FORMAT_SLOTS, 1}}};
  int c = AddFormat(unknown);
  for (int f : {a, b, c}) {
    EXPECT_EQ(NetBuildArgText(f, r.data(), r.size(), out, sizeof out), NET_FMT_BAD) << f;
    EXPECT_EQ(NetFormatFieldCount(f), NET_FMT_BAD) << f;
    EXPECT_EQ(NetCompareRecords(f, r.data(), r.data()), NET_FMT_BAD) << f;
  }
}

// ---- reply rows ----

struct Parsed {
  int rc;
  void* rows;
};

Parsed Parse(int format, int maxRows, std::string text, void* own = nullptr) {
  // The text lies in a buffer of exactly its length: no terminator follows it.
  std::vector<char> buf(text.begin(), text.end());
  buf.reserve(buf.size() + 1);
  void* rows = own;
  int rc = NetParseRows(format, maxRows, &rows, buf.data(), (int)buf.size());
  return {rc, rows};
}

TEST_F(NetFormats, RowsOfTheReplyFormats) {
  // Two rows of two text fields, closed by an empty line.
  Parsed p = Parse(29, 0, "ab\tcd\nef\tgh\n\n");
  ASSERT_EQ(p.rc, 2);
  const char* rows = (const char*)p.rows;
  EXPECT_STREQ(rows, "ab");
  EXPECT_STREQ(rows + 32, "cd");
  EXPECT_STREQ(rows + 64, "ef");
  EXPECT_STREQ(rows + 96, "gh");
  NetPoolFree(p.rows);

  // Numbers, a float, and a text that fills its member without a terminator.
  std::string full(40, 'q');
  p = Parse(22, 0, full + "\t-5\tu\t1.5\tv\n\n");
  ASSERT_EQ(p.rc, 1);
  Rec r(104);
  memcpy(r.bytes.data(), p.rows, 104);
  EXPECT_EQ(std::string((const char*)r.data(), 32), std::string(32, 'q'));
  EXPECT_EQ(r.get<int32_t>(32), -5);
  EXPECT_EQ(r.get<float>(68), 1.5f);
  EXPECT_STREQ((const char*)r.data() + 72, "v");
  NetPoolFree(p.rows);

  // The tournament status: reply format 4, one int32.
  p = Parse(4, 0, "17\n\n");
  ASSERT_EQ(p.rc, 1);
  EXPECT_EQ(*(int32_t*)p.rows, 17);
  NetPoolFree(p.rows);

  // The transfer list's records are larger than their members: rows still lie a record apart.
  p = Parse(20, 0, "1\ta\tb\t2\t3\tc\td\n4\te\tf\t5\t6\tg\th\n\n");
  ASSERT_EQ(p.rc, 2);
  EXPECT_EQ(*(uint32_t*)((char*)p.rows + 1036), 4u);
  EXPECT_STREQ((char*)p.rows + 1036 + 108, "h");
  NetPoolFree(p.rows);

  // The end of the buffer ends a reply that has no empty line; its last field has no NUL.
  p = Parse(29, 0, "ab\tcd");
  ASSERT_EQ(p.rc, 1);
  EXPECT_STREQ((const char*)p.rows + 32, "cd");
  NetPoolFree(p.rows);
}

TEST_F(NetFormats, RowsThatDoNotFitAndEmptyReplies) {
  struct Case {
    int format;
    const char* text;
    int rc;
  };
  const Case cases[] = {
      {29, "a\tb\tc\nd\te\tf\n\n", NET_FMT_ROWS_MISMATCH},  // three fields for two
      {29, "a\tb\nc\n\n", NET_FMT_ROWS_MISMATCH},           // rows of different widths
      {29, "a\tb\nc\td\te\n\n", NET_FMT_ROWS_MISMATCH},     // the last row is checked too
      {29, "\n\n", 0},
      {29, "", 0},
      {0, "a\n\n", 0},  // no members
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.format, 0, c.text);
    EXPECT_EQ(p.rc, c.rc) << c.text;
    EXPECT_EQ(p.rows, nullptr) << c.text;
  }
  void* rows = nullptr;
  EXPECT_EQ(NetParseRows(29, 0, &rows, nullptr, 0), NET_FMT_NO_TEXT);
  char t[] = "a\tb\n\n";
  EXPECT_EQ(NetParseRows(29, 0, nullptr, t, 5), NET_FMT_NULL);
  EXPECT_EQ(NetParseRows(300, 0, &rows, t, 5), NET_FMT_RANGE);
}

TEST_F(NetFormats, MaxRowsBoundsTheRowsTaken) {
  Parsed p = Parse(21, 1, "one\ntwo\nthree\n\n");
  ASSERT_EQ(p.rc, 1);
  EXPECT_STREQ((const char*)p.rows, "one");
  NetPoolFree(p.rows);

  // A caller's buffer of two rows, with a guard after it: at most two rows are written.
  std::vector<char> own(3 * 32, '#');
  p = Parse(21, 2, "one\ntwo\nthree\n\n", own.data());
  ASSERT_EQ(p.rc, 2);
  EXPECT_EQ(p.rows, own.data());
  EXPECT_STREQ(own.data() + 32, "two");
  EXPECT_EQ(own[64], '#');
  // A caller's buffer with no row count has no known size: refused.
  p = Parse(21, 0, "one\n\n", own.data());
  EXPECT_EQ(p.rc, NET_FMT_NULL);
  EXPECT_EQ(own[0], 'o');
}

TEST_F(NetFormats, RecordComparison) {
  Rec a = Rec(104).text(0, "t").put<int32_t>(32, 1).text(36, "u").put<float>(68, 1.0f);
  a.text(72, "v");
  Rec b = a;
  EXPECT_EQ(NetCompareRecords(22, a.data(), b.data()), 0);
  b.bytes[10] = 'x';  // after the text's NUL: not part of the text
  EXPECT_EQ(NetCompareRecords(22, a.data(), b.data()), 0);
  Rec c = a;
  c.put<int32_t>(32, 2);
  EXPECT_EQ(NetCompareRecords(22, a.data(), c.data()), 1);
  Rec n = a;
  n.put<float>(68, NAN);
  EXPECT_EQ(NetCompareRecords(22, n.data(), n.data()), 1) << "not a number never equals";
  EXPECT_EQ(NetCompareRecords(22, a.data(), nullptr), NET_FMT_NULL);
  EXPECT_EQ(NetCompareRecords(0, a.data(), c.data()), 0);
}

TEST_F(NetFormats, TablesOfThisSystem) {
  EXPECT_EQ(NetQueryDefGet(8), nullptr);
  EXPECT_EQ(NetQueryDefGet(24), nullptr);
  ASSERT_NE(NetQueryDefGet(18), nullptr);
  EXPECT_STREQ(NetQueryDefGet(18)->procedure, "QNDN_GetTimestamp");
  EXPECT_EQ(NetQueryDefGet(9)->replyFormat, 4);
  EXPECT_EQ(NetQueryDefGet(28)->requestFormat, 33);
  ASSERT_NE(NetTypeHandlerGet(18), nullptr);
  EXPECT_EQ(NetTypeHandlerGet(18)->handle, nullptr);
  // Every format of this system is sound and writes at least one value.
  for (int slot = 0; slot < 34; slot++) {
    const NetRecordFormat* f = NetRecordFormatGet(slot);
    EXPECT_GE(NetFormatFieldCount(slot), 0) << slot;
    if (f->size == 0 || slot == NET_MEMBER_PAD) continue;
    std::vector<uint8_t> zero((size_t)f->size, 0);
    char text[4096];
    EXPECT_GE(NetBuildArgText(slot, zero.data(), f->size, text, sizeof text), 1) << slot;
  }
  EXPECT_EQ(NetFormatFieldCount(24), 18);
  EXPECT_EQ(NetFormatFieldCount(18), 18);
  EXPECT_EQ(NetAddQueryDefs(1, nullptr), -1);
  EXPECT_EQ(NetAddRecordFormats(1, nullptr), -1);
}

}  // namespace
