// Display-resource instantiation over groups of resources built in the test: the look-up of
// the geometry and its companions, placement, the children and flags, the results and faults,
// the shader fallbacks, part groups and ObjEditPart.
#include <strings.h>

#include "core/base/hash.h"
#include "exec_fixture.h"
#include "objects/dispres.h"

namespace {

using namespace objtest;
using PF = qtest::PayloadFixture;

// Global because the look-up hooks are plain function pointers without a place for the fixture.
// SetUp empties it so that no resource of an earlier test is found.
std::vector<Res*> gAll;  // every resource of the test, in the order made: the "table" look-up

// When several resources share a type and name, the first made is returned, so the order in which
// a test makes them is part of the test. Case is ignored. A name longer than 16 characters matches
// nothing, even if its first 16 agree.
Res* FindAll(const char* name, int type) {
  for (Res* r : gAll)
    if (r->lnk.sub == type && strncasecmp(r->name, name, 16) == 0 && strlen(name) <= 16) return r;
  return nullptr;
}

// Each test makes its resources through the helpers below, which enter them in gAll, then builds
// display objects from them with Create() or Make() and looks at the object tree, the result and
// the log.
class DispResTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    gAll.clear();
    StartPrograms(*root_);
    ASSERT_EQ(ObjWorldSetup(), 0);
    // Hooks that are not set here stay null.
    ObjHooks h = {};
    h.resFind = FindAll;
    h.resPickShader = [](Res* geometry) {
      // The tree's choice: the program of the geometry's name when there is one, else "picked".
      Res* own = FindAll(geometry->name, RES_SHADERPROGRAM);
      return own ? own : FindAll("picked", RES_SHADERPROGRAM);
    };
    // Refuses the data of "shader5" and accepts the rest, which is what drives the fallback to
    // shaderS in the shader test.
    h.resCheckShaderData = [](const char* shader, Res*) { return strcmp(shader, "shader5") == 0 ? -1 : 0; };
    ObjSetHooks(&h);
    // "picked" has to exist, as it is the last choice of the hook above. The "_sk" names are the
    // skinned forms.
    for (const char* s : {"shader1", "shader2", "shader2_sk", "shader5", "shader5_sk", "shaderS",
                          "shaderS_sk", "picked"})
      Shader(s);
  }
  void TearDown() override {
    // Freed by hand, since pay made just the table structs and the entries were added by the hash
    // functions.
    for (HashTable* t : tables_) HashFree(t);
    StopPrograms();
    MotionTest::TearDown();
  }

 public:
  // A resource that does not pass through here is invisible to FindAll.
  Res* Keep(Res* r) {
    gAll.push_back(r);
    return r;
  }
  Res* Group(const char* name) { return Keep(pay.Group(name)); }
  // The address of shaderData_ serves as data that is not null, so that the resource counts as
  // loaded. Its content does not matter to the tests.
  Res* Shader(const char* name) { return Keep(pay.Resource(RES_SHADERPROGRAM, name, &shaderData_)); }
  // With loaded false the resource can be found by name but has no data, which the build treats
  // like a resource that does not exist.
  Res* Mesh(const char* name, Res* group, bool loaded = true) {
    return Keep(pay.D3Res(name, loaded ? pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) : nullptr, group));
  }
  Res* Flat(const char* name, Res* group) { return Keep(pay.D2Res(name, pay.D2(), group)); }
  // Two joints, the knee below the hip. Tests rely on the count of 2 and on the name of the second
  // joint.
  Res* Skel(const char* name, Res* group) {
    return Keep(pay.SkRes(name, {{"hip", "", {0, 0, 0}, {0, 0, 0}}, {"knee", "hip", {0, 0, 0}, {0, 1, 0}}}, group));
  }
  Res* Col(const char* name, uint8_t kind, Res* group, bool loaded = true) {
    Res* r = Keep(pay.ColRes(name, kind, {}, group));
    if (!loaded) r->data = nullptr;
    return r;
  }
  Res* Of(int type, const char* name, Res* group) {
    return Keep(pay.Resource(type, name, &shaderData_, group));
  }
  // A table from resource type to resource. It carries the name of the geometry it serves and lets
  // companions have names of their own.
  Res* Lookup(const char* name, Res* group, std::vector<std::pair<int, Res*>> entries) {
    auto* t = pay.New<HashTable>();
    HashInit(t, 32, nullptr, nullptr);
    for (auto& e : entries) HashSetInt(t, uint32_t(e.first), e.second, 0);
    tables_.push_back(t);
    return Keep(pay.Resource(RES_LOOKUP_HASH, name, t, group));
  }

  // The disp pointer starts at an address that no object can have. A test can so tell "not
  // written" from "written as null".
  struct Out {
    ObjDisp* disp = reinterpret_cast<ObjDisp*>(1);  // written only when the object stays
    ObjSeq* seq = nullptr;
    ObjVel* vel = nullptr;
    ObjColr* colr = nullptr;
    ObjAniRes* ani = nullptr;
    uint32_t id = 0;
  };
  // The defaults ask for a plain geometry without children, placed after the world's marker. Each
  // test changes just the fields it is about.
  struct Opts {
    int kind = DISPRES_GEOMETRY;
    const char* objName = nullptr;
    const char* groupName = "grp";
    uint32_t flags = 0;
    N2* anchor = nullptr;
    int after = 1;
    const char* shader = nullptr;
    int order = 0;
    int skinned = 0, channel = 0, rootAni = 0, parts = 0;
    const char* seq = nullptr;
    const char* program = nullptr;
    const char* col = nullptr;
    int rootVel = 0;
  };
  // Returns the raw result code, for tests that expect a failure. Make() below is for builds that
  // must succeed.
  static int Create(const char* res, const Opts& o, Out* out) {
    return ObjCreateDispRes(o.kind, o.objName, res, o.groupName, o.flags, 0, o.anchor, o.after, o.shader,
                            o.order, o.skinned, o.channel, o.rootAni, o.parts, o.seq, o.program, o.col,
                            o.rootVel, &out->disp, &out->seq, &out->vel, &out->colr, &out->ani, &out->id);
  }
  // A separate overload instead of a default argument, because the default initialisers of the
  // nested Opts cannot be used in a declaration until the enclosing class is complete.
  static ObjDisp* Make(const char* res) { return Make(res, Opts()); }
  static bool Killed(Obj* o) { return o->lnk.flags & OBJF_KILLED; }
  // A negative result fails the test but does not stop it. The marker address is turned into null,
  // so that callers can test the pointer before using it.
  static ObjDisp* Make(const char* res, const Opts& o) {
    Out out;
    EXPECT_GE(Create(res, o, &out), 0) << res;
    return out.disp == reinterpret_cast<ObjDisp*>(1) ? nullptr : out.disp;
  }
  static const char* ShaderName(const ObjDisp* d) {
    return d && d->shader ? static_cast<Res*>(d->shader)->name : "<none>";
  }
  // Sweeps first, so that objects merely marked as killed are not counted. Comparing the count
  // before and after a build shows whether it left something behind.
  static int Objects() {
    ObjSweep();
    return ObjCountTree(ObjGetWorld());
  }

  int shaderData_ = 1;
  std::vector<HashTable*> tables_;
};

