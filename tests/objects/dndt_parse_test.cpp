// The C-header parser: constants, aliases, comments, structure layout against the compiler's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>

#include "core/cryptstream.h"
#include "objects/dndt.h"
#include "support/testroot.h"

namespace {

class DndtParse : public ::testing::Test {
 protected:
  void SetUp() override {
    dndt_reset_aliases();
    ASSERT_EQ(0, dndt_init(&reg, 0, nullptr, nullptr));
  }
  void TearDown() override {
    dndt_clear(&reg);
    dndt_reset_aliases();
  }
  const DNDataType* Type(const char* name) { return dndt_find_type(&reg, name); }
  // Offset of a member: the sizes of the members before it.
  int Offset(const char* type, const char* member) {
    const DNDataType* t = Type(type);
    if (!t) return -1;
    int off = 0;
    for (int i = 0; i < t->memberCount; i++) {
      if (strcmp(t->members[i].name, member) == 0) return off;
      off += t->members[i].size;
    }
    return -1;
  }
  DNDataRegistry reg;
};

TEST(DndtEval, Expressions) {
  struct Case {
    const char* text;
    int rc;  // >= 0: the value, rc is the length consumed
    int value;
  };
  const Case cases[] = {
      {"(3+4)*2", 7, 14}, {"-2*-3", 5, 6},   {"7/2", 3, 3},     {"-7%3", 4, -1},
      {"1+2*3", 5, 7},    {"2*(1+2)", 7, 6}, {"--4", 3, 4},     {"10-3-2", 6, 5},
      {" 8 ", 3, 8},      {"0x10", 4, 16},   {"UNKNOWN", 7, 0}, {"2147483647+1", 12, -2147483647 - 1},
      {"(-2147483647-1)/-1", 18, -2147483647 - 1},  // wraps instead of trapping
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int v = 12345;
    EXPECT_EQ(c.rc, dndt_eval(c.text, 0, &v));
    EXPECT_EQ(c.value, v);
  }
  const struct {
    const char* text;
    int rc;
  } errors[] = {
      {"1/0", -2}, {"5%0", -2}, {"1+", -2}, {"", -2}, {"(1+2", -1}, {"1+2)", -1}, {"3$4", -1},
      {"1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", -1},  // more than 32 tokens
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.text);
    int v = 0;
    EXPECT_EQ(e.rc, dndt_eval(e.text, 0, &v));
  }
  int v = 0;
  EXPECT_EQ(3, dndt_eval("4*2]rest", ']', &v));
  EXPECT_EQ(8, v);
}

TEST_F(DndtParse, ConstantsSizeArrays) {
  const char* text =
      "#define N 4\n"
      "#define EMPTY\n"
      "#define M (N+1) /* five */ // and a comment\n"
      "typedef struct { int v[N*2]; char e[EMPTY+1]; short m[M]; } A;\n";
  ASSERT_EQ(0, dndt_parse_header(&reg, text));
  const DNDataType* a = Type("A");
  ASSERT_NE(nullptr, a);
  ASSERT_EQ(3, a->memberCount);
  EXPECT_EQ(8, a->members[0].count);
  EXPECT_EQ(32, a->members[0].size);
  EXPECT_EQ(1, a->members[1].count);  // EMPTY defined nothing: 0 + 1
  EXPECT_EQ(5, a->members[2].count);
  EXPECT_EQ(44u, a->size);
}

TEST_F(DndtParse, AliasesOfBasicTypes) {
  const char* text =
      "typedef unsigned int U32;\n"
      "typedef char Name[32];\n"
      "typedef enum { RED, GREEN } Colour;\n"
      "typedef char* Text;\n"
      "typedef struct { U32 a; Name n; Text t; Name pair[2]; } S;\n";
  ASSERT_EQ(0, dndt_parse_header(&reg, text));
  const DNDataType* s = Type("S");
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(4, s->memberCount);
  EXPECT_STREQ("unsigned int", s->members[0].typeName);
  EXPECT_EQ(4, s->members[0].size);
  EXPECT_STREQ("char", s->members[1].typeName);
  EXPECT_EQ(32, s->members[1].count);
  EXPECT_STREQ("char*", s->members[2].typeName);
  // An array of an array alias takes both counts, as the compiler does.
  EXPECT_EQ(64, s->members[3].count);
  EXPECT_EQ(nullptr, Type("Colour"));
  // Aliases outlive the header text that defined them.
  ASSERT_EQ(0, dndt_parse_header(&reg, "typedef struct { U32 x; } Later;"));
  EXPECT_EQ(4u, Type("Later")->size);
}

