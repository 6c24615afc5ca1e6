// String groups against a synthetic font layer: every character 10 units wide and a line 20
// high (tags not counted), texts laid out as bare text objects that keep their position as
// their offsets. Checks the groups' kinds and markers, handles, positions, the shared groups,
// attaching a text that is already listed, the kill, measuring and fitting.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "obj_fixture.h"
#include "objects/strgrp.h"
#include "support/testroot.h"

namespace {

using objtest::ObjTest;

// Global state because the hooks are plain function pointers and cannot carry a test object. SetUp
// assigns a fresh one, so records and the fail switch do not leak from one test into the next.
struct FontDouble {
  std::vector<std::string> measured;
  std::vector<std::string> executed;
  uint32_t lastFlags = 0;
  float lastScale[2] = {0, 0};
  // Makes FakeLayout return -4 with its out pointer null. Measuring is not affected by it.
  bool fail = false;
};
FontDouble gFont;

// Counts bytes outside "<" and ">", so "<f big>abc" gives 3. A line break counts like any other
// character, and a "<" that is not closed hides the rest of the text.
int Visible(const char* text) {
  int n = 0;
  bool tag = false;
  for (const char* p = text; *p; p++) {
    if (*p == '<') tag = true;
    else if (*p == '>') tag = false;
    else if (!tag) n++;
  }
  return n;
}

// Clears the out pointer before anything can fail, so a caller sees null on both error paths.
// Flags and scale are recorded before the failure check and hold the latest call only.
int FakeLayout(const char* text, const char*, uint32_t flags, float sx, float sy, float x, float y,
               ObjStr** out) {
  *out = nullptr;
  gFont.lastFlags = flags;
  gFont.lastScale[0] = sx;
  gFont.lastScale[1] = sy;
  if (gFont.fail || !text) return -4;
  ObjStr* s = nullptr;
  // The text gets a child list, which its velocity object needs, and is made without OBJA_ROOT:
  // linking it into a group is left to the code under test.
  if (ObjAllocT(&s, OBJ_STR, OBJA_KIDS) < 0) return -1;
  // The name keeps at most 7 characters of the text and the terminator.
  snprintf(s->h.name, 8, "%s", text);
  // Kept as passed in, so a test can tell an offset that the group code cleared from one it left
  // alone.
  s->offsetX = x;
  s->offsetY = y;
  *out = s;
  return 0;
}

// A null text is recorded as "<null>", gets width 0 and returns 1. For other texts the width is 10
// times the visible characters, so "abc" and "<f big>abc" both measure 30.
int FakeMeasure(const char* text, const char*, uint32_t, float, float, float* w, float* h, int) {
  gFont.measured.push_back(text ? text : "<null>");
  *w = text ? 10.0f * float(Visible(text)) : 0;
  *h = 20;
  return text ? 0 : 1;
}

// Keeps the command text instead of running it, so a test can compare what was asked for and how
// often.
int FakeExec(const char* text) {
  gFont.executed.push_back(text);
  return 0;
}

class StrGrpTest : public ObjTest {
 public:
  qtest::TempRoot root;
  Obj* cam3 = nullptr;
  Obj* camf2 = nullptr;
  Obj* last = nullptr;
  Obj* other = nullptr;

  void SetUp() override {
    ObjTest::SetUp();
    gFont = FontDouble{};
    // Zeroed first, so the hooks not set below are null and not stack garbage.
    ObjHooks h = {};
    h.fontCreateTextEx = FakeLayout;
    h.fontMeasureText = FakeMeasure;
    h.execString = FakeExec;
    ObjSetHooks(&h);
    // The group code is expected to find these markers by name: the tests check that a group lands
    // right before one of them. They are made after the base SetUp, which has to build the world
    // first.
    cam3 = Make(OBJ_MRK, "cam3", nullptr, OBJA_ROOT, sizeof(ObjMrk));
    camf2 = Make(OBJ_MRK, "camf2", nullptr, OBJA_ROOT, sizeof(ObjMrk));
    last = Make(OBJ_MRK, "lastMrk", nullptr, OBJA_ROOT, sizeof(ObjMrk));
    other = Make(OBJ_MRK, "other", nullptr, OBJA_ROOT, sizeof(ObjMrk));
  }

