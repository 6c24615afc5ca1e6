// Motion, appearance, attachment and sound actions: moves that stop on their target, the timed
// move whose ease-out ends exactly on it, settings that wait for a vel, bounds, random values,
// visibility, blending, collision, attachments, effect groups and the sound calls.
#include <cmath>

#include "act_fixture.h"
#include "objects/control.h"

namespace {

using namespace objtest;

using ActMotion = ActTest;

// The last argument of MOVE chooses how the three numbers are read. With 0 they are a distance
// from where the vel stands, so a start at x 1 and a move of 10 give the target 11. With 1, as in
// the second half, they are the position itself.
TEST_F(ActMotion, MoveRunsFromWhereTheVelWasAndStopsExactlyOnItsTarget) {
  Obj* owner = NamedOwner("mover");
  ObjVel* v = Vel(owner, {0, 0, 0}, {1, 0, 0});
  // 0.5 units a ms: 8 a frame. The target 11 is passed in frame 2; frame 3 puts it there.
  Start(owner, "MOVE 10,0,0,0.5,0\nSETTRIGGER there\nMSLEEP 0\n");
  Frame();
  EXPECT_FLOAT_EQ(v->translation[0], 9);
  Frame();
  EXPECT_FLOAT_EQ(v->translation[0], 17);
  EXPECT_FALSE(gAct.fired["there"]);
  Frame();
  // Compared exactly, unlike the frames before: the last frame has to put the vel on the target,
  // not add one more step of 8 to 17. The velocity must be zero as well, or the vel would drift on
  // after the instruction ended.
  EXPECT_EQ(v->translation[0], 11.0f);
  EXPECT_EQ(v->velocity[0], 0.0f);
  EXPECT_TRUE(gAct.fired["there"]);
  // A target where the vel already is: done at once, not waiting for ever.
  gAct.fired.clear();
  Obj* still = NamedOwner("still");
  Vel(still, {0, 0, 0}, {4, 5, 6});
  Start(still, "MOVE 4,5,6,0.1,1\nSETTRIGGER there\nMSLEEP 0\n");
  Frame();
  EXPECT_TRUE(gAct.fired["there"]);
}

// Durations and eases are in ticks of 16 ms while the factor takes milliseconds, so a duration of
// 10 ends at 160. The cases include an ease-out as long as the move and one far longer (30 against
// 7), where the eases cannot fit into the duration.
TEST_F(ActMotion, TheEaseOutFactorIsMonotonicAndExactlyOneAtTheEnd) {
  struct Case {
    int dur, easeIn, easeOut;
  };
  for (Case c : {Case{10, 0, 0}, Case{10, 0, 4}, Case{10, 3, 4}, Case{10, 0, 10}, Case{7, 2, 30}, Case{1, 0, 1}}) {
    float last = 0;
    uns32 end = uns32(c.dur) * 16;
    // Runs 20 ms past the end, since a frame seldom lands exactly on it: the factor must stay at 1
    // there and not overshoot.
    for (uns32 ms = 0; ms <= end + 20; ms++) {
      float f = SmMoveFactor(ms, c.dur, c.easeIn, c.easeOut);
      EXPECT_GE(f, last) << c.dur << "," << c.easeIn << "," << c.easeOut << " at " << ms;
      EXPECT_LE(f, 1.0f);
      // Below 1 until the last millisecond and then exactly 1: a factor that only came close would
      // leave the moved object beside its target.
      if (ms < end) EXPECT_LT(f, 1.0f) << ms;
      else EXPECT_EQ(f, 1.0f) << ms;
      last = f;
    }
  }
  // Continuous where the ease-out begins: the linear value there.
  EXPECT_NEAR(SmMoveFactor(96, 10, 0, 4), 0.6f, 1e-6);
  // 96 ms is 6 of 10 ticks, where the last 4 begin to ease out, hence 96 / 160 = 0.6. One
  // millisecond later the value may differ by at most 0.01, which rules out a jump at the join.
  EXPECT_NEAR(SmMoveFactor(97, 10, 0, 4), 0.6f, 0.01);
}

// The arguments come in two groups of seven, position and then angles: a switch, three values, the
// duration, ease-in and ease-out. The angles are done after 80 ms and must hold while the position
// runs on to 160 ms; only then does the program go on.
TEST_F(ActMotion, MoveToEndsOnTheTargetPositionAndAngles) {
  Obj* owner = NamedOwner("mover");
  ObjVel* v = Vel(owner, {0, 0, 0}, {2, 0, 0});
  // Position over 10 ticks with 4 of ease-out; angles over 5 ticks to 90 degrees about z.
  Start(owner, "MOVE_TO 1,12,0,-4,10,0,4,1,0,0,90,5,0,0\nSETTRIGGER there\nMSLEEP 0\n");
  // The program's first instruction has the frame's step at its first call: 16 ms in frame 1.
  for (int f = 0; f < 9; f++) {
    Frame();
    EXPECT_FALSE(gAct.fired["there"]) << f;
    EXPECT_LT(v->translation[0], 12.0f);
  }
  Frame();  // 160 ms in the instruction
  EXPECT_EQ(v->translation[0], 12.0f);
  EXPECT_EQ(v->translation[2], -4.0f);
  // The program text gives degrees, the vel holds radians: 90 becomes pi / 2.
  EXPECT_NEAR(v->angles[2], 1.5707964f, 1e-6);
  EXPECT_TRUE(gAct.fired["there"]);
}

TEST_F(ActMotion, SettingsWaitForAVelAndBoundsSetOneSide) {
  Obj* owner = NamedOwner("o");
  Start(owner, "TRANS 1,5,0,0,1,7,0\nSCALE 1,2,0,0,0,0,1\nTRANS_BOUNDS 1,1,10,10,10\nROT_VEL_BOUNDS 1,0,-1,-1,-1\n"
               "SCALE_VEL_BOUNDS 0,0,9,9,9\nSETTRIGGER set\nMSLEEP 0\n");
  // No vel exists yet, so the program stays on TRANS; once one is added, a single frame carries it
  // through all five settings to the trigger.
  Frames(3);
  EXPECT_FALSE(gAct.fired["set"]);
  ObjVel* v = Vel(owner, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, 0);
  Frame();
  EXPECT_TRUE(gAct.fired["set"]);
  // TRANS takes a switch and a value for each axis. Here y is switched off and keeps its 1 while x
  // and z become 5 and 7.
  EXPECT_TRUE(Near3(v->translation, {5, 1, 7}));
  EXPECT_TRUE(Near3(v->scale, {3, 1, 1}));  // added
  EXPECT_TRUE(v->velFlags & VELF_SCALE);
  EXPECT_TRUE(Near3(v->limits[VEL_MAX_TRANSLATION], {10, 10, 10}));
  EXPECT_TRUE(v->velFlags & VELF_MAX_TRANSLATION);
  EXPECT_FALSE(v->velFlags & VELF_MIN_TRANSLATION);  // both flags: the upper bound only
  // The first two arguments of a bounds action pick the side: 1,0 sets the lower bound, 1,1 the
  // upper, and 0,0 neither, whatever values follow.
  EXPECT_TRUE(v->velFlags & VELF_MIN_ANG_VELOCITY);
  EXPECT_FALSE(v->velFlags & (VELF_MIN_SCALE_VELOCITY | VELF_MAX_SCALE_VELOCITY));
}

TEST_F(ActMotion, RandomValuesAndTheirSigns) {
  Obj* owner = NamedOwner("o");
  ObjVel* v = Vel(owner, {0, 0, 0}, {0, 0, 0});
  ObjExeContext* ctx = Start(owner, "MSLEEP 0\n");
  // Four numbers an axis: switch, random sign, low and high. So x is drawn from 2 up to 3 with
  // either sign, y is always 5 because its limits are equal, and z is off.
  SM_OVRand_Params a = {1, 1, 2, 3, 1, 0, 5, 5, 0, 0, 0, 0, 0};
  srand(3);
  int negative = 0;
  for (int i = 0; i < 400; i++) {
    ASSERT_EQ(Call(ctx, "ROT_VEL_RAND", &a), SM_NEXT);
    EXPECT_GE(std::fabs(v->angVelocity[0]), 2.0f);
    EXPECT_LT(std::fabs(v->angVelocity[0]), 3.0f);
    EXPECT_EQ(v->angVelocity[1], 5.0f);
    negative += v->angVelocity[0] < 0;
  }
  // A fair sign gives about 200 negatives in 400 draws; 150 and 250 leave wide room for chance,
  // and the fixed seed keeps the run repeatable.
  EXPECT_GT(negative, 150);
  EXPECT_LT(negative, 250);
}

TEST_F(ActMotion, SoundCallsAndTheRandomPlaylist) {
  Obj* owner = NamedOwner("o");
  ObjExeContext* ctx = Start(owner, "SNDPLAY 4\nSNDPLAY_NAME boom\nSNDPLAY_NAME_DIST hum\nSNDPLAY_NAME_VOL quiet,40\n"
                                    "SNDSTOP_NAME boom\nSND_VOLADJ_NAME hum,100,0.5\nSND_VOLADJ_CMASK 00FF,20,1\nMSLEEP 0\n");
  Frame();
  // SNDPLAY by number is recorded in the base fixture's list, the calls by name in this fixture's,
  // so the two are checked apart.
  EXPECT_EQ(gUtil.calls, (std::vector<std::string>{"snd 4"}));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"play boom", "at hum " + std::to_string(owner->oid), "vol quiet 40",
                                               "stop boom", "volname hum 100 0.5", "tracks 00FF 20 1"}));
  // Entries 0, 7, 9: a count of 2, so positions 0 and 1, playlist 0 half the time.
  SM_SndPlayRnd_Params r = {{0, 7, 9}};
  srand(5);
  gUtil.calls.clear();
  for (int i = 0; i < 200; i++) Call(ctx, "SNDPLAYRND", &r);
  int zeros = 0, sevens = 0;
  for (const std::string& c : gUtil.calls) zeros += c == "snd 0", sevens += c == "snd 7";
  // The sum must reach 200, so a draw of the third entry, or of nothing, would show here.
  EXPECT_EQ(zeros + sevens, 200);
  EXPECT_GT(zeros, 70);
  EXPECT_GT(sevens, 70);
  SM_SndPlayRnd_Params one = {{0, 0, 3}};
  gUtil.calls.clear();
  Call(ctx, "SNDPLAYRND", &one);
  EXPECT_EQ(gUtil.calls, (std::vector<std::string>{"snd 0"}));  // the first entry, whatever it holds
}