TEST_F(DispResTest, AQualifiedNameBuildsFromThatGroupAndAPlainNameFromTheFirstFound) {
  Res* ga = Group("ga");
  Res* aBox = Mesh("box", ga);
  Res* aVbo = Of(RES_VBO, "box", ga);
  Res* gb = Group("gb");
  // Made before the d3 of the same name on purpose: if the order of making decided, "gb.box" would
  // give the d2.
  Res* bFlat = Flat("box", gb);  // a d2 of the name comes after its d3 in the group's choice
  Res* bBox = Mesh("box", gb);
  Res* bVbo = Of(RES_VBO, "box", gb);
  Res* only = Flat("card", gb);
  (void)bFlat;
  ObjDisp* q = Make("gb.box");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->h.res, bBox);
  // The companion comes from the same group as the geometry. Both groups have a vbo named "box",
  // so a look-up by name alone would give the one of ga here.
  EXPECT_EQ(q->vbo, bVbo);
  ObjDisp* plain = Make("box");
  EXPECT_EQ(plain->h.res, aBox);
  EXPECT_EQ(plain->vbo, aVbo);
  EXPECT_STREQ(plain->h.name, "box");
  EXPECT_EQ(Make("card")->h.res, only);  // no d3 of the name: its d2
  EXPECT_EQ(Make("gb.card")->h.res, only);
}

