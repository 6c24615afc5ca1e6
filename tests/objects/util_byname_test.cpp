// Display objects by name, the hidden 3-D area, and the children the utilities look up: lights,
// typed data, sequence locals, and signals to all sequences but one.
#include "objects/sm.h"
#include "util_fixture.h"

namespace objtest {
namespace {

using ByName = UtilTest;

// Without a parent the object goes into the root list. The name is copied through "%s", so a "%"
// in it is stored as it is, which the lookup of "50%d" relies on.
ObjDisp* Named(const char* name, Obj* parent = nullptr) {
  ObjDisp* d = MotionTest::Disp(parent);
  snprintf(d->h.name, sizeof(d->h.name), "%s", name);
  return d;
}

// The first argument is a format and its result a pattern. A root object is found when it is a
// live display object whose name matches.
TEST_F(ByName, FindTakesAFormatAndLooksAtTheRootListOnly) {
  ObjDisp* owner = Named("owner");
  Named("p1_gun", O(owner->h));  // in a child list: not found
  ObjDisp* gun2 = Named("P2_Gun");
  ObjDisp* killed = Named("p3_gun");
  ObjKill(O(killed->h));
  // The format gives "p2_gun", which finds "P2_Gun": case is ignored.
  EXPECT_EQ(ObjFindDispByName("p%d_gun", 2), O(gun2->h));
  // Of the three names that fit, one lies in a child list and one is killed, so the middle one is
  // the answer.
  EXPECT_EQ(ObjFindDispByName("p*"), O(gun2->h));
  EXPECT_EQ(ObjFindDispByName("p1_gun"), nullptr);
  EXPECT_EQ(ObjFindDispByName("p3_gun"), nullptr);
  // A name from data is an argument: its "%" stays text.
  ObjDisp* odd = Named("50%d");
  EXPECT_EQ(ObjFindDispByName("%s", "50%d"), O(odd->h));
  EXPECT_EQ(ObjFindDispByName(nullptr), nullptr);
}

// The two kills differ in what they match: one the name of the object's resource, the other the
// name of the object itself.
TEST_F(ByName, KillByNameAndByResourceName) {
  ObjDisp* a = Named("a");
  ObjDisp* b = Named("b");
  ObjDisp* c = Named("c");
  Named("inner", O(a->h));
  Make(OBJ_GRP, "grp");  // not a display object
  // "a" is left without a resource, so the kill by resource name has to pass over it without
  // reading a name.
  b->h.res = MeshRes("tower_b");
  c->h.res = MeshRes("tower_c");
  EXPECT_EQ(ObjKillProgDispByName("tower_*"), 2);
  EXPECT_TRUE(b->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(a->h.o.lnk.flags & OBJF_KILLED);
  // Only "a" is left to count: "inner" sits in a child list, "grp" is no display object, and "b"
  // and "c" are dead already.
  EXPECT_EQ(ObjKillDispByName("*"), 1);  // the killed ones are not counted again
  EXPECT_TRUE(a->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(ObjKillDispByName("*"), 0);
  EXPECT_EQ(ObjKillDispByName(nullptr), 0);
}

TEST_F(ByName, RootVelAndVideoKills) {
  ObjDisp* d = Named("hero");
  ObjVel* v = ObjAddRootVel("hero");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->h.name, "root_vel");
  // The new object is a child of "hero" and the one a search for its velocity finds.
  EXPECT_EQ(ObjFindVel(O(d->h)), O(v->h));
  EXPECT_TRUE(Near3(v->scale, {1, 1, 1}));
  EXPECT_EQ(ObjAddRootVel(""), nullptr);
  EXPECT_EQ(ObjAddRootVel("nobody"), nullptr);
  EXPECT_EQ(ObjAddRootVel(nullptr), nullptr);

  Named("tv");
  ObjDisp* set = Named("set");
  ObjDisp* inner = Named("tv", O(set->h));
  // The object at the top level and the one below "set". The parent "set" has another name and
  // stays alive.
  EXPECT_EQ(ObjKillDispWithVideo("tv"), 2);  // in child lists too
  EXPECT_TRUE(inner->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(set->h.o.lnk.flags & OBJF_KILLED);
  ASSERT_FALSE(gUtil.calls.empty());
  // The video is released through the hook with the same pattern that selects the objects.
  EXPECT_EQ(gUtil.calls[0], "unbind tv");
}

TEST_F(ByName, Hide3DAreaMovesWhatLiesBetweenTheMarkers) {
  ASSERT_EQ(ObjWorldSetup(), 0);
  ObjWorld* w = ObjGetWorldRecord();
  // With the mark on the end marker, OBJA_BEFORE_MARK puts the next object inside the area,
  // between the two markers.
  ObjSetMarkObj(O(w->mark3dz->h));
  ObjDisp* a = nullptr;
  ASSERT_EQ(ObjAllocT(&a, OBJ_DISP, OBJA_BEFORE_MARK), 0);
  EXPECT_EQ(ObjHide3DArea(), O(w->mark3dz->h));
  // The group that takes the area's objects is placed directly after the start marker, and the
  // check on its next link shows that nothing else is left in between.
  Obj* hidden = reinterpret_cast<Obj*>(w->mark3da->h.o.lnk.next);
  EXPECT_EQ(Name(&hidden->lnk), "hidden");
  EXPECT_TRUE(hidden->lnk.flags & OBJF_INACTIVE);
  EXPECT_EQ(ObjGetParent(&a->h.o.lnk), &hidden->lnk);
  EXPECT_EQ(hidden->lnk.next, &w->mark3dz->h.o.lnk);
  // Killing only flags the marker; the sweep then takes it out of the list. Without a start marker
  // there is no area to hide, and the result is null.
  ObjKill(O(w->mark3da->h));
  ObjSweep();
  EXPECT_EQ(ObjHide3DArea(), nullptr);
}

TEST_F(ByName, LightsDataAndLocals) {
  ObjDisp* d = Named("d");
  auto* l1 = Kid<ObjLit>(O(d->h), OBJ_LIT);
  snprintf(l1->h.name, 32, "Key");
  auto* l2 = Kid<ObjLit>(O(d->h), OBJ_LIT);
  snprintf(l2->h.name, 32, "fill");
  EXPECT_EQ(ObjFindLightChild(O(d->h), "fill"), l2);
  EXPECT_EQ(ObjFindLightChild(O(d->h), "key"), nullptr);  // exact
  // No name means the first light that is alive, so killing l1 makes l2 the answer.
  EXPECT_EQ(ObjFindLightChild(O(d->h), nullptr), l1);
  ObjKill(O(l1->h));
  EXPECT_EQ(ObjFindLightChild(O(d->h), nullptr), l2);

  int v1 = 1, v2 = 2;
  auto* a = Kid<ObjDndtData>(O(d->h), OBJ_DNDTDATA);
  snprintf(a->typeName, 32, "SM_GP_Params");
  snprintf(a->instanceName, 32, "first");
  a->value = &v1;
  auto* b = Kid<ObjDndtData>(O(d->h), OBJ_DNDTDATA);
  snprintf(b->typeName, 32, "SM_GP_Params");
  snprintf(b->instanceName, 32, "second");
  b->value = &v2;
  // A null type or instance matches anything, and names given are compared without regard to case.
  // When several fit, the first child wins.
  struct Case {
    const char* type;
    const char* instance;
    void* want;
  } cases[] = {{nullptr, nullptr, &v1}, {"sm_gp_params", "SECOND", &v2}, {nullptr, "second", &v2},
               {"other", nullptr, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(ObjFindDataValue(O(d->h), c.type, c.instance), c.want);

  // The extra bytes asked for behind the object are the room for its local slots.
  auto* s1 = Kid<ObjSeq>(O(d->h), OBJ_SEQ, 0, 4 * sizeof(intptr_t));
  snprintf(s1->h.name, 32, "intro");
  auto* s2 = Kid<ObjSeq>(O(d->h), OBJ_SEQ, 0, 4 * sizeof(intptr_t));
  snprintf(s2->h.name, 32, "loop");
  s2->h.res = pay.Resource(RES_SEQUENCE, "loop", nullptr);
  // The slots start right after the structure, in the space allocated above.
  s2->locals = reinterpret_cast<intptr_t*>(s2 + 1);
  // Slot 0 says how many slots to skip from the start of the locals: with 2 the lookup returns
  // locals + 2.
  s2->locals[0] = 2;
  EXPECT_EQ(ObjFindSeqLocals(O(d->h), "loop"), s2->locals + 2);
  // No name picks the first sequence, and the search does not go on to the second when that one
  // has no locals.
  EXPECT_EQ(ObjFindSeqLocals(O(d->h), nullptr), nullptr);  // the first has no locals
  EXPECT_EQ(ObjFindSeqLocals(O(d->h), "none"), nullptr);
}

TEST_F(ByName, SignalsGoToTheOtherSequences) {
  // Every sequence has one signal with a jump entry; the hooks say which took it.
  ObjHooks h = {};
  h.seqInfo = [](Res*, ObjSeqInfo* out) {
    *out = ObjSeqInfo{};
    out->signalCount = 1;
    return 0;
  };
  h.seqSignalEntry = [](void*, int, int kind, const char** out) -> int {
    // Static because the sequence keeps the pointer in pos after the hook has returned.
    static const char jump[] = "here";
    *out = jump;
    return kind == 's' ? OBJ_SIGNAL_ENTRY_SET : OBJ_SIGNAL_ENTRY_UNSET;
  };
  ObjSetHooks(&h);
  ObjDisp* d = Named("d");
  std::vector<ObjSeq*> seqs;
  for (const char* name : {"a", "b", "c"}) {
    auto* s = Kid<ObjSeq>(O(d->h), OBJ_SEQ);
    snprintf(s->h.name, 32, "%s", name);
    s->h.res = pay.Resource(RES_SEQUENCE, name, nullptr);
    // The entry hook above does not read the program it is handed, so the sequence's own address
    // will do.
    s->program = s;
    seqs.push_back(s);
  }
  // "B" leaves out sequence "b", as case is ignored, so two of three take the signal. Its
  // signalData stays 0, while "a" receives the 42.
  EXPECT_EQ(ObjSeqSignal(O(d->h), 3, 42, "B"), 2);
  EXPECT_EQ(seqs[0]->signalData, 42);
  EXPECT_EQ(seqs[1]->signalData, 0);
  EXPECT_STREQ(seqs[2]->pos, "here");
  // With no name to leave out, all three are signalled.
  EXPECT_EQ(ObjSeqSignal(O(d->h), 3, 1, nullptr), 3);
  EXPECT_EQ(ObjSeqSignal(nullptr, 3, 1, nullptr), 0);
}

}  // namespace
}  // namespace objtest