  // Follows the next links from the list head back to it and leaves the head out, since it is no
  // object. The cast relies on the link being the first thing in an object. A damaged prev link
  // does not show here, so tests check that one separately.
  static std::vector<Obj*> Kids(Obj* o) {
    std::vector<Obj*> v;
    N2* head = ObjKids(o);
    for (N2* n = head->next; n != head; n = n->next) v.push_back(reinterpret_cast<Obj*>(n));
    return v;
  }
  // Looks at the first child only, so a velocity object further down the list gives null. The
  // tests therefore also hold the group code to putting it first.
  static ObjVel* VelOf(Obj* o) {
    auto k = Kids(o);
    return !k.empty() && k[0]->lnk.sub == OBJ_VEL ? reinterpret_cast<ObjVel*>(k[0]) : nullptr;
  }
  // The group sits right before the marker it was made at.
  static bool Before(Obj* group, Obj* marker) { return group->lnk.next == &marker->lnk; }
};

TEST_F(StrGrpTest, AddTextMakesOneGroupThroughTheHandleAndPlacesTextsInTenths) {
  ObjGrp* g = nullptr;
  // The handle is null here, so this call makes the group and stores it; the second add finds the
  // handle filled and joins the same group.
  ObjStr* a = StrGrpAddText("first", 5, 5, 0x20, &g);
  ASSERT_TRUE(a && g);
  ObjStr* b = StrGrpAddText("second", 0, 10, 0, &g);
  ASSERT_TRUE(b);
  EXPECT_STREQ(g->h.name, "StrGrp");
  EXPECT_TRUE(Before(&g->h.o, cam3));
  EXPECT_TRUE(g->h.o.lnk.flags & OBJF_STRING_GROUP);
  auto kids = Kids(&g->h.o);
  // The group's own velocity object comes first, then the two texts in the order they were added.
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0]->lnk.sub, OBJ_VEL);
  EXPECT_EQ(kids[1], &a->h.o);
  EXPECT_EQ(kids[2], &b->h.o);
  const ObjVel* gv = VelOf(&g->h.o);
  // Scale 1 and translation 0: the group itself moves nothing, so the translations of its texts
  // stand as screen positions.
  EXPECT_EQ(gv->scale[0], 1);
  EXPECT_EQ(gv->translation[0], 0);

  // This is the record of the second add, which passed flags 0; the 0x20 of the first add has been
  // overwritten by then.
  EXPECT_EQ(gFont.lastFlags, 0x1u);  // the layout's create bit is always added
  EXPECT_TRUE(a->h.o.flags & OBJO_INHERIT);
  EXPECT_STREQ(a->subName, "str");
  EXPECT_EQ(a->offsetX, 0);     // cleared: the velocity object places it
  // Unlike X, the Y offset survives in this form: 5 tenths of 1366 is 683, the same value as the
  // translation below.
  EXPECT_FLOAT_EQ(a->offsetY, 683);
  const ObjVel* v = VelOf(&a->h.o);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->translation[0], 384);  // the middle of the 768 x 1366 screen
  EXPECT_FLOAT_EQ(v->translation[1], 683);
  EXPECT_EQ(v->scale[2], 1);
  // 10 tenths are the full height, 1366.
  EXPECT_FLOAT_EQ(VelOf(&b->h.o)->translation[1], 1366);
}