TEST_F(DispResTest, AMissingOrUnloadedGeometryReturnsMinusOneAndMakesNothing) {
  Res* g = Group("g");
  Mesh("empty", g, false);
  // Counted after the resources are made, so that the comparison at the end covers the builds
  // alone.
  int before = Objects();
  for (const char* name : {"nosuch", "g.nosuch", "empty", "g.empty", "nogroup.empty"}) {
    Out out;
    EXPECT_EQ(Create(name, {}, &out), DISPRES_ERR_NO_RESOURCE) << name;
    // The outputs stay untouched on failure, which the marker address shows.
    EXPECT_EQ(out.disp, reinterpret_cast<ObjDisp*>(1)) << name;
  }
  Opts group;
  group.kind = DISPRES_PART_GROUP;
  Out out;
  EXPECT_EQ(Create("nosuch", group, &out), DISPRES_ERR_NO_RESOURCE);
  EXPECT_EQ(Objects(), before);
}

TEST_F(DispResTest, WithoutAnAnchorTheObjectLandsBesideTheMarkerAndTheMarkStaysOnIt) {
  Mesh("box", Group("g"));
  // Objects built without an anchor gather around this marker: after it when the argument is 1,
  // before it when it is 0. The marker itself stays the current mark, so later builds find the
  // same place.
  Obj* z = &ObjGetWorldRecord()->mark3dz->h.o;
  Opts after, before;
  before.after = 0;
  ObjDisp* a = Make("box", after);
  ObjDisp* b = Make("box", before);
  EXPECT_EQ(z->lnk.next, &a->h.o.lnk);
  EXPECT_EQ(z->lnk.prev, &b->h.o.lnk);
  EXPECT_EQ(ObjGetMark(), z);
  // With an anchor: right after it, or at the end of its list (before a member).
  Opts at;
  at.anchor = &a->h.o.lnk;
  ObjDisp* c = Make("box", at);
  EXPECT_EQ(a->h.o.lnk.next, &c->h.o.lnk);
  at.after = 0;
  ObjDisp* d = Make("box", at);
  EXPECT_EQ(a->h.o.lnk.prev, &d->h.o.lnk);
  Obj* folder = &ObjGetWorldRecord()->dispatchers->h.o;
  // Here the anchor is the list's head rather than a member. As the list is a ring, going before
  // the head makes the object the last child and going after it the first.
  at.anchor = ObjKids(folder);
  ObjDisp* last = Make("box", at);
  at.after = 1;
  ObjDisp* first = Make("box", at);
  EXPECT_EQ(ObjKids(folder)->next, &first->h.o.lnk);
  EXPECT_EQ(ObjKids(folder)->prev, &last->h.o.lnk);
}

