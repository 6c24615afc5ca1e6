// Text operations of the base library.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/base/bstr.h"
#include "core/base/dlist.h"

namespace {

// Checks the text helpers with literal cases, mostly on small caller-owned buffers whose size is
// passed along. Readers return the index where the next read starts, so several tests feed one
// result into the next call; other helpers return a count, a length or a negative code. Buffers
// prefilled with 'Z' show whether a write went past the stated size. The UTF-16 converters can
// also allocate the result, which the test then frees. A last test repeats the size checks on
// random text from a fixed seed.
TEST(BaseBStr, Blanks) {
  EXPECT_TRUE(CharIsSpace(' ') && CharIsSpace('\t') && CharIsSpace('\r') && CharIsSpace('\n'));
  // Vertical tab and form feed are not blanks here, unlike with the C library's isspace.
  EXPECT_FALSE(CharIsSpace('\v') || CharIsSpace('\f') || CharIsSpace('a'));
  EXPECT_EQ(TextSkipSpace(" \t\r\nx "), 4);
  EXPECT_EQ(TextSkipSpace(nullptr), 0);
  EXPECT_EQ(TextTokenLength("abc def"), 3);
  EXPECT_EQ(WTextSkipSpace(L"  x"), 2);
  EXPECT_EQ(WTextTokenLength(L"ab\tc"), 2);
  char s[] = "line\r\nmore";
  // The text is cut at the first line-end character, so "more" goes too.
  TextStripEol(s);
  EXPECT_STREQ(s, "line");
  wchar_t w[] = L"w\nx";
  WTextStripEol(w);
  EXPECT_STREQ(w, L"w");
}

TEST(BaseBStr, GetField) {
  char buf[16];
  const char* t = "ab,cd,,ef";
  int end = (int)strlen(t);
  int i = TextGetField(t, 0, end, buf, sizeof buf, ',');
  EXPECT_STREQ(buf, "ab");
  // Index 3 is just past the comma, ready to be the next start.
  EXPECT_EQ(i, 3);
  i = TextGetField(t, i, end, buf, sizeof buf, ',');
  EXPECT_STREQ(buf, "cd");
  i = TextGetField(t, i, end, buf, sizeof buf, ',');
  EXPECT_STREQ(buf, "");
  // The field between the commas at 5 and 6 is empty but still counts, and the index moves on to
  // 7.
  EXPECT_EQ(i, 7);
  i = TextGetField(t, i, end, buf, sizeof buf, ',');
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(i, end);  // no delimiter: where it stopped
  EXPECT_EQ(TextGetField(t, 0, 4, buf, 3, ','), 3);
  EXPECT_EQ(TextGetField(t, 0, 2, buf, sizeof buf, ','), 2);  // the end index bounds it
  EXPECT_STREQ(buf, "ab");
  // A null text, an empty range or a zero size all give 0, the same number as a start index of 0.
  EXPECT_EQ(TextGetField(nullptr, 0, 3, buf, 4, ','), 0);
  EXPECT_EQ(TextGetField(t, 0, 0, buf, 4, ','), 0);
  EXPECT_EQ(TextGetField(t, 0, 3, buf, 0, ','), 0);

  std::string long600(600, 'x');
  char big[512];
  memset(big, 'Z', sizeof big);
  // The buffer keeps 511 characters and a NUL, but the index still passes the whole field, so a
  // cut field does not upset the next read.
  EXPECT_EQ(TextGetField(long600.c_str(), 0, 600, big, sizeof big, ','), 600);
  EXPECT_EQ(strlen(big), 511u);

  wchar_t wb[4];
  // The size counts wide characters, not bytes: three and the terminator fit, and the index lands
  // after the semicolon at 6.
  EXPECT_EQ(WTextGetField(L"abcdef;g", 0, 8, wb, 4, L';'), 7);
  EXPECT_STREQ(wb, L"abc");
}

TEST(BaseBStr, TokensAndChars) {
  char buf[4];
  const char* t = "alpha  beta";
  // "alpha" is cut to three letters, yet the index skips the rest of it and both blanks, to the
  // "b" at 7.
  int i = TextGetToken(t, 0, (int)strlen(t), buf, sizeof buf);
  EXPECT_STREQ(buf, "alp");
  EXPECT_EQ(i, 7);
  i = TextGetToken(t, i, (int)strlen(t), buf, sizeof buf);
  EXPECT_STREQ(buf, "bet");
  EXPECT_EQ(i, 11);
  // Bad arguments give -1 here, where TextGetField gives 0.
  EXPECT_EQ(TextGetToken(nullptr, 0, 1, buf, 4), -1);
  EXPECT_EQ(TextGetToken(t, 0, 5, buf, 0), -1);

  // The result counts from the start of the text, not from the start index.
  EXPECT_EQ(TextFindChar("abcabc", 2, 6, 'a'), 3);
  EXPECT_EQ(TextFindChar("abcabc", 0, 3, 'x'), -1);
  EXPECT_EQ(TextFindChar("abc", 0, 0, 'a'), -1);
  EXPECT_EQ(TextFindChar("abc", 2, 1, 'a'), -1);
  EXPECT_EQ(TextFindChar(nullptr, 0, 3, 'a'), -1);
  EXPECT_EQ(TextFindChar("ab", 0, 100, 'z'), -1);  // stops at the NUL, not at the bound

  int out = -1;
  // A word with a blank after it gives the index of its last letter, 2 for "one". A word that ends
  // the text gives the index one past its last letter instead.
  EXPECT_EQ(TextWordEnd("one two", 0, &out), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(TextWordEnd("one two", 4, &out), 0);
  EXPECT_EQ(out, 7);  // the NUL
  EXPECT_EQ(TextWordEnd("a\nb", 0, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(TextWordEnd("abc", 3, &out), -1);
  EXPECT_EQ(TextWordEnd("abc", -1, &out), -1);
}

TEST(BaseBStr, FindLine) {
  const char* t = "name=x\nkey:\t  value\r\nkey:second\n";
  int len = (int)strlen(t);
  char buf[32];
  // With the last argument 1 the key and the blanks after it are dropped; with 0 the whole line is
  // returned. The first seven characters are "name=x" and its newline, and the key line ends with
  // the newline at 20, so the next start is 21.
  int i = TextFindLine(t, len, 0, buf, sizeof buf, "key:", 1);
  EXPECT_STREQ(buf, "value");
  EXPECT_EQ(i, 21);
  i = TextFindLine(t, len, i, buf, sizeof buf, "key:", 0);
  EXPECT_STREQ(buf, "key:second");
  EXPECT_EQ(i, len);
  // Starting at the end finds nothing and gives -3, the same as a key that is absent; -1 is kept
  // for bad arguments.
  EXPECT_EQ(TextFindLine(t, len, i, buf, sizeof buf, "key:", 0), -3);
  EXPECT_EQ(TextFindLine(t, len, 0, buf, sizeof buf, "none", 0), -3);
  EXPECT_EQ(TextFindLine(nullptr, len, 0, buf, sizeof buf, "k", 0), -1);
  char tiny[4];
  EXPECT_GT(TextFindLine(t, len, 0, tiny, sizeof tiny, "name", 0), 0);
  EXPECT_STREQ(tiny, "nam");
  std::string longLine = std::string(300, 'k') + "\n";
  char big[400];
  // A line is held to 255 characters even when the buffer has room for 400. The index still passes
  // all 300 and the newline.
  EXPECT_EQ(TextFindLine(longLine.c_str(), (int)longLine.size(), 0, big, sizeof big, "k", 0), 301);
  EXPECT_EQ(strlen(big), 255u);
}

TEST(BaseBStr, SplitAt) {
  char a[8], b[8];
  EXPECT_EQ(TextSplitAt("key=value", "=", a, sizeof a, b, sizeof b), 1);
  EXPECT_STREQ(a, "key");
  EXPECT_STREQ(b, "value");
  // Without a separator the whole text goes to the second buffer and the first becomes empty.
  EXPECT_EQ(TextSplitAt("novalue", "=", a, sizeof a, b, sizeof b), 0);
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "novalue");
  EXPECT_EQ(TextSplitAt("k=v", "=", nullptr, 0, b, sizeof b), 1);
  EXPECT_STREQ(b, "k=v");  // a null first buffer: the whole text
  // Either output may be null. The 11 letters before the separator are cut to seven plus the NUL,
  // and the result is still 1.
  EXPECT_EQ(TextSplitAt("abcdefghijk::x", "::", a, sizeof a, nullptr, 0), 1);
  EXPECT_STREQ(a, "abcdefg");
  EXPECT_EQ(TextSplitAt(nullptr, "=", a, 8, b, 8), -1);
  EXPECT_EQ(TextSplitAt("x", "", a, 8, b, 8), -1);

  wchar_t wa[8], wb[8];
  EXPECT_EQ(WTextSplitAt(L"0123456789=tail", L"=", wa, 8, wb, 8), 1);
  EXPECT_STREQ(wa, L"0123456");
  EXPECT_STREQ(wb, L"tail");
}

TEST(BaseBStr, SplitToList) {
  // Empty items between commas count, but a comma at the very end opens no further item, so ","
  // gives one. Line-end characters are dropped from an item while its leading blank stays. An
  // empty text is refused with -1.
  struct Case {
    const char* text;
    int want;
    std::vector<std::string> items;
  } cases[] = {
      {"a,b,c", 3, {"a", "b", "c"}},
      {"a,,b", 3, {"a", "", "b"}},
      {"a, b\r\n,", 2, {"a", " b"}},
      {",", 1, {""}},
      {"", -1, {}},
  };
  for (const auto& c : cases) {
    DList l;
    DListInit(&l);
    EXPECT_EQ(TextSplitToList(c.text, ',', &l), c.want) << c.text;
    std::vector<std::string> got;
    // The strings are copied out, so the comparison does not depend on the list.
    for (DListNode* n = l.first; n; n = n->next) got.push_back((char*)n->data);
    EXPECT_EQ(got, c.items) << c.text;
    DListClear(&l);
  }
}

TEST(BaseBStr, Paths) {
  int n = -1;
  // Both slash kinds separate; the last one is at 4, so the name starts at 5. The second output is
  // the name's length.
  EXPECT_EQ(PathFindFileName("/a/b\\c.txt", &n), 5);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(PathFindFileName("plain", &n), 0);
  EXPECT_EQ(n, 5);
  char buf[8];
  // The length reported is that of the full name, 12, not of the seven letters that fit.
  EXPECT_STREQ(PathGetFileName("/x/longfilename", buf, sizeof buf, &n), "longfil");
  EXPECT_EQ(n, 12);
  EXPECT_EQ(PathGetFileName(nullptr, buf, 8, nullptr), nullptr);
  // The result leaves out the final slash and the output counts it: "/a/b" is 4, "/a/b/" is 5.
  EXPECT_EQ(PathDirLength("/a/b/c", &n), 4);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(PathDirLength("c", &n), 0);
  EXPECT_EQ(n, 0);

  // Here the length includes the terminator, so "one/two" gives 8 and a path without a directory
  // gives 1. The root keeps its slash.
  struct Case { const char* path; const char* dir; int len; } cases[] = {
      {"/name", "/", 2}, {"one/two/three", "one/two", 8}, {"bare", "", 1}, {"/a/b", "/a", 3},
      {"c:\\x\\y.txt", "c:\\x", 5},
  };
  for (const auto& c : cases) {
    char d[32];
    EXPECT_STREQ(PathGetDir(c.path, d, sizeof d, &n), c.dir) << c.path;
    EXPECT_EQ(n, c.len) << c.path;
  }
  char small[4];
  EXPECT_STREQ(PathGetDir("abcdef/x", small, sizeof small, nullptr), "abc");
}

// The destination is never written past its size, in place or not.
TEST(BaseBStr, ChangeCaseIsBounded) {
  char dst[6];
  memset(dst, 'Z', sizeof dst);
  // The stated size is 4 of the 6 bytes: three letters and the NUL are written, and -2 reports the
  // cut.
  EXPECT_EQ(TextChangeCase("Hello World", dst, 4, 1), -2);
  EXPECT_STREQ(dst, "HEL");
  EXPECT_EQ(dst[4], 'Z');
  EXPECT_EQ(TextChangeCase("MiXeD", dst, sizeof dst, 0), 0);
  EXPECT_STREQ(dst, "mixed");
  // Only ASCII letters change case; the byte 0xE9 passes through as it is.
  char in[] = "a\xe9z";
  EXPECT_EQ(TextChangeCase(in, in, sizeof in, 1), 0);
  EXPECT_STREQ(in, "A\xe9Z");
  EXPECT_EQ(TextChangeCase(nullptr, dst, 6, 0), -1);
  EXPECT_EQ(TextChangeCase("x", dst, 0, 0), -1);
}

TEST(BaseBStr, ReplaceAll) {
  struct Case {
    const char* src;
    const char* pat;
    const char* rep;
    const char* want;
  } cases[] = {
      {"a.b.c", ".", "::", "a::b::c"},
      {"aaaa", "aa", "b", "bb"},  // non-overlapping, left to right
      {"none", "x", "y", "none"},
      {"abc", "", "y", "abc"},    // an empty pattern copies
      {"abcabc", "abc", "", ""},
      {"say \"hi\"", "\"", "\\\"", "say \\\"hi\\\""},
  };
  for (const auto& c : cases) {
    char dst[64];
    EXPECT_EQ(TextReplaceAll(c.src, dst, sizeof dst, c.pat, c.rep), 0) << c.src;
    EXPECT_STREQ(dst, c.want) << c.src;
  }
  // In place, growing.
  char buf[32] = "a\\b$c";
  // Inserted text is not searched again, or doubling a backslash would never end. Backslashes must
  // be doubled before the dollar sign is escaped, since the other order would double the newly
  // added one too.
  EXPECT_EQ(TextReplaceAll(buf, buf, sizeof buf, "\\", "\\\\"), 0);
  EXPECT_EQ(TextReplaceAll(buf, buf, sizeof buf, "$", "\\$"), 0);
  EXPECT_STREQ(buf, "a\\\\b\\$c");
  // Cut at the destination's size; the byte after it untouched.
  char small[8];
  memset(small, 'Z', sizeof small);
  // Eight characters are wanted and five fit, so the cut may fall inside a replacement.
  EXPECT_EQ(TextReplaceAll("xxxx", small, 6, "x", "yy"), -2);
  EXPECT_STREQ(small, "yyyyy");
  EXPECT_EQ(small[6], 'Z');
  std::string big(5000, 'a');
  // Exactly enough: 5000 times 4 characters plus the NUL.
  std::vector<char> out(20001);
  EXPECT_EQ(TextReplaceAll(big.c_str(), out.data(), (int)out.size(), "a", "bcde"), 0);
  EXPECT_EQ(strlen(out.data()), 20000u);
  EXPECT_EQ(TextReplaceAll(nullptr, small, 8, "a", "b"), -1);
  EXPECT_EQ(TextReplaceAll("a", nullptr, 8, "a", "b"), -1);
}

TEST(BaseBStr, Hex) {
  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_EQ(HexDigitValue('b'), 11);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), 0);
  // A plain number may have up to eight digits, while the 0x form needs exactly eight after the
  // prefix, so "0x1F" gives 0. A bad digit counts as 0, so "1G" is 1 * 16 + 0. A result of 0
  // therefore does not tell a zero from a refused text.
  struct Case { const char* text; uint32_t want; } cases[] = {
      {"0x0000001F", 31}, {"0x1F", 0}, {"1F", 31}, {"FFFFFFFF", 0xFFFFFFFFu},
      {"123456789", 0}, {"", 0}, {"1G", 16}, {"xx0000001F", 0}, {"0xdeadBEEF", 0xDEADBEEFu},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.want) << c.text;
  EXPECT_EQ(HexToInt(nullptr), 0u);
}

TEST(BaseBStr, ParseIntList) {
  // A range may run downwards, as in 8-5. The capacity cuts it short: 1-100 with room for 4 gives
  // 1 to 4.
  struct Case {
    const char* text;
    int cap;
    std::vector<int> want;
  } cases[] = {
      {"1,3,5-8", 16, {1, 3, 5, 6, 7, 8}},
      {"8-5", 16, {8, 7, 6, 5}},
      {" 2 , 4", 16, {2, 4}},
      {"-3", 16, {-3, -2, -1, 0, 1, 2, 3}},
      {"1-100", 4, {1, 2, 3, 4}},
      {"1,x", 4, {1, 0, 0, 0}},  // reading stops moving on; zeros fill the rest
      {"7,", 16, {7}},
      {"1,3-3,9", 16, {1, 3, 3, 9}},  // an empty range adds nothing between its ends
      {"4-5", 16, {4, 5}},
      {"", 16, {}},
  };
  for (const auto& c : cases) {
    // The filler -99 would show up if the count covered an entry that was never written.
    std::vector<int> got(c.cap, -99);
    int n = TextParseIntList(c.text, got.data(), c.cap);
    got.resize(n > 0 ? n : 0);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

TEST(BaseBStr, FormatIntList) {
  // Three or more consecutive values join into a range, while a pair such as 5,6 stays a list.
  struct Case {
    std::vector<int> values;
    const char* want;
  } cases[] = {
      {{1, 3, 5, 6, 7, 8}, "1,3,5-8"}, {{5, 6}, "5,6"}, {{4}, "4"}, {{}, ""},
      {{1, 2, 3, 9, 10}, "1-3,9,10"}, {{-2, -1, 0}, "-2-0"},
  };
  for (const auto& c : cases) {
    char buf[32];
    EXPECT_EQ(TextFormatIntList(buf, c.values.data(), (int)c.values.size(), sizeof buf), 0);
    EXPECT_STREQ(buf, c.want);
  }
  char small[5];
  memset(small, 'Z', sizeof small);
  int v[] = {100, 200, 300};
  // Told of 4 bytes, it can hold "100" and the NUL; the fifth byte must stay as it was.
  TextFormatIntList(small, v, 3, 4);
  EXPECT_STREQ(small, "100");
  EXPECT_EQ(small[4], 'Z');
  EXPECT_EQ(TextFormatIntList(nullptr, v, 3, 4), -1);
}

TEST(BaseBStr, Thousands) {
  // Groups after the first keep their zeros: 1002003004 has "002", not "2".
  struct Case { int v; const char* want; } cases[] = {
      {1234567, "1,234,567"}, {1000, "1,000"}, {999, "999"}, {0, "0"}, {1000000, "1,000,000"},
      {999999999, "999,999,999"}, {1002003004, "1,002,003,004"}, {-1500, "-1,500"},
  };
  for (const auto& c : cases) {
    char buf[20];
    EXPECT_EQ(IntToThousands(c.v, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.want);
    wchar_t wbuf[20];
    EXPECT_EQ(IntToThousandsW(c.v, wbuf, 20), 0);
    std::wstring w(c.want, c.want + strlen(c.want));
    EXPECT_EQ(std::wstring(wbuf), w);
  }
  char tiny[4];
  // A cut result still returns 0, unlike the -2 of TextChangeCase.
  EXPECT_EQ(IntToThousands(1234567, tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "1,2");
}

TEST(BaseBStr, InsertSeparators) {
  // With right set, groups are counted from the end, otherwise from the start. No separator is put
  // at either edge, so six digits in threes get one.
  struct Case { const char* text; int n; int right; const char* want; int count; } cases[] = {
      {"1234567", 3, 1, "1,234,567", 2}, {"123456", 3, 1, "123,456", 1},
      {"1234567", 3, 0, "123,456,7", 2}, {"12", 3, 1, "12", 0}, {"", 2, 0, "", 0},
      {"abcd", 1, 0, "a,b,c,d", 3},
  };
  for (const auto& c : cases) {
    char buf[32];
    strcpy(buf, c.text);
    EXPECT_EQ(TextInsertSeparators(buf, sizeof buf, ',', c.n, c.right), c.count) << c.text;
    EXPECT_STREQ(buf, c.want) << c.text;
  }
  char exact[11] = "1234567";  // needs 7 + 2 + 1 = 10
  // The room is checked before anything moves, so a refusal leaves the text whole.
  EXPECT_EQ(TextInsertSeparators(exact, 9, ',', 3, 1), -2);
  EXPECT_STREQ(exact, "1234567");
  EXPECT_EQ(TextInsertSeparators(exact, 10, ',', 3, 1), 2);
  EXPECT_EQ(TextInsertSeparators(exact, 10, ',', 0, 1), -1);
}

TEST(BaseBStr, FillPattern) {
  char buf[8] = {};
  // Seven bytes take three and a half patterns; the zeroed eighth byte ends the string.
  EXPECT_EQ(MemFillPattern(buf, "ab", 7, 2), 7);
  EXPECT_STREQ(buf, "abababa");
}

TEST(BaseBStr, Utf16AndWide) {
  const uint16_t units[] = {'h', 0xE9, 0x4E2D, 0};
  wchar_t w[3];
  // Only three of the four units fit, so no terminator is written and w is not read as a string.
  EXPECT_EQ(Utf16ToWide(units, 4, w, 3), 3);
  EXPECT_EQ(w[2], (wchar_t)0x4E2D);
  uint16_t back[6];
  EXPECT_EQ(WideToUtf16(L"ab", 2, back, 6), 2);
  EXPECT_EQ(back[1], 'b');
  EXPECT_EQ(back[2], 0);

  wchar_t* buf = nullptr;
  int size = 0;
  // Lengths are in bytes: 8 bytes are four units with the NUL, and four wchar_t of 4 bytes make
  // 16. A null buffer asks the function to allocate, and the caller frees the result.
  EXPECT_EQ(Utf16ToWideBuf(units, 8, &buf, &size, nullptr, nullptr), 0);
  EXPECT_EQ(size, 16);
  EXPECT_STREQ(buf, L"h\u00e9\u4e2d");
  free(buf);
  wchar_t mine[2];
  buf = mine;
  // A caller's buffer needs its size given (-2) and large enough (-3): 8 bytes cannot take 16. One
  // byte is less than a unit and gives -1.
  EXPECT_EQ(Utf16ToWideBuf(units, 8, &buf, nullptr, nullptr, nullptr), -2);
  size = 8;
  EXPECT_EQ(Utf16ToWideBuf(units, 8, &buf, &size, nullptr, nullptr), -3);
  EXPECT_EQ(Utf16ToWideBuf(units, 1, &buf, &size, nullptr, nullptr), -1);
  EXPECT_EQ(Utf16ToWideBuf(units, 8, nullptr, &size, nullptr, nullptr), -1);
  // The buffer is still the caller's, so the size check decides and the failing allocator does not
  // change the result. With a null buffer its failure gives -4.
  EXPECT_EQ(Utf16ToWideBuf(units, 8, &buf, &size, [](size_t) -> void* { return nullptr; }, nullptr),
            -3);
  buf = nullptr;
  EXPECT_EQ(Utf16ToWideBuf(units, 8, &buf, &size, [](size_t) -> void* { return nullptr; }, nullptr),
            -4);

  uint16_t* ubuf = nullptr;
  EXPECT_EQ(WideToUtf16Buf(L"xyz", 16, &ubuf, &size, nullptr, nullptr), 0);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(ubuf[2], 'z');
  EXPECT_EQ(ubuf[3], 0);
  free(ubuf);
  ubuf = nullptr;
  EXPECT_EQ(WideToUtf16Buf(L"x", 3, &ubuf, &size, nullptr, nullptr), -1);

  // A byte length whose wide size passes an int is refused before a unit is read.
  wchar_t room[4];
  buf = room;
  size = (int)sizeof room;
  EXPECT_EQ(Utf16ToWideBuf(units, INT_MAX, &buf, &size, nullptr, nullptr), -3);
  buf = nullptr;
  EXPECT_EQ(Utf16ToWideBuf(units, INT_MAX, &buf, &size, nullptr, nullptr), -4);
  EXPECT_EQ(buf, nullptr);

  wchar_t tw[8];
  EXPECT_EQ(TextToWide(tw, "abc", 8), 3u);
  EXPECT_STREQ(tw, L"abc");
  char tt[8];
  EXPECT_EQ(WideToText(tt, L"abc", 8), 3u);
  EXPECT_STREQ(tt, "abc");
}

// Random texts into heap buffers of exactly the stated size: AddressSanitizer reports any write
// past them, and every result must end inside the buffer.
TEST(BaseBStr, BoundedOutputsOnRandomInput) {
  std::mt19937 rng(1234);
  const char alphabet[] = "ab,-=/\\ \t\r\n0123456789x";
  for (int round = 0; round < 400; round++) {
    std::string text(1 + rng() % 300, ' ');
    // The array's last element is its NUL, which must stay out of the text or it would end early.
    for (char& c : text) c = alphabet[rng() % (sizeof alphabet - 1)];
    int size = 1 + (int)(rng() % 40);
    std::unique_ptr<char[]> out(new char[size]);
    // True when a terminator lies within the stated size.
    auto ends = [&] { return memchr(out.get(), 0, (size_t)size) != nullptr; };
    int len = (int)text.size();
    TextGetField(text.c_str(), 0, len, out.get(), size, ',');
    EXPECT_TRUE(ends());
    TextGetToken(text.c_str(), 0, len, out.get(), size);
    EXPECT_TRUE(ends());
    TextFindLine(text.c_str(), len, 0, out.get(), size, "a", 1);
    TextChangeCase(text.c_str(), out.get(), size, 1);
    EXPECT_TRUE(ends());
    TextReplaceAll(text.c_str(), out.get(), size, "a", "xyz");
    EXPECT_TRUE(ends());
    PathGetDir(text.c_str(), out.get(), size, nullptr);
    EXPECT_TRUE(ends());
    PathGetFileName(text.c_str(), out.get(), size, nullptr);
    EXPECT_TRUE(ends());
    std::unique_ptr<char[]> second(new char[size]);
    TextSplitAt(text.c_str(), "=", out.get(), size, second.get(), size);
    EXPECT_TRUE(ends());
    int values[8];
    int n = TextParseIntList(text.c_str(), values, 8);
    EXPECT_LE(n, 8);
    TextFormatIntList(out.get(), values, n, size);
    EXPECT_TRUE(ends());
    IntToThousands((int)rng(), out.get(), size);
    EXPECT_TRUE(ends());
    // Half the size leaves room for the densest case, a separator between all characters: with
    // size 40, 20 + 19 + 1 = 40.
    std::string sep = text.substr(0, size / 2);
    std::unique_ptr<char[]> grow(new char[size]);
    memcpy(grow.get(), sep.c_str(), sep.size() + 1);
    TextInsertSeparators(grow.get(), size, ',', 1 + (int)(rng() % 4), (int)(rng() % 2));
    EXPECT_NE(memchr(grow.get(), 0, (size_t)size), nullptr);
  }
}

}  // namespace
