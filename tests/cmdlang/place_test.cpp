// Placing resources into the world: the selection by name, the option words, deferred pieces
// and physics, with recording doubles of the timed events and of physics.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "objects/payload.h"

using cmdtest::CmdTest;

namespace {

// Places resources into the object world by pattern, by group and by command text, then checks the
// objects, their flags and the recorded calls. Make puts a resource into the tree and Geo supplies
// its geometry record with an option text; Disp and Names look up what came out. The physics and
// timed-event recorders all append to gCalls, so the order between the two kinds is checked too.
// SetUp has to build the object world first, since the tests use its marks.
std::vector<std::string> gCalls;
int RecStatic(Obj* o) {
  // The cast works because the Obj is the first part of an ObjHead.
  gCalls.push_back(std::string("static ") + reinterpret_cast<ObjHead*>(o)->name);
  return 0;
}
int RecDynamic(Obj* o, float density) {
  gCalls.push_back("dynamic " + std::to_string(int(density)));
  return 0;
}
int RecParts(Obj*, int mode, float value) {
  gCalls.push_back("parts " + std::to_string(mode) + " " + std::to_string(int(value)));
  return 0;
}
int RecMaterial(Obj*, float r, float s, float d) {
  // The three values become one run of digits, tenths only: 0.2, 0.5 and 0.3 give "253".
  gCalls.push_back("material " + std::to_string(int(r * 10)) + std::to_string(int(s * 10)) +
                   std::to_string(int(d * 10)));
  return 0;
}
int RecAddRes(const char* trigger, const char* name, const char* group) {
  // A null group is recorded as "-", since it cannot be appended to a string.
  gCalls.push_back(std::string("addres ") + trigger + " " + name + " " + (group ? group : "-"));
  return 1;
}
int RecKill(const char* trigger, uint32_t) {
  gCalls.push_back(std::string("kill ") + trigger);
  return 1;
}

class PlaceTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    ASSERT_EQ(ObjWorldSetup(), 0);
    gCalls.clear();
    RespHooks h = {};
    h.physAddStatic = RecStatic;
    h.physAddDynamic = RecDynamic;
    h.physAddStaticParts = RecParts;
    h.physSetMaterial = RecMaterial;
    h.teventAddRes = RecAddRes;
    h.teventKillObj = RecKill;
    respSetHooks(&h);
  }
  // A resource may hang in one list only: with a group given, RESA_NO_LINK keeps it out of the
  // top-level list and it is appended to the group's children instead. Appending keeps the order
  // of creation, which the expected calls rely on. Only groups get a child list of their own.
  Res* Make(int type, const char* name, void* data = nullptr, Res* group = nullptr) {
    Res* r = nullptr;
    int flags = (type == RES_GROUP ? RESA_KIDS : 0) | (group ? RESA_NO_LINK : 0);
    EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), flags, name), 0);
    if (group) NodeListAppend(ResKids(group), &r->lnk);
    r->data = data;
    return r;
  }
  D2Data* Geo(const char* text) {
    geos_.push_back(D2Data{});
    geos_.back().optionText = text;
    return &geos_.back();
  }
  // A deque, because push_back leaves its existing elements in place; the resources keep pointers
  // to them, which a growing vector would invalidate.
  std::deque<D2Data> geos_;
};

// The display objects of a list, in order, by name.
std::vector<std::string> Names(N2* head) {
  std::vector<std::string> out;
  // The list is a ring that ends at its head, so an empty one yields no names.
  for (N2* n = head->next; n != head; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_DISP) out.push_back(reinterpret_cast<ObjHead*>(n)->name);
  return out;
}

// Gives null when no display object has the name, so tests can check for absence.
ObjDisp* Disp(const char* name) {
  return reinterpret_cast<ObjDisp*>(ObjFindByName(name, OBJ_DISP));
}