TEST_F(DispResTest, TheObjectTakesItsNamesFlagsChildrenAndOutputs) {
  Res* g = Group("man");
  // Mesh, skeleton and skw share the name "man" and the group, which is how the build finds the
  // companions without a look-up table.
  Res* mesh = Mesh("man", g);
  Res* skel = Skel("man", g);
  Res* skw = Of(RES_SKW, "man", g);
  Keep(pay.Resource(RES_SEQUENCE, "walkseq", &shaderData_));
  Opts o;
  o.objName = "hero";
  o.flags = 0x100;
  o.order = 7;
  o.skinned = o.channel = o.rootAni = o.rootVel = 1;
  o.seq = "walkseq";
  Out out;
  ASSERT_EQ(Create("man", o, &out), 0);
  ObjDisp* d = out.disp;
  EXPECT_STREQ(d->h.name, "hero");
  EXPECT_STREQ(d->groupName, "grp");
  EXPECT_EQ(d->h.res, mesh);
  // The caller's flags are kept. The build adds 0x18, and DISPF_SKINNED because a skeleton was
  // found.
  EXPECT_EQ(d->dispFlags, 0x100u | 0x18u | DISPF_SKINNED);
  EXPECT_EQ(d->drawGroup, 7);
  EXPECT_EQ(d->dispKind, DISP_KIND_MESH);
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_KIDS_FIRST);
  // The id handed out is the object's own oid, by which the watcher below refers to it.
  EXPECT_EQ(out.id, d->h.o.oid);
  ASSERT_NE(out.ani, nullptr);
  EXPECT_STREQ(out.ani->h.name, "root");
  EXPECT_TRUE(out.ani->aniFlags & ANIF_APPLIED);
  ASSERT_NE(out.vel, nullptr);
  EXPECT_STREQ(out.vel->h.name, "root_vel");
  ASSERT_NE(out.seq, nullptr);
  EXPECT_EQ(out.seq->h.res->name, std::string("walkseq"));
  EXPECT_EQ(out.colr, nullptr);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(O(d->h)));
  ASSERT_NE(sk, nullptr);
  EXPECT_EQ(sk->h.res, skel);
  EXPECT_EQ(sk->skw, skw);
  EXPECT_EQ(sk->jointCount, 2);
  // The mark is set in the resource's data, not in the object, so it stays for other objects built
  // from the same skeleton.
  EXPECT_TRUE(static_cast<SkData*>(skel->data)->flags & SK_BIND_INVERTED);
  auto* chan = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(O(d->h), 0));
  ASSERT_NE(chan, nullptr);
  EXPECT_EQ(chan->blendMode, 3);
  EXPECT_EQ(chan->weight, 1.0f);
  auto* w = reinterpret_cast<ObjAniAction*>(ObjFindAniAction(O(d->h)));
  ASSERT_NE(w, nullptr);
  // The watcher ties two objects together by id: it watches the channel's joint animation and
  // names the display object as the target of its events.
  EXPECT_EQ(w->eventObjId, d->h.o.oid);
  EXPECT_EQ(w->watchedId, ObjFindChannelJointAni(O(d->h))->oid);
  // The children in their order: the watcher went after the last one, before the sequence came.
  EXPECT_EQ(Names(ObjKids(O(d->h))), (std::vector<std::string>{"root", "root_vel", "", "", "", "walkseq"}));
  // Of the three unnamed children the channel is the fourth child and the watcher the fifth, which
  // leaves the third place to the skeleton. The sequence was added later and stands last.
  EXPECT_EQ(w->h.o.lnk.prev, &chan->h.o.lnk);
  EXPECT_EQ(ObjFindChannelJointAni(O(d->h)), ObjFindChannelAni(O(d->h), 0));
  // The channel's joint animation bears the name of the skeleton's second joint.
  EXPECT_STREQ(reinterpret_cast<ObjAniRes*>(ObjFindChannelJointAni(O(d->h)))->h.name, "knee");
}

TEST_F(DispResTest, TheLookupTableNamesTheCompanions) {
  Res* g = Group("g");
  Res* mesh = Mesh("ship", g);
  Res* buffer = Of(RES_VBO, "other", g);
  Res* skel = Skel("rig", g);
  // Neither companion is called "ship", so the build can find them only by way of this table, by
  // their types.
  Lookup("ship", g, {{RES_VBO, buffer}, {RES_SKELETON, skel}});
  Opts o;
  o.skinned = 1;
  ObjDisp* d = Make("ship", o);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->h.res, mesh);
  EXPECT_EQ(d->vbo, buffer);
  EXPECT_EQ(reinterpret_cast<ObjSk*>(ObjFindSk(O(d->h)))->h.res, skel);
}

TEST_F(DispResTest, ASkinnedBuildWithoutASkeletonGoesUnlessAProgramStarts) {
  Mesh("rock", Group("g"));
  Program("idle", "STATEMACHINE GeneralPurpose\nMSLEEP 1000\n");
  int before = Objects();
  Opts o;
  // The geometry exists but its group has no skeleton. Without a program the object is taken away
  // again and the error returned. With one it stays, as an object that is not skinned, and the
  // result is 0.
  o.skinned = 1;
  Out out;
  EXPECT_EQ(Create("rock", o, &out), DISPRES_ERR_NO_SKELETON);
  EXPECT_EQ(out.disp, reinterpret_cast<ObjDisp*>(1));
  EXPECT_EQ(Objects(), before);
  o.program = "idle";
  ASSERT_EQ(Create("rock", o, &out), 0);
  EXPECT_FALSE(out.disp->dispFlags & DISPF_SKINNED);
  EXPECT_EQ(ObjFindSk(O(out.disp->h)), nullptr);
  EXPECT_NE(ObjFindExeContext(O(out.disp->h)), nullptr);
  // The missing skeleton is not logged as a fault in either of the two builds.
  EXPECT_TRUE(Lockups().empty());
}

