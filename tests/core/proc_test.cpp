// Cooperative processes: creation refusals, the sleep kinds under an injected clock, kills, wake
// callbacks, restarts, locals across sleeps, the scaled depth check and the overflow report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "core/text.h"
#include "support/testroot.h"

namespace {

// What the test processes record, shared through globals since entries are plain functions.
std::vector<std::string> gTrace;
// The slot is a fixed number in most entries, the process id in KeepsLocals and the id's low three
// bits in SleepLong. An id used directly as an index must therefore stay below 8.
int gRuns[8];
int gCleanups;
int gResult;
int64_t gNowUs;

// Time stands still between calls: the clock moves when a test changes gNowUs, so a millisecond
// sleep can be stepped to its exact boundary.
int FakeClock(int64_t* us) {
  *us = gNowUs;
  return 0;
}

// The list is circular and its head is not a process, so the walk stops on coming back to the head
// and an empty list gives 0. A killed process counts until it is unlinked.
int ListedCount() {
  int n = 0;
  N2* head = ProcGetList();
  for (N2* x = head->next; x != head; x = x->next) n++;
  return n;
}

void Note(Proc* p, const char* what) { gTrace.push_back(std::string(p->name) + ":" + what); }

class ProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTrace.clear();
    memset(gRuns, 0, sizeof(gRuns));
    gCleanups = 0;
    gResult = 0;
    // Set before FakeClock is installed, so a clock read during SysClockInit sees this start time
    // and not what the previous test left. The LL suffix makes the product 64-bit, since it does
    // not fit in 32.
    gNowUs = 1700000000LL * 1000000;
    SysClockSetSource(FakeClock);
    SysClockInit();
    ProcInit();
  }
  void TearDown() override {
    ProcInit();  // releases what a test left
    SysClockSetSource(nullptr);
  }
  static void Passes(int n) {
    for (int i = 0; i < n; i++) ProcSchedule();
  }
  static int Count() { return ListedCount(); }
};

// Creation refuses an entry function that a live process already uses, so the tests need several
// distinct functions that do the same thing. CreationRefusals never runs a pass, so there the
// bodies are not executed.
void EntryA(Proc* p) { gRuns[0]++; ProcControl(p, PROC_OP_SLEEP_PASSES, 1000); }
void EntryB(Proc* p) { gRuns[1]++; ProcControl(p, PROC_OP_SLEEP_PASSES, 1000); }
void EntryC(Proc* p) { gRuns[2]++; ProcControl(p, PROC_OP_SLEEP_PASSES, 1000); }
void EntryD(Proc* p) { gRuns[3]++; ProcControl(p, PROC_OP_SLEEP_PASSES, 1000); }
void Cleanup(Proc*) { gCleanups++; }