// Runs the five ways to add a text through one table and checks the group's name, its marker and
// whether a command was run.
TEST_F(StrGrpTest, EachKindLandsAtItsMarker) {
  struct Case {
    const char* what;
    std::function<ObjStr*(ObjGrp**)> add;
    const char* name;
    // A pointer to a fixture member, read through this->*c.marker in the loop.
    Obj* StrGrpTest::*marker;
    bool marksConcam;
  };
  const Case cases[] = {
      {"StrGrp", [](ObjGrp** g) { return StrGrpAddText("t", 1, 1, 0, g); }, "StrGrp", &StrGrpTest::cam3, false},
      {"scaled", [](ObjGrp** g) { return StrGrpAddTextScaled("t", 1, 1, 2, 3, 0, g); }, "StrGrp",
       &StrGrpTest::cam3, false},
      {"StrGrpF", [](ObjGrp** g) { return StrGrpFAddText("t", 1, 1, 0, g); }, "StrGrpF", &StrGrpTest::camf2, false},
      {"on cam", [](ObjGrp** g) { return StrGrpFAddTextOnCam("t", 1, 1, 0, g, "other"); }, "StrGrpF",
       &StrGrpTest::other, false},
      {"top", [](ObjGrp** g) { return StrGrpTopAddText("t", 1, 1, 0, g); }, "StrGrpTop", &StrGrpTest::last, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the command recorded by one case would still be there for the next.
    gFont.executed.clear();
    // A fresh null handle makes each case create its own group. Groups at the same marker do not
    // share a place: the newer one must be the one right before it.
    ObjGrp* g = nullptr;
    ASSERT_TRUE(c.add(&g));
    ASSERT_TRUE(g);
    EXPECT_STREQ(g->h.name, c.name);
    EXPECT_TRUE(Before(&g->h.o, this->*c.marker));
    EXPECT_EQ(gFont.executed, c.marksConcam ? std::vector<std::string>{"mark(concam)"} : std::vector<std::string>{});
  }
  // The last case of the table is an unscaled add after a scaled one, so the 1 was really passed
  // and is no leftover of the 2 recorded earlier.
  EXPECT_EQ(gFont.lastScale[0], 1);  // only the scaled operations pass a scale
  ObjGrp* g = nullptr;
  StrGrpAddTextScaled("t", 1, 1, 2, 3, 0, &g);
  EXPECT_EQ(gFont.lastScale[0], 2);
  EXPECT_EQ(gFont.lastScale[1], 3);
}

// The argument after the text picks the unit: 0 takes the position as it is, 1 takes tenths of the
// screen. The group is looked up by name and made if there is none, so no handle is passed.
TEST_F(StrGrpTest, SharedGroupsAreFoundByExactNameAndTakeUnscaledPositions) {
  // With no marker named the group goes before cam3; with no name for the text it is called
  // "string", not "str" as in the handle form.
  ObjStr* a = StringGroupAddText("a", 0, 12, 34, 1, 1, 0, "Menu", nullptr, nullptr, nullptr);
  ObjStr* b = StringGroupAddText("b", 1, 1, 1, 1, 1, 0, "Menu", nullptr, "mine", nullptr);
  // Differs from the first name in case only, and names a marker of its own.
  ObjStr* c = StringGroupAddText("c", 0, 0, 0, 1, 1, 0, "menu", "other", nullptr, nullptr);
  ASSERT_TRUE(a && b && c);
  Obj* ga = reinterpret_cast<Obj*>(ObjGetParent(&a->h.o.lnk));
  EXPECT_EQ(ObjGetParent(&b->h.o.lnk), &ga->lnk);
  EXPECT_NE(ObjGetParent(&c->h.o.lnk), &ga->lnk);  // names compare exactly
  EXPECT_TRUE(Before(ga, cam3));
  EXPECT_TRUE(Before(reinterpret_cast<Obj*>(ObjGetParent(&c->h.o.lnk)), other));
  EXPECT_STREQ(a->subName, "string");
  EXPECT_STREQ(b->subName, "mine");
  EXPECT_FLOAT_EQ(VelOf(&a->h.o)->translation[0], 12);
  EXPECT_FLOAT_EQ(VelOf(&a->h.o)->translation[1], 34);
  // One tenth of 768, because this text was added with unit 1.
  EXPECT_FLOAT_EQ(VelOf(&b->h.o)->translation[0], 76.8f);
  EXPECT_FLOAT_EQ(a->offsetX, 12);  // StringGroup texts keep their offsets
  // Without a group name the text goes into a group called "StringGroup".
  ObjStr* d = StringGroupAddText("d", 0, 0, 0, 1, 1, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(d);
  EXPECT_STREQ(reinterpret_cast<ObjGrp*>(ObjGetParent(&d->h.o.lnk))->h.name, "StringGroup");
}

// A text can be in one list at a time. Attaching has to unlink it from its old ring before linking
// it into the new one, or the neighbours would keep pointing at it.
TEST_F(StrGrpTest, AttachingAListedTextMovesItOutOfItsList) {
  ObjGrp* first = nullptr;
  ObjStr* keep = StrGrpAddText("keep", 1, 1, 0, &first);
  // Placed between two others, so that unlinking has to join a neighbour on both sides.
  ObjStr* moved = StrGrpAddText("moved", 2, 2, 0, &first);
  ObjStr* tail = StrGrpAddText("tail", 3, 3, 0, &first);
  ObjGrp* second = nullptr;
  ASSERT_EQ(StrGrpFAttachText(&moved->h.o, 4, 4, &second), &moved->h.o);
  ASSERT_TRUE(second);
  // Both lists stay whole rings with the text in exactly one of them.
  auto a = Kids(&first->h.o);
  // The velocity object, "keep" and "tail".
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1], &keep->h.o);
  EXPECT_EQ(a[2], &tail->h.o);
  // Kids only follows next links, so the backward link of the ring is checked here.
  EXPECT_EQ(ObjKids(&first->h.o)->prev, &tail->h.o.lnk);
  auto b = Kids(&second->h.o);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1], &moved->h.o);
  EXPECT_EQ(ObjKids(&second->h.o)->prev, &moved->h.o.lnk);
  EXPECT_EQ(ObjGetParent(&moved->h.o.lnk), &second->h.o.lnk);
  // A text of the root list moves as well, and an attach into a shared group runs no program.
  Obj* loose = Make(OBJ_STR, "loose", nullptr, OBJA_KIDS | OBJA_ROOT, sizeof(ObjStr));
  ASSERT_EQ(StringGroupAttachText(loose, 0, 1, 2, "Shared", nullptr, nullptr, ""), loose);
  // The world's root list was the parent of this text before the attach.
  EXPECT_NE(ObjGetParent(&loose->lnk), &ObjGetWorldRecord()->root);
  EXPECT_EQ(StrGrpAttachText(nullptr, 0, 0, &second), nullptr);
  // There is nothing but a zeroed link behind this pointer, so the type in the link has to be
  // enough to refuse it, before any field of a text is read.
  N2 notObject = {};
  EXPECT_EQ(StrGrpAttachText(reinterpret_cast<Obj*>(&notObject), 0, 0, &second), nullptr);
}

