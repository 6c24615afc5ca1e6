// Animation control and bone-animation control: every op, the option bits, and the faults.
#include <cstring>

#include "motion_fixture.h"
#include "objects/control.h"

namespace objtest {
namespace {

using AniControl = MotionTest;
using BanControl = MotionTest;

using qtest::PayloadFixture;

// Drives ObjAniControl on single animation objects and ObjBanControl on the joint animations of
// one channel, checking return codes, flags, times and recorded lockups. The first half builds
// objects by hand and feeds them the two-key clip made here, whose x translation runs between 0
// and 10. The second half relies on a fixture whose Build must run first, since its pointers start
// out null. A failure can show up as a return code, as a lockup entry or as both, and the two
// codes need not agree, so they are checked separately.
Res* Walk(PayloadFixture& pay, const char* name = "walk", bool loop = false) {
  return pay.KanRes(name, {PayloadFixture::Key(100, {}, {0, 0, 0}), PayloadFixture::Key(100, {}, {10, 0, 0})},
                    loop);
}

TEST_F(AniControl, SetPlaysAtOnceWithSnap) {
  ObjSetFrameClock(16, 1000);
  ObjAniRes* a = Ani(nullptr);
  // These bits are set beforehand so that the checks for cleared flags prove the set op removed
  // them; on a fresh object they could pass without any clearing.
  a->aniFlags |= ANIF_HELD | ANIF_DONE | ANIF_HOLD_REQUEST | ANIF_PAUSED | ANIF_START_BRIDGE;
  Res* kan = Walk(pay);
  Obj* out = nullptr;
  EXPECT_EQ(ObjAniControl(O(a->h), kan, ANICTL_SET | ANICTL_LOOP, 0, &out), 0);
  EXPECT_EQ(out, O(a->h));
  EXPECT_EQ(a->h.res, kan);
  EXPECT_EQ(a->playRes, kan);
  EXPECT_FLOAT_EQ(a->start, 1000);  // snapped: started now
  uint32_t f = a->aniFlags;
  EXPECT_TRUE(f & ANIF_LOOP);
  EXPECT_TRUE(f & ANIF_EVALUATED);
  EXPECT_FALSE(f & (ANIF_HELD | ANIF_DONE | ANIF_HOLD_REQUEST | ANIF_PAUSED | ANIF_START_PENDING));
  // The bridge start mode requested above is used up by the set, so it cannot affect a later
  // start.
  EXPECT_FALSE(f & ANIF_START_MODES);
  // Op 2 sets too; without the loop bit the loop comes from the resource.
  ObjAniRes* b = Ani(nullptr);
  EXPECT_EQ(ObjAniControl(O(b->h), Walk(pay, "run", true), ANICTL_SET2, 0, nullptr), 0);
  EXPECT_TRUE(b->aniFlags & ANIF_LOOP);
  // ANIF_NO_LOOP on the object outranks the loop setting of the resource: the same kind of looping
  // clip that turned ANIF_LOOP on for b leaves it off here.
  ObjAniRes* c = Ani(nullptr, ANIF_APPLIED | ANIF_NO_LOOP);
  EXPECT_EQ(ObjAniControl(O(c->h), Walk(pay, "run", true), ANICTL_SET, 0, nullptr), 0);
  EXPECT_FALSE(c->aniFlags & ANIF_LOOP);
}

// Each op on the flags and the timing, from one starting state.
TEST_F(AniControl, HoldStepRunSkip) {
  // A flag named in neither mask is not checked for that case. The offset of 7 is a marker: where
  // it survives, the op left the timing alone. Skips replace it rather than add to it, so op 10
  // with 32 from local time 50 gives 82, not 89. Going to 40, or back by 32, would land before 50,
  // so only the hold bits change.
  struct Case {
    const char* what;
    int op, value;
    uint32_t set, clear;  // flags that must be set and clear afterwards
    bool retime;
    float offset;
  } cases[] = {
      {"hold", ANICTL_HOLD, 0, ANIF_HELD, 0, false, 7},
      {"step", ANICTL_STEP, 0, ANIF_HOLD_REQUEST, ANIF_HELD, false, 7},
      {"run", ANICTL_RUN, 0, 0, ANIF_HELD | ANIF_HOLD_REQUEST, false, 7},
      {"op 9 to a later time", ANICTL_SKIP_TO, 160, 0, ANIF_HELD | ANIF_HOLD_REQUEST, true, 160},
      {"op 9 to an earlier time: only the hold bits", ANICTL_SKIP_TO, 40, 0,
       ANIF_HELD | ANIF_HOLD_REQUEST, false, 7},
      {"op 10", ANICTL_SKIP, 32, 0, ANIF_HELD | ANIF_HOLD_REQUEST, true, 82},
      {"op 10 backwards: only the hold bits", ANICTL_SKIP, -32, 0, ANIF_HELD | ANIF_HOLD_REQUEST,
       false, 7},
      {"op 6 does nothing", ANICTL_NOTHING, 0, ANIF_HELD | ANIF_HOLD_REQUEST, 0, false, 7},
      {"op 11 does nothing", 11, 0, ANIF_HELD | ANIF_HOLD_REQUEST, 0, false, 7},
  };
  for (const Case& c : cases) {
    // Each case gets a new object with both hold bits set, so no case depends on the one before
    // and clearing either bit is visible.
    ObjAniRes* a = Ani(nullptr, ANIF_APPLIED | ANIF_HELD | ANIF_HOLD_REQUEST);
    a->h.res = Walk(pay);
    a->elapsedRaw = 50;  // the current local time
    a->timeOffset = 7;
    // A null resource is accepted here because none of these ops installs one. Even the unknown op
    // 11 returns 0, whereas the bone-animation control reports a fault for ops it does not know.
    EXPECT_EQ(ObjAniControl(O(a->h), nullptr, c.op, c.value, nullptr), 0) << c.what;
    EXPECT_EQ(a->aniFlags & c.set, c.set) << c.what;
    EXPECT_EQ(a->aniFlags & c.clear, 0u) << c.what;
    EXPECT_EQ((a->aniFlags & ANIF_RETIME) != 0, c.retime) << c.what;
    EXPECT_FLOAT_EQ(a->timeOffset, c.offset) << c.what;
  }
}

TEST_F(AniControl, SkipToPutsTheRawTimeThere) {
  ObjSetFrameClock(16, 0);
  ObjAniRes* a = Ani(nullptr, 0);
  ASSERT_EQ(ObjAniControl(O(a->h), Walk(pay, "walk", true), ANICTL_SET, 0, nullptr), 0);
  ASSERT_EQ(ObjAniControl(O(a->h), nullptr, ANICTL_SKIP_TO, 150, nullptr), 0);
  // The skip only leaves a retime request; this evaluation turns it into the raw time. The clock
  // stays at 0, so the 150 can come only from the skip. The resulting x of 5 is halfway between
  // the keys' 0 and 10.
  ObjAniEvaluate(a, a->h.res, 0);
  EXPECT_FLOAT_EQ(a->elapsedRaw, 150);
  EXPECT_NEAR(a->pose.translation[0], 5, 1e-4);
}

TEST_F(AniControl, SecondResource) {
  ObjAniRes* a = Ani(nullptr);
  Res* kan = Walk(pay);
  EXPECT_EQ(ObjAniControl(O(a->h), kan, ANICTL_SECOND, 0, nullptr), 0);
  EXPECT_EQ(a->secondRes, kan);
  EXPECT_EQ(a->h.res, nullptr);
  // The caller gets a not-found code while the lockup records a different one,
  // CTL_FAULT_SECOND_RES. The single entry checked below also shows that the successful call above
  // raised none.
  EXPECT_EQ(ObjAniControl(O(a->h), nullptr, ANICTL_SECOND, 0, nullptr), CTL_ERR_NOT_FOUND);
  EXPECT_EQ(Lockups(), std::vector<int>{CTL_FAULT_SECOND_RES});
}

TEST_F(AniControl, BadResourcesChangeNothing) {
  ObjAniRes* a = Ani(nullptr, ANIF_APPLIED | ANIF_HELD);
  Res* skel = pay.SkRes("body", {{"a", "", {}, {}}});
  // Comparing the raw bytes of the whole object catches a stray write to any field, not just the
  // ones a test would think to name.
  std::string before(reinterpret_cast<const char*>(a), sizeof(*a));
  // Hold needs no resource, yet passing one of the wrong kind is still refused before the op runs.
  EXPECT_EQ(ObjAniControl(O(a->h), skel, ANICTL_HOLD, 0, nullptr), CTL_FAULT_BAD_RESOURCE);
  EXPECT_EQ(ObjAniControl(O(a->h), nullptr, ANICTL_SET, 0, nullptr), CTL_FAULT_BAD_RESOURCE);
  EXPECT_EQ(ObjAniControl(O(a->h), pay.Resource(RES_KAN, "empty", nullptr), ANICTL_SET, 0, nullptr),
            CTL_FAULT_BAD_RESOURCE);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a), sizeof(*a)), before);
  EXPECT_EQ(Lockups(), (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(ObjAniControl(nullptr, nullptr, ANICTL_HOLD, 0, nullptr), CTL_ERR_NOT_FOUND);
}

// Which animation object the control finds below a display object or another object.
TEST_F(AniControl, FindingTheAnimation) {
  Obj* out = nullptr;
  ObjDisp* noFlags = Disp();
  // The display object does have an animation child, so the error shows that its flags are checked
  // before its children are searched.
  Ani(O(noFlags->h), 0);
  EXPECT_EQ(ObjAniControl(O(noFlags->h), nullptr, ANICTL_HOLD, 0, &out), CTL_ERR_NO_FLAGS);
  ObjDisp* empty = Disp();
  empty->dispFlags = 0x18;
  EXPECT_EQ(ObjAniControl(O(empty->h), nullptr, ANICTL_HOLD, 0, &out), CTL_ERR_NO_KIDS);
  ObjDisp* plain = Disp();
  plain->dispFlags = 0x18;
  // A child that is not an animation gets the search past the no-children error and on to the
  // no-animation one.
  Vel(O(plain->h), {}, {});
  EXPECT_EQ(ObjAniControl(O(plain->h), nullptr, ANICTL_HOLD, 0, &out), CTL_ERR_NO_ANI);
  ObjAniRes* first = Ani(O(plain->h), 0);
  Ani(O(plain->h), 0);
  EXPECT_EQ(ObjAniControl(O(plain->h), nullptr, ANICTL_HOLD, 0, &out), 0);
  EXPECT_EQ(out, O(first->h));
  // The animation was created without ANIF_APPLIED, so the control itself sets the bit on the
  // object it finds.
  EXPECT_TRUE(first->aniFlags & ANIF_APPLIED);
  EXPECT_TRUE(first->aniFlags & ANIF_HELD);
  // With a skeleton child: the animation named as the skeleton goes.
  ObjDisp* skinned = Disp();
  skinned->dispFlags = 0x18;
  // Once there is a skeleton, this animation without a matching name is not used as a fallback;
  // the call fails instead.
  Ani(O(skinned->h), 0);
  Sk(O(skinned->h), pay.SkRes("Body", {{"a", "", {}, {}}}), 1);
  EXPECT_EQ(ObjAniControl(O(skinned->h), nullptr, ANICTL_HOLD, 0, &out), CTL_ERR_NO_NAMED_ANI);
  ObjAniRes* named = Ani(O(skinned->h), 0);
  // Differs from the skeleton's "Body" only in case, which the match ignores.
  snprintf(named->h.name, sizeof(named->h.name), "body");
  EXPECT_EQ(ObjAniControl(O(skinned->h), nullptr, ANICTL_HOLD, 0, &out), 0);
  EXPECT_EQ(out, O(named->h));
  // Any other kind: the first animation anywhere below it.
  ObjGrp* g = Kid<ObjGrp>(nullptr, OBJ_GRP, OBJA_KIDS);
  // This display object's flags are left unset, which is an error when it is the target itself but
  // does not stop a search that starts from the group above it.
  ObjDisp* inner = Disp(O(g->h));
  ObjAniRes* deep = Ani(O(inner->h), 0);
  EXPECT_EQ(ObjAniControl(O(g->h), nullptr, ANICTL_RUN, 0, &out), 0);
  EXPECT_EQ(out, O(deep->h));
  EXPECT_TRUE(Lockups().empty());
  ObjGrp* bare = Kid<ObjGrp>(nullptr, OBJ_GRP, OBJA_KIDS);
  // Unlike the failed searches under display objects, this one raises a lockup. It also overwrites
  // out, which still held the animation from the previous search.
  EXPECT_EQ(ObjAniControl(O(bare->h), nullptr, ANICTL_RUN, 0, &out), CTL_ERR_NO_ANI);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Lockups(), std::vector<int>{CTL_FAULT_NO_ANI});
}

