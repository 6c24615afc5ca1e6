// The resource tree: records, tables, searches, images, programs and the load tag.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "core/base/hash.h"

using cmdtest::CmdTest;

namespace {

// Builds small resource trees and follows records through allocation, registration, search and
// release. Make allocates a resource and Kid hangs one below a parent; flags can hold back the
// registration so that a test sets the data first, since images and programs are also entered
// under keys read from it. The first record of a name owns the table entry; a later one is refused
// with -2 but can still be met by walking the tree. Marking for unload takes a record out of the
// tables, and ResFlushUnloaded frees it afterwards.
Res* Make(int type, const char* name, int flags = 0, size_t size = sizeof(Res) + 16) {
  Res* r = nullptr;
  EXPECT_EQ(ResAlloc(&r, type, size, flags, name), 0);
  return r;
}

// The parent must have been made with RESA_KIDS, or it has no child list to append to. The child
// is in no table until a test registers it.
Res* Kid(Res* parent, int type, const char* name, int flags = 0) {
  Res* r = Make(type, name, flags | RESA_NO_LINK | RESA_NO_REGISTER);
  NodeListAppend(ResKids(parent), &r->lnk);
  return r;
}

struct Image {
  Res* res;
  int32_t data[4];
};

TEST_F(CmdTest, AllocFillsTheHeader) {
  ResPushLoadTag('s', 'c');
  ObjSetCreateLevel(3);
  Res* r = Make(RES_KAN, "a_rather_long_resource_name", RESA_KIDS);
  ObjSetCreateLevel(0);
  ResPopLoadTag();
  EXPECT_EQ(r->lnk.type, N2_RES);
  EXPECT_EQ(r->lnk.sub, RES_KAN);
  // The create level 3 sits in the second hex digit of the flags: 3 << 4 is 0x30.
  EXPECT_EQ(r->lnk.flags & (RESF_KIDS | RESF_LEVEL), RESF_KIDS | 0x30);
  // The name field keeps 15 characters and a terminator.
  EXPECT_STREQ(r->name, "a_rather_long_r");
  // The tag is two bytes without a terminator, so the length has to be given.
  EXPECT_EQ(std::string(r->tag, 2), "sc");
  EXPECT_TRUE(NodeListIsEmpty(ResKids(r)));
  EXPECT_EQ(ResGetRoot(), &r->lnk);
  char tag[2];
  ResGetLoadTag(tag);
  EXPECT_EQ(std::string(tag, 2), "df");
}

TEST_F(CmdTest, LoadTagPushIsOneDeep) {
  ResPushLoadTag('a', 'a');
  ResPushLoadTag('b', 'b');
  // There is one saved tag: the second push overwrote the saved "df" with "aa", and that is what
  // the pop restores.
  ResPopLoadTag();
  char tag[2];
  ResGetLoadTag(tag);
  EXPECT_EQ(std::string(tag, 2), "aa");
  ResPushLoadTag(0, 0);
  // The expected value is built by count, because a literal of zero bytes would end at the first
  // one.
  EXPECT_EQ(std::string(Make(RES_GROUP, "z")->tag, 2), std::string(2, '\0'));
}

TEST_F(CmdTest, TablePathAndWalkPath) {
  Res* foo = Make(RES_IMAGE, "foo");
  Res* fox = Make(RES_IMAGE, "fox");
  Make(RES_KAN, "foo");
  EXPECT_EQ(ResFind(nullptr, "Foo", RES_IMAGE, nullptr), foo);
  EXPECT_EQ(ResFind(nullptr, "fo*", RES_IMAGE, nullptr), nullptr);  // the key is the exact name
  // A count of one or more walks the tree instead of using the table: "foo" takes it from 1 to 0,
  // and "fox" is the hit and leaves -1. The "foo" of type KAN does not count.
  int nth = 1;
  EXPECT_EQ(ResFind(nullptr, "fo*", RES_IMAGE, &nth), fox);
  EXPECT_EQ(nth, -1);
  nth = 0;
  EXPECT_EQ(ResFind(nullptr, "FOX", RES_IMAGE, &nth), fox);  // count 0: the table
  // A start node also leads to a walk, so the pattern works without a count.
  EXPECT_EQ(ResFind(&fox->lnk, "fo*", RES_IMAGE, nullptr), fox);
  EXPECT_EQ(ResFind(nullptr, nullptr, RES_KAN, nullptr)->lnk.sub, RES_KAN);
  Res* out = nullptr;
  EXPECT_EQ(ResLookup("FOO", RES_KAN, &out), 0);
  EXPECT_EQ(out->lnk.sub, RES_KAN);
  EXPECT_EQ(ResLookup("bar", RES_KAN, &out), -1);
}

TEST_F(CmdTest, NameMatchRule) {
  // A '*' ends the comparison on either side, while '?' is an ordinary character. '[' and '{'
  // differ by 0x20 just as upper and lower case letters do, so "a[" against "A{" shows that only
  // letters are folded.
  struct {
    const char* wanted;
    const char* name;
    bool match;
  } cases[] = {
      {"abc", "ABC", true}, {"ab*", "abcdef", true}, {"abc", "ab*", true},
      {"abc", "abcd", false}, {"abcd", "abc", false}, {"a?c", "abc", false},
      {"grp.x", "x", false}, {nullptr, "any", true}, {"a[", "A{", false}, {"_Z", "_z", true},
  };
  for (auto& c : cases) EXPECT_EQ(ResNameMatch(c.wanted, nullptr, c.name), c.match) << c.wanted;
  const char* w = "abcdef";
  // The end pointer makes the wanted name "abc"; the text behind it must not be read as part of
  // it.
  EXPECT_TRUE(ResNameMatch(w, w + 3, "abc"));
  EXPECT_FALSE(ResNameMatch(w, w + 3, "abcd"));
}

TEST_F(CmdTest, WalksStopFourLevelsDown) {
  Res* top = Make(RES_GROUP, "top", RESA_KIDS);
  Res* at = top;
  Res* levels[6];
  for (int i = 0; i < 6; i++) {
    char name[8];
    snprintf(name, sizeof(name), "l%d", i + 1);
    // Each record becomes the parent of the next, so l1 lies one level below top and l6 six.
    at = levels[i] = Kid(at, RES_GROUP, name, RESA_KIDS);
  }
  int nth = 0;
  EXPECT_EQ(ResFind(&top->lnk, "l4", RES_GROUP, &nth), levels[3]);
  // Set again because the search counts it down.
  nth = 0;
  EXPECT_EQ(ResFind(&top->lnk, "l5", RES_GROUP, &nth), nullptr);  // five levels below the start
  // The last argument limits the depth: l2 lies two levels down, so 4 reaches it and 1 does not.
  EXPECT_EQ(ResFindByName(&top->lnk, "l2", nullptr, 4), levels[1]);
  EXPECT_EQ(ResFindByName(&top->lnk, "l2", nullptr, 1), nullptr);
  // This search has no such limit and finds the record six levels down. The value is only compared
  // with the addresses of records, so an address that is none gives null.
  EXPECT_EQ(ResFindLive(reinterpret_cast<intptr_t>(levels[5])), levels[5]);
  int local;
  EXPECT_EQ(ResFindLive(reinterpret_cast<intptr_t>(&local)), nullptr);
}

TEST_F(CmdTest, TakenNamesStayOutOfTheTables) {
  Res* a = Make(RES_GROUP, "chunk");
  Res* b = Make(RES_GROUP, "CHUNK");
  EXPECT_EQ(ResFind(nullptr, "chunk", RES_GROUP, nullptr), a);
  EXPECT_EQ(ResRegister(b, 0), -2);
  EXPECT_EQ(ResUnregister(b), -2);  // the entry is a's
  // Skipping one match walks past a to b, which is in the tree although no table knows it.
  int nth = 1;
  EXPECT_EQ(ResFind(nullptr, "chunk", RES_GROUP, &nth), b);
  EXPECT_EQ(ResUnregister(a), 1);
  // Removing the owner does not promote b; it has to be registered again.
  EXPECT_EQ(ResFind(nullptr, "chunk", RES_GROUP, nullptr), nullptr);
  EXPECT_EQ(ResRegister(b, 0), 0);
  EXPECT_EQ(ResFind(nullptr, "chunk", RES_GROUP, nullptr), b);
}

// A table that outgrew its buckets is spread over more: every name stays found, taken names stay
// refused and removed ones go, across the growth.
TEST_F(CmdTest, TablesGrowWithTheirRecords) {
  const int kRecords = 6000;  // several growths from the 1024 buckets
  std::vector<Res*> made;
  for (int i = 0; i < kRecords; i++) made.push_back(Make(RES_KAN, ("k" + std::to_string(i)).c_str()));
  EXPECT_GT(ResGetState()->names[RES_KAN]->bucketCount, 1024);
  // Names are folded, so this collides with "k17" and stays out of the table.
  Res* taken = Make(RES_KAN, "K17");
  EXPECT_EQ(ResFind(nullptr, "k17", RES_KAN, nullptr), made[17]);
  // Only the even ones go, so "k17" keeps its entry and the last check still finds the name taken.
  for (int i = 0; i < kRecords; i += 2) EXPECT_EQ(ResUnregister(made[size_t(i)]), 1);
  for (int i = 0; i < kRecords; i++) {
    Res* found = ResFind(nullptr, ("K" + std::to_string(i)).c_str(), RES_KAN, nullptr);
    ASSERT_EQ(found, i % 2 ? made[size_t(i)] : nullptr) << i;
  }
  EXPECT_EQ(ResRegister(taken, 0), -2);
}

TEST_F(CmdTest, RecursiveRegister) {
  Res* g = Make(RES_GROUP, "file", RESA_KIDS | RESA_NO_REGISTER);
  Res* k = Kid(g, RES_KAN, "anim");
  EXPECT_EQ(ResFind(nullptr, "anim", RES_KAN, nullptr), nullptr);
  // The second argument extends the registration to the children.
  EXPECT_GE(ResRegister(g, 1), 0);
  EXPECT_EQ(ResFind(nullptr, "anim", RES_KAN, nullptr), k);
  EXPECT_EQ(ResFind(nullptr, "file", RES_GROUP, nullptr), g);
}

TEST_F(CmdTest, ImagesByIdAndTexture) {
  // The third number is the image id and the fourth the texture. Both must be in place before
  // ResRegister, which reads them.
  int32_t d1[4] = {0, 0, 42, 7}, d2[4] = {0, 0, 42, 8};
  Res* a = Make(RES_IMAGE, "img1", RESA_NO_REGISTER);
  a->data = d1;
  ASSERT_GE(ResRegister(a, 0), 0);
  Res* out = nullptr;
  uint32_t tex = 0;
  EXPECT_EQ(ResFindById(42, &out, &tex), 0);
  EXPECT_EQ(out, a);
  EXPECT_EQ(tex, 7u);
  EXPECT_EQ(ResFindByTexture(7, &out), 0);
  EXPECT_EQ(ResFindByTexture(9, &out), -1);
  int id = 0;
  EXPECT_EQ(ResGetImageIds(a, &id, &tex), 0);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(ResGetImageIds(Make(RES_KAN, "k"), &id, &tex), -1);
  // A failed query clears the id instead of leaving the 42 from before.
  EXPECT_EQ(id, 0);
  // A second image of the same id is marked for unload at once and freed by the flush.
  Res* b = Make(RES_IMAGE, "img2", RESA_NO_REGISTER);
  b->data = d2;
  EXPECT_EQ(ResRegister(b, 0), -2);
  EXPECT_TRUE(b->lnk.flags & RESF_UNLOAD);
  EXPECT_EQ(ResFind(nullptr, "img2", RES_IMAGE, nullptr), nullptr);
  // Detached before the flush frees the record, since the array is a local of this test.
  b->data = nullptr;
  EXPECT_EQ(ResFlushUnloaded(), 1);
  EXPECT_EQ(ResFindById(42, &out, nullptr), 0);
  EXPECT_EQ(out, a);
  a->data = nullptr;  // the ids stay with the local arrays
}

TEST_F(CmdTest, AnImageWhoseNameIsTakenLeavesTheIdTableWhenFreed) {
  static int32_t d1[4] = {0, 0, 1, 5}, d2[4] = {0, 0, 2, 6};
  Res* a = Make(RES_IMAGE, "same", RESA_NO_REGISTER);
  a->data = d1;
  ASSERT_GE(ResRegister(a, 0), 0);
  Res* b = Make(RES_IMAGE, "same", RESA_NO_REGISTER);
  b->data = d2;
  // -2 covers the name only; the id was free and has been entered, so b is half registered.
  EXPECT_EQ(ResRegister(b, 0), -2);  // the name is a's; b still holds id 2
  Res* out = nullptr;
  EXPECT_EQ(ResFindById(2, &out, nullptr), 0);
  EXPECT_EQ(out, b);
  EXPECT_EQ(ResMarkUnload(b), 0);
  // The id entry goes with the mark, before the record is freed, so there is no moment at which
  // the table names freed memory.
  EXPECT_EQ(ResFindById(2, &out, nullptr), -1);
  EXPECT_EQ(ResFlushUnloaded(), 1);
  uint32_t tex = 0;
  EXPECT_EQ(ResFindById(2, &out, &tex), -1);  // never the freed record
  EXPECT_EQ(ResFindById(1, &out, &tex), 0);
  EXPECT_EQ(out, a);
  EXPECT_EQ(ResFindByTexture(6, &out), -1);
}

TEST_F(CmdTest, ProgramTable) {
  struct Prog {
    char name[16];
  };
  static Prog p1 = {"Intro"}, p2 = {"Intro"};
  Res* a = Make(RES_PROGRAM, "r1", RESA_NO_REGISTER);
  a->data = &p1;
  EXPECT_GE(ResRegister(a, 0), 0);
  EXPECT_EQ(ResFind(nullptr, "Intro", RES_PROGRAM, nullptr), a);
  // The program's own name is matched by letter case, unlike the resource name "r1", which is
  // found as "R1".
  EXPECT_EQ(ResFind(nullptr, "intro", RES_PROGRAM, nullptr), nullptr);  // as written
  EXPECT_EQ(ResFind(nullptr, "R1", RES_PROGRAM, nullptr), a);
  Res* b = Make(RES_PROGRAM, "r2", RESA_NO_REGISTER);
  b->data = &p2;
  // The resource names differ; the clash is in the program name within the data.
  EXPECT_EQ(ResRegister(b, 0), -2);
  EXPECT_EQ(ResUnregister(a), 1);
  EXPECT_EQ(ResFind(nullptr, "Intro", RES_PROGRAM, nullptr), nullptr);
  a->data = b->data = nullptr;
}

TEST_F(CmdTest, UnloadMarksChildrenAndFlushFrees) {
  static int released;
  // The counter is static so that the lambda can use it without a capture, and it must start from
  // 0 when the test is repeated.
  released = 0;
  ResSetReleaseHook(RES_KAN, [](Res*) { released++; });
  Res* g = Make(RES_GROUP, "grp", RESA_KIDS);
  Kid(g, RES_KAN, "k1");
  Res* k2 = Kid(g, RES_KAN, "k2");
  // Registered so that the look-up after the mark has an entry to lose.
  ResRegister(k2, 0);
  Res* keep = Make(RES_KAN, "stay");
  EXPECT_EQ(ResMarkUnload(g), 0);
  EXPECT_EQ(ResFind(nullptr, "k2", RES_KAN, nullptr), nullptr);
  // The result counts the marked group as one, while the release hook runs for both of its
  // children.
  EXPECT_EQ(ResFlushUnloaded(), 1);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(ResFlushUnloaded(), 0);
  EXPECT_EQ(ResGetRoot(), &keep->lnk);
  // The hook is global: left in place it would go on counting when "stay" and the records of other
  // tests are freed.
  ResSetReleaseHook(RES_KAN, nullptr);
}

TEST_F(CmdTest, OwnedDataAndTreeReset) {
  Res* r = Make(RES_DTREE, "owned");
  r->data = MemAlloc(64);
  // Without this flag the tree would not free the block together with the record.
  r->dataFlags |= RESD_OWN_DATA;
  Make(RES_GROUP, "g", RESA_KIDS);
  EXPECT_EQ(ResTreeInit(0), 0);  // frees everything; the sanitizer sees any leak
  EXPECT_EQ(ResFind(nullptr, "owned", RES_DTREE, nullptr), nullptr);
  // An empty tree is a ring of the root alone, so its first node is the root itself.
  EXPECT_EQ(ResGetRoot(), &ResGetState()->root);
}

TEST_F(CmdTest, TypeAndKindNames) {
  EXPECT_STREQ(ResTypeName(10), "p");
  EXPECT_STREQ(ResTypeName(32), "lookup_hash");
  // 32 is the last type; a number past the end gives an empty name, not null.
  EXPECT_STREQ(ResTypeName(33), "");
  const char* w = "SHADERPROGRAM";
  EXPECT_EQ(ResTypeIndex(w, w + strlen(w)), 22);
  w = "uvanim";
  // Object kinds have a numbering of their own, separate from the resource types.
  EXPECT_EQ(ResObjKindIndex(w, w + 6), 35);
  EXPECT_STREQ(ResObjKindName(14), "seq");
}

TEST_F(CmdTest, UnitSphere) {
  ResState* s = ResGetState();
  // Cleared so that the values can only come from the call below.
  memset(s->unitSphere, 0, sizeof s->unitSphere);
  GizmoBuildSphere();
  // Band 0 at longitude 0: the upper point, then the lower one at the south pole.
  EXPECT_NEAR(s->unitSphere[0][0][0], 0.70710678f, 1e-6);
  EXPECT_NEAR(s->unitSphere[0][0][1], -0.70710678f, 1e-6);
  EXPECT_NEAR(s->unitSphere[0][0][2], 0.f, 1e-6);
  EXPECT_NEAR(s->unitSphere[0][1][0], 0.f, 1e-6);
  EXPECT_FLOAT_EQ(s->unitSphere[0][1][1], -1.f);  // band 0 starts at the south pole
  // The last band's upper edge is the north pole.
  EXPECT_FLOAT_EQ(s->unitSphere[3][0][1], 1.f);
  for (int b = 0; b < 4; b++)
    for (int v = 0; v < 18; v++) {
      const float* p = s->unitSphere[b][v];
      // Each point must lie at distance 1 from the centre.
      EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0, 1e-5);
    }
}

}  // namespace
