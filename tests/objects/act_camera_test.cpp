// Camera, spline and animation actions: splines on the owner's applied animation, the first
// camera's path, the bone-animation channels and sequence objects.
#include "act_fixture.h"
#include "objects/control.h"

namespace {

using namespace objtest;

using ActCamera = ActTest;

TEST_F(ActCamera, SplinesSetTheKanAndFlagsOfTheAppliedAnimation) {
  Obj* bare = NamedOwner("bare");
  // No animation and no "walk" resource exist yet, so this run shows that SPLINE without an
  // applied animation does not stall the program.
  ObjExeContext* c0 = Start(bare, "// 1\nSPLINE walk,2,1,0,0\nMSLEEP 0\n");
  Frame();
  EXPECT_EQ(P<SM_Common_Params>(c0)->recoveryPoint, 1);  // no animation: done, the point still set
  Res* kan = Keep(pay.KanRes("walk", {qtest::PayloadFixture::Key(1000), qtest::PayloadFixture::Key(1000)}, false));
  Obj* owner = NamedOwner("o");
  ObjAniRes* ani = Ani(owner);
  // All four actions take effect within the single Frame() below. SPLINE comes first because the
  // later ones adjust what it set on the animation.
  ObjExeContext* ctx = Start(owner, "SPLINE walk,2,1,1,0\nSPLINE_PKILL 1\nSPLINE_LOOP 0\nSPLINE_SPEED 0\nMSLEEP 0\n");
  Frame();
  EXPECT_EQ(ani->h.res, kan);
  // LOOP is in the mask but not in the expected value, so the equality also proves that
  // SPLINE_LOOP 0 left looping off.
  EXPECT_EQ(ani->aniFlags & (ANIF_LOOP | ANIF_GROUND | ANIF_KILL_OWNER), uint32_t(ANIF_GROUND | ANIF_KILL_OWNER));
  EXPECT_EQ(ani->speed, 0.0f);  // a speed of 0 or less plays at the recorded speed
  SM_Speed two = {2};
  // The stored speed is the reciprocal of the argument: 2 becomes 1/2 = 0.5.
  Call(ctx, "SPLINE_SPEED", &two);
  EXPECT_EQ(ani->speed, 0.5f);
  SM_Spline_Params missing = {"nokan", 1, 0, 0, 0};
  // This owner does have an animation, so the -1 comes from the resource name that cannot be
  // found.
  EXPECT_EQ(Call(ctx, "SPLINE", &missing), -1);
  SM_Name none = {"nokan"};
  EXPECT_EQ(Call(ctx, "SPLINE_NAME", &none), -1);
}

TEST_F(ActCamera, SkipToMovesTheAnimationUnlessItIsPastThatTime) {
  Obj* owner = NamedOwner("o");
  ObjAniRes* ani = Ani(owner);
  ani->h.res = Keep(pay.KanRes("walk", {qtest::PayloadFixture::Key(1000), qtest::PayloadFixture::Key(1000)}, false));
  ObjExeContext* ctx = Start(owner, "MSLEEP 0\n");
  // The argument counts frames of 16 ms, so 30 becomes 30 * 16 = 480 ms, the value compared with
  // elapsedRaw and stored in timeOffset.
  SM_Frame thirty = {30};
  ani->elapsedRaw = 600;
  EXPECT_EQ(Call(ctx, "SPLINE_SKIPTO", &thirty), SM_NEXT);
  EXPECT_FALSE(ani->aniFlags & ANIF_RETIME);  // already past 480 ms
  ani->elapsedRaw = 100;
  // Set by hand so that the check below proves a skip also releases a held animation.
  ani->aniFlags |= ANIF_HELD;
  Call(ctx, "SPLINE_SKIPTO", &thirty);
  EXPECT_FALSE(ani->aniFlags & ANIF_HELD);
  EXPECT_TRUE(ani->aniFlags & ANIF_RETIME);
  EXPECT_EQ(ani->timeOffset, 480.0f);
  EXPECT_EQ(Call(ctx, "SPLINE_HOLD"), SM_NEXT);
  // Either flag satisfies this check: the hold may still be a request or already be in effect.
  EXPECT_TRUE(ani->aniFlags & (ANIF_HOLD_REQUEST | ANIF_HELD));
}

TEST_F(ActCamera, CameraSpline2GoesInFrontOfTheCurrentPathAndNeedsOne) {
  Obj* cam = ObjFindFirstCam();
  ASSERT_NE(cam, nullptr);
  Keep(pay.KanRes("fly", {qtest::PayloadFixture::Key(500), qtest::PayloadFixture::Key(500)}, false));
  ObjExeContext* ctx = Start(NamedOwner("o"), "MSLEEP 0\n");
  SM_CamSpline2_Params a = {"fly", 2, 1};
  // Counted after Start, so the program's own objects are already included and only something made
  // by the action could change the total.
  size_t before = ObjCountTree(ObjGetWorld());
  EXPECT_EQ(Call(ctx, "CAMERA_SPLINE2", &a), SM_NEXT);
  EXPECT_EQ(size_t(ObjCountTree(ObjGetWorld())), before);  // no applied path: nothing made
  ObjAniRes* old = Ani(cam);
  EXPECT_EQ(Call(ctx, "CAMERA_SPLINE2", &a), SM_NEXT);
  auto* made = reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(cam));
  ASSERT_NE(made, old);
  // The lookup returned the new animation although the old one is still linked, so being ahead in
  // the kid list is what makes a path the current one.
  EXPECT_EQ(made->h.o.lnk.next, &old->h.o.lnk);  // the old one stays, right behind it
  EXPECT_TRUE(made->aniFlags & ANIF_LOOP);
  EXPECT_EQ(made->speed, 0.5f);
  // The camera's path: held and run, waiting while its start is pending.
  made->aniFlags |= ANIF_START_PENDING;
  // A pending start makes the action return SM_WAIT instead of holding; once the flag is cleared,
  // the same call goes through.
  EXPECT_EQ(Call(ctx, "CAMERA_SPLINEHOLD"), SM_WAIT);
  made->aniFlags &= ~ANIF_START_PENDING;
  EXPECT_EQ(Call(ctx, "CAMERA_SPLINEHOLD"), SM_NEXT);
  EXPECT_TRUE(made->aniFlags & (ANIF_HOLD_REQUEST | ANIF_HELD));
  EXPECT_EQ(Call(ctx, "CAMERA_SPLINERUN"), SM_NEXT);
  EXPECT_FALSE(made->aniFlags & (ANIF_HOLD_REQUEST | ANIF_HELD));
}