// ---- Bone animations ------------------------------------------------------------------------------

class Ban : public MotionTest {
 public:
  // A display object with channel `number` of joint animations "hip" (playing hip) and "knee"
  // (no resource yet), and a bone-animation group holding kan resources of both names.
  void Build(int number = 0) {
    disp = Disp();
    disp->dispFlags = 0x18;
    ObjAniChannel* c = Channel(O(disp->h), number, 3, 1);
    hip = Ani(O(c->h), ANIF_JOINT);
    hip->jointName = "hip";
    hip->h.res = pay.KanRes("hip", {PayloadFixture::Key(100)}, false);
    // With no resource to take a name from, the knee can be matched only through its joint name,
    // while the hip exercises matching by resource name.
    knee = Ani(O(c->h), ANIF_JOINT);
    knee->jointName = "knee";
    Ani(O(c->h), 0);  // not a joint animation: never touched
    group = pay.Group("run");
    // The upper-case name tests matching without regard to case. The x values 1 and 2 differ so
    // that a pose tells which resource is playing.
    hipRun = pay.KanRes("HIP", {PayloadFixture::Key(100, {}, {1, 0, 0})}, true, group);
    kneeRun = pay.KanRes("knee", {PayloadFixture::Key(100, {}, {2, 0, 0})}, true, group);
  }
  ObjDisp* disp = nullptr;
  ObjAniRes *hip = nullptr, *knee = nullptr;
  Res *group = nullptr, *hipRun = nullptr, *kneeRun = nullptr;
};

