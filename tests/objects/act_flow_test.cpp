// Program flow, events and kills: starts and their waits, switches bound to the instance's own
// class, sleeps and random jumps loaded within the step, recovery points, branches, events and
// triggers, kills, the parameter request and the trace file.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "act_fixture.h"

namespace {

using namespace objtest;

using ActFlow = ActTest;

// The frame (1-based) at which the trigger was fired, or 0.
int FrameOfFire(const char* trigger, int frames, int32_t step) {
  for (int f = 1; f <= frames; f++) {
    ActTest::Frame(step);
    if (gAct.fired[trigger]) return f;
  }
  return 0;
}

TEST_F(ActFlow, RunProgramWaitsWhileItsContextIsInTheOwnersSubtree) {
  Program("child", "STATEMACHINE GeneralPurpose\nMSLEEP 48\nEXIT\n");
  struct Case {
    const char* line;
    int frames;  // until the starter goes on
  };
  // The child first runs in frame 2, its MSLEEP ends in frame 5, it is swept then, and the
  // waiting starter goes on in frame 6.
  for (Case c : {Case{"RUN_PROGRAM child,1", 6}, Case{"RUN_PROGRAM child,0", 1},
                 Case{"RUN_PROGRAM_WITH_PARAMS_PTR child,1,0", 6},
                 Case{"RUN_PROGRAM_WITH_PARAMS_PTR child,1,1", 1},  // free: never waited for
                 Case{"RUN_FREE_PROGRAM child,1", 6}, Case{"RUN_PROGRAM nosuch,1", 1}}) {
    gAct.fired.clear();
    Obj* owner = NamedOwner("owner");
    Start(owner, std::string(c.line) + "\nSETTRIGGER after\nMSLEEP 0\n");
    EXPECT_EQ(FrameOfFire("after", 10, 16), c.frames) << c.line;
    ObjKill(owner);
    Frame();
  }
}

TEST_F(ActFlow, AProgramStartedWithParamsGetsOnlyTheStartersOwnBlock) {
  Program("child", "STATEMACHINE GeneralPurpose\nMSLEEP 0\n");
  Obj* owner = NamedOwner("owner");
  ObjExeContext* ctx = Start(owner, "SET_PARAM channel,7\nMSLEEP 0\nMSLEEP 0\nMSLEEP 0\n");
  Frame();
  ASSERT_EQ(SmLoadRunProgramWithParams(ctx, "child"), 0);
  Frame();
  auto lastStarted = [&] {
    ObjExeContext* made = nullptr;
    for (N2* n = ObjKids(owner)->next; n != ObjKids(owner); n = n->next)
      if (n->sub == OBJ_EXECONTEXT && n != &ctx->h.o.lnk) made = reinterpret_cast<ObjExeContext*>(n);
    return made;
  };
  ObjExeContext* made = lastStarted();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(P<SM_GP_Params>(made)->channel, 7);
  // A pointer given in the program text is not followed.
  SM_RunProgWithParamsPtr_Params a = {"child", 0, 0, reinterpret_cast<void*>(intptr_t(16)), 0};
  ASSERT_EQ(sm_load_instruction(&ctx->sm, 24, nullptr, &a, sizeof a), SM_OK);
  Frame();
  ASSERT_NE(lastStarted(), made);
  EXPECT_EQ(P<SM_GP_Params>(lastStarted())->channel, 0);
}

TEST_F(ActFlow, SwitchProgramRunsTheOtherProgramBoundToItsOwnClass) {
  // Resolved for FXGroups first, where id 118 is LAUNCH_PARTICLES; in a Destructable it must not
  // run that class's INIT.
  Program("fxprog", "STATEMACHINE FXGroups\nSMPARAM channel 9\nLAUNCH_PARTICLES\nSETTRIGGER after\nMSLEEP 0\n");
  Obj* fx = NamedOwner("fx");
  RunProgram(fx, "fxprog");
  Frame();
  EXPECT_EQ(Count("launch fx"), 1);
  Obj* owner = NamedOwner("owner");
  ObjExeContext* ctx = Start(owner, "SET_PARAM channel,3\nSWITCH_PROGRAM fxprog\nSETTRIGGER never\n", "Destructable");
  gAct.fired.clear();
  Frame();
  EXPECT_TRUE(gAct.fired["after"]);
  EXPECT_FALSE(gAct.fired["never"]);
  EXPECT_EQ(Count("launch owner"), 0);
  EXPECT_FALSE(ctx->ctxFlags & SMCTX_KEEP_AFTER_END);
  EXPECT_EQ(P<SM_Common_Params>(ctx)->channel, 3);  // the block stays; SMPARAM is not applied
  EXPECT_STREQ(ctx->sm.program->name, "fxprog");
  // A program that is nowhere: done, nothing switched.
  ObjExeContext* other = Start(NamedOwner("o2"), "SWITCH_PROGRAM missing\nSETTRIGGER went\nMSLEEP 0\n", "GeneralPurpose", "p2");
  Frame();
  EXPECT_TRUE(gAct.fired["went"]);
  EXPECT_STREQ(other->sm.program->name, "p2");
}

TEST_F(ActFlow, SleepsLoadMSleepWithinTheStep) {
  struct Case {
    const char* line;
    int32_t step;
    int frame;  // at which the line after it runs; 0 never within 40 frames
  };
  // 80 ms at 10 ms a frame: the sleep starts at 0 in frame 1 and reaches 80 in frame 9, which
  // it uses up, so the line after it runs in frame 10.
  for (Case c : {Case{"SLEEP 5", 10, 10}, Case{"SLEEP_RND 5,5", 10, 10}, Case{"SLEEP_RND 0,0", 10, 0},
                 Case{"SLEEP 0", 10, 0}, Case{"SLEEP 1", 16, 3}}) {
    gAct.fired.clear();
    Obj* owner = NamedOwner("owner");
    Start(owner, std::string(c.line) + "\nSETTRIGGER woke\nMSLEEP 0\n");
    EXPECT_EQ(FrameOfFire("woke", 40, c.step), c.frame) << c.line;
    ObjKill(owner);
    Frame();
  }
  // 10 and 4: 4 to 9 ticks, 64 to 144 ms, at 1 ms a frame.
  std::set<int> seen;
  srand(7);
  for (int run = 0; run < 40; run++) {
    gAct.fired.clear();
    Obj* owner = NamedOwner("owner");
    Start(owner, "SLEEP_RND 10,4\nSETTRIGGER woke\nMSLEEP 0\n");
    int ms = FrameOfFire("woke", 200, 1) - 2;
    EXPECT_GE(ms, 64);
    EXPECT_LE(ms, 144);
    EXPECT_EQ(ms % 16, 0);
    seen.insert(ms);
    ObjKill(owner);
    Frame();
  }
  EXPECT_GE(seen.size(), 3u);
}

TEST_F(ActFlow, RandomJumpsPickAmongTheLeadingLabels) {
  const char* kPick =
      "LABEL top\nGOTO_RND a,b,c,,d\nLABEL a\nSETTRIGGER A\nGOTO next\nLABEL b\nSETTRIGGER B\nGOTO next\n"
      "LABEL c\nSETTRIGGER C\nGOTO next\nLABEL d\nSETTRIGGER D\nLABEL next\nSLOOP 1\nGOTO top\n";
  srand(11);
  Obj* owner = NamedOwner("owner");
  Start(owner, kPick);
  Frames(600);
  ObjKill(owner);
  for (const char* t : {"fire A", "fire B", "fire C"}) {
    EXPECT_GT(Count(t), 140) << t;
    EXPECT_LT(Count(t), 260) << t;
  }
  EXPECT_EQ(Count("fire D"), 0);
  gAct.calls.clear();
  // "(null)" counts as empty for GOTO_RND: the first label always.
  owner = NamedOwner("o2");
  Start(owner, "LABEL top\nGOTO_RND a,(null),b\nLABEL a\nSETTRIGGER A\nSLOOP 1\nGOTO top\n");
  Frames(50);
  EXPECT_EQ(Count("fire A"), 50);
  ObjKill(owner);
  gAct.calls.clear();
  // For GOSUB_RND it is a label, missing here: the call fails and the program goes on.
  Start(NamedOwner("o3"), "LABEL top\nGOSUB_RND a,(null)\nSETTRIGGER N\nSLOOP 1\nGOTO top\nLABEL a\nSETTRIGGER A\nRETURN\n");
  Frames(300);
  EXPECT_EQ(Count("fire N"), 300);
  EXPECT_GT(Count("fire A"), 100);
  EXPECT_LT(Count("fire A"), 200);
}

TEST_F(ActFlow, LoadedJumpsCountAgainstTheJumpLimit) {
  ObjExeContext* ctx = Start(NamedOwner("owner"), "LABEL a\nGOTO_RND a,a\n");
  SmFillCommonParams(ctx);
  uns32 e = 16;
  EXPECT_EQ(sm_step(&ctx->sm, &e), SM_STEP_LIMIT);
  EXPECT_EQ(ctx->sm.curDef->id, uns32(SM_GOTO));  // the 101st jump was the loaded GOTO's
}

TEST_F(ActFlow, RecoveryPoints) {
  ObjExeContext* ctx = Start(NamedOwner("owner"), "// 1\n// 2\n// 3\nSET_RECOVERY_POINT\nSLOOP 1\nGOTO_RECOVERY_POINT\n");
  Frame();
  EXPECT_EQ(P<SM_Common_Params>(ctx)->recoveryPoint, 3);
  Frame();
  EXPECT_STREQ(Current(ctx), "SLOOP");  // back on line 4, which ran again, and on to line 5
  EXPECT_EQ(ctx->sm.ip, 4);
  // A point set elsewhere: each return counts.
  ObjExeContext* c2 = Start(NamedOwner("o2"), "SET_PARAM recoveryPoint,1\nLABEL l\nSLOOP 1\nGOTO_RECOVERY_POINT\n",
                            "GeneralPurpose", "p2");
  Frames(4);
  EXPECT_EQ(P<SM_Common_Params>(c2)->recoveryCount, 3);
}

TEST_F(ActFlow, BranchesOnAFlagAndOnATrigger) {
  Obj* owner = NamedOwner("owner");
  Start(owner,
        "SET_PARAM channel,5\nBR_ONFLAG channel,4,no\nBR_ONFLAG channel,5,yes\nSETTRIGGER fell\nLABEL yes\n"
        "BR_ON_TRIGGER go,there\nSETTRIGGER notyet\nSLOOP 1\nGOTO yes\nLABEL there\nSETTRIGGER arrived\nMSLEEP 0\nLABEL no\nSETTRIGGER no\n");
  Frame();
  EXPECT_FALSE(gAct.fired["fell"]);
  EXPECT_FALSE(gAct.fired["no"]);
  EXPECT_TRUE(gAct.fired["notyet"]);
  gAct.fired["go"] = true;
  Frame();
  EXPECT_TRUE(gAct.fired["arrived"]);
}

TEST_F(ActFlow, EventsTriggersAndTheirFailures) {
  Program("ear", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION hello SETTRIGGER heard\n");
  Obj* actor = NamedOwner("bob");
  RunProgram(actor, "ear");
  Obj* fake = NamedOwner("NULL");
  RunProgram(fake, "ear");
  gAct.actors["bob"] = actor->oid;
  gAct.actors["NULL"] = fake->oid;
  ObjExeContext* ctx = Start(NamedOwner("owner"), "MSLEEP 0\n");
  SM_SendActorEvent_Params nul = {"NULL", "hello"}, none = {"nobody", "hello"}, ok = {"bob", "hello"},
                           nulEvent = {"bob", "(null)"};
  EXPECT_EQ(Call(ctx, "SEND_ACTOR_EVENT", &nul), -1);
  EXPECT_EQ(Call(ctx, "SEND_ACTOR_EVENT", &none), -1);
  EXPECT_EQ(Call(ctx, "SEND_ACTOR_EVENT", &nulEvent), -1);
  EXPECT_FALSE(gAct.fired["heard"]);
  EXPECT_EQ(Call(ctx, "SEND_ACTOR_EVENT", &ok), SM_NEXT);
  EXPECT_TRUE(gAct.fired["heard"]);
  SM_Name empty = {""}, t = {"t1"};
  EXPECT_EQ(Call(ctx, "SETTRIGGER", &empty), -2);
  EXPECT_EQ(Call(ctx, "CLRTRIGGER", &empty), -2);
  EXPECT_EQ(Call(ctx, "SETTRIGGER", nullptr), -1);
  EXPECT_EQ(Call(ctx, "CLRTRIGGER", &t), SM_NEXT);
  EXPECT_TRUE(gAct.done.count("t1"));
  SM_Speed s = {1.5f};
  EXPECT_EQ(Call(ctx, "GAME_SPEED", &s), SM_NEXT);
  EXPECT_EQ(Call(ctx, "GUN_SPEED", &s), SM_NEXT);
  EXPECT_TRUE(Called("gamespeed 1.5") && Called("gunspeed 1.5"));
  gAct.fired.clear();
  SM_Name ev = {"hello"};
  SmFillCommonParams(ctx);
  P<SM_Common_Params>(ctx)->owner = actor;
  uns32 e = 0;
  sm_find_instruction(ctx->sm.machine, "SEND_LOCAL_EVENT")->handler(&ctx->sm, ctx->sm.params, &ev, &e);
  EXPECT_TRUE(gAct.fired["heard"]);
}

TEST_F(ActFlow, KillPrimeEndsTheProgramWithItsOwnerAndTheOwnersOtherPrograms) {
  Program("other", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION die SETTRIGGER died\n");
  Obj* owner = NamedOwner("owner");
  ObjExeContext* other = RunProgram(owner, "other");
  ObjExeContext* ctx = Start(owner, "KILLPRIME\nSETTRIGGER after\n");
  uint32_t ids[] = {owner->oid, other->h.o.oid, ctx->h.o.oid};
  Frame();
  EXPECT_TRUE(gAct.fired["died"]);
  EXPECT_FALSE(gAct.fired["after"]);
  for (uint32_t id : ids) EXPECT_TRUE(Gone(id));
}

TEST_F(ActFlow, AdvanceAndTheKillsByName) {
  Program("other", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION killProg SETTRIGGER stopped\n");
  Obj* owner = NamedOwner("owner");
  ObjExeContext* other = RunProgram(owner, "other");
  uint32_t otherId = other->h.o.oid;
  ObjExeContext* ctx = Start(owner, "ADVANCE\nMSLEEP 0\n");
  Frame();
  EXPECT_TRUE(gAct.fired["stopped"]);
  EXPECT_TRUE(Gone(otherId));
  EXPECT_FALSE(Gone(ctx->h.o.oid));
  // KILL_ACTOR: every live actor of the name, its programs told first.
  gAct.fired.clear();
  Obj* a1 = NamedOwner("thug");
  RunProgram(a1, "other");
  gAct.actors["thug"] = a1->oid;
  SM_ActorNames_Params names = {};
  strcpy(names.names[2], "thug");
  EXPECT_EQ(Call(ctx, "KILL_ACTOR", &names), SM_NEXT);
  EXPECT_TRUE(gAct.fired["stopped"]);
  EXPECT_TRUE(a1->lnk.flags & OBJF_KILLED);
  // KILL_BY_NAME: display objects of the name.
  ObjDisp* d = Disp();
  snprintf(d->h.name, sizeof d->h.name, "crate");
  SM_Name crate = {"crate"};
  EXPECT_EQ(Call(ctx, "KILL_BY_NAME", &crate), SM_NEXT);
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(ActFlow, TheParameterRequestCopiesNoMoreThanTheMember) {
  ObjExeContext* ctx = Start(NamedOwner("owner"), "SET_PARAM channel,7\nMSLEEP 0\nEVENTACTION ask EA_GET_SM_PARAM\n");
  Frame();
  struct Case {
    const char* path;
    int len;
    std::vector<uint8_t> want;  // the first 12 bytes of dest after the request
  };
  const uint8_t X = 0xAA;
  for (const Case& c : {Case{"channel", 8, {7, 0, 0, 0, 0, 0, 0, 0, X, X, X, X}},
                        Case{"channel", 2, {7, 0, X, X, X, X, X, X, X, X, X, X}},
                        Case{"nosuch", 6, {0, 0, 0, 0, 0, 0, X, X, X, X, X, X}},
                        Case{"recoveryCount", 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}) {
    uint8_t dest[16];
    memset(dest, X, sizeof dest);
    SM_ParamRequest rq = {};
    snprintf(rq.path, sizeof rq.path, "%s", c.path);
    snprintf(rq.typeName, sizeof rq.typeName, "SM_GP_Params");
    rq.dest = dest;
    rq.len = c.len;
    ObjDoEventActions(&reinterpret_cast<ObjHead*>(P<SM_Common_Params>(ctx)->owner)->o, "ask", &rq);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 12), c.want) << c.path << " " << c.len;
  }
}

TEST_F(ActFlow, TheTraceFileTakesOnlyAPlainName) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string dir = root_->make("work/x");
  dir = dir.substr(0, dir.rfind('/'));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Start(NamedOwner("owner"), "SET_LOGFILE trace.txt\nSLEEP 1\nSETTRIGGER t\nMSLEEP 0\n", "GeneralPurpose", "tr");
  Start(NamedOwner("o2"), "SET_LOGFILE ../x\nSETTRIGGER u\nMSLEEP 0\n", "GeneralPurpose", "p2");
  Frames(3);
  std::ifstream in(dir + "/trace.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "tr - INSTRUCTION - SLEEP  1,\ntr - INSTRUCTION - MSLEEP  16,\n"
            "tr - INSTRUCTION - SETTRIGGER  t,\ntr - INSTRUCTION - MSLEEP  0,\n");
  EXPECT_FALSE(std::ifstream(root_->path() + "/x").good());
  EXPECT_TRUE(gAct.fired["u"]);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
