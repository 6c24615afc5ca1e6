// Sequence objects made from compiled sequences, stepped under an injected clock: the waiting
// words, input breaks, the per-frame text and the outcomes of a finished program.
#include <cstring>
#include <string>
#include <vector>

#include "cmd_fixture.h"
#include "core/clock.h"
#include "core/sys.h"
#include "objects/objects.h"

using cmdtest::CmdTest;

namespace {

int64_t gNowUs;
int FakeClock(int64_t* us) {
  *us = gNowUs;
  return 0;
}

uint32_t gInputs[32];
bool gHaveInputs;
int InputCount(int input, uint32_t* out) {
  if (!gHaveInputs) return -1;
  *out = gInputs[input];
  return 0;
}

bool gFired;
int IsFired(uint32_t, const char* name) { return gFired && strcmp(name, "go") == 0; }

class SeqRunTest : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    gNowUs = 1700000000LL * 1000000;
    SysClockSetSource(FakeClock);
    SysClockInit();
    memset(gInputs, 0, sizeof(gInputs));
    gHaveInputs = false;
    gFired = false;
  }
  void TearDown() override {
    SysClockSetSource(nullptr);
    CmdTest::TearDown();
  }
  static void Advance(int ms) { gNowUs += int64_t(ms) * 1000; }

  // Compiles "seq <name>( alloc(2) start() <body> )" and makes an instance, which runs its first
  // step at once (elapsed 0).
  ObjSeq* Make(const std::string& body, const char* name = "w", Obj* parent = nullptr) {
    std::string src = std::string("seq ") + name + "( alloc(2) start() " + body + " )";
    EXPECT_EQ(respExecString(src.c_str()), 0) << src;
    ObjSeq* seq = nullptr;
    EXPECT_EQ(ObjCreateSeqByName(parent, name, &seq), 0);
    return seq;
  }
  static int Step(ObjSeq* seq) { return ObjSeqStep(seq, seq->program); }
  static bool Killed(ObjSeq* seq) { return seq->h.o.lnk.flags & OBJF_KILLED; }
  static std::string Str(int n) { return respStrVar(n); }
};