TEST_F(Ban, OpsTheControlDoesNotKnow) {
  Build();
  // Ops 2 and 10 are accepted by the single-animation control but refused here, each refusal
  // adding one lockup.
  for (int op : {0, 2, 4, 10, 0x102}) {
    EXPECT_EQ(ObjBanControl(O(disp->h), group, op, 0), CTL_FAULT_NO_ANI) << op;
  }
  EXPECT_EQ(Lockups(), std::vector<int>(5, CTL_FAULT_NO_ANI));
}

TEST_F(Ban, ResultsAndFaults) {
  Build(1);
  // The fixture's channel is number 1 and this call looks in channel 0, so getting the resource
  // fault shows that the resource is checked before the channel.
  EXPECT_EQ(ObjBanControl(O(disp->h), nullptr, ANICTL_SET, 0), CTL_FAULT_BAD_RESOURCE);
  EXPECT_EQ(ObjBanControl(O(disp->h), hipRun, ANICTL_SECOND, 0), CTL_FAULT_BAD_RESOURCE);  // no kids
  EXPECT_EQ(ObjBanControl(O(Vel(nullptr, {}, {})->h), nullptr, ANICTL_HOLD, 0), CTL_ERR_NOT_FOUND);
  EXPECT_EQ(ObjBanControl(O(disp->h), nullptr, ANICTL_HOLD, 0), CTL_ERR_BAN_CHANNEL);  // channel 0
  // The number matches, but this channel is created without OBJA_KIDS, and the control answers as
  // if it were missing.
  Kid<ObjAniChannel>(O(disp->h), OBJ_ANICHANNEL, 0)->channel = 2;
  EXPECT_EQ(ObjBanControlChannel(O(disp->h), nullptr, ANICTL_HOLD, 0, 2), CTL_ERR_BAN_CHANNEL);
  Channel(O(disp->h), 3, 0, 1);
  EXPECT_EQ(ObjBanControlChannel(O(disp->h), nullptr, ANICTL_HOLD, 0, 3), CTL_ERR_BAN_EMPTY);
  // Only the two bad-resource calls raised lockups; the not-found and channel errors are reported
  // by return code alone.
  EXPECT_EQ(Lockups(), (std::vector<int>{-1, -1}));
  EXPECT_EQ(ObjBanControlChannel(O(disp->h), nullptr, ANICTL_HOLD, 0, 1), 0);
  EXPECT_TRUE(hip->aniFlags & ANIF_HELD);
  EXPECT_TRUE(knee->aniFlags & ANIF_HELD);
}