TEST_F(DispResTest, AProgramThatCannotStartEndsTheBuild) {
  Mesh("rock", Group("g"));
  int before = Objects();
  Opts o;
  o.program = "nosuch";
  Out out;
  // The program is named but does not exist. Unlike a missing skeleton, this undoes a build that
  // had gone well so far, and it leaves both a message and a fault in the log.
  EXPECT_LT(Create("rock", o, &out), 0);
  EXPECT_EQ(Objects(), before);
  EXPECT_NE(Log().find("COULD NOT FIND PROGRAM nosuch\n"), std::string::npos);
  EXPECT_EQ(Lockups(), std::vector<int>{DISPRES_FAULT_PROGRAM});
}

TEST_F(DispResTest, CollisionChildrenAndTheirResultsAndFaults) {
  Res* g = Group("g");
  Mesh("man", g);
  Skel("man", g);
  Mesh("bare", g);
  Col("rigid", COL_KIND_RIGID, g);
  Col("skin", COL_KIND_SKINNED, g);
  Col("unloaded", COL_KIND_RIGID, g, false);
  struct Case {
    const char* geometry;
    int skinned;
    const char* col;
    int result;
    uint32_t flag;  // the collision bit it sets
    std::vector<int> faults;
  };
  const Case cases[] = {
      {"bare", 0, "rigid", 0, DISPF_RIGID_COLLIDE, {}},
      {"bare", 0, "skin", 0, DISPF_SKIN_COLLIDE, {}},
      {"bare", 0, "nosuch", DISPRES_ERR_NO_COL, 0, {-4}},
      {"bare", 0, "unloaded", DISPRES_ERR_COL_LOAD, 0, {-5}},
      {"man", 1, nullptr, 0, 0, {}},  // no collision named like it: none
  };
  for (const Case& c : cases) {
    // The log is emptied before each case, as Lockups() would otherwise give the faults of the
    // cases before as well.
    root_->write("ordwynuser/log/syslog_tz5.txt", "");
    int before = Objects();
    Opts o;
    o.skinned = c.skinned;
    o.col = c.col;
    Out out;
    EXPECT_EQ(Create(c.geometry, o, &out), c.result) << c.col;
    EXPECT_EQ(Lockups(), c.faults) << c.col;
    if (c.result < 0) {
      EXPECT_EQ(Objects(), before) << c.col;
      // After a failure out.disp still holds the marker address, so the checks below must not be
      // reached.
      continue;
    }
    EXPECT_EQ(out.disp->dispFlags & (DISPF_RIGID_COLLIDE | DISPF_SKIN_COLLIDE), c.flag) << c.col;
    // A case without a flag made no collision child, and out.colr is null there.
    if (!c.flag) continue;
    ASSERT_NE(out.colr, nullptr);
    EXPECT_EQ(ObjKids(O(out.disp->h))->next, &out.colr->h.o.lnk);  // at the front
    EXPECT_TRUE(out.colr->h.o.lnk.flags & OBJF_INACTIVE);
    // The child takes the group name passed by the caller, "grp" from Opts, and not the name of
    // its resource.
    EXPECT_STREQ(out.colr->h.name, "grp");
  }
}

TEST_F(DispResTest, ASkinnedObjectTakesItsOwnSkinnedCollision) {
  struct Case {
    uint8_t kind;
    bool loaded;
    int result;
  };
  // When a skinned object finds collision data of its own name, the data must be loaded and of the
  // skinned kind. Otherwise the whole build is undone, though a skinned object without such data
  // is fine.
  const Case cases[] = {{COL_KIND_SKINNED, true, 0},
                        {COL_KIND_SKINNED, false, DISPRES_ERR_OWN_COL_LOAD},
                        {COL_KIND_RIGID, true, DISPRES_ERR_OWN_COL_KIND}};
  int n = 0;
  for (const Case& c : cases) {
    root_->write("ordwynuser/log/syslog_tz5.txt", "");
    // A new name for each case, because gAll keeps the resources of the earlier ones and FindAll
    // would return the first "man".
    std::string name = "man" + std::to_string(n++);
    Res* g = Group(("g" + name).c_str());
    Mesh(name.c_str(), g);
    Skel(name.c_str(), g);
    Col(name.c_str(), c.kind, g, c.loaded);
    int before = Objects();
    Opts o;
    o.skinned = 1;
    Out out;
    EXPECT_EQ(Create(name.c_str(), o, &out), c.result) << name;
    if (c.result < 0) {
      EXPECT_EQ(Lockups(), std::vector<int>{c.result}) << name;
      EXPECT_EQ(Objects(), before) << name;
      continue;
    }
    EXPECT_TRUE(out.disp->dispFlags & DISPF_SKIN_COLLIDE);
    ASSERT_NE(out.colr, nullptr);
    EXPECT_TRUE(out.colr->h.o.lnk.flags & OBJF_INACTIVE);
  }
}

