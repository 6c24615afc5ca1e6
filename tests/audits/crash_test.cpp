// A child process counts and saves in a loop and is killed with SIGKILL at random moments; after
// every kill the store loads and no counter is below the last value the child reported as saved.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

class CrashTest : public AudTest {};

TEST_F(CrashTest, KilledSaverNeverLosesAReportedCount) {
  std::mt19937 rng(20261231);
  Report last = {0, 0};
  int kills = 0;
  for (int round = 0; round < 200; round++) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Saver(fds[1]);
    }
    close(fds[1]);
    // Let the child get through a random number of saves, then kill it wherever it is.
    int want = 1 + (int)(rng() % 6);
    Report r;
    for (int got = 0; got < want && read(fds[0], &r, sizeof r) == (ssize_t)sizeof r; got++) last = r;
    if (rng() % 2) sched_yield();
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) kills++;
    // Reports already in the pipe were saved before the kill too.
    while (read(fds[0], &r, sizeof r) == (ssize_t)sizeof r) last = r;
    close(fds[0]);

    Restart();
    ASSERT_GE(AudAuditWord(AUD_GAMES_STARTED), last.games) << "round " << round;
    ASSERT_EQ(AudGetBlock(AUD_BLK_AUDIT)->restored, 0) << "round " << round;
    ASSERT_EQ(AudGetBlock(AUD_BLK_COIN)->restored, 0) << "round " << round;
    // The coin count moves by one per save: it is the reported value or the one after it.
    int32_t coins = AudCoinWord(AUD_COIN_COINS_IN);
    ASSERT_TRUE(coins == last.coins || coins == last.coins % 1999 + 1)
        << "round " << round << " coins " << coins << " reported " << last.coins;
  }
  EXPECT_EQ(kills, 200);
  EXPECT_GE(last.games, 200);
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