TEST_F(ActCamera, ChannelModesAndTheLoopOfTheJointAnimations) {
  ObjDisp* d = Disp();
  ObjAniChannel* ch = Channel(&d->h.o, 0, 2, 1);
  ObjAniRes* j1 = Ani(&ch->h.o, ANIF_JOINT | ANIF_LOOP);
  ObjAniRes* j2 = Ani(&ch->h.o, ANIF_JOINT | ANIF_LOOP);
  ObjExeContext* ctx = Start(&d->h.o, "MSLEEP 0\n");
  // Only the third value differs between the two calls: 1 gives blend mode 1, 0 gives mode 3.
  SM_Channel_BlendMode m = {1, 0, 1, 0};
  Call(ctx, "ACHAN_BLENDMODE", &m);
  EXPECT_EQ(ch->blendMode, 1);
  m = {1, 0, 0, 0};
  Call(ctx, "ACHAN_BLENDMODE", &m);
  EXPECT_EQ(ch->blendMode, 3);
  SM_Flag off = {0};
  EXPECT_EQ(Call(ctx, "BAN_LOOP", &off), SM_NEXT);
  // BAN_LOOP reaches every joint animation of the channel, not just the first, and sets
  // ANIF_NO_LOOP besides clearing ANIF_LOOP.
  for (ObjAniRes* j : {j1, j2}) {
    EXPECT_FALSE(j->aniFlags & ANIF_LOOP);
    EXPECT_TRUE(j->aniFlags & ANIF_NO_LOOP);
  }
  SM_Speed s = {4};
  Call(ctx, "BAN_SPEED", &s);
  EXPECT_EQ(j2->speed, 0.25f);
  SM_Channel_Blend b = {0.5f, 0};
  Call(ctx, "ACHAN_BLEND", &b);
  EXPECT_EQ(ch->weight, 0.5f);
  // A channel that exists keeps its mode; a new one comes from the skeleton with mode 3.
  SM_Channel c0 = {0}, c2 = {2};
  Call(ctx, "ANIM_CHANNEL", &c0);
  EXPECT_EQ(ch->blendMode, 3);
  // Mode 3 is also what a new channel gets, so a different value is needed to tell a kept mode
  // from a reset one.
  ch->blendMode = 1;
  Call(ctx, "ANIM_CHANNEL", &c0);
  EXPECT_EQ(ch->blendMode, 1);
  // The skeleton must be in place before channel 2 is requested, since the new channel is made
  // from it.
  IdentitySk(&d->h.o, 2);
  Call(ctx, "ANIM_CHANNEL", &c2);
  EXPECT_EQ(P<SM_Common_Params>(ctx)->channel, 2);
  auto* made = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(&d->h.o, 2));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->blendMode, 3);
  SM_Name missing = {"noban"};
  EXPECT_EQ(Call(ctx, "BAN_NAME", &missing), -1);
}

