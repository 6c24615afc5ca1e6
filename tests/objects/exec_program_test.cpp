// The executor's step of execution contexts: the frame step handed to the program, the jump
// limit and its message, and what becomes of a context whose program has ended.
#include "exec_fixture.h"

namespace {

using namespace objtest;

class ExecProgramTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    StartPrograms(*root_);
  }
  void TearDown() override {
    StopPrograms();
    ExecTest::TearDown();
  }
  size_t LoopMessages(const char* name) const {
    std::string log = Log(), line = std::string("VSM EXE context \"") + name + "\" looped too many times!\n";
    size_t count = 0;
    for (size_t p = log.find(line); p != std::string::npos; p = log.find(line, p + 1)) count++;
    return count;
  }
};

// From the second frame on, each frame jumps back to the top once and round the loop 99 times.
const char kHundred[] = "STATEMACHINE GeneralPurpose\nLABEL top\nDO 100\nLOOP\nSLOOP 1\nGOTO top\n";
// Jumps without end: every frame's step stops at its 101st jump.
const char kEndless[] = "STATEMACHINE GeneralPurpose\nLABEL top\nGOTO top\n";

TEST_F(ExecProgramTest, AHundredJumpsAFrameRunAndTheHundredAndFirstIsReportedEveryFrame) {
  Program("loop100", kHundred);
  Program("loop101", kEndless);
  ObjFunc* owner = Owner("owner");
  ObjExeContext* fits = RunProgram(&owner->h.o, "loop100");
  ObjExeContext* over = RunProgram(&owner->h.o, "loop101");
  ASSERT_TRUE(fits && over);
  for (int i = 0; i < 4; i++) Frame();
  EXPECT_EQ(LoopMessages("loop100"), 0u);
  EXPECT_EQ(LoopMessages("loop101"), 4u);
  EXPECT_FALSE(Killed(&fits->h.o));
  EXPECT_FALSE(Killed(&over->h.o));  // it goes on from where it stopped
}

TEST_F(ExecProgramTest, TheProgramGetsTheFrameStepAndWaitsThroughIt) {
  Program("nap", "STATEMACHINE GeneralPurpose\nMSLEEP 40\nEXIT\n");
  ObjFunc* owner = Owner("owner");
  ObjExeContext* ctx = RunProgram(&owner->h.o, "nap");
  Frame(16);
  Frame(16);
  Frame(-5);  // a step back gives it no time
  EXPECT_FALSE(Killed(&ctx->h.o));
  Frame(16);
  EXPECT_TRUE(Killed(&ctx->h.o));
  EXPECT_FALSE(Killed(&owner->h.o));
}

TEST_F(ExecProgramTest, AnEndedProgramStaysWithTheKeepFlagOrTakesItsOwnerWithTheKillOwnerFlag) {
  Program("done", "STATEMACHINE GeneralPurpose\nEXIT\n");
  struct Case {
    uint32_t flags;
    bool contextKilled, ownerKilled;
  };
  const Case cases[] = {{0, true, false},
                        {SMCTX_KEEP_AFTER_END, false, false},
                        {SMCTX_KILL_OWNER, true, true},
                        {SMCTX_KEEP_AFTER_END | SMCTX_KILL_OWNER, false, false}};
  for (const Case& c : cases) {
    ObjFunc* owner = Owner("owner");
    ObjExeContext* ctx = RunProgram(&owner->h.o, "done");
    ctx->ctxFlags |= c.flags;
    Frame();
    Frame();
    EXPECT_EQ(Killed(&ctx->h.o), c.contextKilled) << c.flags;
    EXPECT_EQ(Killed(&owner->h.o), c.ownerKilled) << c.flags;
  }
}

// A context with nothing current inside its program (result 8) goes whatever its keep flag says.
TEST_F(ExecProgramTest, ABrokenContextIsKilledEvenWithTheKeepFlag) {
  Program("done", "STATEMACHINE GeneralPurpose\nMSLEEP 1000\n");
  ObjFunc* owner = Owner("owner");
  ObjExeContext* ctx = RunProgram(&owner->h.o, "done");
  ctx->ctxFlags |= SMCTX_KEEP_AFTER_END;
  Frame();
  EXPECT_FALSE(Killed(&ctx->h.o));
  ctx->sm.curDef = nullptr;
  ctx->sm.ip = 0;
  Frame();
  EXPECT_TRUE(Killed(&ctx->h.o));
}

}  // namespace