TEST_F(StrGrpTest, FailuresGiveNullAndLeaveTheGroupEmpty) {
  gFont.fail = true;
  ObjGrp* g = nullptr;
  EXPECT_EQ(StrGrpAddText("x", 1, 1, 0, &g), nullptr);
  // The group is made before the text is laid out, so the handle is filled even though the add
  // itself returned null.
  ASSERT_TRUE(g);
  EXPECT_EQ(Kids(&g->h.o).size(), 1u);  // its velocity object only
  gFont.fail = false;
  // Has a child list but is no group, so the add must go by the object's type and not by whether
  // it could hold children.
  Obj* notGroup = Make(OBJ_MRK, "plain", nullptr, OBJA_KIDS | OBJA_ROOT, sizeof(ObjMrk));
  EXPECT_EQ(StrGrpAddTextTo("x", 0, 0, 0, nullptr, nullptr, reinterpret_cast<ObjGrp*>(notGroup)), nullptr);
  EXPECT_EQ(StrGrpAddTextTo("x", 0, 0, 0, nullptr, nullptr, nullptr), nullptr);
  // A program that cannot start kills the text.
  ObjStr* s = StringGroupAddText("p", 0, 0, 0, 1, 1, 0, nullptr, nullptr, nullptr, "no_such_program");
  EXPECT_EQ(s, nullptr);
}

