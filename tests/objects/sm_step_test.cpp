// Running programs: stepping rules, timing, jumps, loops, calls, events and the built-ins.
#include <cstring>
#include <unistd.h>

#include "core/base/stopwatch.h"
#include "sm_fixture.h"
#include "support/testroot.h"

using smtest::Instance;
using smtest::Machine;
using smtest::Program;

namespace {

// Runs a text on a fresh program and instance and returns what its PRINT lines wrote. Step results
// are dropped, so a caller sees neither an error nor an early end except through missing output.
std::string RunText(SM_Machine* m, const char* text, int steps, uns32 ms = 16) {
  Program pr(m, text);
  Instance in(m, &pr.p);
  testing::internal::CaptureStdout();
  for (int i = 0; i < steps; i++) in.step(ms);
  return testing::internal::GetCapturedStdout();
}

// Call counts of the handlers below, by index. They are shared by the tests, so a test must zero
// what it reads before it steps.
int gCalls[4];
int CountA(SM_Instance*, void*, void*, uns32*) { return gCalls[0]++, SM_NEXT; }
int CountB(SM_Instance*, void*, void*, uns32*) { return gCalls[1]++, SM_NEXT; }
int CountZap(SM_Instance*, void*, void*, uns32*) { return gCalls[2]++, SM_NEXT; }
// Returns a value that is not one of the handler results, to see how the stepper treats it.
int Odd(SM_Instance*, void*, void*, uns32*) { return gCalls[3]++, 42; }

uint64_t gMicros;
uint64_t FakeMicros() { return gMicros; }

}  // namespace

TEST(SmStep, SleepCarriesTheRestOfTheStepOn) {
  Machine mc;
  Program pr(&mc.m, "LABEL a\nMSLEEP 100\nGOTO a");
  Instance in(&mc.m, &pr.p);
  uns32 e = 30;
  EXPECT_EQ(sm_step(&in.i, &e), SM_OK);
  EXPECT_EQ(in.i.ip, 1);
  EXPECT_EQ(in.i.instrMs, 0u);
  // The first step went to LABEL, so MSLEEP started at 0. Each later step adds its 30 ms before
  // the handler looks at the total: 30, 60 and 90, all still below 100.
  for (int s = 2; s <= 4; s++) {
    e = 30;
    EXPECT_EQ(sm_step(&in.i, &e), SM_OK);
    EXPECT_EQ(in.i.ip, 1);
    EXPECT_EQ(in.i.instrMs, uns32(30 * (s - 1)));
  }
  e = 30;
  int callsBefore = in.i.handlerCalls;
  EXPECT_EQ(sm_step(&in.i, &e), SM_OK);
  // MSLEEP finished at 120 ms, GOTO and LABEL ran on the 20 left, MSLEEP starts again.
  EXPECT_EQ(in.i.ip, 1);
  EXPECT_EQ(in.i.instrMs, 0u);
  // The four calls are MSLEEP ending, GOTO, LABEL, and MSLEEP starting over.
  EXPECT_EQ(in.i.handlerCalls - callsBefore, 4);
  EXPECT_EQ(e, 0u);
}

// Without a limit this program would never give control back. Reaching the limit ends the step and
// not the program, so the instance can be stepped again.
TEST(SmStep, JumpLimit) {
  Machine mc;
  Program pr(&mc.m, "LABEL a\nGOTO a");
  {
    Instance in(&mc.m, &pr.p, 100);
    EXPECT_EQ(in.step(16), SM_STEP_LIMIT);
    // LABEL runs once, then 101 GOTOs run with 100 LABELs between them. The 101st jump is the one
    // over the limit, and it ends the step before LABEL runs again.
    EXPECT_EQ(in.i.handlerCalls, 1 + 101 + 100);
    EXPECT_EQ(in.step(16), SM_STEP_LIMIT);  // goes on next time
  }
  {
    Instance in(&mc.m, &pr.p, 0);
    EXPECT_EQ(in.step(16), SM_STEP_LIMIT);
    // With a limit of 0 the first jump is already one too many, so LABEL and GOTO make the two
    // calls.
    EXPECT_EQ(in.i.handlerCalls, 2);
  }
}