TEST_F(ActMotion, VisibilityOutlineBlendAndCollision) {
  ObjDisp* d = Disp();
  // Both collision flags start set, so that COL_OFF has something to clear.
  d->dispFlags = DISPF_SKIN_COLLIDE | DISPF_RIGID_COLLIDE;
  ObjDisp* g = PartGroup("grp", {0, 0, 0}, {"a", "b"});
  ObjExeContext* ctx = Start(&d->h.o, "MSLEEP 0\n");
  EXPECT_EQ(Call(ctx, "HIDE"), SM_NEXT);
  EXPECT_TRUE(d->dispFlags & DISPF_HIDDEN);
  EXPECT_EQ(Call(ctx, "SHOW"), SM_NEXT);
  EXPECT_FALSE(d->dispFlags & DISPF_HIDDEN);
  SM_SetOutline_Params o = {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  Call(ctx, "SET_OUTLINE", &o);
  EXPECT_TRUE(d->dispFlags & DISPF_OUTLINE);
  EXPECT_EQ(d->outline[8], 9.0f);
  o.on = 0;
  Call(ctx, "SET_OUTLINE", &o);
  EXPECT_FALSE(d->dispFlags & DISPF_OUTLINE);
  SM_Blend_Params b = {1, 0.25f, 0};
  Call(ctx, "BLEND", &b);
  EXPECT_TRUE(d->dispFlags & DISPF_BLENDED);
  float r, gg, bb, a;
  ObjGetColor(&d->h.o, &r, &gg, &bb, &a);
  EXPECT_EQ(r, 1.0f);  // black becomes white
  EXPECT_EQ(a, 0.25f);
  // Now the last member is 1 and the alpha is added, 0.25 + 0.5 = 0.75. The first member is 0,
  // which clears the blended flag although the alpha still changes.
  b = {0, 0.5f, 1};
  Call(ctx, "BLEND", &b);
  ObjGetColor(&d->h.o, &r, &gg, &bb, &a);
  EXPECT_EQ(a, 0.75f);
  EXPECT_FALSE(d->dispFlags & DISPF_BLENDED);
  EXPECT_EQ(Call(ctx, "COL_OFF"), SM_NEXT);
  EXPECT_EQ(d->dispFlags & (DISPF_SKIN_COLLIDE | DISPF_RIGID_COLLIDE), 0u);
  ObjExeContext* gctx = Start(&g->h.o, "MSLEEP 0\n");
  // On a part group COL_OFF has to reach the parts, so each gets the flag first. The child list is
  // circular and ends at its head node.
  for (N2* n = ObjKids(PartsOf(&g->h.o))->next; n->type != N2_HEAD; n = n->next)
    reinterpret_cast<ObjDisp*>(n)->dispFlags |= DISPF_SKIN_COLLIDE;
  Call(gctx, "COL_OFF");
  for (N2* n = ObjKids(PartsOf(&g->h.o))->next; n->type != N2_HEAD; n = n->next)
    EXPECT_FALSE(reinterpret_cast<ObjDisp*>(n)->dispFlags & DISPF_SKIN_COLLIDE);
}

TEST_F(ActMotion, AttachmentsAndEffectGroups) {
  ObjHooks h = {};
  h.fxgroupCreate = [](const char* name, Obj*, Obj** out, const float*, int) {
    auto* grp = Kid<ObjFxGroup>(nullptr, OBJ_FXGROUP, OBJA_KIDS);
    snprintf(grp->h.name, sizeof grp->h.name, "%s", name);
    Vel(O(grp->h), {}, {});
    *out = O(grp->h);
    return 0;
  };
  // This table holds only fxgroupCreate, with every other hook null, so the programs in this test
  // just sleep and the actions are called directly.
  ObjSetHooks(&h);
  ObjCam* cam = ExecTest::NamedCam("cam1");
  ObjDisp* target = Disp();
  snprintf(target->h.name, sizeof target->h.name, "boss");
  Obj* owner = NamedOwner("o");
  ObjExeContext* ctx = Start(owner, "MSLEEP 0\n");
  // The camera object is called cam1: "camera" is a keyword for it, not a name to look up.
  SM_Name boss = {"boss"}, camera = {"camera"};
  Call(ctx, "ATTACH_TO_ACTOR", &boss);
  Call(ctx, "ATTACH_TO_ACTOR", &camera);
  std::vector<uint32_t> targets;
  for (N2* n = ObjKids(owner)->next; n->type != N2_HEAD; n = n->next)
    if (n->sub == OBJ_ATTACHMENT) targets.push_back(reinterpret_cast<ObjAttachment*>(n)->targetId);
  EXPECT_EQ(targets, (std::vector<uint32_t>{target->h.o.oid, cam->h.o.oid}));
  SM_AttachFXGroup_Params fx = {"sparks", "", 1, 0, {1, 2, 3}, 1};
  Call(ctx, "ATTACH_FXGROUP", &fx);
  snprintf(fx.group, sizeof fx.group, "smoke");
  fx.option = 0;
  fx.useOffset = 0;
  Call(ctx, "ATTACH_FXGROUP", &fx);
  Obj* sparks = ObjFindByTypeName(nullptr, OBJ_FXGROUP, "sparks", 0);
  ASSERT_NE(sparks, nullptr);
  // The attachment hangs on the effect group and points at the owner; the offset is kept in the
  // attachment's own vel.
  auto* at = reinterpret_cast<ObjAttachment*>(ObjFindAttachment(sparks));
  EXPECT_EQ(at->targetId, owner->oid);
  EXPECT_EQ(at->attachFlags, uint32_t(ATTACHF_KILL_OWNER));
  EXPECT_TRUE(Near3(reinterpret_cast<ObjVel*>(ObjFindVel(&at->h.o))->translation, {1, 2, 3}));
  Obj* smoke = ObjFindByTypeName(nullptr, OBJ_FXGROUP, "smoke", 0);
  EXPECT_EQ(reinterpret_cast<ObjAttachment*>(ObjFindAttachment(smoke))->attachFlags,
            uint32_t(ATTACHF_RESTART_EMITTERS));
  // Kill_FXGROUP: with ownOnly only the groups attached to the owner.
  Obj* loose = nullptr;
  // Made by calling the hook directly, so it is attached to nothing. Its capitals show that the
  // name is matched without regard to case.
  h.fxgroupCreate("SPARKS", nullptr, &loose, nullptr, 0);
  SM_KillFXGroup_Params kill = {"sparks", 1};
  Call(ctx, "Kill_FXGROUP", &kill);
  // A kill only sets the flag until the sweep, and no frame runs in between, so these pointers can
  // still be read.
  EXPECT_TRUE(sparks->lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(loose->lnk.flags & OBJF_KILLED);
  kill.ownOnly = 0;
  Call(ctx, "Kill_FXGROUP", &kill);
  EXPECT_TRUE(loose->lnk.flags & OBJF_KILLED);
  // CREATE_FXGROUP at the owner's centre, or at the origin once the owner has gone.
  ObjDisp* d = Disp();
  d->rd.boundCentre[0] = 4;
  ObjExeContext* dctx = Start(&d->h.o, "MSLEEP 0\n");
  SM_CreateFXGroup_Params c = {"flash"};
  Call(dctx, "CREATE_FXGROUP", &c);
  // This launch goes through the action hooks from SetUp, which replacing the object hooks above
  // left in place.
  EXPECT_TRUE(Called("fxat flash 4,0,0"));
}

}  // namespace