TEST_F(DispResTest, ShadersFallBackToShaderSAndTakeTheSkinnedForm) {
  Res* g = Group("g");
  Mesh("man", g);
  Skel("man", g);
  Mesh("rock", g);
  Shader("rock");  // what the tree picks for the rock
  struct Case {
    const char* geometry;
    int skinned;
    const char* shader;
    const char* expect;
  };
  // Two rules work together. A name that is null or unknown leaves the choice to the hook, which
  // gives the rock its own program and the man "picked". A name whose data is refused, "shader5",
  // becomes "shaderS". A skinned object then takes the "_sk" form, which is not added a second
  // time to "shader2_sk".
  const Case cases[] = {
      {"man", 0, "shader2", "shader2"},        {"man", 1, "shader2", "shader2_sk"},
      {"man", 0, "shader5", "shaderS"},        {"man", 1, "shader5", "shaderS_sk"},
      {"man", 1, "shader2_sk", "shader2_sk"},  {"rock", 0, nullptr, "rock"},
      {"rock", 0, "nosuch", "rock"},           {"man", 0, nullptr, "picked"},
  };
  for (const Case& c : cases) {
    Opts o;
    o.skinned = c.skinned;
    o.shader = c.shader;
    EXPECT_STREQ(ShaderName(Make(c.geometry, o)), c.expect) << c.geometry << " " << c.shader;
  }
}

TEST_F(DispResTest, APartGroupBuildsItsMeshesAsPartsAndDrawsWithShaderSWhenTheyDiffer) {
  Res* robot = Group("robot");
  Mesh("arm", robot);
  Mesh("leg", robot);
  Flat("badge", robot);  // not a d3: not a part
  Shader("leg");         // the leg's own program: the parts differ
  Res* same = Group("twins");
  Mesh("left", same);
  Mesh("right", same);
  Opts o;
  o.kind = DISPRES_PART_GROUP;
  o.parts = 1;
  ObjDisp* d = Make("robot", o);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dispKind, DISP_KIND_GROUP);
  EXPECT_EQ(d->h.res, robot);
  // The hook gives the leg its own program and the arm "picked". Two parts with different programs
  // make the group fall back to shaderS, while the twins below both get "picked" and so share it.
  EXPECT_STREQ(ShaderName(d), "shaderS");
  Obj* parts = ObjFindGrp(O(d->h));
  ASSERT_NE(parts, nullptr);
  EXPECT_STREQ(reinterpret_cast<ObjGrp*>(parts)->h.name, "parts");
  EXPECT_EQ(Names(ObjKids(parts)), (std::vector<std::string>{"arm", "leg"}));
  // The children form a ring, so the walk ends on coming back to the list's head.
  for (N2* n = ObjKids(parts)->next; n != ObjKids(parts); n = n->next) {
    auto* p = reinterpret_cast<ObjDisp*>(n);
    EXPECT_TRUE(p->dispFlags & DISPF_FROM_OWNER);
    EXPECT_TRUE(p->partFlags & DISPP_PART);
    EXPECT_TRUE(p->h.o.lnk.flags & OBJF_INACTIVE);
    // The parts hang in the "parts" group, but their owner is the display object above it.
    EXPECT_EQ(ObjGetPartOwner(&p->h.o), O(d->h));
  }
  EXPECT_STREQ(ShaderName(Make("twins", o)), "picked");
  // Without parts the group draws with the program named.
  o.parts = 0;
  o.shader = "shader2";
  ObjDisp* bare = Make("robot", o);
  EXPECT_STREQ(ShaderName(bare), "shader2");
  EXPECT_TRUE(NodeListIsEmpty(ObjKids(ObjFindGrp(O(bare->h)))));
}

