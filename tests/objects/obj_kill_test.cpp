// Kill, sweep and the kill operations; the world set-up and its walks.
#include <map>

#include "obj_fixture.h"

namespace objtest {
namespace {

using ObjKillTest = ObjTest;
using ObjWorldTest = ObjTest;

// Checks the two-step end of an object: a kill marks it and its subtree, and a later sweep frees
// what was marked. Until that sweep the pointers stay readable, so the tests look at flags after a
// kill but turn to ids, lists or counters once a sweep has run. Hooks that count into globals show
// how often a kill text ran or an object was released. The world tests cover the standing objects,
// the order and depth of the walk, and the operations that pick objects by name.
int gKillTexts;
// Counts a run when both leading run values and the text match, so a call with other arguments
// leaves the counter alone and the test fails on its count.
int CountKillText(Obj*, intptr_t* run, void*, const char* text) {
  if (run[0] == 8 && run[1] == 2 && std::string(text) == "bye") gKillTexts++;
  return 0;
}
// Gives the same kill text for whatever resource is asked about, so each sequence made under this
// hook has one.
int SeqWithKillText(Res*, ObjSeqInfo* out) {
  *out = ObjSeqInfo{};
  out->killText = "bye";
  return 0;
}

// Fills in the node type and subtype as well as the name, so that the record passes for a sequence
// resource. The caller keeps the returned copy in a local variable while the sequence made from it
// is in use.
Res MakeSeqRes(const char* name) {
  Res r = {};
  r.lnk.type = N2_RES;
  r.lnk.sub = RES_SEQUENCE;
  snprintf(r.name, sizeof(r.name), "%s", name);
  return r;
}

// The sequence hangs below c11, so its text runs only if the kill of c0 reaches the bottom of the
// chain. The subtree under c5 was killed earlier, and the second kill must not go down into it
// again.
TEST_F(ObjKillTest, KillMarksTheSubtreeAndRunsTheKillTextOnce) {
  gKillTexts = 0;
  ObjHooks hooks = {};
  hooks.execStringEx = CountKillText;
  hooks.seqInfo = SeqWithKillText;
  ObjSetHooks(&hooks);
  std::vector<Obj*> chain = Chain(12);
  Res res = MakeSeqRes("s");
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeq(ObjKids(chain[11]), &res, &seq), 0);
  Obj* early = Make(OBJ_GRP, "early", chain[5]);
  Obj* under = Make(OBJ_GRP, "under", early);
  ObjKill(early);
  under->lnk.flags &= ~OBJF_KILLED;  // a descendant of an earlier kill keeps its state
  EXPECT_EQ(ObjKill(chain[0]), 0);
  // Comparing with 0xC demands both bits; a plain truth test would pass with either one.
  for (Obj* o : chain) EXPECT_EQ(o->lnk.flags & (OBJF_INACTIVE | OBJF_KILLED), 0xC) << Name(&o->lnk);
  EXPECT_TRUE(seq->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(under->lnk.flags & OBJF_KILLED);
  EXPECT_EQ(gKillTexts, 1);
  EXPECT_EQ(ObjKill(chain[0]), OBJ_ALREADY_KILLED);
  // The sequence was never killed by name, but the mark it got from its ancestor counts the same.
  EXPECT_EQ(ObjKill(&seq->h.o), OBJ_ALREADY_KILLED);
  EXPECT_EQ(gKillTexts, 1);
  EXPECT_EQ(ObjKill(nullptr), 0);
  // A bare node with no object behind it, so the kill has to refuse it by its type before touching
  // object fields.
  N2 notObj = {};
  notObj.type = N2_PLAIN;
  EXPECT_EQ(ObjKill(reinterpret_cast<Obj*>(&notObj)), -1);
}

TEST_F(ObjKillTest, KilledObjectsAreFindableUntilTheSweepAtAnyDepth) {
  std::vector<Obj*> chain = Chain(12);
  // c11 has to be found by the sweep although nothing above it is marked.
  Obj* deep = chain[11];  // eleven levels below the root list, its ancestors alive
  uint32_t deepId = deep->oid;
  Obj* top = Make(OBJ_GRP, "top");
  uint32_t topId = top->oid;
  ObjKill(deep);
  ObjKill(top);
  EXPECT_EQ(ObjFindById(deepId), deep);
  EXPECT_EQ(ObjFindById(topId), top);
  ObjSweep();
  EXPECT_EQ(ObjFindById(deepId), nullptr);
  EXPECT_EQ(ObjFindById(topId), nullptr);
  EXPECT_TRUE(NodeListIsEmpty(ObjKids(chain[10])));
  EXPECT_EQ(ObjFindById(chain[10]->oid), chain[10]);
  EXPECT_TRUE(NodeListIsEmpty(&ObjGetWorldRecord()->kill));
  // An id that no object has is not an error.
  EXPECT_EQ(ObjKillById(123456), 0);
  // The id is copied first because ObjClose frees the object. TearDown closes the world again, so
  // a second close must do no harm.
  uint32_t liveId = chain[0]->oid;
  ObjClose();
  EXPECT_EQ(ObjGetWorldRecord()->ids, nullptr);
  EXPECT_EQ(ObjFindById(liveId), nullptr);
}

std::map<std::string, int> gReleased;
// Counts calls for list 0 alone, so calls for other lists don't raise the number. Objects are told
// apart by name, which therefore has to be unique within the test.
int CountRelease(int list, Obj* o) {
  if (list == 0) gReleased[reinterpret_cast<ObjHead*>(o)->name]++;
  return 0;
}

// The sweep visits the objects killed since the last one: each killed object, at any depth and in
// the root or the buffer list, is freed once with its subtree, whatever the order of the kills;
// a live object under a live parent stays.
TEST_F(ObjKillTest, SweepFreesEachKilledObjectOnceWithItsSubtree) {
  gReleased.clear();
  ObjHooks hooks = {};
  hooks.drawListRemove = CountRelease;
  ObjSetHooks(&hooks);
  Obj* alive = Make(OBJ_GRP, "alive");
  Obj* parent = Make(OBJ_GRP, "parent");
  Obj* child = Make(OBJ_GRP, "child", parent);
  Obj* grandchild = Make(OBJ_GRP, "grandchild", child);
  Obj* buffered = Make(OBJ_GRP, "buffered", nullptr, OBJA_KIDS | OBJA_BUFFER);
  std::vector<Obj*> chain = Chain(10);
  // A live sibling of c9, there to show that freeing c9 leaves the rest of its parent's child list
  // intact.
  Obj* keep = Make(OBJ_GRP, "keep", chain[8]);
  ObjKill(grandchild);  // before its owner: goes along with it
  ObjKill(parent);
  ObjKill(buffered);
  ObjKill(chain[9]);  // nine levels down, its ancestors alive
  ObjSweep();
  // The maps must match exactly: a double release shows as 2, and a live object freed by mistake
  // shows as an extra name.
  std::map<std::string, int> freed = {{"parent", 1}, {"child", 1}, {"grandchild", 1},
                                      {"buffered", 1}, {"c9", 1}};
  EXPECT_EQ(gReleased, freed);
  EXPECT_EQ(Names(Root()).front(), "alive");
  EXPECT_EQ(ObjFindById(alive->oid), alive);
  EXPECT_EQ(Names(ObjKids(chain[8])), std::vector<std::string>{"keep"});
  EXPECT_EQ(ObjFindById(keep->oid), keep);
  EXPECT_TRUE(NodeListIsEmpty(&ObjGetWorldRecord()->buffer));
  gReleased.clear();
  ObjSweep();  // nothing killed since
  EXPECT_TRUE(gReleased.empty());
}

// A killed mark that no kill announced (written by other means) is still found by the world walk
// that the sweeps make from time to time, and freed.
TEST_F(ObjKillTest, UnannouncedKillIsFreedByALaterSweep) {
  Obj* marked = Make(OBJ_GRP, "marked");
  uint32_t id = marked->oid;
  // Sets the same two bits as ObjKill but without calling it, so the sweep has no notice of this
  // object.
  marked->lnk.flags |= OBJF_INACTIVE | OBJF_KILLED;
  // A bound on the loop, so that a sweep that never walks the world fails the test instead of
  // hanging it.
  constexpr int kSweepsAtMost = 1000;
  int sweeps = 0;
  while (ObjFindById(id) && sweeps < kSweepsAtMost) ObjSweep(), sweeps++;
  EXPECT_EQ(ObjFindById(id), nullptr);
  // Had the first sweep freed the object, the count would be 1.
  EXPECT_GT(sweeps, 1) << "every sweep walks the world again";
}

// A probe hangs in two lists at once, the root list by lnk and a probe list by link2. The sweep
// must undo both, or the probe list would keep a link into freed memory.
TEST_F(ObjKillTest, SweepTakesKilledProbesOutOfTheirLists) {
  Obj* probe = Make(OBJ_COLA, "p");
  auto* head = reinterpret_cast<ObjHead*>(probe);
  head->link2.type = N2_LINK2;
  NodeListAppend(&ObjGetWorldRecord()->probe[1], &head->link2);
  // Set by hand along with the list entry, since the test links the probe itself.
  probe->lnk.flags |= OBJF_PROBE_LINKED;
  ObjKill(probe);
  ObjSweep();
  EXPECT_TRUE(NodeListIsEmpty(&ObjGetWorldRecord()->probe[1]));
}

TEST_F(ObjKillTest, KillByLevelTagAndType) {
  ASSERT_EQ(ObjWorldSetup(), 0);
  // New objects take the create level in force when they are made, so it is changed between the
  // calls below.
  ObjSetCreateLevel(1);
  Obj* l1 = Make(OBJ_GRP, "l1");
  Obj* l1perm = Make(OBJ_GRP, "l1perm");
  l1perm->lnk.flags |= OBJF_PERMANENT;
  Obj* buf = nullptr;
  ObjAlloc(&buf, OBJ_BUF, sizeof(ObjBuf), OBJA_BUFFER);
  buf->lnk.flags |= OBJF_PERMANENT;
  ObjSetCreateLevel(2);
  Obj* l2 = Make(OBJ_GRP, "l2");
  ObjSetCreateLevel(0);
  Obj* l0 = Make(OBJ_GRP, "l0");
  Obj* kidOfL0 = Make(OBJ_GRP, "kid", l0);
  ObjSetLevel(kidOfL0, 1);  // only top-level objects count
  ObjWorld* w = ObjGetWorldRecord();
  Obj* light = Make(OBJ_LIT, "lamp", nullptr, OBJA_UNLINKED);
  // Allocated unlinked, then put in a light group by hand, so that it sits below the top level in
  // a list the level kill has to visit separately.
  NodeListAppend(w->lightGroup[5], &light->lnk);
  Obj* dispatcher = Make(OBJ_GRP, "job", &w->dispatchers->h.o);

  ObjKillLevel(1);
  EXPECT_TRUE(l1->lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(l1perm->lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(buf->lnk.flags & OBJF_KILLED);  // the buffer list ignores permanence
  EXPECT_FALSE(l2->lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(kidOfL0->lnk.flags & OBJF_KILLED);

  // With -1 the level 2 object goes and the level 0 object l0 stays. The light and the job go too,
  // although they were made at level 0, while the dispatchers object that holds the job stays.
  ObjKillLevel(-1);
  EXPECT_TRUE(l2->lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(l0->lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(light->lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(dispatcher->lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(w->dispatchers->h.o.lnk.flags & OBJF_KILLED);
  ObjSweep();
  EXPECT_TRUE(NodeListIsEmpty(w->lightGroup[5]));
  EXPECT_TRUE(NodeListIsEmpty(ObjKids(&w->dispatchers->h.o)));

  auto* tagged = reinterpret_cast<ObjDisp*>(Make(OBJ_DISP, "t"));
  tagged->tag = 7;
  auto* permTagged = reinterpret_cast<ObjDisp*>(Make(OBJ_DISP, "pt"));
  permTagged->tag = 7;
  permTagged->h.o.lnk.flags |= OBJF_PERMANENT;
  ObjKillByTag(7);
  EXPECT_TRUE(tagged->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(permTagged->h.o.lnk.flags & OBJF_KILLED);

  Obj* m1 = Make(OBJ_MRK, "m1", l0);
  // With a last argument of 0 the root mark is killed but m1, a child of l0, is not; with 1 the
  // nested one is killed as well.
  ObjKillAllOfType(nullptr, OBJ_MRK, 0);
  EXPECT_FALSE(m1->lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(w->mark3da->h.o.lnk.flags & OBJF_KILLED);
  ObjKillAllOfType(nullptr, OBJ_MRK, 1);
  EXPECT_TRUE(m1->lnk.flags & OBJF_KILLED);
  Obj* ref = l0;
  // Clears the caller's variable along with the kill; l0 still holds the address.
  EXPECT_EQ(ObjKillRef(&ref), 0);
  EXPECT_EQ(ref, nullptr);
  ObjSweep();
  EXPECT_EQ(w->mark3da, nullptr);  // the world forgets freed standing objects
}

// The kill text of the first sequence calls for a sweep while the kill is still walking the
// owner's children. Freeing at that point would pull the tree from under the walk, so nothing may
// go until the sweep made after ObjKill returns.
TEST_F(ObjKillTest, SweepFromAKillTextWaitsForTheFrame) {
  ObjHooks hooks = {};
  hooks.execStringEx = [](Obj*, intptr_t*, void*, const char*) { return ObjSweep(); };
  hooks.seqInfo = SeqWithKillText;
  ObjSetHooks(&hooks);
  Obj* owner = Make(OBJ_DISP, "owner");
  Res res = MakeSeqRes("s");
  ObjSeq* first = nullptr;
  ObjSeq* second = nullptr;
  ObjCreateSeq(ObjKids(owner), &res, &first);
  ObjCreateSeq(ObjKids(owner), &res, &second);
  ObjKill(owner);
  EXPECT_TRUE(second->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(ObjFindById(owner->oid), owner);
  ObjSweep();
  EXPECT_TRUE(NodeListIsEmpty(Root()));
}

TEST_F(ObjWorldTest, SetupMakesTheStandingObjectsInOrder) {
  ASSERT_EQ(ObjWorldSetup(), 0);
  std::vector<std::string> root;
  for (N2* n = Root()->next; n != Root(); n = n->next)
    root.push_back(std::string(ObjKindName(n->sub)) + ":" + Name(n));
  // The camera has no name, so its entry ends at the colon.
  EXPECT_EQ(root, (std::vector<std::string>{"grp:dispatchers", "cam:", "grp:lights", "mrk:3da",
                                            "mrk:3dz", "mrk:cam2"}));
  ObjWorld* w = ObjGetWorldRecord();
  std::vector<std::string> groups = Names(ObjKids(&w->lights->h.o));
  ASSERT_EQ(groups.size(), 203u);
  EXPECT_EQ(groups[0], "light_groupG");
  // The G group comes first and shifts the numbers by one: index 1 is group 0 and index 202 is
  // group 201, which makes 203 in all.
  EXPECT_EQ(groups[1], "light_group0");
  EXPECT_EQ(groups[202], "light_group201");
  // The list is a ring, so prev of its head is the last group.
  EXPECT_EQ(w->lightGroup[202], ObjKids(reinterpret_cast<Obj*>(ObjKids(&w->lights->h.o)->prev)));
  EXPECT_FLOAT_EQ(w->camera->fov, 1.0471975f);
  EXPECT_FLOAT_EQ(w->camera->nearClip, 1.0f);
  EXPECT_FLOAT_EQ(w->camera->farClipRes, 1000.0f);
  EXPECT_EQ(w->camera->h.o.lnk.flags & (OBJF_KIDS | OBJF_KIDS_FIRST), OBJF_KIDS | OBJF_KIDS_FIRST);
  // After a reset the world is empty and the set-up makes it again.
  ObjWorldReset(0);
  EXPECT_TRUE(NodeListIsEmpty(Root()));
  EXPECT_EQ(ObjGetWorldRecord()->lights, nullptr);
  ASSERT_EQ(ObjWorldSetup(), 0);
  EXPECT_EQ(Names(ObjKids(&ObjGetWorldRecord()->lights->h.o)).size(), 203u);
}

// Returns 0 each time, and the walks below then run to their end.
int Record(Obj* o, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(reinterpret_cast<ObjHead*>(o)->name);
  return 0;
}

TEST_F(ObjWorldTest, ForEachLevelsAndChildrenFirst) {
  Chain(6);
  std::vector<std::string> seen;
  ObjForEach(Record, &seen, 0, 0);
  // The chain has six objects but c5 is missing: a level of 0 stops four levels below the root
  // objects, while 2 stops two below and gives c0 to c2.
  EXPECT_EQ(seen, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4"}));
  seen.clear();
  ObjForEach(Record, &seen, 2, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"c0", "c1", "c2"}));
  ObjWorldReset(0);
  Obj* first = Make(OBJ_GRP, "kf", nullptr, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_ROOT);
  Make(OBJ_GRP, "k1", first);
  Make(OBJ_GRP, "k2", first);
  Obj* plain = Make(OBJ_GRP, "plain");
  Make(OBJ_GRP, "p1", plain);
  Obj* dead = Make(OBJ_GRP, "dead");
  ObjKill(dead);
  seen.clear();
  ObjForEach(Record, &seen, 0, OBJWALK_SKIP_KILLED);
  // Under kf the children come before their parent, while plain comes before p1. The killed object
  // is left out although no sweep has freed it yet.
  EXPECT_EQ(seen, (std::vector<std::string>{"k1", "k2", "kf", "plain", "p1"}));
}

// Names match whatever their case, and nested objects are reached too: d2 is a child of d1. The
// colr object has no name of its own and is found by the name of its resource.
TEST_F(ObjWorldTest, OperationsByName) {
  auto* d1 = reinterpret_cast<ObjDisp*>(Make(OBJ_DISP, "d1"));
  snprintf(d1->groupName, 32, "Enemies");
  auto* d2 = reinterpret_cast<ObjDisp*>(Make(OBJ_DISP, "d2", &d1->h.o));
  snprintf(d2->groupName, 32, "enemies");
  ObjHideGroup("ENEMIES", 0x800);
  EXPECT_EQ(d1->dispFlags, 0x800u);
  EXPECT_EQ(d2->dispFlags, 0x800u);
  ObjShowGroup("enemies", 0x800);
  EXPECT_EQ(d2->dispFlags, 0u);
  Res col = {};
  col.lnk.type = N2_RES;
  snprintf(col.name, sizeof(col.name), "wall");
  auto* colr = reinterpret_cast<ObjColr*>(Make(OBJ_COLR, nullptr, nullptr, OBJA_KIDS | OBJA_ROOT, sizeof(ObjColr)));
  colr->h.res = &col;
  ObjSetColrFlags("Wall", 0x3);
  ObjClearColrFlags("wall", 0x1);
  // Setting 0x3 and then clearing 0x1 leaves 0x2, so both calls work on single bits and keep the
  // others.
  EXPECT_EQ(colr->colrFlags, 0x2u);
  ObjKillColrByName("wall");
  ObjKillGroup("enemies");
  EXPECT_TRUE(colr->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(d1->h.o.lnk.flags & OBJF_KILLED);
}

}  // namespace
}  // namespace objtest