TEST_F(Ban, OptionBitsBecomeFlagsAndTimes) {
  Build();
  int op = ANICTL_NOTHING | ANICTL_LOOP | ANICTL_BRIDGE_MODE | ANICTL_SYNC | ANICTL_BRIDGE_TIME |
           ANICTL_LAYER_TIME | ANICTL_LAYER_WEIGHT;
  // The options take effect even though the op itself does nothing, and the one value, 48, goes to
  // all three time and weight fields.
  ASSERT_EQ(ObjBanControl(O(disp->h), nullptr, op, 48), 0);
  for (ObjAniRes* a : {hip, knee}) {
    EXPECT_TRUE(a->aniFlags & ANIF_LOOP);
    EXPECT_TRUE(a->aniFlags & ANIF_START_BRIDGE);
    EXPECT_TRUE(a->aniFlags & ANIF_START_SYNC);
    EXPECT_FLOAT_EQ(a->bridgeTime, 48);
    EXPECT_FLOAT_EQ(a->layerTime, 48);
    EXPECT_FLOAT_EQ(a->layerRotWeight, 48);
  }
  // Snap comes from the first joint animation without a resource onwards (the knee).
  EXPECT_FALSE(hip->aniFlags & ANIF_START_SNAP);
  EXPECT_TRUE(knee->aniFlags & ANIF_START_SNAP);
  // Builds on the previous call: the loop bit it set must now be gone. Asking for snap explicitly
  // also reaches the hip, which was passed over before.
  ASSERT_EQ(ObjBanControl(O(disp->h), nullptr, ANICTL_NOTHING | ANICTL_NO_LOOP | ANICTL_SNAP, 0), 0);
  EXPECT_FALSE(hip->aniFlags & ANIF_LOOP);
  EXPECT_TRUE(hip->aniFlags & ANIF_NO_LOOP);
  EXPECT_TRUE(hip->aniFlags & ANIF_START_SNAP);
}