TEST_F(PlaceTest, APlainPatternPlacesEveryTopLevelMatchInAGroupAfter3daAndAddcurlnkAtTheMark) {
  Make(RES_D2, "rock1", Geo(nullptr));
  Make(RES_D2, "tree", Geo(nullptr));
  Make(RES_D2, "rock2", Geo(nullptr));
  Make(RES_D2, "rock3", Geo(nullptr));
  EXPECT_EQ(respExecString("add(rock*)"), 0);
  Obj* g = ObjFindByName("rock*", OBJ_GRP);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(ObjGetParent(&g->lnk), ObjGetParent(&ObjGetWorldRecord()->mark3da->h.o.lnk));
  // The group takes the pattern itself as its name and stands directly behind the 3da mark.
  EXPECT_EQ(g->lnk.prev, &ObjGetWorldRecord()->mark3da->h.o.lnk);
  EXPECT_EQ(Names(ObjKids(g)).size(), 3u);
  EXPECT_EQ(ObjGetMark(), &ObjGetWorldRecord()->mark3da->h.o);
  ASSERT_EQ(ObjSetMark("3dz"), 0);
  EXPECT_EQ(respExecString("addcurlnk(rock*)"), 0);
  // Still one group: addcurlnk placed its matches without making another.
  EXPECT_EQ(ObjCountByName("rock*", OBJ_GRP), 1);
  // Three objects from add and three more from addcurlnk.
  EXPECT_EQ(ObjCountByName("rock?", OBJ_DISP), 6);
}

TEST_F(PlaceTest, GroupPatternsStartAtTheGroupAndGoOnToLaterGroups) {
  Res* a = Make(RES_GROUP, "crate");
  Make(RES_D2, "lid", Geo(nullptr), a);
  Make(RES_D2, "side", Geo(nullptr), a);
  Res* b = Make(RES_GROUP, "barrel");
  Make(RES_D2, "hoop", Geo(nullptr), b);
  EXPECT_EQ(ResAddByName("crate.*", 0, 0, 0, nullptr), 0);
  EXPECT_NE(Disp("lid"), nullptr);
  EXPECT_NE(Disp("side"), nullptr);
  // "hoop" is not in crate; the search starts at crate and goes on to barrel.
  EXPECT_EQ(ResAddByName("crate.hoop", 0, 0, 0, nullptr), 0);
  EXPECT_NE(Disp("hoop"), nullptr);
  // An unknown group and a known group without a match give different codes.
  EXPECT_EQ(ResAddByName("nosuch.hoop", 0, 0, 0, nullptr), RES_ADD_NO_GROUP);
  EXPECT_EQ(ResAddByName("barrel.nothing", 0, 0, 0, nullptr), RES_ADD_NO_MATCH);
}

