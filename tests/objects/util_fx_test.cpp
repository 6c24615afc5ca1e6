// Effect groups and particle emitters, the effect pool, random sounds and scene counts.
#include "core/rand.h"
#include "util_fixture.h"

namespace objtest {
namespace {

using Fx = UtilTest;

ObjPartEmitter* Emitter(Obj* owner, const char* name) {
  auto* e = MotionTest::Kid<ObjPartEmitter>(owner, OBJ_PARTEMITTER, OBJA_KIDS);
  snprintf(e->e.name, sizeof(e->e.name), "%s", name);
  return e;
}

Obj* Group(Obj* target) {
  auto* g = MotionTest::Kid<ObjFxGroup>(nullptr, OBJ_FXGROUP, OBJA_KIDS);
  if (target) MotionTest::Attach(O(g->h), target);
  return O(g->h);
}

TEST_F(Fx, RestartAndMoveEmitters) {
  Obj* g = Group(nullptr);
  ObjPartEmitter* a = Emitter(g, "a");
  ObjPartEmitter* b = Emitter(g, "b");
  Vel(g, {0, 0, 0}, {0, 0, 0});  // not an emitter
  a->e.emitted = 12, a->e.elapsed = 500, a->e.lastEmit = 480;
  a->e.pos[0] = 1;
  EXPECT_EQ(ObjRestartEmitters(g), 2);
  EXPECT_EQ(a->e.emitted, 0u);
  EXPECT_EQ(a->e.elapsed, 0);
  EXPECT_EQ(a->e.lastEmit, 0);
  const float offset[3] = {1, 2, 3};
  EXPECT_EQ(ObjMoveEmitters(g, offset), 2);
  EXPECT_TRUE(Near3(a->e.pos, {2, 2, 3}));
  EXPECT_TRUE(Near3(b->e.pos, {1, 2, 3}));
  EXPECT_TRUE(Near3(a->e.baseCentre, {0, 0, 0}));
  EXPECT_EQ(ObjRestartEmitters(nullptr), 0);
}

TEST_F(Fx, KillAttachedGroupsByMask) {
  ObjDisp* target = Disp();
  ObjDisp* other = Disp();
  Obj* g1 = Group(O(target->h));
  ObjPartEmitter* e0 = Emitter(g1, "e0");
  ObjPartEmitter* e1 = Emitter(g1, "e1");
  Obj* g2 = Group(O(target->h));
  Emitter(g2, "only");
  Obj* elsewhere = Group(O(other->h));
  Obj* nested = Group(nullptr);  // attached to the target inside another object's list
  NodeListUnlink(&nested->lnk);
  NodeListAppend(ObjKids(O(other->h)), &nested->lnk);
  Attach(nested, O(target->h));
  // Slot 0 of each group: g1 keeps e1 and stays; g2 has nothing left and goes.
  EXPECT_EQ(ObjKillAttachedFx(target->h.o.oid, 0x1), 2);  // g2, and nested (no emitter at all)
  EXPECT_TRUE(e0->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(e1->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(g1->lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(g2->lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(nested->lnk.flags & OBJF_KILLED);
  // Slot 1 is e1 (killed e0 still holds slot 0): the group goes too.
  EXPECT_EQ(ObjKillAttachedFx(target->h.o.oid, 0x2), 1);
  EXPECT_TRUE(g1->lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(elsewhere->lnk.flags & OBJF_KILLED);
  EXPECT_EQ(ObjKillAttachedFx(other->h.o.oid, 0), 1);  // mask 0: every attached group
  EXPECT_TRUE(elsewhere->lnk.flags & OBJF_KILLED);
}

TEST_F(Fx, FindEmitterByExactName) {
  ObjDisp* d = Disp();
  ObjPartEmitter* spark = Emitter(O(d->h), "Spark");
  ObjPartEmitter* top = Emitter(nullptr, "smoke");
  ObjPartEmitter* out = nullptr;
  EXPECT_EQ(ObjFindEmitterByName("Spark", &out), 1);
  EXPECT_EQ(out, spark);
  EXPECT_EQ(ObjFindEmitterByName("spark", &out), 0);  // case counts
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ObjFindEmitterByName("smoke", nullptr), 1);
  ObjKill(O(top->h));
  EXPECT_EQ(ObjFindEmitterByName("smoke", &out), 0);
  EXPECT_TRUE(Lockups().empty());  // emitters have no find name: the walk must not ask for one
}

TEST_F(Fx, EffectPool) {
  ASSERT_EQ(ObjEffectPoolInit(), 0);
  PartBatch* p = ObjGetEffectPool();
  EXPECT_EQ(p->capacity, 10000);
  EXPECT_EQ(p->capacityBytes, 1440000);
  ASSERT_NE(p->vertices, nullptr);
  void* buffer = p->vertices;
  p->count = 12, p->texture = 5, p->blendmode = 1, p->shaderFX = 2, p->twoSided = 1;
  ObjEffectPoolReset();
  EXPECT_EQ(p->count, 0);
  EXPECT_EQ(p->texture, 0u);
  EXPECT_EQ(p->blendmode + p->shaderFX + p->twoSided, 0);
  EXPECT_EQ(p->vertices, buffer);
  ASSERT_EQ(ObjEffectPoolInit(), 0);  // a second set-up keeps the buffer
  EXPECT_EQ(p->vertices, buffer);
  ObjEffectPoolFree();
  EXPECT_EQ(p->vertices, nullptr);
}

TEST_F(Fx, RandomSoundsNeverRepeatButASingleOne) {
  RandSeed(11);
  const int32_t numbers[] = {40, 41, 42};
  ObjSoundSet set = {3, numbers, -1};
  int last = -1;
  for (int i = 0; i < 60; i++) {
    int n = ObjPlayRandomSound(&set);
    EXPECT_NE(n, last);
    last = n;
  }
  EXPECT_EQ(gUtil.calls.size(), 60u);
  ObjSoundSet one = {1, numbers, -1};
  EXPECT_EQ(ObjPlayRandomSound(&one), 40);
  EXPECT_EQ(ObjPlayRandomSound(&one), 40);
  EXPECT_EQ(gUtil.calls.back(), "snd 40");
  ObjSoundSet none = {0, numbers, -1};
  EXPECT_EQ(ObjPlayRandomSound(&none), UTIL_ERR_NOT_FOUND);
  EXPECT_EQ(SceneCountMatches("*"), 0);  // no scene
}

}  // namespace
}  // namespace objtest
