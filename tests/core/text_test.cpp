/*
 * Pins down the exact results of the string helpers, from formatting and copying to scanning,
 * matching, number parsing and digit grouping, including many places where they differ from the C
 * library. Sizes count the terminator. Where a function takes a start and an end, the end is
 * excluded, and a null end mostly means that the text runs to its terminator. The comparing and
 * matching functions return 0 for a match, as strcmp does.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text.h"

namespace {

// Formats with the buffer size given and returns the text; the count goes to *count.
template <typename... A>
std::string Fmt(int size, int* count, const char* format, A... args) {
  char buf[256];
  // The filler keeps stray zero bytes from standing in for a terminator that StrFormat failed to
  // write. The size passed in must not exceed the 256 bytes of buf.
  memset(buf, 'Z', sizeof buf);
  *count = StrFormat(buf, size, format, args...);
  return std::string(buf);
}

struct IntCase {
  const char* format;
  int value;
  const char* expect;
};

TEST(StrFormat, Integers) {
  // Padding goes in front of the sign even when it is zeros, so -5 in width 4 gives "00-5". %x
  // prints capitals, and %c keeps only the low byte, so 0x141 becomes 0x41, 'A'.
  const IntCase cases[] = {
      {"%d", 42, "42"},        {"%i", -7, "-7"},          {"%08x", 255, "000000FF"},
      {"%x", -1, "FFFFFFFF"},  {"%4d", -5, "  -5"},       {"%04d", -5, "00-5"},
      {"%c", 0x141, "A"},      {"%d", -2147483647 - 1, "-2147483648"},
      {"[%3d]", 12345, "[12345]"}, {"%5%", 0, "%"},
  };
  for (const IntCase& c : cases) {
    int n = 0;
    std::string s = Fmt(64, &n, c.format, c.value);
    EXPECT_EQ(s, c.expect) << c.format;
    EXPECT_EQ(n, (int)strlen(c.expect)) << c.format;
  }
}

struct RealCase {
  const char* format;
  double value;
  const char* expect;
};

TEST(StrFormat, RealsTruncateTheFraction) {
  // The fraction is cut, not rounded: 0.29 is stored slightly low, so its hundredths come to 28.
  // The width covers only the sign and whole part, so "%5.2f" pads "3" to five places and then
  // adds ".14". Without a precision there are two decimals, or none for a whole number, and a
  // precision of 0 still prints one. Whole parts too large for an int stop at 2147483647.
  const RealCase cases[] = {
      {"%f", 1.5, "1.50"},     {"%f", 0.29, "0.28"},      {"%f", -0.5, "-0.50"},
      {"%f", 2.0, "2"},        {"%.2f", 2.0, "2.00"},     {"%f", 2.05, "2.04"},
      {"%5.2f", 3.14159, "    3.14"}, {"%.0f", 3.14159, "3.1"}, {"%.1f", 3.19, "3.1"},
      {"%g", -12.75, "-12.75"}, {"%.3f", 1.05, "1.050"},   {"%f", 1e12, "2147483647.99"},
      {"%04f", -0.25, "00-0.25"},
      {"%.20f", 1e300, "2147483647.99999999999999999999"},  // long precision, value past 32 bits
      {"%.20f", 0.5, "0.50000000000000000000"},
  };
  for (const RealCase& c : cases) {
    int n = 0;
    EXPECT_EQ(Fmt(64, &n, c.format, c.value), c.expect) << c.format << " " << c.value;
  }
}

TEST(StrFormat, StringsAndRanges) {
  int n = 0;
  EXPECT_EQ(Fmt(5, &n, "%s", "abcdefgh"), "abcd");
  // The count is what was written, not the length that would have been needed as with snprintf.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Fmt(64, &n, "<%s>", (const char*)nullptr), "<>");
  EXPECT_EQ(Fmt(64, &n, "%10s|", "ab"), "ab|");  // width ignored for strings
  const char* t = "hello world";
  // %S takes two pointers, the start and the excluded end, so t to t + 5 gives "hello".
  EXPECT_EQ(Fmt(64, &n, "%S|%d", t, t + 5, 9), "hello|9");
  // A null or reversed range prints nothing but still takes both pointers.
  EXPECT_EQ(Fmt(64, &n, "%S|%d", t + 5, t, 9), "|9");
  EXPECT_EQ(Fmt(64, &n, "%S|%d", (const char*)nullptr, t, 9), "|9");
}

TEST(StrFormat, UnsupportedConversionsTakeTheirArgumentAsC) {
  // Each format is followed by the arguments C would take, then the 77 printed by the last %d.
  int n = 0;
  EXPECT_EQ(Fmt(64, &n, "%u|%d", 5u, 77), "|77");
  // Output resumes right after the first unsupported character, here the 'l', so the rest of the
  // conversion appears as text. The argument is still taken with its C type, which keeps the
  // following %d in step.
  EXPECT_EQ(Fmt(64, &n, "%ld|%d", 5L, 77), "d|77");
  EXPECT_EQ(Fmt(64, &n, "%-5s|%d", "x", 77), "5s|77");
  EXPECT_EQ(Fmt(64, &n, "%e|%d", 1.5, 77), "|77");
  EXPECT_EQ(Fmt(64, &n, "%X|%d", 5u, 77), "|77");
  EXPECT_EQ(Fmt(64, &n, "%lld|%d", 5LL, 77), "ld|77");
  // Both the width 3 and the value 4 are taken, though neither is printed.
  EXPECT_EQ(Fmt(64, &n, "%*d|%d", 3, 4, 77), "d|77");
  EXPECT_EQ(Fmt(64, &n, "%p|%d", (void*)&n, 77), "|77");
  EXPECT_EQ(Fmt(64, &n, "%+d|%d", 5, 77), "d|77");
  EXPECT_EQ(Fmt(64, &n, "%y|%d", 77), "|77");  // not a C conversion: nothing taken
  EXPECT_EQ(Fmt(64, &n, "%lf|%d", 2.5, 77), "f|77");
}

TEST(StrFormat, BoundsAndTerminators) {
  int n = 0;
  EXPECT_EQ(Fmt(1, &n, "abc"), "");
  EXPECT_EQ(n, 0);
  char buf[4] = {'x', 'y', 'z', 'w'};
  // A size of zero or less leaves the buffer untouched, without even a terminator.
  EXPECT_EQ(StrFormat(buf, 0, "abc"), 0);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(StrFormat(buf, -3, "abc"), 0);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(Fmt(4, &n, "%d", 123456), "123");
  // The width is cut to the three characters that fit, so the digit still shows; cutting the
  // finished text would leave only blanks.
  EXPECT_EQ(Fmt(4, &n, "%8d", 5), "  5");
  EXPECT_EQ(Fmt(64, &n, "100%%"), "100%");
  EXPECT_EQ(Fmt(64, &n, "ab%"), "ab");   // a lone '%' at the end ends the output
  EXPECT_EQ(Fmt(64, &n, "ab%5"), "ab");
  EXPECT_EQ(Fmt(6, &n, "%f", 12.5), "12.50");
  EXPECT_EQ(Fmt(5, &n, "%f", 12.5), "12.5");
}

TEST(StrFormat, Prefixes) {
  char buf[16] = "n=";
  // Both <-cat> and <-scr> append to the text in the buffer, and the result counts only the added
  // characters.
  EXPECT_EQ(StrFormat(buf, sizeof buf, "<-cat>%d", 7), 1);
  EXPECT_STREQ(buf, "n=7");
  EXPECT_EQ(StrFormat(buf, sizeof buf, "<-scr>%s", "abc"), 3);
  EXPECT_STREQ(buf, "n=7abc");
  EXPECT_EQ(StrFormat(buf, 8, "<-cat>%s", "xyz"), 1);  // room for one more, then the terminator
  EXPECT_STREQ(buf, "n=7abcx");
  // An unknown prefix is dropped as well, but the output starts at the front of the buffer again.
  EXPECT_EQ(StrFormat(buf, sizeof buf, "<-xyz>ab"), 2);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(StrFormat(buf, sizeof buf, "<-cat"), 0);  // no '>': the whole format is the prefix
  EXPECT_STREQ(buf, "ab");
  // A full buffer that holds no terminator is left alone.
  char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(StrFormat(full, 4, "<-cat>x"), 0);
  EXPECT_EQ(memcmp(full, "abcd", 4), 0);
}

TEST(StrCopy, SizesAndResults) {
  char buf[16];
  EXPECT_EQ(StrCopy(buf, "abcdef", 4), 3);
  EXPECT_STREQ(buf, "abc");
  // Size 0 means no limit here, unlike in StrFormat, so the buffer must be large enough for the
  // whole text.
  EXPECT_EQ(StrCopy(buf, "abcdef", 0), 6);
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_EQ(StrCopy(buf, "abc", 1), 0);
  EXPECT_STREQ(buf, "");
  // Gives the buffer some text, so that the empty string after the next call must come from
  // StrCopy.
  strcpy(buf, "q");
  EXPECT_EQ(StrCopy(buf, "abc", -2), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(StrCopy(nullptr, "abc", 4), 0);
  // A result equal to the size means the text was cut: "abcdef" gives 3 though two characters are
  // stored, while "ab" just fits and gives 2.
  EXPECT_EQ(StrCopyUntil(buf, "abcdef", nullptr, 3), 3);
  EXPECT_STREQ(buf, "ab");
  const char* t = "abcdef";
  EXPECT_EQ(StrCopyUntil(buf, t, t + 2, 16), 2);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(StrCopyUntil(buf, "ab", nullptr, 3), 2);
  // A null start stores an empty string yet returns 1, so this result is not a length.
  EXPECT_EQ(StrCopyRange(buf, nullptr, nullptr, 8), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(StrCopyRange(buf, t + 1, t + 4, 0), 3);
  EXPECT_STREQ(buf, "bcd");
  EXPECT_EQ(StrCopyRange(buf, t, nullptr, 3), 2);
  EXPECT_STREQ(buf, "ab");
}

TEST(StrAppend, BoundedAndTerminated) {
  char buf[8] = "ab";
  EXPECT_EQ(StrAppend2(buf, "cd", nullptr, sizeof buf), 4);
  // The result is the new total length. Six characters are in place after "ef", so only the 'g' of
  // the second text fits before the terminator.
  EXPECT_EQ(StrAppend2(buf, "ef", "ghij", sizeof buf), 7);
  EXPECT_STREQ(buf, "abcdefg");
  char path[32] = "";
  const char* a = "/q7/xyz";
  // The range a to a + 3 supplies "/q7", and 3 + 8 characters make 11.
  EXPECT_EQ(StrJoinPath(path, a, a + 3, "/file.cf", nullptr, sizeof path), 11);
  EXPECT_STREQ(path, "/q7/file.cf");
  char raw[3] = {'x', 'y', 'z'};
  EXPECT_EQ(StrAppend2(raw, "q", nullptr, 3), 2);  // an unterminated buffer is cut to fit
  EXPECT_STREQ(raw, "xy");
}

TEST(StrScan, FindersAndTokens) {
  const char* t = "  name = value";
  EXPECT_EQ(StrSkipSpace(t), t + 2);
  const char* sp = "ab\tc";
  EXPECT_EQ(StrFindSpace(sp), sp + 2);
  EXPECT_EQ(StrFindSpace("abc"), nullptr);
  EXPECT_EQ(StrSkipSpace((const char*)nullptr), nullptr);
  EXPECT_STREQ(StrTokenNext(t, "="), "value");
  // The whole run of separators and the blanks after it are skipped.
  EXPECT_STREQ(StrTokenNext("a==  b", "="), "b");
  EXPECT_EQ(StrTokenNext("abc", "="), nullptr);
  EXPECT_EQ(StrTokenNext("a=b", ""), nullptr);
  EXPECT_STREQ(StrFindAnyOf("hello", "ol"), "llo");
  EXPECT_EQ(StrFindAnyOf("hello", ""), nullptr);
  const char* u = "abcabc";
  // The 'c' is at u + 2, which is the excluded end.
  EXPECT_EQ(StrFindChar(u, u + 2, 'c'), nullptr);
  EXPECT_EQ(StrFindChar(u, nullptr, 'c'), u + 2);
  EXPECT_EQ(StrFindChar(u + 3, u + 3, 'a'), nullptr);
  EXPECT_EQ(StrFindLastChar(u, nullptr, 'b'), u + 4);
  // The text to look for comes first and the text to search second, the reverse of strstr.
  EXPECT_STREQ(StrFindNoCase("CAB", "xxcabz"), "cabz");
  EXPECT_STREQ(StrFindNoCase("", "x"), "x");
  EXPECT_EQ(StrFindNoCase("a", ""), nullptr);
  // The scan starts on the opening quote, passes over the escaped one, and stops on the closing
  // quote rather than after it.
  EXPECT_STREQ(StrFindQuoteEnd("\"a\\\"b\" rest"), "\" rest");
  EXPECT_STREQ(StrSkipSet("aabxc", "ab"), "xc");
}

TEST(StrScan, ScanToken) {
  struct Case {
    const char* text;
    int stop;
    const char* set;
    const char* rest;
  };
  // A set starting with '+' lists the characters a token may hold; without the '+' it lists those
  // that end it. A backslash takes the next character along, and quotes keep blanks inside the
  // token, but a stop character ends it even within quotes. An open quote or a final backslash
  // runs to the terminator.
  const Case cases[] = {
      {"obj_1.x=5", 0, nullptr, "=5"},
      {"a\\ b c", 0, nullptr, " c"},
      {"\"q u\"x y", 0, nullptr, " y"},
      {"abc)d", ')', nullptr, ")d"},
      {"\"a)\")", ')', nullptr, ")\")"},
      {"123abc", 0, "+0123456789", "abc"},
      {"123", 0, "+", "123"},
      {"ab,cd", 0, ",", ",cd"},
      {"\"open", 0, nullptr, ""},
      {"ab\\", 0, nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(StrScanToken(c.text, c.stop, c.set), c.rest) << c.text;
  // The ';' inside the quotes does not end the token; the one after them does.
  EXPECT_STREQ(StrScanCommandToken("a\"b;c\"d;e"), ";e");
}

TEST(StrCompare, NoCaseAndRanges) {
  EXPECT_EQ(StrEqualNoCase("Hello", "hELLO"), 0);
  EXPECT_NE(StrEqualNoCase("a", "b"), 0);
  EXPECT_EQ(StrEqualNoCase(nullptr, "a"), 1);
  const char* a = "ABCdef";
  const char* b = "abcxyz";
  EXPECT_EQ(StrCompareNoCaseRange(a, nullptr, b, nullptr, 3), 0);
  // The limit now reaches the fourth characters, 'd' and 'x', which differ.
  EXPECT_EQ(StrCompareNoCaseRange(a, nullptr, b, nullptr, 4), 1);
  EXPECT_EQ(StrCompareNoCaseRange(a, a + 3, b, b + 3, 100), 0);
  EXPECT_EQ(StrCompareNoCaseRange(a, a + 3, b, b + 4, 100), 1);
  EXPECT_EQ(StrCompareNoCaseRange("ab", nullptr, "AB", nullptr, 100), 0);
  EXPECT_EQ(StrCompareNoCaseRange("ab", nullptr, "abc", nullptr, 100), 1);
  EXPECT_EQ(StrCompareNoCaseRange("x", nullptr, "y", nullptr, 0), 0);
  // A '?' in the pattern stands for one character, and text beyond the pattern is ignored.
  EXPECT_EQ(StrMatchPrefixWild("Q?AD", "qnad-rest"), 0);
  EXPECT_EQ(StrMatchPrefixWild("QNAD", "QN"), 1);
  // Entry 0 is a placeholder, because index 0 is also the answer for a name that is not found. The
  // null pointer ends the table.
  const char* const table[] = {"", "create", "kill", "mark", nullptr};
  EXPECT_EQ(StrTableIndex(table, "KILL", nullptr), 2);
  const char* w = "markx";
  EXPECT_EQ(StrTableIndex(table, w, w + 4), 3);
  EXPECT_EQ(StrTableIndex(table, "load", nullptr), 0);
  EXPECT_EQ(StrTableIndex(table, nullptr, nullptr), 0);
}

TEST(StrWildMatch, Table) {
  struct Case {
    const char* pattern;
    int patternLen;  // -1: terminated
    const char* name;
    int nameLen;
    int expect;
  };
  // '#' takes a run of digits but needs at least one, '*' may take nothing, and '?' needs exactly
  // one character. With a pattern end but no name end, the pattern only has to match the start of
  // the name, so "abc" fits "abcd"; giving both ends makes the lengths count again.
  const Case cases[] = {
      {"ab#", -1, "ab12", -1, 0},   {"ab#", -1, "ab", -1, 1},     {"a?c", -1, "ABC", -1, 0},
      {"abc", -1, "abcd", -1, 1},   {"abc", 3, "abcd", -1, 0},    {"abc*", -1, "abc", -1, 0},
      {"abc*", -1, "abcdef", -1, 0}, {"*", -1, "", -1, 0},        {"a?", -1, "a", -1, 1},
      {"ab#x", -1, "ab123x", -1, 0}, {"ab#x", -1, "abx", -1, 1},  {"abc", -1, "abd", -1, 1},
      {"abc", 3, "abcd", 3, 0},     {"abc", 3, "abcd", 4, 1},     {"abc", -1, "abcd", 3, 0},
      {"", -1, "", -1, 0},          {"", -1, "a", -1, 1},         {"ab", -1, "", -1, 1},
  };
  for (const Case& c : cases) {
    const char* pe = c.patternLen < 0 ? nullptr : c.pattern + c.patternLen;
    const char* ne = c.nameLen < 0 ? nullptr : c.name + c.nameLen;
    EXPECT_EQ(StrWildMatch(c.pattern, pe, c.name, ne), c.expect)
        << c.pattern << "/" << c.patternLen << " vs " << c.name << "/" << c.nameLen;
  }
}

TEST(StrParseNumber, TypesAndStops) {
  // The type letter decides how many bytes are stored through the last pointer, so it must agree
  // with the variable; 'd' means double, not decimal. Base 0 reads decimal unless the text starts
  // with "0x". The result points at the first character not used.
  int32_t i = 0;
  EXPECT_STREQ(StrParseNumber("0x1F;", nullptr, 'i', 0, &i), ";");
  EXPECT_EQ(i, 31);
  float f = 0;
  StrParseNumber("-12.5", nullptr, 'f', 0, &f);
  EXPECT_FLOAT_EQ(f, -12.5f);
  double d = 0;
  EXPECT_STREQ(StrParseNumber("12,5", nullptr, 'd', 0, &d), ",5");
  EXPECT_DOUBLE_EQ(d, 12.0);
  // Every digit accumulates; a second '.' restarts the divisor.
  StrParseNumber("1.2.5", nullptr, 'd', 0, &d);
  // The digits make 125 and one of them follows the last '.', so 125 / 10 = 12.5.
  EXPECT_DOUBLE_EQ(d, 12.5);
  EXPECT_STREQ(StrParseNumber("1e5", nullptr, 'd', 0, &d), "e5");
  EXPECT_DOUBLE_EQ(d, 1.0);
  uint32_t u = 0;
  StrParseNumber("-42", nullptr, 'u', 0, &u);
  // The minus sign is read but has no effect on the unsigned type.
  EXPECT_EQ(u, 42u);
  int8_t c = 0;
  StrParseNumber("300", nullptr, 'c', 0, &c);
  // Only the low byte is kept: 300 - 256 = 44.
  EXPECT_EQ(c, (int8_t)44);
  intptr_t p = 0;
  StrParseNumber("0x7fffffffff", nullptr, 'p', 0, &p);
  EXPECT_EQ(p, (intptr_t)0x7fffffffffLL);
  const char* t = "12345";
  EXPECT_EQ(StrParseNumber(t, t + 2, 'i', 0, &i), t + 2);
  EXPECT_EQ(i, 12);
  StrParseNumber("zz", nullptr, 'i', 36, &i);
  EXPECT_EQ(i, 35 * 36 + 35);
  // A value other than 0 shows that empty text still stores a zero.
  i = 9;
  StrParseNumber("", nullptr, 'i', 0, &i);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(StrParseNumber(t, nullptr, 'i', 0, nullptr), t);
  EXPECT_EQ(StrParseNumber(nullptr, nullptr, 'i', 0, &i), nullptr);
  // An unknown type letter is an internal fault; the parse goes on as an integer.
  StrParseNumber("77", nullptr, 'z', 0, &i);
  EXPECT_EQ(i, 77);
  EXPECT_STREQ(StrParseInt("-0x10", &i), "x10");  // "0x" only counts at the very start
  EXPECT_EQ(i, 0);
  // A sign is accepted after the prefix, so this reads as minus hexadecimal 10.
  EXPECT_STREQ(StrParseInt("0x-10", &i), "");
  EXPECT_EQ(i, -16);
}

TEST(StrInsertSeparators, Groups) {
  struct Case {
    const char* text;
    int size;
    int group;
    int fromRight;
    int expect;
    const char* result;
  };
  // The result counts the separators added. "1234567" needs 7 + 2 + 1 = 10 bytes, so size 9 gives
  // -2 and leaves the text as it was. Counting from the left puts the short group last, and a
  // group of 0 is refused with -1.
  const Case cases[] = {
      {"1234567", 16, 3, 1, 2, "1,234,567"}, {"123456", 16, 3, 1, 1, "123,456"},
      {"123", 16, 3, 1, 0, "123"},           {"1234567", 16, 3, 0, 2, "123,456,7"},
      {"123456", 16, 3, 0, 1, "123,456"},    {"1234567", 9, 3, 1, -2, "1234567"},
      {"1234567", 10, 3, 1, 2, "1,234,567"}, {"12", 16, 0, 1, -1, "12"},
  };
  for (const Case& c : cases) {
    char buf[32];
    strcpy(buf, c.text);
    EXPECT_EQ(StrInsertSeparators(buf, c.size, ',', c.group, c.fromRight), c.expect) << c.text;
    EXPECT_STREQ(buf, c.result) << c.text;
  }
  EXPECT_EQ(StrInsertSeparators(nullptr, 8, ',', 3, 1), -1);
}

}  // namespace
