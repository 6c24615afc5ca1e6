// Key frames, starting and stepping animations (holds, outcomes, re-timing, bridges, layers),
// channel fades and the animation-event watcher.
#include <chrono>

#include "core/base/hash.h"
#include "motion_fixture.h"

namespace objtest {
namespace {

using KanKeys = MotionTest;
using AniStep = MotionTest;
using AniBlend = MotionTest;
using AniEvents = MotionTest;

using qtest::PayloadFixture;

// Keys moving x from 0 to 10 and back over 100 ms each.
std::vector<KanKey> Swing() { return {PayloadFixture::Key(100), PayloadFixture::Key(100, {}, {10, 0, 0})}; }

TEST_F(KanKeys, FindKeyTable) {
  // Four shapes: a normal loop of 200 ms, the same keys with a stated total of 0, a kan that opens
  // with two keys of no length, and one with no length at all.
  KanData* swing = pay.Kan(Swing(), true);
  KanData* zeroTotal = pay.Kan(Swing(), true, 0);
  KanData* zeroFirst = pay.Kan({pay.Key(0), pay.Key(0, {}, {1, 0, 0}), pay.Key(100, {}, {2, 0, 0})}, false);
  KanData* allZero = pay.Kan({pay.Key(0, {}, {3, 0, 0}), pay.Key(0)}, true);
  // The swing at 150 ms is in key 1, which began at 100, halfway back from 10, so x is 5. At 250
  // it has wrapped to 50 ms, at exactly 200 to 0, and a negative time counts as 0. With a total of
  // 0 nothing can be wrapped, so key 0 is the answer. Leading keys of no length are stepped over:
  // time 0 gives key 2.
  struct Case {
    const KanData* kan;
    float time;
    int key;
    float start, x;
  } cases[] = {
      {swing, 50, 0, 0, 5},     {swing, 150, 1, 100, 5}, {swing, 250, 0, 0, 5},
      {swing, 200, 0, 0, 0},    {swing, -10, 0, 0, 0},   {zeroTotal, 150, 0, 0, 0},
      {zeroFirst, 0, 2, 0, 2}, {allZero, 5, 0, 0, 3},
  };
  for (const Case& c : cases) {
    // Values that no row expects, so an output left unwritten shows up.
    int key = -1;
    float start = -1;
    ObjPose pose;
    EXPECT_EQ(KanFindKey(c.kan, c.time, &key, &start, &pose), c.key) << c.time;
    EXPECT_EQ(key, c.key) << c.time;
    EXPECT_FLOAT_EQ(start, c.start) << c.time;
    EXPECT_NEAR(pose.translation[0], c.x, 1e-4) << c.time;
  }
  // A kan without keys and a missing kan both give -1.
  EXPECT_EQ(KanFindKey(pay.Kan({}, true), 10, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(KanFindKey(nullptr, 10, nullptr, nullptr, nullptr), -1);
}

TEST_F(AniStep, SetResourceChecksAndStartsWhenPending) {
  ObjDisp* d = Disp();
  ObjAniRes* a = Ani(O(d->h), 0);
  // Three refusals: no resource, a resource of the wrong type and a kan without data. Each returns
  // -1 and is also reported as a lockup.
  EXPECT_EQ(ObjAniSetRes(a, nullptr), -1);
  EXPECT_EQ(ObjAniSetRes(a, pay.Resource(RES_SKELETON, "sk", pay.Sk({}))), -1);
  EXPECT_EQ(ObjAniSetRes(a, pay.Resource(RES_KAN, "empty", nullptr)), -1);
  EXPECT_EQ(Lockups(), (std::vector<int>{-1, -1, -1}));
  // Leftovers of an earlier animation. The exact comparison of the flags below shows that setting
  // a resource clears them.
  a->aniFlags |= ANIF_HELD | ANIF_DONE;
  Res* swing = pay.KanRes("swing", Swing(), true);
  EXPECT_EQ(ObjAniSetRes(a, swing), 0);
  EXPECT_EQ(a->h.res, swing);
  EXPECT_EQ(a->aniFlags, ANIF_LOOP | ANIF_START_PENDING);
  EXPECT_EQ(a->playRes, nullptr);  // starts at the next step
  // A clock other than 0, so that the start time can be told from a default.
  ObjSetFrameClock(16, 40);
  EXPECT_EQ(ObjAniSetRes(a, swing), 0);  // a start already pending: at once, at the clock
  EXPECT_EQ(a->playRes, swing);
  EXPECT_FLOAT_EQ(a->start, 40);
  EXPECT_FALSE(a->aniFlags & ANIF_START_PENDING);
  // Never-loop wins over the payload's loop flag.
  ObjAniRes* b = Ani(O(d->h), ANIF_NO_LOOP);
  ObjAniSetRes(b, swing);
  EXPECT_FALSE(b->aniFlags & ANIF_LOOP);
}

TEST_F(AniStep, LoopingKanAndItsTimes) {
  // Flags of 0 mean the animation is not applied to its owner, so the last key keeps its length
  // and a pass takes the full 200 ms.
  ObjAniRes* a = Ani(O(Disp()->h), 0);
  ObjAniSetRes(a, pay.KanRes("swing", Swing(), true));
  ASSERT_EQ(ObjAniEvaluate(a, a->h.res, 0), 0);
  ASSERT_EQ(ObjAniEvaluate(a, a->h.res, 250), 0);
  EXPECT_EQ(a->key, 0);
  EXPECT_NEAR(a->pose.translation[0], 5, 1e-4);  // the first segment at u = 0.5
  EXPECT_FLOAT_EQ(a->loopTime, 50);
  EXPECT_FLOAT_EQ(a->elapsedRaw, 250);
  // ENDED says that a pass has run out, and a looping animation sets it as well. DONE is for one
  // that stops, so it stays clear here.
  EXPECT_TRUE(a->aniFlags & ANIF_ENDED);
  EXPECT_TRUE(a->aniFlags & ANIF_EVALUATED);
  EXPECT_FALSE(a->aniFlags & ANIF_DONE);
  // A jump of the clock far ahead is one step, not one walk per key.
  ASSERT_EQ(ObjAniEvaluate(a, a->h.res, 2e7f + 150), 0);
  // 2e7 is exactly 100000 passes of 200 ms, which leaves 150 ms: halfway back, x 5. The tolerance
  // is wide because floats of this size are 2 ms apart.
  EXPECT_NEAR(a->pose.translation[0], 5, 0.1);
}

TEST_F(AniStep, SpeedStretchesEverySegment) {
  ObjAniRes* a = Ani(O(Disp()->h), 0);
  // Speed multiplies the lengths, so 2 means slower: each segment lasts 200 ms. At 150 the first
  // is three quarters done, x 7.5; at 300 the second is halfway, x 5.
  a->speed = 2;
  ObjAniSetRes(a, pay.KanRes("swing", Swing(), true));
  ObjAniEvaluate(a, a->h.res, 0);
  ObjAniEvaluate(a, a->h.res, 150);
  EXPECT_NEAR(a->pose.translation[0], 7.5f, 1e-4);
  ObjAniEvaluate(a, a->h.res, 300);
  EXPECT_EQ(a->key, 1);
  EXPECT_NEAR(a->pose.translation[0], 5, 1e-4);
}

TEST_F(AniStep, EndOfKeysWithoutLoop) {
  struct Case {
    uint32_t flags;
    bool selfKilled, ownerKilled;
  } cases[] = {{0, false, false}, {ANIF_KILL_SELF, true, false}, {ANIF_KILL_OWNER, true, true}};  // the owner's kill takes its children
  for (const Case& c : cases) {
    ObjDisp* d = Disp();
    ObjAniRes* a = Ani(O(d->h), c.flags);
    ObjAniSetRes(a, pay.KanRes("swing", Swing(), false));
    ObjAniEvaluate(a, a->h.res, 0);
    // Without a loop the pass ends on reaching the last key at 100 ms, so that key's own 100 ms
    // are not played and 120 is already past the end.
    ObjAniEvaluate(a, a->h.res, 120);
    EXPECT_TRUE(Near3(a->pose.translation, {10, 0, 0})) << c.flags;  // the last key's pose
    EXPECT_EQ(a->aniFlags & (ANIF_DONE | ANIF_ENDED), ANIF_DONE | ANIF_ENDED) << c.flags;
    EXPECT_EQ((a->h.o.lnk.flags & OBJF_KILLED) != 0, c.selfKilled) << c.flags;
    EXPECT_EQ((d->h.o.lnk.flags & OBJF_KILLED) != 0, c.ownerKilled) << c.flags;
    // An animation that outlives its end is held on the last pose; one that is killed is not.
    EXPECT_EQ(!(a->aniFlags & ANIF_HELD), c.selfKilled || c.ownerKilled) << c.flags;
    // This also runs for the killed ones, which are only marked and stay readable until the sweep.
    ObjAniEvaluate(a, a->h.res, 500);  // stays on the last pose
    EXPECT_TRUE(Near3(a->pose.translation, {10, 0, 0}));
  }
}

TEST_F(AniStep, AppliedAnimationEndsOnItsLastKey) {
  ObjAniRes* a = Ani(O(Disp()->h));  // applied: the last key's duration counts 0
  ObjAniSetRes(a, pay.KanRes("swing", Swing(), true));
  ObjAniEvaluate(a, a->h.res, 0);
  ObjAniEvaluate(a, a->h.res, 150);  // the pass is 100 ms long
  // The key is the telling check. A pass of 200 ms would give x 5 at 150 too, but in key 1; with
  // 100 ms the second pass is 50 ms into key 0.
  EXPECT_EQ(a->key, 0);
  EXPECT_NEAR(a->pose.translation[0], 5, 1e-4);
}

TEST_F(AniStep, ZeroLengthsHoldAndNeverSpin) {
  struct Case {
    const char* what;
    std::vector<KanKey> keys;
    bool loop;
    // With a loop the first key's pose is held, without one the last key's.
    float x;  // the pose it holds
  } cases[] = {
      {"looping kan of length 0", {PayloadFixture::Key(0, {}, {3, 0, 0}), PayloadFixture::Key(0)}, true, 3},
      {"single key of length 0", {PayloadFixture::Key(0, {}, {4, 0, 0})}, true, 4},
      {"kan of length 0 without loop", {PayloadFixture::Key(0), PayloadFixture::Key(0, {}, {5, 0, 0})}, false, 5},
      {"vanishing keys", {PayloadFixture::Key(1e-6f, {}, {6, 0, 0}), PayloadFixture::Key(1e-6f, {}, {6, 0, 0})},
       true, 6},
  };
  for (const Case& c : cases) {
    ObjAniRes* a = Ani(O(Disp()->h), 0);
    ObjAniSetRes(a, pay.KanRes("z", c.keys, c.loop));
    // The times reach 3e9 ms while the vanishing keys make a pass of 2e-6 ms, about 1.5e15 passes.
    // Walking them one at a time would not finish, so the time limit proves that the step computes
    // its place instead.
    auto t0 = std::chrono::steady_clock::now();
    for (float now : {0.0f, 16.0f, 1e6f, 3e9f}) EXPECT_EQ(ObjAniEvaluate(a, a->h.res, now), 0) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << c.what;
    EXPECT_NEAR(a->pose.translation[0], c.x, 1e-4) << c.what;
  }
}

TEST_F(AniStep, NothingToPlayIsAFault) {
  ObjAniRes* a = Ani(O(Disp()->h), 0);
  a->h.res = pay.KanRes("swing", Swing(), true);  // set without a start
  EXPECT_EQ(ObjAniEvaluate(a, a->h.res, 0), -1);
  ObjAniRes* b = Ani(O(Disp()->h), 0);
  // A kan with an empty key list is accepted here without a report; the fault comes only when it
  // is evaluated. That is why two lockups are expected below, one for each animation.
  ObjAniSetRes(b, pay.KanRes("none", {}, true));
  EXPECT_EQ(ObjAniEvaluate(b, b->h.res, 0), -1);
  EXPECT_EQ(Lockups(), (std::vector<int>{-1, -1}));
}

TEST_F(AniStep, HoldPauseAndRetime) {
  ObjAniRes* a = Ani(O(Disp()->h), 0);
  ObjAniSetRes(a, pay.KanRes("swing", Swing(), true));
  ObjAniEvaluate(a, a->h.res, 0);
  // The request is honoured at the end of a step, which then turns it into HELD.
  a->aniFlags |= ANIF_HOLD_REQUEST;
  ObjAniEvaluate(a, a->h.res, 30);  // this step still plays
  EXPECT_NEAR(a->pose.translation[0], 3, 1e-4);
  EXPECT_TRUE(a->aniFlags & ANIF_HELD);
  ObjAniEvaluate(a, a->h.res, 40);  // held: the pause is noted at 40
  ObjAniEvaluate(a, a->h.res, 90);
  EXPECT_NEAR(a->pose.translation[0], 3, 1e-4);
  a->aniFlags &= ~ANIF_HELD;
  // The pause was noted at 40, so the 960 ms since then are taken out and the animation stands at
  // 40 ms, x 4. The 10 ms between the last played step and the noting still count.
  ObjAniEvaluate(a, a->h.res, 1000);  // time goes on from where it stood
  EXPECT_NEAR(a->pose.translation[0], 4, 1e-4);

  // Re-time: the offset names the raw time wanted; so it plays, whatever the speed.
  for (float speed : {1.0f, 2.0f}) {
    ObjAniRes* r = Ani(O(Disp()->h), 0);
    r->speed = speed;
    ObjAniSetRes(r, pay.KanRes("swing", Swing(), true));
    ObjAniEvaluate(r, r->h.res, 0);
    r->timeOffset = 150;
    r->aniFlags |= ANIF_RETIME;
    ObjAniEvaluate(r, r->h.res, 0);
    // Raw 150 is halfway through the second segment, x 5. Read as stretched time at speed 2 it
    // would be three quarters into the first, x 7.5.
    EXPECT_NEAR(r->pose.translation[0], 5, 1e-3) << speed;
    EXPECT_NEAR(r->elapsedRaw, 150, 1e-3) << speed;
    // A re-time is done once; a flag left standing would pull the animation back to the offset on
    // each step.
    EXPECT_FALSE(r->aniFlags & ANIF_RETIME);
  }
  // A current key of no length re-times by the speed instead of dividing by zero.
  ObjAniRes* z = Ani(O(Disp()->h), 0);
  ObjAniSetRes(z, pay.KanRes("z", {pay.Key(0), pay.Key(100), pay.Key(100, {}, {10, 0, 0})}, true));
  z->timeOffset = 150;
  z->aniFlags |= ANIF_RETIME;
  // The start and the re-time fall into the same step here, while the current key is the first
  // one, of length 0. At 150 the last key is halfway from 10 back to 0.
  EXPECT_EQ(ObjAniEvaluate(z, z->h.res, 0), 0);
  EXPECT_NEAR(z->pose.translation[0], 5, 1e-3);
}

// ---- Bridges and layers -------------------------------------------------------------------------

Res* Still(PayloadFixture& pay, const char* name, float x, float angleZ = 0) {
  // Both keys are alike, so the pose is the same at all times and a change seen in the tests comes
  // from the blend alone.
  return pay.KanRes(name, {PayloadFixture::Key(1000, {0, 0, angleZ}, {x, 0, 0}),
                           PayloadFixture::Key(1000, {0, 0, angleZ}, {x, 0, 0})},
                    true);
}

TEST_F(AniBlend, BridgeFadesOverSixteenBridgeTimes) {
  ObjAniRes* a = Ani(O(Disp()->h), 0);
  ObjAniSetRes(a, Still(pay, "a", 0));
  ObjAniEvaluate(a, a->h.res, 0);
  // The start mode has to be set before the resource, as this is what makes the coming start a
  // bridge and not a cut.
  a->aniFlags |= ANIF_START_BRIDGE;
  ObjAniSetRes(a, Still(pay, "b", 10));
  ObjAniEvaluate(a, a->h.res, 100);  // the bridge starts here
  EXPECT_TRUE(a->aniFlags & ANIF_BRIDGING);
  EXPECT_EQ(a->bridgeCount, 1);
  EXPECT_NEAR(a->pose.translation[0], 0, 1e-4);
  // The whole fade takes 384 ms, sixteen times a bridge time of 24, so 192 is the middle and x
  // stands halfway between 0 and 10.
  ObjAniEvaluate(a, a->h.res, 100 + 192);
  EXPECT_NEAR(a->pose.translation[0], 5, 1e-3);
  ObjAniEvaluate(a, a->h.res, 100 + 384);
  EXPECT_NEAR(a->pose.translation[0], 10, 1e-4);
  EXPECT_FALSE(a->aniFlags & ANIF_BRIDGING);
  EXPECT_EQ(a->bridgeCount, 0);
  // The start modes are used up by then, so the next resource starts plainly unless a mode is set
  // again.
  EXPECT_FALSE(a->aniFlags & ANIF_START_MODES);

  // A bridge of no length is over at once.
  ObjGetWorldRecord()->bridgeTime = 0;
  a->aniFlags |= ANIF_START_BRIDGE;
  ObjAniSetRes(a, Still(pay, "c", 20));
  ObjAniEvaluate(a, a->h.res, 600);
  EXPECT_NEAR(a->pose.translation[0], 20, 1e-4);
  EXPECT_FALSE(a->aniFlags & ANIF_BRIDGING);
}

TEST_F(AniBlend, SyncKeepsThePhaseAndNestedBridgesFadeFromThePose) {
  ObjAniRes* a = Ani(O(Disp()->h), 0);
  ObjAniSetRes(a, pay.KanRes("walk", Swing(), true));
  ObjAniEvaluate(a, a->h.res, 0);
  a->aniFlags |= ANIF_START_SYNC;
  ObjAniSetRes(a, pay.KanRes("run", {pay.Key(100, {}, {0, 2, 0}), pay.Key(100, {}, {0, 4, 0})}, true));
  ObjAniEvaluate(a, a->h.res, 150);
  EXPECT_EQ(a->key, 1);  // entered at 150 ms of its own keys
  // The old start time is kept, which is what carries the phase over: 150 ms into the walk becomes
  // 150 ms into the run, whose second key began at 100.
  EXPECT_FLOAT_EQ(a->start, 0);
  EXPECT_FLOAT_EQ(a->segStart, 100);

  // A second bridge while one runs fades from the pose of the frame before.
  ObjAniRes* b = Ani(O(Disp()->h), 0);
  ObjAniSetRes(b, Still(pay, "a", 0));
  ObjAniEvaluate(b, b->h.res, 0);
  b->aniFlags |= ANIF_START_BRIDGE;
  ObjAniSetRes(b, Still(pay, "b", 10));
  ObjAniEvaluate(b, b->h.res, 0);
  ObjAniEvaluate(b, b->h.res, 192);  // halfway: 5
  b->aniFlags |= ANIF_START_BRIDGE;
  ObjAniSetRes(b, Still(pay, "c", 30));
  // No time has passed in the second bridge, so the pose must not jump: it is still the 5 the
  // first one had reached.
  ObjAniEvaluate(b, b->h.res, 192);
  EXPECT_EQ(b->bridgeCount, 2);
  EXPECT_NEAR(b->pose.translation[0], 5, 1e-3);
  ObjAniEvaluate(b, b->h.res, 384);
  EXPECT_NEAR(b->pose.translation[0], 17.5f, 1e-3);  // from 5 (the frame before) half-way to 30
}

TEST_F(AniBlend, LayersMixAndCombineRotations) {
  ObjAniRes* a = Ani(O(Disp()->h), 0);
  a->layerTime = 100;
  ObjAniSetRes(a, Still(pay, "base", 0));
  ObjAniEvaluate(a, a->h.res, 0);
  a->aniFlags |= ANIF_START_LAYER;
  ObjAniSetRes(a, Still(pay, "wave", 10));
  ObjAniEvaluate(a, a->h.res, 0);
  // A layer is laid over the playing animation without replacing it. It begins at full strength
  // and fades out over the layer time: x goes 10, 5, 0 at 0, 50 and 100 ms.
  EXPECT_EQ(a->playRes->name, std::string("base"));  // the running animation stays
  EXPECT_NEAR(a->pose.translation[0], 10, 1e-4);
  ObjAniEvaluate(a, a->h.res, 50);
  EXPECT_NEAR(a->pose.translation[0], 5, 1e-4);
  ObjAniEvaluate(a, a->h.res, 100);
  EXPECT_NEAR(a->pose.translation[0], 0, 1e-4);
  EXPECT_FALSE(a->aniFlags & ANIF_LAYERING);

  // The base is turned by 0 and the layer by 1, so the angle is the layer's share itself. A
  // positive weight is the peak, reached at half the layer time: weight 1 gives 0.5 at 25 ms and 1
  // at 50, weight 0.25 gives 0.25 at 50. Weight 0 applies the full turn. Weight -1 fades from
  // full: 1 - 25/100 = 0.75.
  struct Case {
    float weight, at, angle;
  } cases[] = {{1, 50, 1}, {1, 25, 0.5f}, {0, 25, 1}, {-1, 25, 0.75f}, {0.25f, 50, 0.25f}};
  for (const Case& c : cases) {
    ObjAniRes* r = Ani(O(Disp()->h), 0);
    r->layerTime = 100;
    r->layerRotWeight = c.weight;
    ObjAniSetRes(r, Still(pay, "base", 3));
    ObjAniEvaluate(r, r->h.res, 0);
    // Both flags must be in place before the resource is set, or the turn would be started as an
    // ordinary animation.
    r->aniFlags |= ANIF_START_LAYER | ANIF_LAYER_ROTATE;
    ObjAniSetRes(r, Still(pay, "turn", 9, 1.0f));
    ObjAniEvaluate(r, r->h.res, 0);
    ObjAniEvaluate(r, r->h.res, c.at);
    EXPECT_NEAR(r->pose.angles[2], c.angle, 1e-3) << c.weight << " " << c.at;
    EXPECT_NEAR(r->pose.translation[0], 3, 1e-4);  // only the angles change
  }
}

TEST_F(AniBlend, ChannelFadeAndKeyVelocity) {
  ObjDisp* d = Disp();
  ObjAniChannel* c = Channel(O(d->h), 0, 3, 0);
  c->fadeStart = 0, c->fadeTarget = 0.9f, c->fadeDuration = 300;
  // The second argument is the time passed since the last step, not the clock: three steps of 100
  // complete the 300 ms.
  ObjAniChannelFadeStep(c, 0);
  EXPECT_FLOAT_EQ(c->weight, 0);
  ObjAniChannelFadeStep(c, 100);
  EXPECT_NEAR(c->weight, 0.3f, 1e-6);
  ObjAniChannelFadeStep(c, 100);
  EXPECT_NEAR(c->weight, 0.6f, 1e-6);
  ObjAniChannelFadeStep(c, 100);
  EXPECT_FLOAT_EQ(c->weight, 0.9f);
  // A duration of 0 marks the fade as finished, so a further step leaves the weight alone.
  EXPECT_FLOAT_EQ(c->fadeDuration, 0);
  ObjAniChannelFadeStep(c, 100);
  EXPECT_FLOAT_EQ(c->weight, 0.9f);

  ObjAniRes* a = Ani(O(d->h), 0);
  a->speed = 2;
  ObjAniSetRes(a, pay.KanRes("move", {pay.Key(100, {0, 0, 0}, {0, 0, 0}), pay.Key(100, {0, 1, 0}, {10, 0, 0})}, true));
  ObjAniEvaluate(a, a->h.res, 0);
  float v[3], w[3];
  EXPECT_EQ(ObjAniVelocity(a, v, w), 0);
  // Velocities are per millisecond and follow the stretched length: 10 units over 200 ms are 0.05,
  // and an angle of 1 over 200 ms is 0.005.
  EXPECT_TRUE(Near3(v, {0.05f, 0, 0}));
  EXPECT_TRUE(Near3(w, {0, 0.005f, 0}));
  // A held animation does not move, so both velocities are 0 although its keys differ.
  a->aniFlags |= ANIF_HELD;
  ObjAniVelocity(a, v, w);
  EXPECT_TRUE(Near3(v, {0, 0, 0}));
  EXPECT_EQ(ObjAniVelocity(nullptr, v, w), -1);
}

// ---- Events -------------------------------------------------------------------------------------

class AniEventsTable : public AniEvents {
 protected:
  void SetUp() override {
    AniEvents::SetUp();
    ObjInit();  // the event table (no "aniactions.txt" here: it stays empty)
    ObjWorldReset(0);
    // Fetched after the reset, so that the entries go into the table the watcher will read.
    table_ = ObjGetWorldRecord()->aniActions;
    // A fatal failure during set-up keeps the test body from running, so Entry does not meet a
    // null table.
    ASSERT_NE(table_, nullptr);
  }
  void Entry(const char* key, const char* text) { HashSetString(table_, key, text); }
  HashTable* table_ = nullptr;
};

TEST_F(AniEventsTable, FramesFireOncePerFrameNumberAndAgainAfterTheLoop) {
  Res* outer = pay.Group("npc");
  Res* inner = pay.Group("walk", outer);
  // Two keys of 32 ms make a pass of 64 ms, which is four frames of 16 ms, numbered 0 to 3.
  Res* kan = pay.KanRes("cycle", {pay.Key(32), pay.Key(32)}, true, inner);
  for (int i = 0; i < 4; i++) {
    char key[32], text[32];
    // An event's key is the path of the groups around the kan followed by the frame number. The
    // kan's own name, cycle, is not part of it.
    snprintf(key, sizeof(key), "npc.walk.%d", i);
    snprintf(text, sizeof(text), "SOUND(s%d:%d)", i, 10 * i);
    Entry(key, text);
  }
  ObjDisp* d = Disp();
  ObjAniRes* a = Ani(O(d->h), 0);
  ObjAniSetRes(a, kan);
  auto* w = Kid<ObjAniAction>(O(d->h), OBJ_ANIACTION);
  // The watched animation is held by id and not by pointer, which lets the watcher notice that it
  // is gone.
  w->watchedId = a->h.o.oid;
  w->eventObjId = d->h.o.oid;
  for (float now : {0.0f, 16.0f, 32.0f, 48.0f, 64.0f, 80.0f}) {
    // The animation goes first, as the watcher derives the frame number from the time that was
    // just played.
    ObjAniEvaluate(a, a->h.res, now);
    ObjAniActionStep(w);
  }
  EXPECT_EQ(std::string(w->prefix), "npc.walk");
  // At 64 ms the loop is back at frame 0, so its event fires a second time.
  EXPECT_EQ(gMotion.calls, (std::vector<std::string>{"vol s0 0", "vol s1 10", "vol s2 20", "vol s3 30",
                                                     "vol s0 0", "vol s1 10"}));
  // The watched animation gone: the watcher kills itself.
  ObjKill(O(a->h));
  // The kill only marks the animation; after the sweep its id no longer leads to an object, which
  // is the state the watcher has to handle.
  ObjSweep();
  ObjAniActionStep(w);
  EXPECT_TRUE(w->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(AniEvents, EventTextItems) {
  ObjAniAction w = {};
  // A made-up id that reappears in the noted calls, showing which sounds and effects were placed
  // at the object.
  w.eventObjId = 77;
  // Volumes are limited to 0 to 255, so 300 becomes 255 and -4 becomes 0. An unknown item such as
  // WAVE is skipped without stopping those after it, a missing closing bracket at the end is
  // tolerated, and empty items do nothing. Each option bit silences one kind of item and leaves
  // the other.
  struct Case {
    const char* text;
    uint8_t options;
    std::vector<std::string> calls;
  } cases[] = {
      {"SOUND(hit:80)", 0, {"vol hit 80"}},
      {"SOUND(hit:D)", 0, {"at hit 77"}},
      {"SOUND(a:80), SOUND(b:D)", 0, {"at a 77", "at b 77"}},  // ":D)" anywhere: all at the object
      {"SOUND(loud:300),SOUND(neg:-4)", 0, {"vol loud 255", "vol neg 0"}},
      {"FXGROUP(spark:hand:1,2.5,-3),SOUND(x:1)", 0, {"fx spark hand 1,2.5,-3 77", "vol x 1"}},
      {"FXGROUP(spark:hand:1,2.5,-3),SOUND(x:1)", ANIACT_NO_SOUND, {"fx spark hand 1,2.5,-3 77"}},
      {"FXGROUP(spark:hand:1,2.5,-3),SOUND(x:1)", ANIACT_NO_FXGROUP, {"vol x 1"}},
      {"WAVE(x:1),SOUND(y:2)", 0, {"vol y 2"}},
      {"SOUND(open:5", 0, {"vol open 5"}},
      {"", 0, {}},
      {",,,", 0, {}},
  };
  for (const Case& c : cases) {
    gMotion.calls.clear();
    w.options = c.options;
    AniActionRunText(c.text, nullptr, &w);
    EXPECT_EQ(gMotion.calls, c.calls) << c.text;
  }
  // Names longer than the buffers are cut, never overrun.
  std::string longName(500, 'n');
  gMotion.calls.clear();
  AniActionRunText(("SOUND(" + longName + ":9)").c_str(), nullptr, &w);
  ASSERT_EQ(gMotion.calls.size(), 1u);
  // The name keeps 63 characters, which with the terminator fill 64 bytes. The volume behind the
  // cut name is still read.
  EXPECT_EQ(gMotion.calls[0], "vol " + std::string(63, 'n') + " 9");
}

}  // namespace
}  // namespace objtest