TEST_F(Ban, SetSecondAndBridgeFromTheGroup) {
  ObjSetFrameClock(16, 500);
  Build();
  hip->aniFlags |= ANIF_DONE;
  ASSERT_EQ(ObjBanControl(O(disp->h), group, ANICTL_SET, 0), 0);
  EXPECT_EQ(hip->h.res, hipRun);    // named like its resource, case ignored
  EXPECT_EQ(knee->h.res, kneeRun);  // named like its joint
  for (ObjAniRes* a : {hip, knee}) {
    EXPECT_FALSE(a->aniFlags & ANIF_DONE);
    EXPECT_TRUE(a->aniFlags & ANIF_EVALUATED);  // refreshed at once
  }
  EXPECT_NEAR(knee->pose.translation[0], 2, 1e-5);
  Res* later = pay.Group("later");
  Res* hipLater = pay.KanRes("hip", {PayloadFixture::Key(50)}, false, later);
  // A joint without a counterpart in the group is skipped without failing the call, so 0 does not
  // mean that both joints received a resource.
  ASSERT_EQ(ObjBanControl(O(disp->h), later, ANICTL_SECOND, 0), 0);
  EXPECT_EQ(hip->secondRes, hipLater);
  EXPECT_EQ(knee->secondRes, nullptr);  // the group has no knee
  ASSERT_EQ(ObjBanControl(O(disp->h), group, ANICTL_BRIDGE, 0), 0);
  EXPECT_TRUE(hip->aniFlags & ANIF_LAYERING);
  EXPECT_TRUE(hip->aniFlags & ANIF_LAYER_ROTATE);
  EXPECT_EQ(hip->layer.res, hipRun);
  EXPECT_TRUE(Lockups().empty());
}

TEST_F(Ban, AJointPlayingSomethingElseIsPassedOver) {
  Build();
  // The name still matches, so it is the skeleton kind that rules this joint out. The call returns
  // 0 and goes on to the knee, leaving the lockup as the only sign of the skipped joint.
  hip->h.res = pay.SkRes("hip", {{"a", "", {}, {}}});
  ASSERT_EQ(ObjBanControl(O(disp->h), group, ANICTL_SET, 0), 0);
  EXPECT_EQ(hip->h.res->lnk.sub, RES_SKELETON);
  EXPECT_EQ(knee->h.res, kneeRun);
  EXPECT_EQ(Lockups(), std::vector<int>{CTL_FAULT_BAN_JOINT});
}

TEST_F(Ban, HoldRunAndSkip) {
  Build();
  // The skip target of 250 must lie after this local time to cause a retime. It is an absolute
  // time, so the offset becomes 250, not 350.
  hip->elapsedRaw = knee->elapsedRaw = 100;
  ASSERT_EQ(ObjBanControl(O(disp->h), nullptr, ANICTL_HOLD, 0), 0);
  EXPECT_TRUE(hip->aniFlags & ANIF_HELD);
  ASSERT_EQ(ObjBanControl(O(disp->h), nullptr, ANICTL_RUN, 0), 0);
  EXPECT_FALSE(hip->aniFlags & ANIF_HELD);
  ASSERT_EQ(ObjBanControl(O(disp->h), nullptr, ANICTL_SKIP_TO, 250), 0);
  EXPECT_TRUE(knee->aniFlags & ANIF_RETIME);
  EXPECT_FLOAT_EQ(knee->timeOffset, 250);
}

}  // namespace
}  // namespace objtest