TEST_F(ProcTest, CreationRefusals) {
  Proc* a = nullptr;
  // This process holds the name, id 7 and EntryA that the rows below collide with, one property at
  // a time.
  ASSERT_EQ(ProcCreate(&a, "alpha", 4096, 0, 7, EntryA), 0);
  ASSERT_NE(a, nullptr);
  struct Case {
    const char* name;
    int32_t id;
    ProcEntryFn entry;
    int expect;
  } cases[] = {
      {"other", 0, EntryA, PROC_ERR_DUP_ENTRY},  // same entry, another name
      {"beta", 7, EntryB, PROC_ERR_DUP_ID},
      {"alpha", 0, EntryB, PROC_ERR_DUP_NAME},
      {"Alpha", 0, EntryB, 0},                   // names compare exactly
  };
  // The accepted row has to stay last: it leaves a live process on EntryB, and the rows before it
  // use EntryB precisely because nothing else does.
  for (const Case& c : cases) {
    // A marker that is never dereferenced: a refused creation must leave the caller's pointer as
    // it was.
    Proc* out = reinterpret_cast<Proc*>(0x1);
    EXPECT_EQ(ProcCreate(&out, c.name, 4096, 0, c.id, c.entry), c.expect) << c.name;
    if (c.expect < 0) {
      EXPECT_EQ(out, reinterpret_cast<Proc*>(0x1)) << c.name;
    }
  }
  // Names are kept to 15 characters: a longer one clashes with the name it is stored as.
  ASSERT_EQ(ProcCreate(nullptr, "attract-loop-main", 4096, 0, 0, [](Proc* p) { EntryA(p); }), 0);
  // Each lambda is a function of its own, so the entry check cannot be what refuses these calls.
  // Both the long name and its first 15 characters, "attract-loop-ma", meet the stored name.
  EXPECT_EQ(ProcCreate(nullptr, "attract-loop-main", 4096, 0, 0, [](Proc* p) { EntryB(p); }),
            PROC_ERR_DUP_NAME);
  EXPECT_EQ(ProcCreate(nullptr, "attract-loop-ma", 4096, 0, 0, [](Proc* p) { EntryB(p); }),
            PROC_ERR_DUP_NAME);
  // Empty names never clash; a dead process no longer blocks its entry function.
  EXPECT_EQ(ProcCreate(nullptr, nullptr, 4096, 0, 0, EntryC), 0);
  EXPECT_EQ(ProcCreate(nullptr, "", 4096, 0, 0, EntryD), 0);
  // No pass runs after this kill, yet id 7 and EntryA can be taken again at once, and the lookups
  // below skip the dead process.
  ProcControl(a, PROC_OP_KILL, 0);
  EXPECT_EQ(ProcCreate(nullptr, "alpha2", 4096, 0, 7, EntryA), 0);
  EXPECT_EQ(ProcFindByName("alpha"), nullptr);
  EXPECT_EQ(ProcFindById(7)->name, std::string("alpha2"));
  EXPECT_EQ(ProcCreate(nullptr, "nothing", 4096, 0, 0, nullptr), PROC_ERR_BAD_ARG);
}

void CountPasses(Proc* p) {
  for (;;) {
    gRuns[0]++;
    ProcControl(p, PROC_OP_SLEEP_PASSES, 3);
  }
}

void CountGameTime(Proc* p) {
  for (;;) {
    gRuns[1]++;
    ProcControl(p, PROC_OP_SLEEP, 2);  // 32 game-time units
  }
}

void CountZero(Proc* p) {
  for (;;) {
    gRuns[2]++;
    ProcControl(p, PROC_OP_SLEEP, 0);
  }
}

void CountMs(Proc* p) {
  for (;;) {
    gRuns[3]++;
    ProcControl(p, PROC_OP_SLEEP_MS, 10);  // 160 ms
  }
}

TEST_F(ProcTest, PassSleepSkipsThreePassesAndResumesInTheFourth) {
  ProcCreate(nullptr, "passes", 8192, 0, 0, CountPasses);
  ProcSchedule();
  EXPECT_EQ(gRuns[0], 1);
  Passes(3);
  EXPECT_EQ(gRuns[0], 1);
  ProcSchedule();
  EXPECT_EQ(gRuns[0], 2);
}

TEST_F(ProcTest, GameTimeSleepFollowsTheBaseCounter) {
  uint32_t gameTime = 100;
  // The scheduler gets the address of the counter, so assigning gameTime is enough to move game
  // time. The counter is a local, so the base must be cleared before the test returns or a
  // dangling pointer stays behind.
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, reinterpret_cast<intptr_t>(&gameTime));
  Proc* p = nullptr;
  ProcCreate(&p, "gametime", 8192, 0, 0, CountGameTime);
  ProcCreate(nullptr, "zero", 8192, 0, 0, CountZero);
  ProcSchedule();
  EXPECT_EQ(gRuns[1], 1);
  EXPECT_EQ(gRuns[2], 1);
  // The wake time is the counter at the moment of sleeping plus 2 * 16 units: 100 + 32 = 132. At
  // 131 the process still sleeps, and at exactly 132 it runs.
  EXPECT_EQ(uint32_t(ProcControl(p, PROC_OP_GET_TIME, 0)), 132u);
  gameTime = 131;
  ProcSchedule();
  EXPECT_EQ(gRuns[1], 1);
  EXPECT_EQ(gRuns[2], 2);  // a sleep of 0 resumes in the next pass
  gameTime = 132;
  ProcSchedule();
  EXPECT_EQ(gRuns[1], 2);
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, 0);
}

