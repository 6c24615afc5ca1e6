// A child process counts and saves in a loop and is killed with SIGKILL at random moments; after
// every kill the store loads and no counter is below the last value the child reported as saved.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "aud_fixture.h"
#include "core/sys.h"

using namespace audtest;

namespace {

struct Report {
  int32_t games;  // audit block
  int32_t coins;  // coin block
};

// Runs in the child: counts until it is killed, reporting each value once its save is done.
[[noreturn]] void Saver(int out) {
  AudResetState();
  AudInit();
  AudLoadAllData();
  for (;;) {
    AudCountGamePlayed();
    AudSetCoinsIn((uint32_t)AudCoinWord(AUD_COIN_COINS_IN) % 1999 + 1);
    if (AudGetBlock(AUD_BLK_AUDIT)->dirty || AudGetBlock(AUD_BLK_COIN)->dirty) continue;
    Report r = {AudAuditWord(AUD_GAMES_STARTED), AudCoinWord(AUD_COIN_COINS_IN)};
    if (write(out, &r, sizeof r) != (ssize_t)sizeof r) _exit(1);
  }
}

// Runs in the child: counts as the menus do, handing the blocks over to the saver thread each
// time, and reports the counts of every fourth time once the saver says they are on the disk.
[[noreturn]] void QueueingSaver(int out) {
  AudResetState();
  AudInit();
  AudLoadAllData();
  for (uint32_t i = 1;; i++) {
    AudAuditWords()[AUD_GAMES_STARTED]++;
    AudCoinWords()[AUD_COIN_COINS_IN] = AudCoinWord(AUD_COIN_COINS_IN) % 1999 + 1;
    AudSetDirty(AUD_BLK_AUDIT);
    AudSetDirty(AUD_BLK_COIN);
    AudQueueDirty();
    if (i % 4 || AudSaveWait() != 0) continue;
    Report r = {AudAuditWord(AUD_GAMES_STARTED), AudCoinWord(AUD_COIN_COINS_IN)};
    if (write(out, &r, sizeof r) != (ssize_t)sizeof r) _exit(1);
  }
}

// Forks a child running body(write end), lets it send a random number of reports and kills it;
// the last report read. Fails the test when the child was not killed.
template <typename Body>
Report KillAfterReports(std::mt19937& rng, Report last, Body body) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe";
    return last;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    body(fds[1]);
  }
  close(fds[1]);
  int want = 1 + (int)(rng() % 6);
  Report r;
  for (int got = 0; got < want && read(fds[0], &r, sizeof r) == (ssize_t)sizeof r; got++) last = r;
  if (rng() % 2) sched_yield();
  kill(pid, SIGKILL);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Reports already in the pipe were saved before the kill too.
  while (read(fds[0], &r, sizeof r) == (ssize_t)sizeof r) last = r;
  close(fds[0]);
  return last;
}

}  // namespace

class CrashTest : public AudTest {};

TEST_F(CrashTest, KilledSaverNeverLosesAReportedCount) {
  std::mt19937 rng(20261231);
  Report last = {0, 0};
  for (int round = 0; round < 200; round++) {
    last = KillAfterReports(rng, last, Saver);
    Restart();
    ASSERT_GE(AudAuditWord(AUD_GAMES_STARTED), last.games) << "round " << round;
    ASSERT_EQ(AudGetBlock(AUD_BLK_AUDIT)->restored, 0) << "round " << round;
    ASSERT_EQ(AudGetBlock(AUD_BLK_COIN)->restored, 0) << "round " << round;
    // The coin count moves by one per save: it is the reported value or the one after it.
    int32_t coins = AudCoinWord(AUD_COIN_COINS_IN);
    ASSERT_TRUE(coins == last.coins || coins == last.coins % 1999 + 1)
        << "round " << round << " coins " << coins << " reported " << last.coins;
  }
  EXPECT_GE(last.games, 200);
}

// Killed while its saver thread writes rounds: every copy of every store is whole afterwards, and
// no count the saver reported saved is lost.
TEST_F(CrashTest, KilledWhileTheSaverThreadWritesKeepsEveryCopyWhole) {
  std::mt19937 rng(20260101);
  Report last = {0, 0};
  int32_t loadedBefore = 0;
  for (int round = 0; round < 100; round++) {
    last = KillAfterReports(rng, last, QueueingSaver);
    for (const auto& e : std::filesystem::directory_iterator(Dir())) {
      std::string name = e.path().filename().string();
      if (!name.ends_with(".aud")) continue;  // the spares may be torn
      std::string bytes = qtest::ReadFile(e.path().string());
      AudFileInfo info;
      ASSERT_EQ(AudCheckFile(name.c_str(), (const uint8_t*)bytes.data(), bytes.size(), &info),
                AUD_CHECK_OK)
          << "round " << round << " " << name;
    }
    Restart();
    int32_t games = AudAuditWord(AUD_GAMES_STARTED);
    ASSERT_GE(games, last.games) << "round " << round;
    ASSERT_GE(games, loadedBefore) << "round " << round;
    loadedBefore = games;
    ASSERT_EQ(AudGetBlock(AUD_BLK_AUDIT)->restored, 0) << "round " << round;
    ASSERT_EQ(AudGetBlock(AUD_BLK_COIN)->restored, 0) << "round " << round;
  }
  EXPECT_GE(last.games, 100);
}

// A child takes a trap and then a fatal signal through the system's real handlers; the next start
// finds both counts and keeps them.
TEST_F(CrashTest, SignalCountsOfAKilledProcessReachTheNextStart) {
  AudLoadAllData();
  AudCountTrap();  // one from this run, already saved
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SysInstallSignalHandlers();
    raise(SIGTRAP);  // the program goes on
    raise(SIGABRT);  // the program ends
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_EXCEPTIONS), 1);
  EXPECT_EQ(AudAuditWord(AUD_BAD_TRAPS), 2);
  Restart();  // counted once only
  EXPECT_EQ(AudAuditWord(AUD_EXCEPTIONS), 1);
  EXPECT_EQ(AudAuditWord(AUD_BAD_TRAPS), 2);
}
