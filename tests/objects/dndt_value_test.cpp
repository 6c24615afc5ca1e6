// Member paths with bounds, value texts, and whole instances as delimited text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "objects/dndt.h"

namespace {

struct Pair { int x; int y; };
// Must match the header text in SetUp member by member, since tests read through both. With 4-byte
// ints, a is at 0, s at 4, v at 12, and the size is 24.
struct Sample {
  int a;
  char s[8];
  int v[3];
};
// f is at 0, p at 4, list at 12 with 8 bytes per Pair, and tail at 36. Padding to the alignment of
// 4 makes the size 40.
struct Outer {
  float f;
  Pair p;
  Pair list[3];
  uns8 tail;
};

class DndtValue : public ::testing::Test {
 protected:
  void SetUp() override {
    // The aliases aren't part of reg, as the call takes no registry, so they are reset separately
    // to keep one test from affecting the next.
    dndt_reset_aliases();
    ASSERT_EQ(0, dndt_init(&reg, 0, nullptr, nullptr));
    ASSERT_EQ(0, dndt_parse_header(&reg,
                                   "typedef struct { int a; char s[8]; int v[3]; } Sample;\n"
                                   "typedef struct { int x; int y; } Pair;\n"
                                   "typedef struct { float f; Pair p; Pair list[3]; uns8 tail; } Outer;\n"));
    // The tests hand native structs to code that works from the parsed layout. If the sizes
    // differed, that code would read or write at wrong offsets, so the fixture stops here.
    ASSERT_EQ(sizeof(Sample), dndt_find_type(&reg, "Sample")->size);
    ASSERT_EQ(sizeof(Outer), dndt_find_type(&reg, "Outer")->size);
  }
  void TearDown() override { dndt_clear(&reg); }
  // Folds result and error into one string, so a single comparison covers both: a return code of
  // -994 becomes "ERR-994".
  std::string Get(const char* type, const char* path, void* base) {
    char buf[256];
    int rc = dndt_get_member_text(&reg, type, path, base, buf, sizeof(buf));
    return rc == 0 ? std::string(buf) : "ERR" + std::to_string(rc);
  }
  DNDataRegistry reg;
};

TEST_F(DndtValue, MemberPaths) {
  Outer o{};
  DNDataType* t = nullptr;
  DNDataMember* m = nullptr;
  char* base = reinterpret_cast<char*>(&o);
  // p lies at 4 and y at 4 within it, so the address is base + 8. The type and member handed back
  // belong to the last step of the path, not to p.
  EXPECT_EQ(&o.p.y, dndt_member_ptr(&reg, "Outer", "p.y", &o, &t, &m));
  EXPECT_STREQ("int", t->name);
  EXPECT_STREQ("y", m->name);
  // 12 + 2 x 8 + 0 = 28 bytes from the base. Both out parameters may be null.
  EXPECT_EQ(&o.list[2].x, dndt_member_ptr(&reg, "Outer", "list[2].x", &o, nullptr, nullptr));
  EXPECT_EQ(&o.list[1], dndt_member_ptr(&reg, "Outer", "list[1]", &o, &t, &m));
  EXPECT_STREQ("Pair", t->name);
  EXPECT_EQ(&o.tail, dndt_member_ptr(&reg, "Outer", "tail", &o, nullptr, nullptr));
  // A null path means the instance itself.
  EXPECT_EQ(base, dndt_member_ptr(&reg, "Outer", nullptr, &o, &t, nullptr));
  Sample s{};
  EXPECT_EQ(reinterpret_cast<char*>(&s.v) + 8, dndt_member_ptr(&reg, "Sample", "v[2]", &s, nullptr, nullptr));
  // An array named without an index gives the address of its first element.
  EXPECT_EQ(&s.v, dndt_member_ptr(&reg, "Sample", "v", &s, nullptr, &m));
  EXPECT_STREQ("v", m->name);
  // Indexes at or past the count, unknown names and unknown types are errors, never addresses
  // outside the instance.
  const char* bad[] = {"w", "v[3]", "v[-1]", "list[3].x", "p.z", "s[8]", "vv", "", "p.y.z"};
  for (const char* path : bad) EXPECT_EQ(nullptr, dndt_member_ptr(&reg, "Sample", path, &s, nullptr, nullptr)) << path;
  // Sample has no list, so the path in the loop above fails on its name. Here the name exists and
  // the index is what gets refused: list has elements 0 to 2.
  EXPECT_EQ(nullptr, dndt_member_ptr(&reg, "Outer", "list[3].x", &o, nullptr, nullptr));
  EXPECT_EQ(nullptr, dndt_member_ptr(&reg, "Nope", "a", &s, nullptr, nullptr));
  // A plain type counts as an array of one, so [0] is the value itself and [1] is already past it.
  int one = 0;
  EXPECT_EQ(&one, dndt_member_ptr(&reg, "int", "[0]", &one, nullptr, nullptr));
  EXPECT_EQ(nullptr, dndt_member_ptr(&reg, "int", "[1]", &one, nullptr, nullptr));
}

TEST_F(DndtValue, SetAndGetByPath) {
  Sample s;
  // The fill pattern makes stray writes visible: v[0] follows s directly, and it must still read
  // 0x55555555 after the string writes below.
  memset(&s, 0x55, sizeof(s));
  // Leading blanks are skipped and reading stops at the first character that isn't part of the
  // number.
  EXPECT_EQ(0, dndt_set_member_text(&reg, "Sample", "a", &s, "  -42xyz"));
  EXPECT_EQ(-42, s.a);
  EXPECT_EQ(0, dndt_set_member_text(&reg, "Sample", "v[1]", &s, "7"));
  EXPECT_EQ(7, s.v[1]);
  // s has 8 bytes, so seven characters and the terminator are kept. The cut is not reported: the
  // call still returns 0.
  EXPECT_EQ(0, dndt_set_member_text(&reg, "Sample", "s", &s, "abcdefghijk"));
  EXPECT_STREQ("abcdefg", s.s);
  EXPECT_EQ(0x55555555, s.v[0]);  // the string stopped at its member's end
  // A path into the array writes no further than the member's end either.
  EXPECT_EQ(0, dndt_set_member_text(&reg, "Sample", "s[5]", &s, "XYZW"));
  // From s[5] three bytes are left, which hold X, Y and the terminator; Z and W are dropped.
  EXPECT_STREQ("abcdeXY", s.s);
  EXPECT_EQ(0x55555555, s.v[0]);
  EXPECT_EQ("abcdeXY", Get("Sample", "s", &s));
  EXPECT_EQ("7", Get("Sample", "v[1]", &s));
  EXPECT_EQ("ERR-994", Get("Sample", "v[3]", &s));
  EXPECT_EQ(DNDT_EPATH, dndt_set_member_text(&reg, "Sample", "v[3]", &s, "1"));
  EXPECT_EQ(DNDT_EPATH, dndt_set_member_text(&reg, "Sample", "zz", &s, "1"));
  EXPECT_EQ(0, dndt_set_member_wtext(&reg, "Sample", "s", &s, L"wide"));
  EXPECT_STREQ("wide", s.s);
  int bytes = 0x01020304;
  // Copies the bytes as they are, with no text conversion. The length comes from the type, here 4
  // for an int, so the source must hold at least that many.
  EXPECT_EQ(0, dndt_set_member_bytes(&reg, "Sample", "v[2]", &s, &bytes));
  EXPECT_EQ(0x01020304, s.v[2]);
  EXPECT_EQ(DNDT_EPATH, dndt_set_member_bytes(&reg, "Sample", "v[9]", &s, &bytes));
  // An unterminated string is read no further than its member.
  memset(s.s, 'q', sizeof(s.s));
  EXPECT_EQ("qqqqqqqq", Get("Sample", "s", &s));
}

TEST_F(DndtValue, ValueTexts) {
  struct Case {
    const char* type;
    const char* in;
    const char* out;
  };
  // Values that don't fit are reduced, not refused: 300 - 256 = 44 for unsigned char, and -32769 +
  // 65536 = 32767 for short. Unsigned bytes are written with a trailing c, which is accepted on
  // input too, while int8 has none. Pointers and NULL give an empty text and still return 0.
  const Case cases[] = {
      {"uns8", "65", "65c"},        {"uns8", "65c", "65c"},         {"unsigned char", "300", "44c"},
      {"int8", "-5", "-5"},         {"short", "-32769", "32767"},   {"unsigned short", "65535", "65535"},
      {"int", "2147483647", "2147483647"}, {"int", "x", "0"},       {"uns32", "-1", "4294967295"},
      {"int64", "-9223372036854775807", "-9223372036854775807"},
      {"uns64", "18446744073709551615", "18446744073709551615"},
      {"time_t", "4102444800", "4102444800"},  // past 2038: 64 bits
      {"size_t", "5000000000", "5000000000"},
      {"float", "1.5", "1.500000"}, {"float", "1e300", "inf"},
      {"double", "0.25", "0.25000000000000000000"},
      {"char", "Zed", "Z"},         {"void*", "1234", ""},          {"NULL", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.in);
    const DNDataType* t = dndt_find_type(&reg, c.type);
    ASSERT_NE(nullptr, t);
    // One zeroed buffer serves all types, with room and alignment for the 8-byte ones.
    alignas(8) unsigned char value[16] = {};
    // The null member means a single value. With a member, as further down, its count gives the
    // length of the array.
    EXPECT_EQ(0, dndt_value_from_text(t, nullptr, value, c.in));
    char buf[64];
    EXPECT_EQ(0, dndt_value_to_text(t, nullptr, value, buf, sizeof(buf)));
    EXPECT_STREQ(c.out, buf);
  }
  // Pointers are never set from text.
  void* p = &p;
  // p holds its own address, so storing a zero from the text would show.
  dndt_value_from_text(dndt_find_type(&reg, "void*"), nullptr, &p, "0");
  EXPECT_EQ(&p, p);
  // A char array of 4 keeps three characters and the terminator; output is cut to the buffer.
  DNDataMember four = {"char", 0, "s", 0, 4, 4};
  char s4[4];
  const DNDataType* ch = dndt_find_type(&reg, "char");
  dndt_value_from_text(ch, &four, s4, "abcdef");
  EXPECT_STREQ("abc", s4);
  char small[3];
  // Three bytes take "ab" and the terminator, although "abc" is stored.
  dndt_value_to_text(ch, &four, s4, small, sizeof(small));
  EXPECT_STREQ("ab", small);
  // wchar_t arrays take each character and keep their terminator.
  DNDataMember wide = {"wchar_t", 0, "w", 0, 4, 16};
  wchar_t w[4];
  const DNDataType* wt = dndt_find_type(&reg, "wchar_t");
  dndt_value_from_text(wt, &wide, w, "hello");
  EXPECT_EQ(0, wcscmp(L"hel", w));
  wchar_t wout[8];
  // The last argument counts wide characters, not bytes: wout has 8 elements.
  dndt_value_to_wtext(wt, &wide, w, wout, 8);
  EXPECT_EQ(0, wcscmp(L"hel", wout));
  // A buffer of size 0 can't even hold the terminator, so it is refused instead of cut.
  EXPECT_EQ(DNDT_EARG, dndt_value_to_text(ch, nullptr, s4, small, 0));
}

TEST_F(DndtValue, InstanceTexts) {
  Sample s{5, "hi", {1, 2, 3}};
  char buf[128];
  // A char array is one value, an int array one per element: 1 + 1 + 3 = 5 values. The separator
  // follows each of them, the last included.
  ASSERT_EQ(0, dndt_to_text(&reg, "Sample", &s, buf, sizeof(buf), ",", nullptr));
  EXPECT_STREQ("5,hi,1,2,3,", buf);
  Sample r;
  EXPECT_EQ(0, dndt_from_text(&reg, "Sample", &r, buf, ",", nullptr));
  EXPECT_EQ(0, dndt_compare(&reg, "Sample", &s, &r));

  // The text ends after three of the five values. The error doesn't undo what was read, and the
  // members without a value are set to zero: v[1] and v[2] held 2 and 3 from the call before.
  EXPECT_EQ(DNDT_EPARSE, dndt_from_text(&reg, "Sample", &r, "7,abc,4", ",", nullptr));
  EXPECT_EQ(7, r.a);
  EXPECT_STREQ("abc", r.s);
  EXPECT_EQ(4, r.v[0]);
  EXPECT_EQ(0, r.v[1]);
  EXPECT_EQ(0, r.v[2]);

  // Every value is quoted, numbers too, and the separator stays outside the quotes.
  ASSERT_EQ(0, dndt_to_text(&reg, "Sample", &s, buf, sizeof(buf), ",", "'"));
  EXPECT_STREQ("'5','hi','1','2','3',", buf);
  EXPECT_EQ(0, dndt_from_text(&reg, "Sample", &r, buf, ",", "'"));
  EXPECT_EQ(0, dndt_compare(&reg, "Sample", &s, &r));
  // A quoted string may hold the separator.
  EXPECT_EQ(0, dndt_from_text(&reg, "Sample", &r, "'1','a,b','2','3','4',", ",", "'"));
  EXPECT_STREQ("a,b", r.s);
  EXPECT_EQ(4, r.v[2]);

  Outer o{2.5f, {1, 2}, {{3, 4}, {5, 6}, {7, 8}}, 9};
  // Nested records and arrays of records are flattened in member order: f, the two ints of p, six
  // from list, then tail, which gets the c of an uns8.
  ASSERT_EQ(0, dndt_to_text(&reg, "Outer", &o, buf, sizeof(buf), ";", nullptr));
  EXPECT_STREQ("2.500000;1;2;3;4;5;6;7;8;9c;", buf);
  Outer o2;
  EXPECT_EQ(0, dndt_from_text(&reg, "Outer", &o2, buf, ";", nullptr));
  EXPECT_EQ(0, dndt_compare(&reg, "Outer", &o, &o2));
  o2.list[1].y = 99;
  // The first difference is list[1].y, 6 against 99, so the first instance sorts lower.
  EXPECT_LT(dndt_compare(&reg, "Outer", &o, &o2), 0);
  // Cut at the buffer: what does not fit is left out, and the text stays terminated.
  char tiny[6];
  // Six bytes hold five characters of "2.500000" and the terminator. The return value is still 0,
  // so a caller can't tell from it that text was cut.
  EXPECT_EQ(0, dndt_to_text(&reg, "Outer", &o, tiny, sizeof(tiny), ";", nullptr));
  EXPECT_STREQ("2.500", tiny);
  EXPECT_EQ(DNDT_ETYPE, dndt_to_text(&reg, "Nope", &o, buf, sizeof(buf), ",", nullptr));
  EXPECT_EQ(DNDT_EARG, dndt_to_text(&reg, "Outer", &o, buf, 0, ",", nullptr));
  EXPECT_EQ(DNDT_EARG, dndt_from_text(&reg, "Outer", &o, "1", "", nullptr));
}

// Records whose members do not fit their size, or that contain themselves, are refused.
TEST_F(DndtValue, InconsistentRecordsAreRefused) {
  // Static because the registry keeps the pointer, and TearDown clears the registry only after the
  // test body has returned.
  static DNDataMember over[1] = {{"int", 0, "v", 0, 4, 16}};
  DNDataType t;
  memset(&t, 0, sizeof(t));
  strcpy(t.name, "Over");
  t.size = 8;  // four ints do not fit
  t.memberCount = 1;
  t.members = over;
  // The record is accepted although 4 x 4 = 16 bytes exceed its size of 8. The check comes when it
  // is used, below.
  ASSERT_EQ(0, dndt_add_type(&reg, &t));
  int block[2] = {0, 0};
  char buf[64];
  EXPECT_EQ(DNDT_EPARSE, dndt_to_text(&reg, "Over", block, buf, sizeof(buf), ",", nullptr));
  // v[3] would start at byte 12 of an 8-byte block. The index is within the member's count, so the
  // record's size has to be checked as well.
  EXPECT_EQ(nullptr, dndt_member_ptr(&reg, "Over", "v[3]", block, nullptr, nullptr));

  ASSERT_EQ(0, dndt_parse_header(&reg, "typedef struct { int x; } Self;"));
  // Without the index the oldest "Self" would be found, a plain int record, and nothing would
  // contain itself.
  ASSERT_EQ(0, dndt_build_index(&reg, 0, nullptr, nullptr));
  // Through the index the newest "Self" is found, which then names itself.
  ASSERT_EQ(0, dndt_parse_header(&reg, "typedef struct { Self inner; } Self;"));
  // Each level leads to the same type again, so the conversion needs a limit on its own to come to
  // an end.
  EXPECT_EQ(DNDT_EPARSE, dndt_to_text(&reg, "Self", block, buf, sizeof(buf), ",", nullptr));
  // Each single step of this path is valid, and at offset 0 it never leaves the block. It is the
  // depth that gets refused.
  EXPECT_EQ(nullptr, dndt_member_ptr(&reg, "Self",
                                     "inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner."
                                     "inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner.inner."
                                     "inner.inner.inner.inner.inner.inner.inner.inner",
                                     block, nullptr, nullptr));
  // A record that takes a built-in's name but not its size is never converted as that built-in.
  ASSERT_EQ(0, dndt_parse_header(&reg, "typedef struct {} int; typedef struct { int a; char c; } UsesIt;"));
  // The index is still in place, so "int" now means the empty record of size 0. Member a takes no
  // room and c is the single byte.
  EXPECT_EQ(1u, dndt_find_type(&reg, "UsesIt")->size);
  char one = 'x';
  // a yields an empty value but keeps its separator, so the number of fields still matches the
  // members.
  EXPECT_EQ(0, dndt_to_text(&reg, "UsesIt", &one, buf, sizeof(buf), ",", nullptr));
  EXPECT_STREQ(",x,", buf);
  // Returns 0 yet stores nothing. Writing a real int here would put 4 bytes into the one byte of
  // `one`.
  EXPECT_EQ(0, dndt_set_member_text(&reg, "UsesIt", "a", &one, "12345"));
  EXPECT_EQ('x', one);
}

}  // namespace