// With no counter set, the same 32 units are counted as passes: the first pass starts the sleep,
// the next 32 skip the process and the one after resumes it.
TEST_F(ProcTest, GameTimeSleepWithoutBaseCountsPasses) {
  ProcCreate(nullptr, "gametime", 8192, 0, 0, CountGameTime);
  ProcSchedule();
  Passes(32);
  EXPECT_EQ(gRuns[1], 1);
  ProcSchedule();
  EXPECT_EQ(gRuns[1], 2);
}

TEST_F(ProcTest, MillisecondSleepUnderAnInjectedClock) {
  ProcCreate(nullptr, "ms", 8192, 0, 0, CountMs);
  ProcSchedule();
  EXPECT_EQ(gRuns[3], 1);
  // The sleep of 10 lasts 10 * 16 = 160 ms. 159 ms is one short, and the further 1000 us reaches
  // the limit exactly, which is enough to wake.
  gNowUs += 159 * 1000;
  ProcSchedule();
  EXPECT_EQ(gRuns[3], 1);
  gNowUs += 1000;
  ProcSchedule();
  EXPECT_EQ(gRuns[3], 2);
}

int gWakeAt;
int gReason1;
// Reason 1 arrives as the sleep begins, and reason 2 in a later pass while the process is asleep.
// The second reason 2 call returns -1, which ends the sleep; 0 lets it go on.
int WakeEarly(Proc*, int reason) {
  if (reason == 1) gReason1++;
  if (reason == 2 && ++gWakeAt >= 2) return -1;
  return 0;
}

void SleepWithWake(Proc* p) {
  ProcControl(p, PROC_OP_SET_WAKE, reinterpret_cast<intptr_t>(&WakeEarly));
  for (;;) {
    gRuns[0]++;
    // The test never moves gNowUs, so this sleep cannot run out by time and a second run must come
    // from the callback.
    ProcControl(p, PROC_OP_SLEEP_MS_WAKE, 1000);
  }
}

TEST_F(ProcTest, WakeCallbackEndsASleepEarly) {
  gWakeAt = 0;
  gReason1 = 0;
  ProcCreate(nullptr, "waker", 8192, 0, 0, SleepWithWake);
  ProcSchedule();
  EXPECT_EQ(gReason1, 1);
  ProcSchedule();  // callback says 0: stays asleep
  EXPECT_EQ(gRuns[0], 1);
  ProcSchedule();  // callback says -1: runs now
  EXPECT_EQ(gRuns[0], 2);
}

void SleepLong(Proc* p) {
  for (;;) {
    gRuns[p->id & 7]++;
    ProcControl(p, PROC_OP_SLEEP_PASSES, 1000000);
  }
}

void GroupKiller(Proc* p) {
  int32_t mv[2] = {0, 0};
  // The pair is mask then value, and an id matches when (id & mask) == value. Zero and zero match
  // every id, but the running process is spared, so the killer itself reaches the sleep below.
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(mv));
  gResult = ProcControl(p, PROC_OP_SLEEP_PASSES, 1000000);
}

TEST_F(ProcTest, KillByMask) {
  ProcCreate(nullptr, "k1", 8192, 0, 0x11, SleepLong);
  Proc* p2 = nullptr;
  // The lambda gives k2 an entry of its own; passing SleepLong again would be refused as a
  // duplicate.
  ProcCreate(&p2, "k2", 8192, 0, 0x12, [](Proc* p) { SleepLong(p); });
  ProcCreate(nullptr, "k3", 8192, 0, 0x23, [](Proc* p) { Note(p, "k3"); SleepLong(p); });
  ProcControl(p2, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(&Cleanup));
  ProcSchedule();
  EXPECT_EQ(ProcControl(nullptr, PROC_OP_ID_EXISTS, 0x12), 1);
  // 0x11 & 0xF0 and 0x12 & 0xF0 both give 0x10, so k1 and k2 die. 0x23 gives 0x20 and k3 lives.
  int32_t mv[2] = {0xF0, 0x10};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(mv));
  EXPECT_EQ(ProcControl(nullptr, PROC_OP_ID_EXISTS, 0x12), 1);  // dead ones still listed
  // Lookup by id skips the dead at once, while PROC_OP_ID_EXISTS goes on seeing them until the
  // next pass frees them.
  EXPECT_EQ(ProcFindById(0x11), nullptr);
  ProcSchedule();
  EXPECT_EQ(gCleanups, 1);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(ProcFindById(0x23)->name, std::string("k3"));
  EXPECT_EQ(ProcControl(nullptr, PROC_OP_ID_EXISTS, 0x12), 0);

  // Mask 0, value 0: everyone but the running one.
  Proc* killer = nullptr;
  ProcCreate(&killer, "killer", 8192, 0, 0, GroupKiller);
  ProcSchedule();
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(ProcGetList()->next, &killer->lnk);
}