// A part group without a skeleton stays, and says so.
TEST_F(DispResTest, ASkinnedPartGroupWithoutASkeletonStays) {
  Mesh("arm", Group("robot"));
  Opts o;
  o.kind = DISPRES_PART_GROUP;
  o.skinned = 1;
  Out out;
  // The error comes back although the object stays and is written to out.disp. A negative result
  // alone therefore does not mean that nothing was built, as it does for a single geometry.
  EXPECT_EQ(Create("robot", o, &out), DISPRES_ERR_NO_SKELETON);
  ASSERT_NE(out.disp, reinterpret_cast<ObjDisp*>(1));
  EXPECT_FALSE(Killed(O(out.disp->h)));
}

TEST_F(DispResTest, PartsAreAddedAndRemovedByTheirExactName) {
  Res* robot = Group("robot");
  Mesh("arm", robot);
  Mesh("wheel", robot);
  Skel("wheel", robot);
  Opts o;
  o.kind = DISPRES_PART_GROUP;
  o.parts = 1;
  o.shader = "shader2";
  ObjDisp* d = Make("robot", o);
  ASSERT_NE(d, nullptr);
  // Two bits to tell apart: the added part below takes over 0x100 from the object but not 0x4.
  d->dispFlags |= 0x100 | 0x4;
  Obj* parts = ObjFindGrp(O(d->h));
  // Added under another name than the resource's: still a success.
  ASSERT_EQ(ObjEditPart(O(d->h), DISPRES_PART_ADD, "robot.wheel", "spare"), 0);
  // The step before the head of the ring is the last child, where a new part goes.
  auto* added = reinterpret_cast<ObjDisp*>(ObjKids(parts)->prev);
  EXPECT_STREQ(added->h.name, "spare");
  EXPECT_EQ(added->dispFlags & ~(0x18u | DISPF_SKINNED), 0x100u | DISPF_FROM_OWNER);
  EXPECT_TRUE(added->h.o.lnk.flags & OBJF_INACTIVE);
  EXPECT_TRUE(added->partFlags & DISPP_PART);
  EXPECT_NE(ObjFindSk(&added->h.o), nullptr);
  EXPECT_EQ(ObjEditPart(O(d->h), DISPRES_PART_ADD, "robot.arm", nullptr), DISPRES_ERR_NO_PART)
      << "the arm has no skeleton of its own";

  // The refused arm must not be left among the parts. The sweep removes what was killed before the
  // names are compared.
  ObjSweep();
  EXPECT_EQ(Names(ObjKids(parts)), (std::vector<std::string>{"arm", "wheel", "spare"}));
  // Removal compares the part's own name with regard to case, unlike the look-up of resources, so
  // "SPARE" does not reach "spare".
  EXPECT_EQ(ObjEditPart(O(d->h), DISPRES_PART_REMOVE, "SPARE", nullptr), DISPRES_ERR_NO_PART);
  EXPECT_EQ(ObjEditPart(O(d->h), DISPRES_PART_REMOVE, "nosuch", nullptr), DISPRES_ERR_NO_PART);
  EXPECT_FALSE(Killed(&added->h.o));
  EXPECT_EQ(ObjEditPart(O(d->h), DISPRES_PART_REMOVE, "spare", nullptr), 0);
  EXPECT_TRUE(Killed(&added->h.o));
  // No sweep has run since the removal, so the part is still linked but marked as killed. It must
  // not be found a second time.
  EXPECT_EQ(ObjEditPart(O(d->h), DISPRES_PART_REMOVE, "spare", nullptr), DISPRES_ERR_NO_PART);
  EXPECT_EQ(ObjEditPart(nullptr, DISPRES_PART_REMOVE, "arm", nullptr), DISPRES_ERR_NO_PART);
  // The added part has no group of parts below it, which gives the same result as a null object.
  EXPECT_EQ(ObjEditPart(O(added->h), DISPRES_PART_REMOVE, "arm", nullptr), DISPRES_ERR_NO_PART);
}

}  // namespace