// Two groups share a name here. Finding skips an inactive group, while killing does not, so the
// two start with different groups.
TEST_F(StrGrpTest, FindAddTextUsesTheFirstLiveGroupAndKillTakesTheFirstByName) {
  ObjGrp* dead = StrGrpCreate("Named", nullptr);
  ObjGrp* live = StrGrpCreateAt("Named", nullptr, "other");
  ASSERT_TRUE(dead && live);
  // Inactive, not killed: the find passes over it, yet the first kill by name below still takes
  // it.
  dead->h.o.lnk.flags |= OBJF_INACTIVE;
  ObjStr* s = StrGrpFindAddText("t", 1, 1, 0, "sub", nullptr, "Named");
  ASSERT_TRUE(s);
  EXPECT_EQ(ObjGetParent(&s->h.o.lnk), &live->h.o.lnk);
  EXPECT_STREQ(s->subName, "sub");
  EXPECT_EQ(s->offsetY, 0);  // the add into a given group clears both offsets
  EXPECT_EQ(StrGrpFindAddText("t", 1, 1, 0, "sub", nullptr, "Nothing"), nullptr);

  // A name that matches nothing also returns 0, so the result does not tell whether a group was
  // killed.
  EXPECT_EQ(StrGrpKill("Nothing"), 0);
  EXPECT_EQ(StrGrpKill("Named"), 0);
  EXPECT_TRUE(dead->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(live->h.o.lnk.flags & OBJF_KILLED);
  // The group killed before is still listed but passed over, so this call reaches the second one.
  EXPECT_EQ(StrGrpKill("Named"), 0);  // the next of the name
  EXPECT_TRUE(live->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(s->h.o.lnk.flags & OBJF_KILLED);  // its texts go with it
}

TEST_F(StrGrpTest, MeasureTagsTheFontOnlyWhenItFits) {
  float w = 0, h = 0;
  EXPECT_EQ(StrMeasureWithFont("abc", "big", &w, &h), 0);
  // Three visible characters of 10 units; the font tag put in front adds no width.
  EXPECT_EQ(w, 30);
  // By the sum used below this comes to 1020 + 3 + 3 = 1026, too long, so the text is measured
  // bare instead of being cut.
  std::string long1020(1020, 'x');
  StrMeasureWithFont(long1020.c_str(), "big", &w, &h);
  std::string long1017(1017, 'x');
  StrMeasureWithFont(long1017.c_str(), "big", &w, &h);  // 1017 + 3 + 3 = 1023: tagged
  StrMeasureWithFont("abc", nullptr, &w, &h);
  // One measurement for each of the four calls, in call order.
  ASSERT_EQ(gFont.measured.size(), 4u);
  EXPECT_EQ(gFont.measured[0], "<f big>abc");
  EXPECT_EQ(gFont.measured[1], long1020);
  EXPECT_EQ(gFont.measured[2], "<f big>" + long1017);
  EXPECT_EQ(gFont.measured[3], "abc");
}

// Widths are 10 per character, which makes the cases exact. "John Smith Jones" is 160 wide: at 140
// shortening the first word is enough ("J. Smith Jones" is 140), at 110 the second must follow
// ("J. S. Jones" is 110).
TEST_F(StrGrpTest, FitWidthBreaksShortensAndCuts) {
  struct Case {
    const char* text;
    float width;
    int lines;
    const char* expect;
    int result;
  };
  // A line exactly as wide as the limit still fits, as the 90 of the first case shows. Breaking
  // comes before shortening when lines are left, and a comma stays behind a shortened word. When
  // initials are still too wide the text is cut: "A. I." is 50, so a width of 30 leaves "A. ".
  const Case cases[] = {
      {"fits here", 90, 1, "fits here", STRFIT_UNCHANGED},
      {"one two three", 80, 2, "one two\nthree", STRFIT_CHANGED},
      {"John Smith Jones", 140, 1, "J. Smith Jones", STRFIT_CHANGED},
      {"John Smith Jones", 110, 1, "J. S. Jones", STRFIT_CHANGED},
      {"Anne, Marie Curie", 120, 1, "A., M. Curie", STRFIT_CHANGED},
      {"Abcdefgh Ijklmnop", 50, 1, "A. I.", STRFIT_CHANGED},
      {"Abcdefgh Ijklmnop", 30, 1, "A. ", STRFIT_CHANGED},
      {"aa bb cc dd ee", 50, 2, "aa bb\ncc dd", STRFIT_CHANGED},  // the rest cut on the last line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The fit edits the text in place, so every case works on its own writable copy.
    char buf[64] = {};
    snprintf(buf, sizeof buf, "%s", c.text);
    EXPECT_EQ(StrFitWidth(buf, sizeof buf, "f", c.width, c.lines, 0), c.result);
    EXPECT_STREQ(buf, c.expect);
  }
  // With no text there is nothing to edit, and the call reports an argument error instead of
  // "unchanged".
  EXPECT_EQ(StrFitWidth(nullptr, 8, nullptr, 10, 1, 0), STRFIT_ERR_ARG);
}

}  // namespace