void KillsItself(Proc* p) {
  Note(p, "start");
  ProcControl(p, PROC_OP_KILL, 0);
  Note(p, "after kill");  // a kill does not suspend
  ProcControl(p, PROC_OP_SLEEP, 0);
  Note(p, "resumed");     // never reached
}

TEST_F(ProcTest, ProcessThatKillsItselfRunsToItsNextSleep) {
  Proc* p = nullptr;
  ProcCreate(&p, "self", 8192, 0, 0, KillsItself);
  ProcControl(p, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(&Cleanup));
  // The process is cleaned up and unlinked within this pass, so p must not be used after it. The
  // later passes check that cleanup does not run twice.
  ProcSchedule();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"self:start", "self:after kill"}));
  EXPECT_EQ(gCleanups, 1);
  EXPECT_EQ(Count(), 0);
  Passes(2);
  EXPECT_EQ(gTrace.size(), 2u);
  EXPECT_EQ(gCleanups, 1);
}

void ReturnsAtOnce(Proc* p) { Note(p, "ran"); }

TEST_F(ProcTest, ReturnEndsTheProcessAndNewOnesRunInTheSamePass) {
  ProcCreate(nullptr, "spawner", 8192, 0, 0, [](Proc* p) {
    Note(p, "spawn");
    ProcCreate(nullptr, "child", 8192, 0, 0, ReturnsAtOnce);
    ProcControl(p, PROC_OP_SLEEP_PASSES, 100);
  });
  ProcSchedule();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"spawner:spawn", "child:ran"}));
  // The child was created, run and removed inside one pass, so the sleeping spawner is what
  // remains.
  EXPECT_EQ(Count(), 1);
}

void SecondEntry(Proc* p) {
  Note(p, "second");
  ProcControl(p, PROC_OP_SLEEP_PASSES, 100);
}

void FirstEntry(Proc* p) {
  Note(p, "first");
  // A restart does not return to its caller: the process goes on from the start of the new entry,
  // under the same name.
  ProcControl(p, PROC_OP_RESTART, reinterpret_cast<intptr_t>(&SecondEntry));
  Note(p, "not reached");
}

TEST_F(ProcTest, RestartRunsTheNewEntryInTheSamePass) {
  ProcCreate(nullptr, "restart", 8192, 0, 0, FirstEntry);
  ProcSchedule();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"restart:first", "restart:second"}));
}

struct Walker {
  int counter;
  int* self;
};

// Checks that a resumed process finds its stack contents unchanged and at the same address. After
// the sleep in round r each value has grown by r: with id 2, values[10] starts at 20 and must read
// 23 in round 3. A pointer into the stack, such as where, would break if the stack came back
// elsewhere.
void KeepsLocals(Proc* p) {
  int values[64];
  for (int i = 0; i < 64; i++) values[i] = i * p->id;
  int* where = &values[10];
  Walker* w = nullptr;
  // The block's address is written through the pointer passed in, and the return value is the
  // block's size.
  ProcControl(p, PROC_OP_USER_DATA, reinterpret_cast<intptr_t>(&w));
  for (int round = 0; round < 5; round++) {
    w->counter++;
    w->self = where;
    ProcControl(p, PROC_OP_SLEEP, 0);
    for (int i = 0; i < 64; i++)
      if (values[i] != i * p->id + round) gResult = -1;
    if (where != &values[10]) gResult = -2;
    for (int i = 0; i < 64; i++) values[i]++;
  }
  gRuns[p->id]++;
}