// With zero elapsed time a step does not run on to the next instruction. The four instructions
// therefore take four steps, and the LABEL step prints nothing.
TEST(SmStep, NoElapsedTimeRunsOneHandlerCallPerStep) {
  Machine mc;
  Program pr(&mc.m, "PRINT a\nLABEL b\nPRINT c\nEXIT");
  Instance in(&mc.m, &pr.p);
  testing::internal::CaptureStdout();
  for (int s = 1; s <= 3; s++) {
    EXPECT_EQ(in.step(0), SM_OK);
    EXPECT_EQ(in.i.handlerCalls, s);
  }
  EXPECT_EQ(in.step(0), SM_STEP_ENDED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nc\n");
}

// Numeric targets count from 1, while ip counts from 0: GOTO 3 lands on LABEL at index 2 and runs
// on to MSLEEP at 3, GOTO 9 gives ip 8 past the end, and GOTO 0 gives -1, which is no instruction.
// An unknown label is passed over. EXIT, and RETURN with nothing to return to, set ip to the
// instruction count.
TEST(SmStep, EndAndNumericTargets) {
  Machine mc;
  const struct {
    const char* text;
    int result;
    int ip;
  } cases[] = {
      {"EXIT\nPRINT x", SM_STEP_ENDED, 2},
      {"PRINT x", SM_STEP_ENDED, 1},
      {"GOTO 3\nEXIT\nLABEL x\nMSLEEP 0", SM_OK, 3},
      {"GOTO 9", SM_STEP_ENDED, 8},
      {"GOTO 0\nEXIT", SM_STEP_NO_CURRENT, -1},
      {"GOTO nowhere\nMSLEEP 0", SM_OK, 1},
      {"RETURN\nPRINT x", SM_STEP_ENDED, 2},
      {"FROB\nMSLEEP 0", SM_OK, 1},  // unknown: the id-0 action without an argument, passed over
  };
  for (const auto& c : cases) {
    Program pr(&mc.m, c.text);
    Instance in(&mc.m, &pr.p);
    testing::internal::CaptureStdout();
    EXPECT_EQ(in.step(16), c.result) << c.text;
    EXPECT_EQ(in.i.ip, c.ip) << c.text;
    // A second step must repeat the result, so an ended or lost program stays as it is and MSLEEP
    // 0 goes on waiting.
    EXPECT_EQ(in.step(16), c.result) << c.text;
    testing::internal::GetCapturedStdout();
  }
}

// The body runs before LOOP can end it, so DO 0 prints once, just like DO 1. An inner DO starts
// its count anew on each outer pass, and a LOOP without a DO is passed over.
TEST(SmStep, CountedLoops) {
  Machine mc;
  EXPECT_EQ(RunText(&mc.m, "DO 3\nPRINT x\nLOOP\nEXIT", 1), "x\nx\nx\n");
  EXPECT_EQ(RunText(&mc.m, "DO 1\nPRINT x\nLOOP\nEXIT", 1), "x\n");
  EXPECT_EQ(RunText(&mc.m, "DO 0\nPRINT x\nLOOP\nEXIT", 1), "x\n");
  EXPECT_EQ(RunText(&mc.m, "DO 2\nPRINT o\nDO 2\nPRINT i\nLOOP\nLOOP\nEXIT", 1), "o\ni\ni\no\ni\ni\n");
  EXPECT_EQ(RunText(&mc.m, "LOOP\nPRINT after\nEXIT", 1), "after\n");
}

TEST(SmStep, CallsReturnBehindTheCall) {
  Machine mc;
  EXPECT_EQ(RunText(&mc.m, "GOSUB sub\nPRINT back\nEXIT\nLABEL sub\nPRINT in\nRETURN", 1),
            "in\nback\n");
  // A GOSUB to a missing label is passed over. If it had pushed its return index all the same,
  // RETURN would come back to itself and not end the program.
  Program pr(&mc.m, "GOSUB missing\nRETURN\nPRINT never");
  Instance in(&mc.m, &pr.p);
  EXPECT_EQ(in.step(16), SM_STEP_ENDED);  // no return index was pushed
}

TEST(SmStep, SleepCountsAndParking) {
  Machine mc;
  {
    // SLOOP counts handler calls and not time: a count of 2 holds the program for two steps and
    // lets it go on with the third call.
    Program pr(&mc.m, "SLOOP 2\nSLOOP 2\nEXIT");
    Instance in(&mc.m, &pr.p);
    EXPECT_EQ(in.step(16), SM_OK);
    EXPECT_EQ(in.step(16), SM_OK);
    EXPECT_EQ(in.i.ip, 0);
    // The third call goes on, and the second SLOOP makes its first call in the same step with a
    // count of its own.
    EXPECT_EQ(in.step(16), SM_OK);
    EXPECT_EQ(in.i.ip, 1);
    EXPECT_EQ(in.i.instrCalls, 1u);
    EXPECT_EQ(in.step(16), SM_OK);
    EXPECT_EQ(in.i.ip, 1);
    EXPECT_EQ(in.step(16), SM_STEP_ENDED);
  }
  {
    Program pr(&mc.m, "MSLEEP 0\nEXIT\nLABEL woken\nPRINT woke\nMSLEEP 0\nEVENTACTION go GOTO woken");
    Instance in(&mc.m, &pr.p);
    // MSLEEP 0 waits without end. Fifty seconds of steps do not move it, and just the event gets
    // the program to the instructions behind it.
    for (int s = 0; s < 50; s++) EXPECT_EQ(in.step(1000), SM_OK);
    EXPECT_EQ(in.i.ip, 0);
    EXPECT_EQ(sm_send_event(&in.i, "go", nullptr), 0);
    // The event's GOTO takes effect inside sm_send_event, but the instructions at the target wait
    // for the next step.
    EXPECT_EQ(in.i.ip, 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(in.step(16), SM_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "woke\n");
    EXPECT_EQ(in.i.ip, 4);
  }
}

TEST(SmStep, TheStopwatchTimesStepsWithoutAnElapsedValue) {
  // A null elapsed pointer makes sm_step measure the time itself. The fake source makes that
  // exact: 60000 microseconds give 60 ms, and another 50000 bring the total to 110, past the 100
  // asked for.
  ClockSetMicrosSource(FakeMicros);
  gMicros = 1000000;
  Machine mc;
  Program pr(&mc.m, "MSLEEP 100\nEXIT");
  Instance in(&mc.m, &pr.p);
  EXPECT_EQ(sm_step(&in.i, nullptr), SM_OK);
  gMicros += 60000;
  EXPECT_EQ(sm_step(&in.i, nullptr), SM_OK);
  EXPECT_EQ(in.i.instrMs, 60u);
  gMicros += 50000;
  EXPECT_EQ(sm_step(&in.i, nullptr), SM_STEP_ENDED);
  // The clock source is global. Left in place, the fake would show later tests a clock that stands
  // still.
  ClockSetMicrosSource(nullptr);
}

// INTERRUPT differs from GOSUB in where RETURN leads: back to the interrupted instruction itself,
// here MSLEEP at index 5, and not to the one behind it.
TEST(SmEvents, InterruptReturnsToTheInterruptedInstruction) {
  Machine mc;
  Program pr(&mc.m,
             "PRINT 1\nPRINT 2\nPRINT 3\nPRINT 4\nPRINT 5\nMSLEEP 1000\nEXIT\nLABEL h\nPRINT h\n"
             "RETURN\nEVENTACTION hit INTERRUPT h\nEVENTACTION other PRINT other");
  Instance in(&mc.m, &pr.p);
  testing::internal::CaptureStdout();
  EXPECT_EQ(in.step(16), SM_OK);
  EXPECT_EQ(in.step(300), SM_OK);
  EXPECT_EQ(in.i.ip, 5);
  EXPECT_EQ(in.i.instrMs, 300u);
  EXPECT_EQ(sm_send_event(&in.i, "hit", nullptr), 0);
  EXPECT_EQ(in.i.ip, 7);
  EXPECT_EQ(in.step(16), SM_OK);
  EXPECT_EQ(in.i.ip, 5);
  // The interrupted sleep starts over, so the 300 ms it had already waited are lost.
  EXPECT_EQ(in.i.instrMs, 0u);
  // An event nobody listens for is no error. The action for "other" prints at once within the send
  // and leaves ip alone.
  EXPECT_EQ(sm_send_event(&in.i, "unknown", nullptr), 0);
  EXPECT_EQ(sm_send_event(&in.i, "other", nullptr), 0);
  EXPECT_EQ(in.i.ip, 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\n2\n3\n4\n5\nh\nother\n");
  EXPECT_EQ(sm_send_event(nullptr, "hit", nullptr), SM_EARGS);
  SM_EventAction ea = {};
  strcpy(ea.event, "bad");
  strcpy(ea.instr.name, "NOPE");
  // Adding an event action does not check its word. The unknown name is reported when the event is
  // sent.
  EXPECT_EQ(sm_context_add_event_actions(&in.i, &ea, 1), 0);
  EXPECT_EQ(sm_send_event(&in.i, "bad", nullptr), SM_ENOACTION);
  EXPECT_EQ(sm_context_remove_event_action(&in.i, "bad"), 0);
  EXPECT_EQ(sm_find_event_action(&in.i, "bad"), nullptr);
}

TEST(SmStep, CommentBlocksAreSkippedWholeAndSetParamWrites) {
  Machine mc("P", "DNDataTwoSmallStrings");
  EXPECT_EQ(RunText(&mc.m, "/*\nPRINT hidden\nnot a word\n*/\nPRINT shown\nEXIT", 1), "shown\n");
  // A block that is never closed hides everything up to the end of the program.
  EXPECT_EQ(RunText(&mc.m, "/*\nPRINT hidden", 1), "");
  // The unknown path is passed over like an unknown label: the program still reaches EXIT, and the
  // value set before it remains in the instance's parameter block.
  Program pr(&mc.m, "SET_PARAM strings[0].string,hello\nSET_PARAM no.such,1\nEXIT");
  Instance in(&mc.m, &pr.p);
  EXPECT_EQ(in.step(16), SM_STEP_ENDED);
  EXPECT_STREQ(static_cast<DNDataTwoSmallStrings*>(in.i.params)->strings[0].string, "hello");
}

// The value 42 must neither stop the program nor repeat the instruction: ODD is called once and
// the same step reaches EXIT.
TEST(SmStep, HandlerResultsOutsideTheContractCountAsDone) {
  Machine mc;
  SM_ActionDef row;
  sm_action_def_init(&row, 200, "ODD", "NULL", 0, Odd);
  ASSERT_EQ(sm_add_instructions(&mc.m, &row, 1), 0);
  Program pr(&mc.m, "ODD\nEXIT");
  Instance in(&mc.m, &pr.p);
  gCalls[3] = 0;
  EXPECT_EQ(in.step(16), SM_STEP_ENDED);
  EXPECT_EQ(gCalls[3], 1);
}

// A program shared by two classes runs each class's own action of its words: ids from 118 up
// mean different actions in different classes.
TEST(SmStep, ASharedProgramRunsEachClassesOwnActions) {
  Machine a("A"), b("B");
  SM_ActionDef rowsA[2], rowsB[2];
  // The ids are crossed on purpose: ACT is 118 in A and 119 in B. Running B with the id found for
  // A, or the reverse, would call CountZap and show up in gCalls[2].
  sm_action_def_init(&rowsA[0], 118, "ACT", "NULL", 0, CountA);
  sm_action_def_init(&rowsA[1], 119, "ZAP", "NULL", 0, CountZap);
  sm_action_def_init(&rowsB[0], 118, "OTHER", "NULL", 0, CountZap);
  sm_action_def_init(&rowsB[1], 119, "ACT", "NULL", 0, CountB);
  ASSERT_EQ(sm_add_instructions(&a.m, rowsA, 2), 0);
  ASSERT_EQ(sm_add_instructions(&b.m, rowsB, 2), 0);
  Program pr(&a.m, "ACT\nEXIT");
  memset(gCalls, 0, sizeof(gCalls));
  {
    // The three instances are alive together before the first step, so starting ib must not change
    // what ia runs, nor ia2 what ib runs.
    Instance ia(&a.m, &pr.p);
    Instance ib(&b.m, &pr.p);
    Instance ia2(&a.m, &pr.p);
    EXPECT_EQ(ia.step(16), SM_STEP_ENDED);
    EXPECT_EQ(ib.step(16), SM_STEP_ENDED);
    EXPECT_EQ(ia2.step(16), SM_STEP_ENDED);
  }
  EXPECT_EQ(gCalls[0], 2);
  EXPECT_EQ(gCalls[1], 1);
  EXPECT_EQ(gCalls[2], 0);
  // Event actions of a shared program run each class's own action of that word as well.
  Program events(&a.m, "MSLEEP 0\nEVENTACTION hit ACT");
  memset(gCalls, 0, sizeof(gCalls));
  {
    Instance ia(&a.m, &events.p);
    Instance ib(&b.m, &events.p);
    // The event goes to B first although the text was compiled with A, so the action has to be
    // found through the instance's own class.
    EXPECT_EQ(sm_send_event(&ib.i, "hit", nullptr), 0);
    EXPECT_EQ(sm_send_event(&ia.i, "hit", nullptr), 0);
  }
  EXPECT_EQ(gCalls[0], 1);
  EXPECT_EQ(gCalls[1], 1);
  EXPECT_EQ(gCalls[2], 0);
  // An argument of a size the other class's action does not take is passed over.
  Machine c("C");
  SM_ActionDef rowC;
  sm_action_def_init(&rowC, 120, "ACT", "DNDataLongString", 0, CountA);
  ASSERT_EQ(sm_add_instructions(&c.m, &rowC, 1), 0);
  Program withArg(&c.m, "ACT long text\nEXIT\nEVENTACTION hit ACT more text");
  memset(gCalls, 0, sizeof(gCalls));
  {
    Instance ic(&c.m, &withArg.p);
    Instance ib(&b.m, &withArg.p);
    EXPECT_EQ(ib.step(16), SM_STEP_ENDED);
    EXPECT_EQ(ic.step(16), SM_STEP_ENDED);
    EXPECT_EQ(sm_send_event(&ib.i, "hit", nullptr), 0);  // passed over in an event as well
    EXPECT_EQ(sm_send_event(&ic.i, "hit", nullptr), 0);
    // A class without the word at all passes it over too, instead of stalling on it.
    Machine d("D");
    Instance id(&d.m, &withArg.p);
    EXPECT_EQ(id.step(16), SM_STEP_ENDED);
  }
  // C's ACT ran twice, once as an instruction and once for the event. B's ACT takes no argument,
  // so it was never called with the text.
  EXPECT_EQ(gCalls[0], 2);
  EXPECT_EQ(gCalls[1], 0);
}

TEST(SmStep, TraceFileNamesEveryInstructionAndEvent) {
  qtest::TempDir dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  // Trace file names are relative to the working directory, so the test moves into a temporary
  // one. It goes back before comparing, because a failed ASSERT_ would leave later tests there.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  Machine mc;
  {
    Program pr(&mc.m, "MSLEEP 5\nEXIT\nEVENTACTION e GOTO 1");
    Instance in(&mc.m, &pr.p);
    strcpy(in.i.tracePath, "trace.txt");
    // MSLEEP is current when the step begins, so the 10 ms already cover its 5 and a single step
    // traces both instructions.
    in.step(10);
    // The event's GOTO makes MSLEEP current again, and that line is written before the line of the
    // event action that caused it.
    sm_send_event(&in.i, "e", nullptr);
    Instance bad(&mc.m, &pr.p);
    strcpy(bad.i.tracePath, "../escape.txt");
    bad.step(10);
    sm_send_event(&bad.i, "e", nullptr);
  }
  std::string t = qtest::ReadFile("trace.txt");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(t,
            "prog - INSTRUCTION - MSLEEP  5,\nprog - INSTRUCTION - EXIT\n"
            "prog - INSTRUCTION - MSLEEP  5,\nprog - EVENTACTION - GOTO  1,\n");
  EXPECT_TRUE(qtest::ReadFile(dir.path() + "/../escape.txt").empty());
  // Refused for every line it would have traced, told once.
  std::string log = qtest::ReadFile(std::string(getenv("QUENDLE_ROOT")) + "/ordwynuser/log/syslog_tz5.txt");
  const std::string line = ": ../escape.txt: trace file name refused (no plain name), nothing is traced\n";
  size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
}

std::string gSunk;
// The line arrives with its newline, so the pieces are joined as they come.
void Sink(const char* file, const char* line) { gSunk += std::string(file) + ": " + line; }

// A sink takes the lines with their file's name and no file is written; a refused name reaches
// neither.
TEST(SmStep, TraceSinkTakesTheLinesInsteadOfTheFile) {
  qtest::TempDir dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  gSunk.clear();
  SmSetTraceSink(Sink);
  Machine mc;
  {
    Program pr(&mc.m, "MSLEEP 5\nEXIT");
    Instance in(&mc.m, &pr.p);
    strcpy(in.i.tracePath, "trace.txt");
    in.step(10);
    Instance bad(&mc.m, &pr.p);
    strcpy(bad.i.tracePath, "../escape.txt");
    bad.step(10);
  }
  // The sink is global and is taken out before the checks that can leave the test early.
  SmSetTraceSink(nullptr);
  // The relative name has to be looked up before the working directory is changed back.
  bool written = access("trace.txt", F_OK) == 0;
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(gSunk, "trace.txt: prog - INSTRUCTION - MSLEEP  5,\ntrace.txt: prog - INSTRUCTION - EXIT\n");
}

// An instance without a program is valid: it can be stepped, ends at once, and must still be
// freed. Null instances give SM_ENULL from sm_step but SM_EARGS from the init and free calls.
TEST(SmStep, NullAndEmpty) {
  Machine mc;
  EXPECT_EQ(sm_step(nullptr, nullptr), SM_ENULL);
  EXPECT_EQ(sm_context_init(nullptr, &mc.m, nullptr, nullptr, nullptr, nullptr), SM_EARGS);
  SM_Instance in;
  ASSERT_EQ(sm_context_init(&in, &mc.m, nullptr, nullptr, nullptr, nullptr), 0);
  uns32 e = 16;
  EXPECT_EQ(sm_step(&in, &e), SM_STEP_ENDED);
  EXPECT_EQ(sm_context_free(&in), 0);
  EXPECT_EQ(sm_context_free(nullptr), SM_EARGS);
}