// Each step advances the clock, steps, and tells whether the program has gone past its wait.
TEST_F(SeqRunTest, WaitWordsUnderTheClock) {
  struct Frame {
    int advanceMs;
    bool done;
  };
  const struct {
    const char* what;
    const char* body;
    std::vector<Frame> steps;  // the first is the step at creation
  } kCases[] = {
      {"sleep(3) from 100 ms waits until 148 ms", "frame(6) sleep(3) set(str1 done)",
       {{0, false}, {100, false}, {47, false}, {1, true}}},
      {"hold(500) reached at 600 ms goes on at once", "frame(37) hold(500) set(str1 done)",
       {{0, false}, {600, true}}},
      {"hold(700) from 600 ms", "frame(37) hold(700) set(str1 done)",
       {{0, false}, {600, false}, {99, false}, {1, true}}},
      {"sleep(0) never ends", "sleep(0) set(str1 done)",
       {{0, false}, {16, false}, {1000, false}, {50000, false}}},
      {"rtsleep(2) on the millisecond clock", "rtsleep(2) set(str1 done)",
       {{0, false}, {31, false}, {1, true}}},
      {"frame(3)", "frame(3) set(str1 done)", {{0, false}, {47, false}, {1, true}}},
      {"frame without a number goes on", "frame(-1) frame() set(str1 done)", {{0, true}}},
      {"a register as the time", "set(v1 32) hold($-2) set(str1 done)",
       {{0, false}, {31, false}, {1, true}}},
      {"nbload_sleep: no request is a finished one", "nbload_sleep(level1) set(str1 done)",
       {{0, true}}},
      {"a time of -1 waits for ever", "set(v1 -1) hold($-2) set(str1 done)",
       {{0, false}, {50000, false}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ObjSeq* seq = nullptr;
    for (size_t i = 0; i < c.steps.size(); i++) {
      SCOPED_TRACE(i);
      Advance(c.steps[i].advanceMs);
      if (i == 0) seq = Make(c.body);
      else EXPECT_EQ(Step(seq), 0);
      ASSERT_NE(seq, nullptr);
      EXPECT_EQ(Str(1) == "done", c.steps[i].done);
    }
    if (c.steps.back().done) {
      EXPECT_TRUE(Killed(seq));  // a finished program kills its sequence
    }
  }
}

TEST_F(SeqRunTest, WaitingKeepsThePositionAtTheWord) {
  ObjSeq* seq = Make("set(str2 once) sleep(2) set(str1 done)");
  EXPECT_EQ(strncmp(seq->pos, "sleep(2)", 8), 0);
  EXPECT_EQ(seq->wait, 32);
  respExecString("set(str2 -)");
  Advance(10);
  Step(seq);
  EXPECT_EQ(Str(2), "");  // what ran before the wait does not run again
  EXPECT_EQ(strncmp(seq->pos, "sleep(2)", 8), 0);
  Advance(22);
  Step(seq);
  EXPECT_EQ(Str(1), "done");
  EXPECT_EQ(seq->wait, 0);
}

// sloop(2) in a loop: the first pass yields; from then on each step meets sloop three times,
// two decrements letting the loop through and the third yielding, so two passes run a frame.
TEST_F(SeqRunTest, SloopYieldsOnceEveryThreeEncounters) {
  ObjSeq* seq = Make("top: cat(cfg x) sloop(2) br(top)");
  EXPECT_EQ(strlen(respGetCfg()), 1u);
  Step(seq);
  EXPECT_EQ(strlen(respGetCfg()), 3u);
  Step(seq);
  EXPECT_EQ(strlen(respGetCfg()), 5u);
  EXPECT_FALSE(Killed(seq));
}

// The object holding the animation is in a local; -1 waits for its end, a time for its elapsed
// raw time.
TEST_F(SeqRunTest, SwatchWaitsForAnAnimation) {
  ObjSeq* seq = Make("frame(1) swatch($0 -1) set(str1 done) swatch($0 $1) set(str2 done)");
  Obj* owner = nullptr;
  ASSERT_EQ(ObjAlloc(&owner, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
  ObjAniRes* ani = nullptr;
  ASSERT_EQ(ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(owner), &ani->h.o.lnk);
  intptr_t* locals = nullptr;
  ASSERT_EQ(ObjSeqGetLocals(seq, &locals), 4);
  locals[0] = reinterpret_cast<intptr_t>(owner);  // the animation is found below it
  locals[1] = 2;
  Advance(16);
  Step(seq);
  EXPECT_EQ(Str(1), "");
  ani->aniFlags |= ANIF_DONE;  // done during this frame: the sequence sees it at the next step
  EXPECT_EQ(Str(1), "");
  Step(seq);
  EXPECT_EQ(Str(1), "done");
  ani->elapsedRaw = 31.f;
  Step(seq);
  EXPECT_EQ(Str(2), "");
  ani->elapsedRaw = 32.f;
  Step(seq);
  EXPECT_EQ(Str(2), "done");
}

TEST_F(SeqRunTest, SwatchTakesOnlyLiveObjects) {
  Obj* owner = nullptr;
  ASSERT_EQ(ObjAlloc(&owner, OBJ_GRP, sizeof(ObjGrp), OBJA_ROOT | OBJA_KIDS), 0);
  char addr[32];
  snprintf(addr, sizeof(addr), "0x%lx",
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(owner)));
  const struct {
    std::string body;
    int result;
    int lockup;
  } kCases[] = {
      {"swatch(12345 -1)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},       // a number is no object
      {"swatch($0 -1)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},          // an empty local
      {"swatch(0x1234 -1)", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},      // an address of nothing
      {"swatch $0 -1", Q7_ERR_SYNTAX, Q7_ERR_SYNTAX},           // no "("
      {"swatch(" + std::string(addr) + " -1) set(str1 on)", 0, RESP_LOCKUP_SWATCH_NO_ANI},
      {"swatch(" + std::string(addr) + " $9)", RESP_ERR_PARAM, 0},
  };
  ObjAniRes* ani = nullptr;
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    std::string name = "c" + std::to_string(n++);
    ObjSeq* seq = Make("frame(1) " + c.body, name.c_str());
    ASSERT_NE(seq, nullptr);
    if (c.result == RESP_ERR_PARAM) {  // the owner has an animation for this one
      ASSERT_EQ(ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED), 0);
      NodeListAppend(ObjKids(owner), &ani->h.o.lnk);
    }
    Advance(16);
    EXPECT_EQ(Step(seq), c.result);
    if (c.lockup) {
      EXPECT_TRUE(Locked(c.lockup));
    }
    ObjKill(&seq->h.o);
    ObjSweep();
  }
  EXPECT_EQ(Str(1), "on");  // without an animation the word goes on
  // Without locals, "$n" as the time has no parameters to read.
  const std::string noLocals = "seq n( start() frame(1) swatch(" + std::string(addr) + " $0) )";
  ASSERT_EQ(respExecString(noLocals.c_str()), 0);
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeqByName(nullptr, "n", &seq), 0);
  Advance(16);
  EXPECT_EQ(Step(seq), RESP_ERR_NO_PARAMS);
  EXPECT_TRUE(Locked(RESP_ERR_NO_PARAMS));
  // A freed object is not taken either.
  ObjSeq* s2 = Make("frame(1) swatch($0 -1)", "f");
  intptr_t* locals = nullptr;
  ObjSeqGetLocals(s2, &locals);
  locals[0] = reinterpret_cast<intptr_t>(owner);
  ObjKill(owner);
  ObjSweep();
  Advance(16);
  EXPECT_EQ(Step(s2), Q7_ERR_SYNTAX);
}

TEST_F(SeqRunTest, InputBreaksAnArmedWait) {
  RespHooks h{};
  h.inputCount = InputCount;
  respSetHooks(&h);
  gHaveInputs = true;
  gInputs[19] = 4;  // released
  gInputs[0] = 7;   // held
  ObjSeq* seq = Make("sleep(-t=7 100) set(str1 broke) frame(1000) sleep(100) set(str2 late)");
  EXPECT_TRUE(seq->seqFlags & SEQF_INPUT_BREAKABLE);
  EXPECT_EQ(seq->inputBreakValue, 7);
  EXPECT_EQ(seq->inputMarks[3], 5u);  // the next press of input 19
  EXPECT_EQ(seq->inputMarks[6], 9u);  // input 0 must be released and pressed again
  gInputs[0] = 8;
  Advance(16);
  Step(seq);
  EXPECT_EQ(Str(1), "");
  gInputs[19] = 5;
  Advance(16);
  Step(seq);
  EXPECT_EQ(Str(1), "broke");
  EXPECT_TRUE(seq->seqFlags & SEQF_INPUT_BROKEN);
  // The next wait has no "-t": input leaves it alone, and the mark of the last break is gone.
  Advance(16000);
  Step(seq);
  EXPECT_FALSE(seq->seqFlags & (SEQF_INPUT_BREAKABLE | SEQF_INPUT_BROKEN));
  gInputs[7] = 100;
  Advance(16);
  Step(seq);
  EXPECT_EQ(Str(2), "");
  // Without an input state nothing breaks and arming leaves the marks.
  gHaveInputs = false;
  EXPECT_EQ(respInputBreak(RESP_INPUT_CHECK, &seq->h.o), 0);
  EXPECT_EQ(respInputBreak(RESP_INPUT_ARM, &seq->h.o), 0);
  EXPECT_EQ(seq->inputMarks[3], 5u);
}

TEST_F(SeqRunTest, InputBreakArgumentForms) {
  const struct {
    const char* args;
    int32_t value;
  } kCases[] = {{"-t=7 100", 7}, {"-t = 7 100", 7}, {"-t =7 100", 7}, {"-t= 7 100", 7},
                {"100 -t=$-2", 5}, {"-t 100", 0}};
  respExecString("set(v1 5)");
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    std::string name = "t" + std::to_string(n++);
    ObjSeq* seq = Make(std::string("sleep(") + c.args + ")", name.c_str());
    ASSERT_NE(seq, nullptr);
    EXPECT_TRUE(seq->seqFlags & SEQF_INPUT_BREAKABLE);
    EXPECT_EQ(seq->inputBreakValue, c.value);
    EXPECT_EQ(seq->wait, 1600);  // the value is still the sleep's
  }
}

TEST_F(SeqRunTest, TriggerSleepAndPause) {
  ObjHooks oh{};
  oh.trigIsFired = IsFired;
  ObjSetHooks(&oh);
  ObjSeq* seq = Make("trigger_sleep(go) set(str1 fired) nbload_sleep(x) set(str2 loaded)");
  Advance(16);
  Step(seq);
  EXPECT_EQ(Str(1), "");
  gFired = true;
  respGetHooks()->setFrameFlags(RESP_FRAME_PAUSE);  // paused: no step goes on
  Step(seq);
  EXPECT_EQ(Str(1), "");
  respGetHooks()->setFrameFlags(0);
  Step(seq);
  EXPECT_EQ(Str(1), "fired");
  EXPECT_EQ(Str(2), "loaded");
}

// The per-frame text runs before the program at every step; its failure removes it.
TEST_F(SeqRunTest, PerFrameText) {
  ObjSeq* seq = Make("set(elf tick) sleep(0) tick: cat(cfg t) return() bad: fail() return()");
  ASSERT_NE(seq->frameText, nullptr);
  EXPECT_STREQ(respGetCfg(), "");  // set at this step, it runs from the next
  Step(seq);
  Step(seq);
  EXPECT_STREQ(respGetCfg(), "tt");
  EXPECT_EQ(respExecObjString(&seq->h.o, seq->h.res, "set(elf -)"), 0);
  Step(seq);
  EXPECT_STREQ(respGetCfg(), "tt");
  EXPECT_EQ(respExecObjString(&seq->h.o, seq->h.res, "set(elf bad)"), 0);
  Step(seq);
  EXPECT_TRUE(Locked(RESP_LOCKUP_FRAME_TEXT));
  EXPECT_EQ(seq->frameText, nullptr);
  // set(elf) faults: an owner that is no sequence, a label the sequence lacks.
  EXPECT_EQ(respExecString("set(elf tick)"), 0);
  EXPECT_TRUE(Locked(RESP_LOCKUP_ELF_OWNER));
  EXPECT_FALSE(Locked(RESP_LOCKUP_ELF_LABEL));
  EXPECT_EQ(respExecObjString(&seq->h.o, seq->h.res, "set(elf nowhere)"), 0);
  EXPECT_TRUE(Locked(RESP_LOCKUP_ELF_LABEL));
}

TEST_F(SeqRunTest, PerFrameWaitLeavesTheProgramWait) {
  ObjSeq* seq = Make("set(elf w) sleep(2) set(str1 done) sleep(0) w: hold(1000) return()");
  EXPECT_EQ(seq->wait, 32);
  Advance(16);
  Step(seq);  // the per-frame text waits: it is removed, the program's counter stays
  EXPECT_EQ(seq->frameText, nullptr);
  EXPECT_EQ(seq->wait, 32);
  Advance(16);
  Step(seq);
  EXPECT_EQ(Str(1), "done");
}

TEST_F(SeqRunTest, BeforeBodyCleanupAndOutcomes) {
  ASSERT_EQ(respExecString("seq o( before( set(str1 b) ) cleanup( set(str2 c) ) frame(0) "
                           "set(str3 body) )"),
            0);
  Obj* owner = nullptr;
  ASSERT_EQ(ObjAlloc(&owner, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeqByName(owner, "o", &seq), 0);
  EXPECT_EQ(Str(1), "b");
  EXPECT_EQ(Str(3), "body");
  EXPECT_TRUE(Killed(seq));  // finished at its first step: the default kills it
  EXPECT_EQ(Str(2), "c");    // with its cleanup text
  EXPECT_FALSE(owner->lnk.flags & OBJF_KILLED);
  // Killing the owner when finished; stopping instead of dying.
  ObjSeq* a = Make("sleep(1)", "a", owner);
  a->seqFlags |= SEQF_KILL_OWNER;
  ObjSeq* b = Make("sleep(1)", "b");
  b->seqFlags &= ~SEQF_KILL_SELF;
  Advance(16);
  Step(a);
  Step(b);
  EXPECT_TRUE(owner->lnk.flags & OBJF_KILLED);
  EXPECT_FALSE(Killed(b));
  EXPECT_TRUE(b->seqFlags & SEQF_STOPPED);
  EXPECT_EQ(Step(b), 0);
}

TEST_F(SeqRunTest, WordsThatAreNoStatements) {
  // Declarations in the body and words no handler knows are passed over with their lists; the
  // words inside do not run.
  ObjSeq* seq = Make("signal(0 x y z) bogus(set(str1 bad)) \"text\" set(str2 good) sleep(1)");
  EXPECT_EQ(Str(1), "");
  EXPECT_EQ(Str(2), "good");
  EXPECT_TRUE(Locked(RESP_LOCKUP_UNKNOWN_WORD));
  EXPECT_FALSE(Killed(seq));
  // A wait word without its "(".
  ObjSeq* bad = Make("frame(1) hold 3", "bad");
  Advance(16);
  EXPECT_EQ(Step(bad), Q7_ERR_SYNTAX);
}

TEST_F(SeqRunTest, FaultReportNamesTheSequenceBeingStepped) {
  ObjSeq* seq = Make("frame(1) set(elf nowhere) sleep(0)", "walker");
  Advance(16);
  Step(seq);
  std::string log = root_->read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find("curSeq walker"), std::string::npos) << log;
  SysLockup(1);
  log = root_->read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.rfind("curSeq <no>"), std::string::npos);
  EXPECT_GT(log.rfind("curSeq <no>"), log.find("curSeq walker"));
}

TEST_F(SeqRunTest, RestartingTimeRestartsSequencesAndAnimations) {
  ObjSeq* seq = Make("sleep(10)");
  ObjAniRes* ani = nullptr;
  ASSERT_EQ(ObjAllocT(&ani, OBJ_ANI, OBJA_ROOT), 0);
  ani->start = 3.f;
  ani->timeOffset = 250.f;
  ani->speed = 2.f;
  ObjSetFrameClock(16, 5000);
  Advance(100);
  EXPECT_EQ(respExecString("set(time 0)"), 0);
  EXPECT_EQ(seq->startMs, SysTimeMs());
  EXPECT_EQ(seq->wait, 0);
  EXPECT_EQ(ani->start, 5000.f);
  EXPECT_EQ(ani->timeOffset, 0.f);
  EXPECT_EQ(ani->speed, 2.f);
  ObjSetFrameClock(0, 0);
}

}  // namespace