TEST_F(ProcTest, LocalsSurviveSleepsAcrossInterleavedProcesses) {
  Proc* a = nullptr;
  Proc* b = nullptr;
  ProcCreate(&a, "a", 8192, sizeof(Walker), 1, KeepsLocals);
  ProcCreate(&b, "b", 8192, sizeof(Walker), 2, [](Proc* p) { KeepsLocals(p); });
  void* ua = nullptr;
  EXPECT_EQ(ProcControl(a, PROC_OP_USER_DATA, reinterpret_cast<intptr_t>(&ua)), int(sizeof(Walker)));
  EXPECT_EQ(static_cast<Walker*>(ua)->counter, 0);  // zero-filled
  // Five rounds with one sleep each finish in the sixth pass, so seven leave one to spare.
  Passes(7);
  EXPECT_EQ(gResult, 0);
  EXPECT_EQ(gRuns[1], 1);
  EXPECT_EQ(gRuns[2], 1);
  EXPECT_EQ(Count(), 0);
}

uint32_t gDepth;
// A sleep below a frame larger than the smallest allowance, so the boundary can be set exactly.
__attribute__((noinline)) void SleepBelowABigFrame(Proc* p) {
  // The frame must exceed the smallest allowance. Otherwise the requested size would be raised to
  // that minimum, and the refusal at an allowance equal to the depth could not be provoked.
  volatile char pad[PROC_DEPTH_MIN + 4096];
  pad[0] = 1;
  gResult = ProcControl(p, PROC_OP_SLEEP_PASSES, 0);
  // The depth is taken after a successful sleep only, so the refused "exact" run keeps the figure
  // that the "roomy" run still needs.
  if (gResult == 0) gDepth = p->saved_len;
  pad[sizeof pad - 1] = pad[0];
}

void MeasureDepth(Proc* p) {
  // 1 stands for a sleep that has not returned yet, which tells a suspended process from one that
  // was refused or resumed.
  gResult = 1;
  SleepBelowABigFrame(p);
  gRuns[0]++;
}

