// Waits: triggers with timeouts in seconds, the two-stage force kill of actors, display objects
// and scene objects, the branching waits and their labels, the scene timer and the animation
// watches.
#include "act_fixture.h"

namespace {

using namespace objtest;

using ActWait = ActTest;

// The frame (1-based) in which the call was first noted, or 0 within `frames`.
int FrameOfCall(const std::string& call, int frames, int32_t step) {
  for (int f = 1; f <= frames; f++) {
    ActTest::Frame(step);
    if (ActTest::Called(call)) return f;
  }
  return 0;
}

// Each wait is the program's second instruction, so it starts with 0 ms in frame 1 and has
// step x (k - 1) ms in frame k.
TEST_F(ActWait, TriggerWaitsTimeOutInSecondsAndMayFireTheirTrigger) {
  Start(NamedOwner("a"), "// first\nWAITFOR_TRIGGER ,0,0\nSETTRIGGER ended\nMSLEEP 0\n");
  EXPECT_EQ(FrameOfCall("fire ended", 100, 16), 0);  // an empty name and no timeout: for ever
  gAct.calls.clear();
  // 2.5 s: the first frame past 2500 ms is frame 158 (2512 ms).
  Start(NamedOwner("b"), "// first\nWAITFOR_TRIGGER t,2.5,1\nSETTRIGGER ended\nMSLEEP 0\n");
  EXPECT_EQ(FrameOfCall("fire t", 200, 16), 158);
  EXPECT_TRUE(Called("fire ended"));
  gAct.calls.clear();
  Start(NamedOwner("c"), "// first\nWAITFOR_TRIGGER go,0,0\nSETTRIGGER ended\nMSLEEP 0\n");
  Frames(3);
  EXPECT_FALSE(Called("fire ended"));
  gAct.fired["go"] = true;
  Frame();
  EXPECT_TRUE(Called("fire ended"));
}

TEST_F(ActWait, TheActorWaitWarnsThenKillsAfterTheForceKillDelay) {
  Program("actor", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION forcekill SETTRIGGER warned\n");
  struct Case {
    const char* delay;  // WAITFOR_TIMEOUT_FORCEKILL_DELAY, or null for the default
    int warn, kill;     // frames of 100 ms
  };
  for (Case c : {Case{nullptr, 12, 162}, Case{"500", 12, 17}}) {
    gAct.calls.clear();
    gAct.conf.clear();
    if (c.delay) gAct.conf["WAITFOR_TIMEOUT_FORCEKILL_DELAY"] = c.delay;
    Obj* bob = NamedOwner("bob");
    RunProgram(bob, "actor");
    gAct.actors["bob"] = bob->oid;
    uint32_t id = bob->oid;
    Start(NamedOwner("waiter"), "// first\nWAITFOR_ACTOR bob,,,,,,,,,,1,1\nSETTRIGGER ended\nMSLEEP 0\n");
    EXPECT_EQ(FrameOfCall("fire warned", 300, 100), c.warn);
    EXPECT_FALSE(Gone(id));
    int killed = c.warn;
    while (!Gone(id) && killed < 400) {
      Frame(100);
      killed++;
    }
    EXPECT_EQ(killed, c.kill);
    EXPECT_TRUE(Called("fire ended"));
  }
  // Gone in between: the wait ends at once.
  gAct.calls.clear();
  gAct.conf.clear();
  Obj* ann = NamedOwner("ann");
  RunProgram(ann, "actor");
  gAct.actors["ann"] = ann->oid;
  Start(NamedOwner("w2"), "// first\nWAITFOR_ACTOR ann,,,,,,,,,,1,1\nSETTRIGGER ended\nMSLEEP 0\n");
  Frames(15, 100);
  EXPECT_TRUE(Called("fire warned"));
  ObjKill(ann);
  Frame(100);
  Frame(100);
  EXPECT_TRUE(Called("fire ended"));
}

TEST_F(ActWait, ANegativeTimeoutHasRunOutAtTheFirstCall) {
  ObjDisp* d = Disp();
  snprintf(d->h.name, sizeof d->h.name, "box");
  Obj* bob = NamedOwner("bob");
  gAct.actors["bob"] = bob->oid;
  for (const char* line : {"WAITFOR_OBJ box,,,,,,,,,,-1,0", "WAITFOR_ACTOR bob,,,,,,,,,,-1,0"}) {
    gAct.calls.clear();
    Obj* owner = NamedOwner("w");
    Start(owner, std::string(line) + "\nSETTRIGGER ended\nMSLEEP 0\n");
    Frame();
    EXPECT_TRUE(Called("fire ended")) << line;
    ObjKill(owner);
  }
  // Without a timeout they wait while the objects are there.
  gAct.calls.clear();
  Start(NamedOwner("w"), "WAITFOR_OBJ box,,,,,,,,,,0,0\nSETTRIGGER ended\nMSLEEP 0\n");
  Frames(3);
  EXPECT_FALSE(Called("fire ended"));
  ObjKill(&d->h.o);
  Frame();
  Frame();
  EXPECT_TRUE(Called("fire ended"));
}

TEST_F(ActWait, TheObjectWaitKillsTheDisplayObjectsOfItsNames) {
  ObjDisp* d = Disp();
  snprintf(d->h.name, sizeof d->h.name, "box");
  uint32_t id = d->h.o.oid;
  gAct.conf["WAITFOR_TIMEOUT_FORCEKILL_DELAY"] = "1000";
  Start(NamedOwner("w"), "// first\nWAITFOR_OBJ box,,,,,,,,,,0.5,1\nSETTRIGGER ended\nMSLEEP 0\n");
  Frames(6, 100);  // 500 ms: not yet past
  EXPECT_FALSE(Gone(id));
  Frame(100);  // 600 ms: stage 1 kills them, and the wait finds none left
  EXPECT_TRUE(Gone(id));
  Frame(100);
  EXPECT_TRUE(Called("fire ended"));
}

const char kBranch[] =
    "// first\n%s\nSETTRIGGER fell\nMSLEEP 0\nLABEL done\nSETTRIGGER done\nMSLEEP 0\nLABEL trig\nSETTRIGGER trig\nMSLEEP 0\n";

std::string Branch(const char* wait) {
  char text[512];
  snprintf(text, sizeof text, kBranch, wait);
  return text;
}

TEST_F(ActWait, BranchingWaitsGoToTheLabelOfWhatEndedThem) {
  // The trigger fires while objects remain: the trigger's label.
  gAct.matches["crate*"] = 2;
  Obj* o1 = NamedOwner("w1");
  Start(o1, Branch("WAITFOR_WITH_BRANCH 0,crate*,,,,,,,,,,done,go,trig,0,0"));
  Frames(2);
  EXPECT_TRUE(gAct.calls.empty());
  gAct.fired["go"] = true;
  Frame();
  EXPECT_TRUE(Called("fire trig"));
  ObjKill(o1);
  // Both on one frame: the objects being gone wins.
  gAct.calls.clear();
  gAct.fired.clear();
  Start(NamedOwner("w2"), Branch("WAITFOR_WITH_BRANCH 0,crate*,,,,,,,,,,done,go,trig,0,0"));
  Frame();
  gAct.fired["go"] = true;
  gAct.matches["crate*"] = 0;
  Frame();
  EXPECT_TRUE(Called("fire done"));
  EXPECT_FALSE(Called("fire trig"));
  // Ten empty actor names: all gone at the first call.
  gAct.calls.clear();
  Start(NamedOwner("w3"), Branch("WAITFOR_ACTOR_BRANCH 0,,,,,,,,,,,done,go,trig,0,0"));
  Frame();
  EXPECT_TRUE(Called("fire done"));
  EXPECT_FALSE(Called("fire fell"));
}

TEST_F(ActWait, TheBranchingWaitsForceKillSceneObjectsAndFireOnTimeout) {
  gAct.matches["crate*"] = 1;
  gAct.conf["WAITFOR_TIMEOUT_FORCEKILL_DELAY"] = "200";
  Start(NamedOwner("w"), Branch("WAITFOR_WITH_BRANCH 0.3,crate*,,,,,,,,,,done,tr,trig,1,1"));
  Frames(4, 100);  // 300 ms
  EXPECT_FALSE(Called("sceneevent crate* forcekill"));
  Frame(100);
  EXPECT_TRUE(Called("sceneevent crate* forcekill"));
  Frames(2, 100);  // 600 ms: past 300 + 200
  EXPECT_TRUE(Called("scenekill crate*"));
  EXPECT_TRUE(Called("fire tr"));
  EXPECT_TRUE(Called("fire done"));
  // Without force kill: the trigger and the done label at once.
  gAct.calls.clear();
  gAct.fired.clear();
  gAct.matches["crate*"] = 1;
  Start(NamedOwner("w2"), Branch("WAITFOR_WITH_BRANCH 0.1,crate*,,,,,,,,,,done,tr,trig,0,1"));
  Frames(3, 100);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fire tr", "fire done"}));
}

TEST_F(ActWait, TheSceneTimerAndTheSceneWait) {
  ObjExeContext* ctx = Start(NamedOwner("s"), "ZEROTIMER\nTIMERWATCH 60\nSETTRIGGER t60\nTIMERWATCH 0\nSETTRIGGER never\n",
                             "CoreSceneDispatch");
  Frame(100);  // the timer starts at this frame's clock, 100
  EXPECT_EQ(P<SM_Scene_Params>(ctx)->timerStart, 100u);
  Frames(9, 100);  // 1000: 900 passed
  EXPECT_FALSE(Called("fire t60"));
  Frame(100);  // 1000 passed, at least 960
  EXPECT_TRUE(Called("fire t60"));
  Frames(20, 100);
  EXPECT_FALSE(Called("fire never"));
  // WAITFOR counts the scene's matches first.
  gAct.matches["door"] = 1;
  Start(NamedOwner("s2"), "WAITFOR 0,door\nSETTRIGGER open\nMSLEEP 0\n", "CoreSceneDispatch");
  Frames(2);
  EXPECT_FALSE(Called("fire open"));
  gAct.matches["door"] = 0;
  Frame();
  EXPECT_TRUE(Called("fire open"));
}

TEST_F(ActWait, AnimationWatches) {
  Obj* owner = NamedOwner("o");
  ObjAniRes* ani = Ani(owner);
  ani->aniFlags |= ANIF_START_PENDING;
  ObjExeContext* ctx = Start(owner, "SPLINEWATCH 100\nSETTRIGGER w\nMSLEEP 0\n");
  Frames(2);
  EXPECT_FALSE(Called("fire w"));
  EXPECT_EQ(P<SM_Common_Params>(ctx)->recoveryPoint, 0);
  SM_Frame beyond = {100}, zero = {0}, ten = {10};
  ani->aniFlags &= ~ANIF_START_PENDING;
  ani->elapsedRaw = 200;
  EXPECT_EQ(Call(ctx, "SPLINEWATCH", &beyond), SM_WAIT);
  EXPECT_EQ(Call(ctx, "SPLINEWATCH", &zero), SM_WAIT);
  EXPECT_EQ(Call(ctx, "SPLINEWATCH", &ten), SM_NEXT);  // 160 ms of 200 run
  ani->aniFlags |= ANIF_DONE;  // keys ran out without looping
  EXPECT_EQ(Call(ctx, "SPLINEWATCH", &beyond), SM_NEXT);
  EXPECT_EQ(Call(ctx, "SPLINEWATCH", nullptr), -1);
  EXPECT_EQ(Call(ctx, "CAMERA_SPLINEWATCH", &beyond), SM_NEXT);  // no camera
  EXPECT_EQ(Call(ctx, "ANIMWATCH", &beyond), SM_NEXT);           // no channel
}

}  // namespace
