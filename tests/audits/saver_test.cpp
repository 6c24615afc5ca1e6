// Saves off the main thread: a hand-over returns while the disk is busy, a newer snapshot replaces
// one still waiting, the dirty blocks of a flush share one round with one folder sync, and a
// process that exits waits for its last round.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "aud_fixture.h"

using namespace audtest;

namespace {

// The POSIX file operations, counted, with a gate that holds every write of a file while shut.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool shut = false;
  int waiting = 0;
  bool slow = false;  // the next write takes kSlowWrite once the gate lets it through
  std::atomic<int> opens{0}, writes{0}, syncs{0}, writeOuts{0}, syncDirs{0};
  std::map<void*, std::string> names;  // of the files open for writing
  // The spares each round wrote, one list per round, the running one last.
  std::vector<std::vector<std::string>> rounds{1};
};
Gate* gGate;
constexpr auto kDeadline = std::chrono::seconds(60);
// Longer than a process takes to end when nothing holds it back, so that a round still running
// then dies with it. (Only a missing wait can make it matter, and then a slower end can only hide
// the fault, never report one that is not there.)
constexpr auto kSlowWrite = std::chrono::seconds(2);

void* CountedOpenWrite(void* folder, const char* name) {
  gGate->opens++;
  void* f = AudPosixIo()->openWrite(folder, name);
  std::lock_guard<std::mutex> lock(gGate->m);
  if (f) gGate->names[f] = name;
  return f;
}
long GatedWrite(void* f, const void* data, size_t n) {
  {
    std::unique_lock<std::mutex> lock(gGate->m);
    gGate->waiting++;
    gGate->cv.notify_all();
    gGate->cv.wait_for(lock, kDeadline, [] { return !gGate->shut; });
    gGate->waiting--;
  }
  if (gGate->slow) {
    gGate->slow = false;
    std::this_thread::sleep_for(kSlowWrite);
  }
  gGate->writes++;
  {
    std::lock_guard<std::mutex> lock(gGate->m);
    gGate->rounds.back().push_back(gGate->names[f]);
  }
  return AudPosixIo()->write(f, data, n);
}
int CountedSync(void* f) {
  gGate->syncs++;
  return AudPosixIo()->sync(f);
}
int CountedWriteOut(void* f) {
  gGate->writeOuts++;
  return AudPosixIo()->writeOut(f);
}
int CountedSyncFolder(void* folder) {
  gGate->syncDirs++;
  {
    std::lock_guard<std::mutex> lock(gGate->m);
    if (!gGate->rounds.back().empty()) gGate->rounds.emplace_back();
  }
  return AudPosixIo()->syncFolder(folder);
}

void OpenTheGate() {
  std::lock_guard<std::mutex> lock(gGate->m);
  gGate->shut = false;
  gGate->cv.notify_all();
}

}  // namespace

class AsyncSaveTest : public AudTest {
 protected:
  Gate gate;
  AudIo io = *AudPosixIo();
  void SetUp() override {
    AudTest::SetUp();
    gGate = &gate;
    io.openWrite = CountedOpenWrite;
    io.write = GatedWrite;
    io.sync = CountedSync;
    io.writeOut = CountedWriteOut;
    io.syncFolder = CountedSyncFolder;
    AudSetIo(&io);
    AudLoadAllData();
  }
  void TearDown() override {
    SetShut(false);
    AudTest::TearDown();
    gGate = nullptr;
  }
  void SetShut(bool shut) {
    if (!shut) return OpenTheGate();
    std::lock_guard<std::mutex> lock(gate.m);
    gate.shut = true;
  }
  bool RoundAtTheGate() {
    std::unique_lock<std::mutex> lock(gate.m);
    return gate.cv.wait_for(lock, kDeadline, [&] { return gate.waiting > 0; });
  }
  void ResetCounts() { gate.opens = gate.writes = gate.syncs = gate.writeOuts = gate.syncDirs = 0; }
  uint32_t CoinsInCopy(const char* copy) { return Le32(Read(copy), 32 + 4 * AUD_COIN_COINS_IN); }
};