TEST_F(ProcTest, SleepAsDeepAsTheScaledSizeIsRefused) {
  EXPECT_EQ(ProcDepthAllowance(2048), uint32_t(PROC_DEPTH_MIN));
  EXPECT_EQ(ProcDepthAllowance(81920), 81920u * PROC_STACK_SCALE);
  // Scaling this size would overflow 32 bits, so the allowance stays at the largest value instead
  // of wrapping to a small one.
  EXPECT_EQ(ProcDepthAllowance(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_GE(ProcRealStackSize(2048), size_t(PROC_REAL_STACK_MIN));
  ProcCreate(nullptr, "measure", 65536, 0, 0, MeasureDepth);
  Passes(2);
  ASSERT_EQ(gResult, 0);
  ASSERT_GT(gDepth, uint32_t(PROC_DEPTH_MIN));
  // The depth is divided by the scale to get a creation size. A remainder would put the allowance
  // below the depth, and the test would miss the exact boundary.
  ASSERT_EQ(gDepth % PROC_STACK_SCALE, 0u);
  // The same call path again: an allowance equal to the depth is refused, a larger one sleeps.
  ProcCreate(nullptr, "exact", gDepth / PROC_STACK_SCALE, 0, 0, MeasureDepth);
  ProcSchedule();
  EXPECT_EQ(gResult, PROC_ERR_STACK);
  EXPECT_EQ(gRuns[0], 2);  // went on without sleeping
  ProcCreate(nullptr, "roomy", gDepth / PROC_STACK_SCALE + 1, 0, 0, MeasureDepth);
  ProcSchedule();
  EXPECT_EQ(gResult, 1);  // asleep inside ProcControl
  EXPECT_EQ(gRuns[0], 2);
  ProcSchedule();
  EXPECT_EQ(gResult, 0);
  EXPECT_EQ(gRuns[0], 3);
}

// A call path of the shape game processes sleep in: a few nested calls with text buffers, each
// formatting through StrFormat and snprintf, a few KiB of locals in all.
__attribute__((noinline)) int FormatAndSleep(Proc* p, int level) {
  char line[768];
  double values[32];
  for (int i = 0; i < 32; i++) values[i] = level * 1.5 + i;
  StrFormat(line, sizeof line, "%s level %d %8.3f %s", p->name, level, values[level], "x");
  // Levels 0 to 4 put five frames on the stack, and the innermost one sleeps.
  if (level < 4) return FormatAndSleep(p, level + 1) + (int)strlen(line);
  char more[1024];
  snprintf(more, sizeof more, "%s %g %e", line, values[3], values[7]);
  int rc = ProcControl(p, PROC_OP_SLEEP_PASSES, 0);
  return rc < 0 ? rc : (int)strlen(more) * 0;
}

// frames frames of more than 1 KiB each, then a sleep.
__attribute__((noinline)) int SleepAtDepth(Proc* p, int frames) {
  volatile char pad[1024];
  pad[0] = char(frames);
  if (frames == 0) return ProcControl(p, PROC_OP_SLEEP_PASSES, 0);
  int rc = SleepAtDepth(p, frames - 1);
  // Reading pad after the call adds 0 but keeps every frame in use, so the recursion cannot be
  // turned into a loop. An error passes up unchanged for the caller to compare.
  return rc < 0 ? rc : rc + (pad[0] & 0);
}

void GameDepthProcess(Proc* p) {
  gResult = FormatAndSleep(p, 0);
  gDepth = p->saved_len;
  gRuns[0]++;
}

TEST_F(ProcTest, SmallStackRunsTheGamesCallDepthAndADeepOneIsStillRefused) {
  gDepth = 0;
  ProcCreate(nullptr, "cabinet", 2048, 0, 0, GameDepthProcess);
  Passes(2);
  EXPECT_EQ(gRuns[0], 1);
  EXPECT_GE(gResult, 0) << "the sleep at the game's depth was refused";
  EXPECT_GT(gDepth, 2048u) << "the path is deeper than the 32-bit figure the creator passed";

  ProcCreate(nullptr, "deep", 2048, 0, 0, [](Proc* p) {
    // Frames 96 down to 0 make 97 of them, at least 97 * 1024 = 99328 bytes of stack.
    gResult = SleepAtDepth(p, 96);
    gRuns[1]++;
  });
  ProcSchedule();
  EXPECT_EQ(gRuns[1], 1) << "went on without sleeping";
  EXPECT_EQ(gResult, PROC_ERR_STACK);
}

void NegativeSleep(Proc* p) {
  gRuns[0]++;
  ProcControl(p, PROC_OP_SLEEP, -1);
  gRuns[0]++;
  ProcControl(p, PROC_OP_SLEEP_PASSES, 100);
}

TEST_F(ProcTest, WakeAllAndTheSanityCorrection) {
  uint32_t gameTime = 0;
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, reinterpret_cast<intptr_t>(&gameTime));
  ProcCreate(nullptr, "neg", 8192, 0, 0, NegativeSleep);
  ProcCreate(nullptr, "long", 8192, 0, 0, CountGameTime);
  ProcSchedule();
  // With the counter at 0, minus 16 units wraps to a wake time of 0xFFFFFFF0.
  ProcSchedule();  // -16 units is above 0xEFFFFFFF: corrected, run
  EXPECT_EQ(gRuns[0], 2);
  EXPECT_EQ(gRuns[1], 1);
  // gameTime stays at 0 and "long" is due at 32, so nothing but this call can wake it.
  ProcControl(nullptr, PROC_OP_WAKE_ALL, 0);
  ProcSchedule();
  EXPECT_EQ(gRuns[1], 2);
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, 0);
}

TEST_F(ProcTest, SmallOperations) {
  Proc* p = nullptr;
  ProcCreate(&p, "a-very-long-process-name", 4096, 0, 0x12345, EntryA);
  const char* name = nullptr;
  // The length counts the terminator: 15 kept characters plus one.
  EXPECT_EQ(ProcControl(p, PROC_OP_NAME, reinterpret_cast<intptr_t>(&name)), 16);
  EXPECT_STREQ(name, "a-very-long-pro");
  void* user = reinterpret_cast<void*>(0x1);
  // The process was created with no user data, so the size is 0 and the marker is replaced by
  // null.
  EXPECT_EQ(ProcControl(p, PROC_OP_USER_DATA, reinterpret_cast<intptr_t>(&user)), 0);
  EXPECT_EQ(user, nullptr);
  EXPECT_EQ(ProcControl(p, PROC_OP_GET_ID, 0), 0x12345);
  // The stored id is compared by its low 16 bits: 0x12345 is found as 0x2345. The argument is not
  // cut the same way, so asking for the full id finds nothing.
  EXPECT_EQ(ProcControl(nullptr, PROC_OP_ID_EXISTS, 0x2345), 1);
  EXPECT_EQ(ProcControl(nullptr, PROC_OP_ID_EXISTS, 0x12345), 0);
  for (int op : {0, 5, 19, -3}) EXPECT_EQ(ProcControl(p, op, 0), PROC_ERR_BAD_OP) << op;
  // A sleep asked for from outside the process sets the time but does not switch.
  EXPECT_EQ(ProcControl(p, PROC_OP_SLEEP_PASSES, 2), 0);
  EXPECT_EQ(ProcControl(p, PROC_OP_GET_TIME, 0), 2);
  EXPECT_EQ(ProcControl(nullptr, PROC_OP_SLEEP, 1), PROC_ERR_BAD_ARG);
}