TEST_F(DndtParse, NamesCommentsAndEnds) {
  const char* text =
      "// leading comment\n"
      "/*/ a whole comment */\n"
      "typedef struct Tagged { int a; } ;\n"
      "struct NotTypedef { int b; };\n"
      "typedef struct Two_ { float x; // trailing\n"
      "  /* inner */ float y; } Two, *PTwo;\n"
      "typedef struct { int z; } Last; /* never closed";
  ASSERT_EQ(0, dndt_parse_header(&reg, text));
  EXPECT_NE(nullptr, Type("Tagged"));
  EXPECT_EQ(nullptr, Type("NotTypedef"));
  const DNDataType* two = Type("Two");
  ASSERT_NE(nullptr, two);
  EXPECT_EQ(2, two->memberCount);
  EXPECT_EQ(8u, two->size);
  EXPECT_NE(nullptr, Type("Last"));
}

TEST_F(DndtParse, FailuresStopTheHeader) {
  struct Case {
    const char* text;
    int rc;
  };
  const Case cases[] = {
      {"typedef struct { int a; } ", DNDT_EPARSE},                  // no ';' behind
      {"typedef struct { int a; ", DNDT_EPARSE},                    // no '}'
      {"typedef struct { int a; // open", DNDT_EPARSE},             // comment without line end
      {"typedef struct { int a; /* open", DNDT_EPARSE},
      {"typedef struct { int a; };", DNDT_EPARSE},                  // no name
      {"typedef struct { int a[(2]; } B;", DNDT_EPARSE},            // bad count
      {"typedef struct { int a : 3; } B;", DNDT_EPARSE},            // bit-field
      {"typedef struct { struct { int x; } in; } B;", DNDT_EPARSE}, // inline nesting
      {"typedef struct { Unknown u; int a; } B;", DNDT_ETYPE},
      {"typedef struct { long l; } B;", DNDT_ETYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = std::string("typedef struct { int ok; } Before;\n") + c.text;
    EXPECT_EQ(c.rc, dndt_parse_header(&reg, text.c_str()));
    EXPECT_NE(nullptr, Type("Before"));
    EXPECT_EQ(nullptr, Type("B"));
  }
}

TEST_F(DndtParse, PointersAndUnsigned) {
  const char* text =
      "typedef struct Node_ { struct Node_* next; unsigned flags; unsigned short s; char** argv;"
      " const char* name; int *a, b[2]; } Node;";
  ASSERT_EQ(0, dndt_parse_header(&reg, text));
  const DNDataType* n = Type("Node");
  ASSERT_NE(nullptr, n);
  ASSERT_EQ(7, n->memberCount);
  EXPECT_STREQ("void*", n->members[0].typeName);  // pointer to an unregistered type
  EXPECT_STREQ("unsigned int", n->members[1].typeName);
  EXPECT_STREQ("unsigned short", n->members[2].typeName);
  EXPECT_STREQ("void*", n->members[3].typeName);
  EXPECT_STREQ("char*", n->members[4].typeName);
  EXPECT_STREQ("void*", n->members[5].typeName);  // int*
  EXPECT_STREQ("int", n->members[6].typeName);
  EXPECT_EQ(2, n->members[6].count);
}

// The old 4-byte rule and the native layout part ways where a member's alignment is not 4.
TEST_F(DndtParse, NativeAlignmentCases) {
  struct Case {
    const char* body;
    int sizes[3];
    uns32 total;
  };
  const Case cases[] = {
      {"short a; int b;", {4, 4, 0}, 8},
      {"char a[3]; char b;", {3, 1, 0}, 4},
      {"short a; double b;", {8, 8, 0}, 16},   // 4-byte rule: 4, 8, total 12
      {"char c; char s[32];", {1, 32, 0}, 33}, // 4-byte rule: c padded to 4, total 36
      {"int a; char b;", {4, 1, 0}, 8},        // tail padding only in the total
      {"char a; int64 b; char c;", {8, 8, 1}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string text = std::string("typedef struct { ") + c.body + " } L;";
    DNDataRegistry r;
    ASSERT_EQ(0, dndt_init(&r, 0, nullptr, nullptr));
    ASSERT_EQ(0, dndt_parse_header(&r, text.c_str()));
    const DNDataType* t = dndt_find_type(&r, "L");
    ASSERT_NE(nullptr, t);
    for (int i = 0; i < t->memberCount; i++) EXPECT_EQ(c.sizes[i], t->members[i].size) << i;
    EXPECT_EQ(c.total, t->size);
    dndt_clear(&r);
  }
  // A registry packed to 4 lays out as the 32-bit target did for doubles.
  DNDataRegistry packed;
  ASSERT_EQ(0, dndt_init(&packed, 4, nullptr, nullptr));
  ASSERT_EQ(0, dndt_parse_header(&packed, "typedef struct { short a; double b; } P;"));
  EXPECT_EQ(12u, dndt_find_type(&packed, "P")->size);
  dndt_clear(&packed);
}

// The same structures as header text and as compiled C++: offsets and sizes must agree.
#define LAYOUT_HEADER                                                      \
  "#define NAME_LEN 12\n"                                                  \
  "#define SLOTS (NAME_LEN/4 - 1)\n"                                       \
  "typedef struct { float x; float y; float z; } Vec3;\n"                  \
  "typedef struct Slot_ { uns8 kind; double weight; short id; } Slot;\n"   \
  "typedef struct {\n"                                                     \
  "  char tag;\n"                                                          \
  "  Vec3 pos;\n"                                                          \
  "  int64 stamp;\n"                                                       \
  "  char name[NAME_LEN + 1];\n"                                           \
  "  void* owner;\n"                                                       \
  "  wchar_t wide[5];\n"                                                   \
  "  Slot slots[SLOTS];\n"                                                 \
  "  unsigned short port;\n"                                               \
  "  time_t when;\n"                                                       \
  "  uns8 flags;\n"                                                        \
  "  size_t bytes;\n"                                                      \
  "  DNDataSmallString label;\n"                                           \
  "  int16 last;\n"                                                        \
  "} Record;\n"

struct Vec3 { float x, y, z; };
struct Slot { uns8 kind; double weight; short id; };
struct Record {
  char tag;
  Vec3 pos;
  int64 stamp;
  char name[12 + 1];
  void* owner;
  wchar_t wide[5];
  Slot slots[12 / 4 - 1];
  unsigned short port;
  time_t when;
  uns8 flags;
  size_t bytes;
  DNDataSmallString label;
  int16 last;
};

TEST_F(DndtParse, LayoutMatchesTheCompiler) {
  ASSERT_EQ(0, dndt_parse_header(&reg, LAYOUT_HEADER));
  const struct {
    const char* name;
    size_t offset;
  } members[] = {
      {"tag", offsetof(Record, tag)},     {"pos", offsetof(Record, pos)},     {"stamp", offsetof(Record, stamp)},
      {"name", offsetof(Record, name)},   {"owner", offsetof(Record, owner)}, {"wide", offsetof(Record, wide)},
      {"slots", offsetof(Record, slots)}, {"port", offsetof(Record, port)},   {"when", offsetof(Record, when)},
      {"flags", offsetof(Record, flags)}, {"bytes", offsetof(Record, bytes)}, {"label", offsetof(Record, label)},
      {"last", offsetof(Record, last)},
  };
  for (const auto& m : members) EXPECT_EQ(static_cast<int>(m.offset), Offset("Record", m.name)) << m.name;
  EXPECT_EQ(sizeof(Record), Type("Record")->size);
  EXPECT_EQ(alignof(Record), Type("Record")->align);
  EXPECT_EQ(sizeof(Slot), Type("Slot")->size);
  EXPECT_EQ(static_cast<int>(offsetof(Slot, id)), Offset("Slot", "id"));
  EXPECT_EQ(sizeof(Vec3), Type("Vec3")->size);
}

TEST_F(DndtParse, AddStructTextAndFile) {
  EXPECT_EQ(0, dndt_add_struct_text(&reg, "typedef struct { double d; char c; } One;"));
  EXPECT_EQ(16u, Type("One")->size);
  EXPECT_EQ(DNDT_EPARSE, dndt_add_struct_text(&reg, "no structure here"));
  qtest::TempRoot root;
  root.write("q7/ordwyndata/eheaders/test.h", "typedef struct { int a; int b; } FromFile;\n");
  EXPECT_EQ(0, dndt_parse_header_file(&reg, "/q7/ordwyndata/eheaders/test.h"));
  EXPECT_EQ(8u, Type("FromFile")->size);
  EXPECT_EQ(DNDT_EREAD, dndt_parse_header_file(&reg, "/q7/ordwyndata/eheaders/missing.h"));
  EXPECT_EQ(DNDT_EARG, dndt_parse_header(nullptr, "x"));
}

TEST_F(DndtParse, EncipheredHeader) {
  qtest::TempRoot root;
  root.make("q7/ordwyndata/eheaders/x");
  const char* text = "#define N 3\ntypedef struct { short s[N]; double d; } Sealed;\n";
  ASSERT_EQ(0, FsWriteCipherFile("/q7/ordwyndata/eheaders/sealed.h", text, static_cast<int>(strlen(text))));
  ASSERT_EQ(0, dndt_parse_header_cipher(&reg, "/q7/ordwyndata/eheaders/sealed.h"));
  EXPECT_EQ(16u, Type("Sealed")->size);
  EXPECT_EQ(DNDT_EREAD, dndt_parse_header_cipher(&reg, "/q7/ordwyndata/eheaders/none.h"));
}

}  // namespace
