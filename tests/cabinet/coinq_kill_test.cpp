// The coin queue against kills: a child adds coins and runs the queue's frames while it is
// SIGKILLed at random points, over the same root. Its send hook stands in for the client and the
// database: a line per trail appended to a file, and a trail counted once. After every kill the
// coins stored (queue and pending batch) plus the coins landed equal the coins added: a batch
// lands once, never again under a new trail, and none is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "audits/adj.h"
#include "audits/aud_store.h"
#include "audits/money.h"
#include "audits/audits.h"
#include "cabinet/coinq.h"
#include "cabinet/inp.h"
#include "core/clock.h"
#include "support/testroot.h"

namespace {

constexpr int kKills = 40;
constexpr int kInputs = 3;
constexpr int kMaxRunUs = 60000;
constexpr int kReadyWaitSeconds = 60;
constexpr int kFlushFrames = COINQ_CHECK_EVERY * 4;

std::string gLanded;  // the stand-in database's file

struct Landed {
  int input, coins;
};

int LandPay(uint32_t trail, const char*, int kind, float money, const CurrencyRecord*, int) {
  char line[96];
  int n = snprintf(line, sizeof line, "%u %d %.4f\n", trail, kind, money);
  int fd = open(gLanded.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return -1;
  bool ok = write(fd, line, (size_t)n) == n && fsync(fd) == 0;
  close(fd);
  return ok ? 0 : -1;
}

// Each trail once (the database's rule); the same trail always carries the same coins.
bool ReadLanded(std::map<uint32_t, Landed>* out) {
  std::istringstream in(qtest::ReadFile(gLanded));
  std::string line;
  while (std::getline(in, line)) {
    unsigned trail;
    int kind;
    float money;
    if (sscanf(line.c_str(), "%u %d %f", &trail, &kind, &money) != 3) continue;
    int coins = (int)std::lround(money / CoinsToMoney(1));
    auto [it, fresh] = out->insert({trail, {kind, coins}});
    if (!fresh && (it->second.input != kind || it->second.coins != coins)) return false;
  }
  return true;
}

void Start() {
  AudResetState();
  AudInit();
  AudLoadAllData();
  const CabHooks hooks = {.netSubmitPayInfoTrail = LandPay};
  CabSetHooks(&hooks);
  CoinQueueInit();
}

[[noreturn]] void Child(int fd) {
  Start();
  for (int i = 0;; i++) {
    int32_t input = i % kInputs;
    CoinQueueAdd(input, 1);
    if (write(fd, &input, sizeof input) != (ssize_t)sizeof input) _exit(1);
    CoinQueueLoop();
  }
}

// The coins the stored queue and its pending batch still hold, by input, and the trails landed.
void Tally(int64_t held[kInputs], const std::map<uint32_t, Landed>& landed) {
  for (int i = 0; i < kInputs; i++) held[i] = CoinQueueSlots()[i];
  const CoinQueueBatch* b = CoinQueuePendingBatch();
  for (uint32_t i = 0; i < b->count; i++) {
    const CoinQueueEntry& e = b->entries[i];
    if (e.trail != 0 && !landed.count(e.trail) && e.input < kInputs) held[e.input] += e.coins;
  }
  for (const auto& [trail, l] : landed)
    if (l.input < kInputs) held[l.input] += l.coins;
}

TEST(CoinQueueKill, EachBatchLandsOnceAcrossKills) {
  qtest::TempRoot root;
  std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
  gLanded = root.path() + "/landed.txt";
  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int64_t added[kInputs] = {};
  int batches = 0;
  for (int run = 0; run < kKills; run++) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipeFds[0]);
      Child(pipeFds[1]);
    }
    close(pipeFds[1]);
    // Its first coin, then a random moment: within an add's save, a batch's store or a send.
    int32_t input;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kReadyWaitSeconds);
    bool first = false;
    while (!first && std::chrono::steady_clock::now() < end)
      if (read(pipeFds[0], &input, sizeof input) == (ssize_t)sizeof input) first = true, added[input]++;
    usleep(std::uniform_int_distribution<useconds_t>(0, kMaxRunUs)(random));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    while (read(pipeFds[0], &input, sizeof input) == (ssize_t)sizeof input) added[input]++;
    close(pipeFds[0]);
    ASSERT_TRUE(first) << "child " << run << " added no coin";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    // The start after the kill: what is held and landed is what was added, save a coin whose add
    // was stored but not reported.
    Start();
    std::map<uint32_t, Landed> landed;
    ASSERT_TRUE(ReadLanded(&landed)) << "a trail landed with other coins, after kill " << run;
    batches = (int)landed.size();
    int64_t held[kInputs];
    Tally(held, landed);
    for (int i = 0; i < kInputs; i++) {
      int64_t unreported = held[i] - added[i];
      ASSERT_TRUE(unreported == 0 || unreported == 1)
          << "input " << i << ": " << held[i] << " coins held or landed, " << added[i]
          << " added, after kill " << run;
      added[i] += unreported;
    }
  }

  // The last start sends what is left: every coin landed, once.
  Start();
  // Its start set the deadline to now: the first check sends a pending batch, the next the slots.
  for (int i = 0; i < kFlushFrames; i++) CoinQueueLoop();
  std::map<uint32_t, Landed> landed;
  ASSERT_TRUE(ReadLanded(&landed));
  int64_t sum[kInputs] = {};
  for (const auto& [trail, l] : landed) sum[l.input] += l.coins;
  for (int i = 0; i < kInputs; i++) EXPECT_EQ(sum[i], added[i]) << "input " << i;
  EXPECT_EQ(CoinQueuePendingBatch()->state, (uint32_t)COINQ_BATCH_NONE);
  EXPECT_GT(batches, 0);
  CabSetHooks(nullptr);
  AudResetState();
  printf("%d batches landed over %d kills\n", (int)landed.size(), kKills);
}

}  // namespace