TEST_F(ProcTest, NestedScheduleIsRefusedAndTheNameIsCurrent) {
  ProcCreate(nullptr, "nester", 8192, 0, 0, [](Proc* p) {
    gResult = ProcSchedule();
    // One variable carries both checks: a wrong current process or name overwrites the refusal
    // code with 1.
    if (ProcCurrent() != p || std::string(ProcCurrentName()) != "nester") gResult = 1;
  });
  ProcSchedule();
  EXPECT_EQ(gResult, PROC_ERR_NESTED);
  EXPECT_EQ(ProcCurrent(), nullptr);
  EXPECT_EQ(ProcCurrentName(), nullptr);
}

// Volatile keeps the compiler from working out the recursion limit, which lies far beyond what the
// stack can hold.
volatile int gDeepest = 1 << 30;
Proc* gVictim;
void Victim(Proc* p) {
  ProcControl(p, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(&Cleanup));
  for (;;) ProcControl(p, PROC_OP_SLEEP_PASSES, 1000);
}
void Assassin(Proc* p) {
  ProcControl(gVictim, PROC_OP_KILL, 0);
  gResult = ListedCount();  // still listed until the pass ends
  ProcControl(p, PROC_OP_SLEEP_PASSES, 1000);
}

TEST_F(ProcTest, ProcessKilledByAnotherIsFreedAtTheEndOfThatPass) {
  ProcCreate(&gVictim, "victim", 8192, 0, 0, Victim);
  // Victim registers its own cleanup, so it needs a pass of its own before the assassin is
  // created.
  ProcSchedule();
  ProcCreate(nullptr, "assassin", 8192, 0, 0, Assassin);
  ProcSchedule();
  EXPECT_EQ(gResult, 2);
  EXPECT_EQ(gCleanups, 1);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(ProcFindByName("victim"), nullptr);
}

TEST_F(ProcTest, FaultReportNamesTheCurrentProcess) {
  qtest::TempRoot root;
  root.make("ordwynuser/log/x");
  ProcCreate(nullptr, "reporter", 8192, 0, 0, [](Proc*) { SysLockup(4321); });
  ProcSchedule();
  SysLockup(4322);
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  size_t in = log.find("LOCKUP: 4321");
  size_t out = log.find("LOCKUP: 4322");
  ASSERT_NE(in, std::string::npos) << log;
  ASSERT_NE(out, std::string::npos) << log;
  EXPECT_NE(log.find("curProc reporter", in), std::string::npos);
  // The process name must come before the second report, which proves that it belongs to the first
  // one, made inside the process.
  EXPECT_LT(log.find("curProc reporter", in), out);
  EXPECT_NE(log.find("curProc <no>", out), std::string::npos);
}

__attribute__((noinline)) int Recurse(int n) {
  volatile char pad[1024];
  pad[0] = char(n);
  if (n >= gDeepest) return pad[0];
  // The addition after the call keeps each frame of over 1 KiB on the stack, so the recursion
  // really runs into the guard page.
  return Recurse(n + 1) + pad[0];
}

// Without the fixture no SetUp runs, so the statement calls ProcInit itself. It runs in a child
// process, and the crash leaves the other tests untouched.
TEST(ProcDeathTest, OverflowIntoTheGuardPageIsReported) {
  // This style starts the test binary afresh for the child instead of only forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ProcInit();
        ProcCreate(nullptr, "deep", 4096, 0, 0, [](Proc*) { gResult = Recurse(0); });
        ProcSchedule();
      },
      "Proc deep: stack overflow");
}

}  // namespace