TEST_F(PlaceTest, OptionWordsGiveGroupsLightGroupsTriggersAndColliders) {
  Res* g = Make(RES_GROUP, "set");
  Make(RES_D2, "plain", Geo("lgroup=7"), g);
  // 250 lies above the highest light group, 201, so the object ends up with 0. The sgroup word
  // replaces the group name and hides the object.
  Make(RES_D2, "shown", Geo("sgroup=door lgroup=250"), g);
  Make(RES_D2, "later", Geo("create_trigger=open_door"), g);
  Make(RES_D2, "doomed", Geo("kill_trigger=close .dc(blend nofog)"), g);
  Make(RES_D2, "skipped", Geo("noadd"), g);
  Make(RES_D2, "empty", nullptr, g);
  // Three ways through the collider rule: c1 is flagged but says "noadd", which must not pass for
  // "add"; c2 is flagged and says "ADD", so letter case does not matter; c3 says "add" but has no
  // flag. Only c2 becomes an actor.
  static ColData noadd = {}, add = {}, off = {};
  noadd.flags = add.flags = 1;
  noadd.optionText = "noadd";
  add.optionText = "ADD sgroup=wall";
  off.optionText = "add";
  Make(RES_COL, "c1", &noadd, g);
  Make(RES_COL, "c2", &add, g);
  Make(RES_COL, "c3", &off, g);
  ASSERT_EQ(ResAddByName("set", 0, 0, 0, nullptr), 0);
  EXPECT_EQ(Disp("plain")->lightGroup, 7);
  EXPECT_STREQ(Disp("plain")->groupName, "set");
  EXPECT_EQ(Disp("shown")->lightGroup, 0);
  EXPECT_STREQ(Disp("shown")->groupName, "door");
  EXPECT_TRUE(Disp("shown")->dispFlags & DISPF_HIDDEN);
  EXPECT_EQ(Disp("later"), nullptr);
  EXPECT_EQ(Disp("doomed")->dispFlags & (DISPF_BLENDED | DISPF_NO_FOG), DISPF_BLENDED | DISPF_NO_FOG);
  EXPECT_EQ(Disp("skipped"), nullptr);
  EXPECT_EQ(Disp("empty"), nullptr);
  // The calls come in the order of the children. "later" is only handed to the timed event,
  // "doomed" is placed and gets a kill event, and c2's actor bears the name from its sgroup word.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"addres open_door later set", "kill close",
                                               "static wall"}));
  gCalls.clear();
  // RES_PLACE_NOW overrides the create trigger: the object appears at once and no event is
  // recorded.
  ASSERT_EQ(ResAddByName("set.later", 0, 0, RES_PLACE_NOW, nullptr), 0);
  EXPECT_NE(Disp("later"), nullptr);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(PlaceTest, LightGroupsOutsideTheTableGiveTheDefault) {
  struct Case {
    const char* text;
    // The accepted range runs from -1 to 201, and anything beyond either end gives 0. In the last
    // case the first "lgroup" has no '=' and is passed over, so 3 is found.
    int group;
  } cases[] = {{nullptr, 0}, {"lgroup=201", 201}, {"lgroup=202", 0}, {"lgroup=-1", -1},
               {"lgroup=-2", 0}, {"lgroup=-99999", 0}, {"lgroup 5 lgroup=3", 3}};
  for (const Case& c : cases) EXPECT_EQ(ResLightGroupOf(c.text), c.group) << (c.text ? c.text : "-");
}

TEST_F(PlaceTest, ThePhysicsBlockAndTheStaticBitAddActors) {
  D2Data* dyn = Geo(nullptr);
  dyn->flags = GEO_EXTRA_BLOCK;
  dyn->phys = {GEO_PHYS_DYNAMIC, 40.0f, 0.5f, 0.3f, 0.2f};
  D2Data* parts = Geo(nullptr);
  parts->flags = GEO_EXTRA_BLOCK;
  parts->phys = {GEO_PHYS_STATIC_PARTS, 0, 0.1f, 0.1f, 0.1f};
  D2Data* fixed = Geo(nullptr);
  // No extra block here: the bit alone adds a static actor, and no material call follows.
  fixed->flags = GEO_STATIC_ACTOR;
  Make(RES_D2, "dyn", dyn);
  Make(RES_D2, "parts", parts);
  Make(RES_D2, "fixed", fixed);
  ASSERT_EQ(ResAddByName("dyn", 0, 1, 0, nullptr), 0);
  ASSERT_EQ(ResAddByName("parts", 0, 1, 0, nullptr), 0);
  ASSERT_EQ(ResAddByName("fixed", 0, 1, 0, nullptr), 0);
  // The block's last three floats do not reach the material hook in their stored order: 0.5, 0.3,
  // 0.2 arrive as 0.2, 0.5, 0.3, hence "253". The 50 of "parts" is not from the block, which holds
  // 0 in that slot.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"dynamic 40", "material 253", "parts 3 50",
                                               "material 111", "static fixed"}));
}

TEST_F(PlaceTest, TheAddWordTakesOneWordOrAStringVariable) {
  Make(RES_D2, "box", Geo(nullptr));
  strcpy(respStrVar(3), "box");
  EXPECT_EQ(respExecString("add($str3)"), 0);
  EXPECT_NE(Disp("box"), nullptr);
  // Nothing was written to str9, so the word raises lockup 1, yet the run as a whole returns 0.
  EXPECT_EQ(respExecString("add($str9)"), 0);  // positive results do not stop the run
  EXPECT_TRUE(Locked(1));
  // A reference that is no string variable gets a lockup of its own, 2.
  EXPECT_EQ(respExecString("add($foo)"), 0);
  EXPECT_TRUE(Locked(2));
  EXPECT_EQ(respExecString("add(a b)"), Q7_ERR_SYNTAX);
}

}  // namespace