TEST_F(ActCamera, SplineToVelHandsThePoseToAVelAndStopsTheAnimation) {
  Obj* owner = NamedOwner("o");
  ObjAniRes* ani = Ani(owner);
  // Distinctive values: the translation must reach the vel as {0, 3, 0}, and the scale must show
  // up as VELF_SCALE.
  ani->pose.translation[1] = 3;
  ani->pose.scale[0] = 2;
  ani->h.res = Keep(pay.KanRes("walk", {qtest::PayloadFixture::Key(1000), qtest::PayloadFixture::Key(1000)}, false));
  ObjExeContext* ctx = Start(owner, "MSLEEP 0\n");
  EXPECT_EQ(Call(ctx, "SPLINE_TO_VEL"), SM_NEXT);
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(owner));
  ASSERT_NE(vel, nullptr);
  EXPECT_TRUE(Near3(vel->translation, {0, 3, 0}));
  EXPECT_TRUE(vel->velFlags & VELF_SCALE);
  // Stopping means cleared flags and no resource; the object itself is not killed, so it can still
  // be found among the owner's kids.
  EXPECT_EQ(ani->aniFlags, 0u);
  EXPECT_EQ(ani->h.res, nullptr);
  EXPECT_EQ(ObjFindKid(owner, OBJ_ANI), &ani->h.o);  // still in the kid list
  ObjExeContext* none = Start(NamedOwner("n"), "MSLEEP 0\n");
  EXPECT_EQ(Call(none, "SPLINE_TO_VEL"), -1);
}

TEST_F(ActCamera, AniSeqWaitsForItsSequenceObject) {
  ObjHooks h = {};
  // Returning 0 keeps the sequence running, so only the ObjKill below can end the wait.
  h.seqRun = [](ObjSeq*, void*, uint64_t) { return 0; };  // never finishes by itself
  ObjSetHooks(&h);
  static uint8_t payload[16];
  Keep(pay.Resource(RES_SEQUENCE, "wave", payload));
  Obj* owner = NamedOwner("o");
  // Each trigger fires only once the program gets past the ANISEQ before it, which makes the
  // triggers markers of progress.
  Start(owner, "ANISEQ wave,1\nSETTRIGGER waved\nANISEQ nosuch,1\nSETTRIGGER none\nMSLEEP 0\n");
  Frames(3);
  auto* seq = reinterpret_cast<ObjSeq*>(ObjFindKid(owner, OBJ_SEQ));
  ASSERT_NE(seq, nullptr);
  EXPECT_FALSE(gAct.fired["waved"]);
  ObjKill(&seq->h.o);
  Frame();
  Frame();
  EXPECT_TRUE(gAct.fired["waved"]);
  // A missing sequence neither blocks nor ends the program, or this second trigger would never
  // fire.
  EXPECT_TRUE(gAct.fired["none"]);
}

}  // namespace
