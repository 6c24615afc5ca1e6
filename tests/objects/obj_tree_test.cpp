// The object record: ids, placement, parents and names; the find iterator and its wrappers.
#include <cstdlib>
#include <cstring>

#include "core/mem.h"
#include "obj_fixture.h"
#include "support/testroot.h"

namespace objtest {
namespace {

using ObjIds = ObjTest;
using ObjPlacement = ObjTest;
using ObjFindTest = ObjTest;

// Declared ahead of its definition because NamesFollowTheKindTable needs it before the tree
// helpers appear.
std::string Walk(uint32_t firstMask, uint32_t nextMask, N2* start, ObjFindCtx* ctx);

// The counter holds the last id given out, so a new object gets the counter plus one. After
// 0xFFFFFFFF the sequence continues at 2000, not at 0 or 1: a counter of 0xFFFFFFFE gives
// 0xFFFFFFFF and then 2000.
TEST_F(ObjIds, SequenceAfterStartClearAndWrap) {
  struct Case {
    uint32_t counter;
    uint32_t first, second;
  } cases[] = {{0, 1, 2}, {1000, 1001, 1002}, {0xFFFFFFFEu, 0xFFFFFFFFu, 2000}, {0xFFFFFFFFu, 2000, 2001}};
  for (const Case& c : cases) {
    ObjSetIdCounter(c.counter);
    Obj* a = Make(OBJ_GRP, "a");
    Obj* b = Make(OBJ_GRP, "b");
    EXPECT_EQ(a->oid, c.first) << c.counter;
    EXPECT_EQ(b->oid, c.second) << c.counter;
    EXPECT_EQ(ObjFindById(c.first), a);
    EXPECT_EQ(ObjFindById(c.second), b);
    // Each row needs an empty world. The third row leaves an object with id 2000 and the fourth
    // expects to be given 2000 itself; with the old object still alive that id would be skipped.
    ObjWorldReset(0);
  }
}

TEST_F(ObjIds, LiveIdsAreSkippedAfterTheCounterComesBack) {
  Obj* one = Make(OBJ_GRP, "one");
  Obj* two = Make(OBJ_GRP, "two");
  ObjSetIdCounter(0xFFFFFFFFu);
  Obj* at2000 = Make(OBJ_GRP, "w");
  // Ids 1 and 2 still belong to live objects, so the counter passes both and the new object gets
  // 3. The same happens at the wrap below: 2000 is taken by "w", which leaves 2001.
  ObjSetIdCounter(0);  // as if the counter had gone all the way round
  Obj* next = Make(OBJ_GRP, "next");
  EXPECT_EQ(next->oid, 3u);
  ObjSetIdCounter(0xFFFFFFFFu);
  Obj* after = Make(OBJ_GRP, "after");
  EXPECT_EQ(after->oid, 2001u);
  EXPECT_EQ(ObjFindById(1), one);
  EXPECT_EQ(ObjFindById(2), two);
  EXPECT_EQ(ObjFindById(2000), at2000);
}

TEST_F(ObjPlacement, PlacementsAndTheMark) {
  Obj* a = Make(OBJ_GRP, "a");
  Obj* b = Make(OBJ_GRP, "b");
  Obj* o = nullptr;
  ObjAlloc(&o, OBJ_MRK, sizeof(ObjMrk), OBJA_AFTER_MARK);  // no mark: end of root
  snprintf(reinterpret_cast<ObjHead*>(o)->name, 32, "nomark");
  ObjSetMarkObj(a);
  // Both placements are relative to the mark's position in its list. "after-a" lands between a and
  // b, and "before-a" ahead of a, while "nomark" keeps the end of root it got when no mark was
  // set.
  ObjAlloc(&o, OBJ_MRK, sizeof(ObjMrk), OBJA_AFTER_MARK);
  snprintf(reinterpret_cast<ObjHead*>(o)->name, 32, "after-a");
  ObjAlloc(&o, OBJ_MRK, sizeof(ObjMrk), OBJA_BEFORE_MARK);
  snprintf(reinterpret_cast<ObjHead*>(o)->name, 32, "before-a");
  EXPECT_EQ(Names(Root()), (std::vector<std::string>{"before-a", "a", "after-a", "b", "nomark"}));
  // A mark that is the last member of a child list: the new object ends that list.
  Obj* kid = Make(OBJ_GRP, "kid", b);
  ObjSetMarkObj(kid);
  ObjAlloc(&o, OBJ_MRK, sizeof(ObjMrk), OBJA_AFTER_MARK);
  snprintf(reinterpret_cast<ObjHead*>(o)->name, 32, "last");
  EXPECT_EQ(Names(ObjKids(b)), (std::vector<std::string>{"kid", "last"}));
  ObjAlloc(&o, OBJ_BUF, sizeof(ObjBuf), OBJA_BUFFER);
  EXPECT_EQ(ObjGetBufList(), &o->lnk);
  // An unlinked object has no neighbours, hence the null next pointer. Asking for OBJA_KIDS_FIRST
  // without OBJA_KIDS sets only the ordering flag; it does not give the object a child list.
  ObjAlloc(&o, OBJ_GRP, sizeof(ObjGrp), OBJA_UNLINKED | OBJA_KIDS_FIRST);
  EXPECT_EQ(o->lnk.next, nullptr);
  EXPECT_EQ(o->lnk.flags & (OBJF_KIDS | OBJF_KIDS_FIRST), OBJF_KIDS_FIRST);
  ObjKill(o);
  // Until this append the object is on no list, so a walk of the world could not reach it.
  NodeListAppend(Root(), &o->lnk);
}

TEST_F(ObjPlacement, LevelsParentsAndCounts) {
  EXPECT_EQ(ObjSetCreateLevel(6), 0);  // modulo 4
  EXPECT_EQ(ObjGetCreateLevel(), 2);
  Obj* top = Make(OBJ_GRP, "top");
  EXPECT_EQ(ObjGetLevel(top), 2);
  // Back to level 0 before the child is made, so that the 2 read from it further down can only
  // come from ObjCopyLevel, which takes the target first and the source second.
  ObjSetCreateLevel(0);
  Obj* kid = Make(OBJ_GRP, "kid", top);
  Obj* grandkid = Make(OBJ_GRP, "gk", kid);
  EXPECT_EQ(ObjCopyLevel(kid, top), 0);
  EXPECT_EQ(ObjGetLevel(kid), 2);
  EXPECT_EQ(ObjGetParent(&grandkid->lnk), &kid->lnk);
  EXPECT_EQ(ObjFindParent(&kid->lnk), &top->lnk);
  // An object in the root list has no owning object, yet its parent is not null: both lookups
  // return the list head. Callers must check the node type before treating a parent as an object.
  N2* p = ObjGetParent(&top->lnk);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, N2_HEAD);
  EXPECT_EQ(ObjFindParent(&top->lnk)->type, N2_HEAD);
  EXPECT_EQ(ObjCountTree(ObjGetWorld()), 3);
  // The chain nests twelve objects, one inside the other. The count takes the one in the root list
  // and eight levels below it, nine in all, and leaves out the deepest three.
  Chain(12);
  EXPECT_EQ(ObjCountTree(ObjGetWorld()), 3 + 9);  // at most 8 levels below the root list
}

// Which name an object answers to depends on its kind. The light gives its resource's name before
// its own, the display object gives its own, and the last two kinds give null, so callers have to
// handle a missing name.
TEST_F(ObjPlacement, NamesFollowTheKindTable) {
  Res light = {};
  light.lnk.type = N2_RES;
  light.lnk.sub = RES_LIGHT;
  snprintf(light.name, sizeof(light.name), "sun");
  Obj* lit = Make(OBJ_LIT, "own");
  reinterpret_cast<ObjHead*>(lit)->res = &light;
  Obj* disp = Make(OBJ_DISP, "ship");
  reinterpret_cast<ObjHead*>(disp)->res = &light;
  Obj* cola = Make(OBJ_COLA, "probe");
  Obj* ctx = Make(OBJ_EXECONTEXT, "prog");
  const char* end = nullptr;
  EXPECT_STREQ(ObjNameText(&lit->lnk, &end), "sun");
  EXPECT_EQ(*end, 0);
  EXPECT_STREQ(ObjNameText(&disp->lnk, nullptr), "ship");
  EXPECT_STREQ(ObjResNameText(&disp->lnk, nullptr), "sun");
  EXPECT_EQ(ObjNameText(&cola->lnk, nullptr), nullptr);
  EXPECT_EQ(ObjNameText(&ctx->lnk, nullptr), nullptr);  // a fault kind: reported, no name
  EXPECT_STREQ(ObjNameText(&light.lnk, nullptr), "sun");
  EXPECT_STREQ(ObjGetName(lit), "own");
  EXPECT_EQ(ObjGetName(cola), nullptr);
  ObjFindCtx find = {};
  find.pattern = "S*";
  // Walk prints the objects' own names, so "ownship" means two hits, "own" and "ship". Both carry
  // the resource "sun", which "S*" matches without regard to case.
  EXPECT_EQ(Walk(OBJFIND_FIRST | OBJFIND_RESNAME, OBJFIND_RESNAME, ObjGetWorld(), &find), "ownship");
  // The light comes earlier and has the same resource, yet the display object is returned, so this
  // wrapper is narrower than the plain ObjFind walk above. It also compares the whole name: "su"
  // finds nothing.
  EXPECT_EQ(ObjFindByResName("SUN"), disp);
  EXPECT_EQ(ObjFindByResName("su"), nullptr);
  EXPECT_STREQ(ObjKindName(OBJ_UVANIM), "uvanim");
  EXPECT_STREQ(ObjKindName(36), "");
}

// ObjNameText and ObjResNameText read the name and resource fields of whatever kind they are
// given. The first size asks for no more than a bare Obj, so ObjAlloc has to provide and clear a
// full ObjHead even then; leftover 0xA5 bytes would otherwise be taken for a name or a pointer.
TEST_F(ObjPlacement, HeaderOnlyZeroingStillClearsTheCommonHead) {
  // Leave garbage where the next blocks of these sizes will come from.
  const size_t sizes[] = {sizeof(Obj), sizeof(ObjHead) + 64};
  for (size_t size : sizes) {
    void* junk = MemAlloc(size);
    ASSERT_NE(junk, nullptr);
    memset(junk, 0xA5, size);
    MemFree(junk);
  }
  for (size_t size : sizes) {
    Obj* o = nullptr;
    ASSERT_EQ(ObjAlloc(&o, OBJ_SEQ, size, OBJA_ROOT | OBJA_ZERO_HEADER), 0);
    const ObjHead* h = reinterpret_cast<const ObjHead*>(o);
    EXPECT_EQ(h->res, nullptr) << size;
    EXPECT_EQ(h->name[0], 0) << size;
    EXPECT_EQ(h->link2.next, nullptr) << size;
    // Name and resource-name matching read the head of any kind.
    EXPECT_STREQ(ObjNameText(&o->lnk, nullptr), "") << size;
    EXPECT_EQ(ObjResNameText(&o->lnk, nullptr), nullptr) << size;
  }
  EXPECT_EQ(ObjFindByName("x", OBJ_SEQ), nullptr);
}

// The tree: a(b(c, d(e)), f), g. Pre-order: a b c d e f g.
struct FindTree {
  Obj *a, *b, *c, *d, *e, *f, *g;
};

// Creation order fixes the expected walks, because Make puts each object at the end of its owner's
// list. The inner nodes are OBJ_GRP and c, e and f are OBJ_MRK, which lets a kind mask split the
// tree.
FindTree BuildFindTree() {
  FindTree t;
  t.a = ObjTest::Make(OBJ_GRP, "a");
  t.b = ObjTest::Make(OBJ_GRP, "b", t.a);
  t.c = ObjTest::Make(OBJ_MRK, "c", t.b);
  t.d = ObjTest::Make(OBJ_GRP, "d", t.b);
  t.e = ObjTest::Make(OBJ_MRK, "e", t.d);
  t.f = ObjTest::Make(OBJ_MRK, "f", t.a);
  t.g = ObjTest::Make(OBJ_GRP, "g");
  return t;
}

// Joins the names of the objects found, in order. The first call uses firstMask and the later ones
// nextMask, each starting from the previous hit, so OBJFIND_FIRST belongs only in firstMask. All
// calls share one ctx, and the tests clear it before a new walk.
std::string Walk(uint32_t firstMask, uint32_t nextMask, N2* start, ObjFindCtx* ctx) {
  std::string out;
  for (N2* n = ObjFind(ctx, firstMask, start); n; n = ObjFind(ctx, nextMask, n))
    out += ObjTest::Name(n);
  return out;
}

TEST_F(ObjFindTest, PreOrderMasksAndWrap) {
  FindTree t = BuildFindTree();
  ObjFindCtx ctx = {};
  EXPECT_EQ(Walk(OBJFIND_FIRST, 0, ObjGetWorld(), &ctx), "abcdefg");
  ctx = {};
  uint32_t mrk = OBJFIND_KIND | uint32_t(OBJ_MRK);
  EXPECT_EQ(Walk(OBJFIND_FIRST | mrk, mrk, ObjGetWorld(), &ctx), "cef");
  ctx = {};
  ctx.pattern = "?";
  uint32_t named = OBJFIND_KIND | OBJFIND_NAME | uint32_t(OBJ_GRP);
  EXPECT_EQ(Walk(OBJFIND_FIRST | named, named, ObjGetWorld(), &ctx), "abdg");
  ctx = {};
  EXPECT_EQ(Walk(OBJFIND_FIRST | OBJFIND_KIDS, 0, &t.b->lnk, &ctx), "cde");  // b's children, then up
  ctx = {};
  // Without descent the walk stays in b's own list: b, then its sibling f. It skips c, d and e and
  // does not climb to g.
  EXPECT_EQ(Walk(OBJFIND_FIRST | OBJFIND_NO_DESCENT, OBJFIND_NO_DESCENT, &t.b->lnk, &ctx), "bf");
  // Stop at the start, no descent: from the middle of a list, round past the head and back.
  Obj* h = Make(OBJ_GRP, "h");
  (void)h;
  ctx = {};
  uint32_t ring = OBJFIND_NO_DESCENT | OBJFIND_STOP_AT_START;
  // The root list is a, g, h. Starting at g the walk takes g and h, passes the head, takes a and
  // ends on meeting g again, so the start is reported once.
  EXPECT_EQ(Walk(OBJFIND_FIRST | ring, ring, &t.g->lnk, &ctx), "gha");
  ctx = {};
  EXPECT_EQ(ObjFind(&ctx, OBJFIND_FIRST | OBJFIND_SETUP_ONLY, &t.a->lnk), nullptr);
  EXPECT_EQ(ObjFind(&ctx, OBJFIND_OWNER, &t.e->lnk), &t.d->lnk);
}

TEST_F(ObjFindTest, DescendsAtMostEightLevelsBelowTheStartList) {
  std::vector<Obj*> chain = Chain(11);
  ObjFindCtx ctx = {};
  std::string seen = Walk(OBJFIND_FIRST, 0, ObjGetWorld(), &ctx);
  // c0 lies in the start list and c8 eight levels below it; c9 and c10 exist but are not visited.
  EXPECT_EQ(seen, "c0c1c2c3c4c5c6c7c8");
}

TEST_F(ObjFindTest, WrappersAndMarks) {
  Obj* cam = Make(OBJ_CAM, "spot", nullptr, OBJA_KIDS | OBJA_ROOT, sizeof(ObjCam));
  Obj* killed = Make(OBJ_GRP, "g1");
  Obj* live = Make(OBJ_GRP, "g2");
  Obj* inner = Make(OBJ_GRP, "G1", live);
  Obj* mrk = Make(OBJ_MRK, "spot");
  ObjKill(killed);
  EXPECT_EQ(ObjFindByName("g#", OBJ_GRP), live);  // the killed one is passed over
  // Killing only flags an object and it stays linked. ObjCountByName and ObjFindByTypeName still
  // see it, unlike ObjFindByName: the three are g1, g2 and G1.
  EXPECT_EQ(ObjCountByName("g*", OBJ_GRP), 3);
  EXPECT_EQ(ObjFindByTypeName(nullptr, OBJ_GRP, "g1", 0), killed);
  EXPECT_EQ(ObjFindByTypeName(nullptr, OBJ_GRP, "g1", 1), inner);  // case ignored
  EXPECT_EQ(ObjFindByTypeName(nullptr, OBJ_GRP, "g1", 2), nullptr);
  // Kind 0 and a null name match any object, and the last argument is a zero-based index into the
  // matches: cam is 0, the killed group 1 and live 2.
  EXPECT_EQ(ObjFindByTypeName(nullptr, 0, nullptr, 2), live);
  EXPECT_EQ(ObjFindKidById(live, inner->oid), inner);
  EXPECT_EQ(ObjFindKidById(live, live->oid), nullptr);
  EXPECT_EQ(ObjFindMark("spot"), mrk);  // a mrk before a cam of the same name
  EXPECT_EQ(ObjSetMark("SPOT"), 0);
  EXPECT_EQ(ObjGetMark(), mrk);
  EXPECT_EQ(ObjSetMark("nothing"), -1);
  EXPECT_EQ(ObjSetMark(nullptr), -1);
  EXPECT_EQ(ObjFindFirstCam(), cam);
  EXPECT_EQ(ObjFindCam(inner), cam);  // through the owner's earlier siblings
  EXPECT_EQ(ObjFindKid(live, OBJ_GRP), inner);
  EXPECT_EQ(ObjFindVel(live), nullptr);
  EXPECT_EQ(ObjFindVel(nullptr), nullptr);
}

TEST_F(ObjFindTest, AnimationChildLookups) {
  Obj* owner = Make(OBJ_DISP, "owner");
  auto* idle = reinterpret_cast<ObjAniRes*>(Make(OBJ_ANI, "idle", owner, OBJA_KIDS, sizeof(ObjAniRes)));
  auto* applied = reinterpret_cast<ObjAniRes*>(Make(OBJ_ANI, "root", owner, OBJA_KIDS, sizeof(ObjAniRes)));
  applied->aniFlags = ANIF_APPLIED;
  auto* ch1 = reinterpret_cast<ObjAniChannel*>(Make(OBJ_ANICHANNEL, "c1", owner, OBJA_KIDS, sizeof(ObjAniChannel)));
  ch1->channel = 1;
  EXPECT_EQ(ObjFindActiveAni(owner), &applied->h.o);
  EXPECT_EQ(ObjFindAniChannel(owner, 1), &ch1->h.o);
  EXPECT_EQ(ObjFindAniChannel(owner, 0), nullptr);
  EXPECT_EQ(ObjFindChannelAni(owner, 1), nullptr);  // an empty channel
  Res kan = {};
  kan.lnk.type = N2_RES;
  kan.lnk.sub = RES_KAN;
  auto* j1 = reinterpret_cast<ObjAniRes*>(Make(OBJ_ANI, "j1", &ch1->h.o, OBJA_KIDS, sizeof(ObjAniRes)));
  auto* j2 = reinterpret_cast<ObjAniRes*>(Make(OBJ_ANI, "j2", &ch1->h.o, OBJA_KIDS, sizeof(ObjAniRes)));
  j1->aniFlags = j2->aniFlags = ANIF_JOINT;
  EXPECT_EQ(ObjFindChannelAni(owner, 1), &j2->h.o);  // none has a resource: the last
  // The first joint animation that has a resource wins. With only j2 holding one it is j2; once j1
  // has one too, j1 comes first in the list.
  j2->h.res = &kan;
  EXPECT_EQ(ObjFindChannelAni(owner, 1), &j2->h.o);
  j1->h.res = &kan;
  EXPECT_EQ(ObjFindChannelAni(owner, 1), &j1->h.o);
  (void)idle;
}

float gMoved;
TEST_F(ObjFindTest, MoveFirstStrWrapsRoundTheList) {
  Obj* before = Make(OBJ_STR, "before");
  Obj* start = Make(OBJ_GRP, "start");
  Make(OBJ_GRP, "after");
  ObjHooks hooks = {};
  // A lambda can become a plain function pointer only if it captures nothing, so the total is kept
  // in a global.
  hooks.strMove = [](Obj*, float dx, float dy) { gMoved += dx + dy; };
  ObjSetHooks(&hooks);
  gMoved = 0;
  // No OBJ_STR lies in start or after it, so the search goes round the head and reaches "before".
  EXPECT_EQ(ObjMoveFirstStr(&start->lnk, 1.5f, 2.0f), before);
  EXPECT_FLOAT_EQ(gMoved, 3.5f);
  Obj* inner = Make(OBJ_STR, "inner", start);
  EXPECT_EQ(ObjMoveFirstStr(&start->lnk, 0, 0), inner);  // its own subtree comes first
  EXPECT_EQ(ObjMoveFirstStr(ObjKids(before), 0, 0), nullptr);  // an empty head is left alone
}

TEST(ObjInitTest, ReadsTheAnimationEventTable) {
  {
    qtest::TempRoot root;  // no data tree here: the reader's error comes back unchanged
    EXPECT_LT(ObjInit(), 0);
  }
  const char* prev = getenv("QUENDLE_ROOT");
  // Copied because the text getenv returns may be overwritten or freed by the setenv below.
  std::string saved = prev ? prev : "";
  setenv("QUENDLE_ROOT", QUENDLE_TEST_DATA_ROOT, 1);
  EXPECT_EQ(ObjInit(), 0);
  EXPECT_FLOAT_EQ(ObjGetWorldRecord()->bridgeTime, 24.0f);
  EXPECT_NE(ObjGetWorldRecord()->aniActions, nullptr);
  // The environment belongs to the whole process, so a variable that was unset must be unset
  // again, not left as empty text.
  if (prev) setenv("QUENDLE_ROOT", saved.c_str(), 1);
  else unsetenv("QUENDLE_ROOT");
  ObjClose();
}

}  // namespace
}  // namespace objtest