TEST_F(AsyncSaveTest, HandOverReturnsWhileTheDiskIsBusyAndTheNewestSnapshotWins) {
  ResetCounts();
  SetShut(true);
  AudCoinWords()[AUD_COIN_COINS_IN] = 1;
  ASSERT_EQ(AudQueueBlock(AUD_BLK_COIN), 0);
  ASSERT_TRUE(RoundAtTheGate());  // the saver thread is stuck writing snapshot 1
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 0);
  EXPECT_EQ(AudBlockUnsaved(AUD_BLK_COIN), 1);
  // Both return at once; 3 replaces 2 while it waits for the next round.
  AudCoinWords()[AUD_COIN_COINS_IN] = 2;
  ASSERT_EQ(AudQueueBlock(AUD_BLK_COIN), 0);
  AudCoinWords()[AUD_COIN_COINS_IN] = 3;
  ASSERT_EQ(AudQueueBlock(AUD_BLK_COIN), 0);
  AudCoinWords()[AUD_COIN_COINS_IN] = 4;  // a change after the last hand-over
  AudSetDirty(AUD_BLK_COIN);
  SetShut(false);
  EXPECT_EQ(AudSaveWait(), 0);
  EXPECT_EQ(gate.writes, 6);  // two rounds of three copies
  for (const char* c : {"coin.000", "coin.001", "coin.002"}) EXPECT_EQ(CoinsInCopy(c), 3u) << c;
  EXPECT_EQ(AudBlockUnsaved(AUD_BLK_COIN), 1);  // 4 is not on the disk
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->saveErrors, 0);
  Restart();
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 3);
}

TEST_F(AsyncSaveTest, FlushOfEveryBlockIsOneRoundWithOneFolderSync) {
  auto flushAll = [] {
    for (int b = 0; b < AUD_BLOCK_COUNT; b++) AudSetDirty(b);
    return AudFlushAll();
  };
  // Every spare is there after the first; after the second every spare and copy is open.
  ASSERT_EQ(flushAll(), 0);
  ASSERT_EQ(flushAll(), 0);
  ResetCounts();
  AudAuditWords()[AUD_GAMES_STARTED] = 41;
  ASSERT_EQ(flushAll(), 0);
  EXPECT_EQ(gate.opens, 0);  // the files kept open from the last round
  EXPECT_EQ(gate.writes, 3 * AUD_BLOCK_COUNT);
  EXPECT_EQ(gate.syncDirs, 1);
  if (AudPosixIo()->flushCovers(Dir().c_str())) {
    // Spares written over in place: written out, and one flush for all of them.
    EXPECT_EQ(gate.writeOuts, 3 * AUD_BLOCK_COUNT);
    EXPECT_EQ(gate.syncs, 1);
  } else {
    EXPECT_EQ(gate.syncs, 3 * AUD_BLOCK_COUNT);
  }
  for (int b = 0; b < AUD_BLOCK_COUNT; b++) EXPECT_EQ(AudBlockUnsaved(b), 0) << b;
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), 41);
}

// The saver thread wakes at the end of every round, also one that a waiting caller ran; a flush
// that hands its blocks over right after one must still be one round, however the threads run.
TEST_F(AsyncSaveTest, FlushIsOneRoundWhileTheSaverThreadWakes) {
  ASSERT_EQ(AudQueueBlock(AUD_BLK_COIN), 0);  // the saver thread is up from here on
  ASSERT_EQ(AudSaveWait(), 0);
  gate.rounds.assign(1, {});
  constexpr int kFlushes = 200;
  const std::string adjustDef = "adjustdef.000.aud.tmp";
  const std::string pTrail = "pTrailId.002.aud.tmp";
  for (int k = 0; k < kFlushes; k++) {
    AudAuditWords()[AUD_GAMES_STARTED] = k;
    ASSERT_EQ(AudTouch(AUD_BLK_COIN), 0);  // a round on this thread; its end wakes the saver's
    for (int b = 0; b < AUD_BLOCK_COUNT; b++) AudSetDirty(b);
    ASSERT_EQ(AudFlushAll(), 0);
    std::lock_guard<std::mutex> lock(gate.m);
    // The flush's first and last blocks in the table were written by the same round.
    int first = -1, last = -1;
    for (size_t r = 0; r < gate.rounds.size(); r++)
      for (const std::string& p : gate.rounds[r]) {
        if (p == adjustDef) first = (int)r;
        if (p == pTrail) last = (int)r;
      }
    ASSERT_GE(first, 0);
    ASSERT_EQ(first, last) << "flush " << k << " took " << gate.rounds.size() - 1 << " rounds";
    gate.rounds.assign(1, {});
  }
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), kFlushes - 1);
}

TEST_F(AsyncSaveTest, ProcessThatExitsWaitsForItsLastRound) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    AudCoinWords()[AUD_COIN_COINS_IN] = 77;
    gate.slow = true;
    SetShut(true);
    int r = AudQueueBlock(AUD_BLK_COIN);
    if (!RoundAtTheGate()) _exit(2);
    // The round stays at the gate until the exit has begun: the exit handlers registered last
    // run first.
    atexit(OpenTheGate);
    exit(r == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  Restart();
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 77);
}
