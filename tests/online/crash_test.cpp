// Kept messages against crashes: a child process queues pay records and sends them to the test
// gateway while it is SIGKILLed at random points, a hundred times over the same root. Each
// record whose queueing returned must reach the database, none twice, and every coin audit line
// must have exactly one row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "audits/aud_records.h"
#include "audits/aud_store.h"
#include "core/clock.h"
#include "core/fs.h"
#include "gateway_client.h"
#include "online/net_requests.h"
#include "support/coinlines.h"
#include "support/dbservers.h"
#include "support/testroot.h"

namespace {

constexpr time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC
const char kUnit[] = "CRASHUNIT001";
constexpr int kKills = 100;
// Each child's records are numbered from its own block: a number names one attempt.
constexpr int kPerChild = 40;
constexpr int kBlock = 1000;
// How long past its chosen record a child runs before the kill.
constexpr int kMaxLingerUs = 3000;
constexpr int kReadyWaitSeconds = 60;

time_t gNow = kStart;
time_t FakeNow() { return gNow; }
int WallClock(int64_t* us) {
  *us = (int64_t)gNow * 1000000;
  return 0;
}

// The process state a start of the game gives: the audits loaded from the root, its unit.
bool LoadAudits() {
  AudResetState();
  if (AudInit() != 0) return false;
  AudLoadAllData();  // a fresh root has no managed adjustments yet: their defaults stand
  memset(AudUnitRecord(), 0, AUD_UNIT_RECORD_SIZE);
  memcpy(AudUnitRecord(), kUnit, sizeof kUnit);
  return true;
}

// The child: queues its block's records one a frame, reporting each number whose queueing
// returned on fd, and runs the client's frames until it is killed.
[[noreturn]] void Child(int block, int fd) {
  if (!LoadAudits()) {
    fprintf(stderr, "crash child: the audits did not load\n");
    _exit(1);
  }
  if (int rc = nettest::StartGatewayClient(qtest::DbServers::Get()); rc != 0) {
    fprintf(stderr, "crash child: the client did not start (%d)\n", rc);
    _exit(1);
  }
  uint64_t round = 1;
  for (int i = 0;; i++) {
    if (i < kPerChild) {
      int32_t number = block * kBlock + i;
      if (NetSubmitPayInfo("2027-01-15 08:00:00", 1, 0.25f, "Dollar", number) == 0 &&
          write(fd, &number, sizeof number) != (ssize_t)sizeof number)
        _exit(1);
    }
    NetEngineRound(round++);
    NetMsgLoop();
    usleep(100);
  }
}

// Reads the numbers a child reported until it has reported `until` of them or ended; false when
// neither came within the deadline.
bool ReadReports(int fd, std::set<int32_t>* got, size_t until) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kReadyWaitSeconds);
  size_t have = 0;
  while (have < until) {
    if (std::chrono::steady_clock::now() > end) return false;
    int32_t number;
    ssize_t n = read(fd, &number, sizeof number);
    if (n == 0) return true;  // it ended
    if (n != (ssize_t)sizeof number) return false;
    got->insert(number);
    have++;
  }
  return true;
}

TEST(CrashTest, KeptPayRecordsLandOnceAcrossAHundredKills) {
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  qtest::TempRoot root;
  root.write("ordwynuser/ssl/ca.pem", qtest::ReadFile(servers->caFile()));
  for (const char* dir : {"/ordwynuser/aud", "/ordwynuser/adj"}) ASSERT_EQ(FsMakePath(dir), 0);
  gNow = kStart;
  NetSetTimeSource(FakeNow);
  SysClockSetSource(WallClock);

  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::set<int32_t> reported;
  for (int run = 0; run < kKills; run++) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipeFds[0]);
      Child(run + 1, pipeFds[1]);
    }
    close(pipeFds[1]);
    // A random record to reach, then a random moment after it: before the start, within a
    // queueing, a send, a reply or a file's removal.
    size_t until = std::uniform_int_distribution<size_t>(0, kPerChild)(random);
    bool reached = ReadReports(pipeFds[0], &reported, until);
    usleep(std::uniform_int_distribution<useconds_t>(0, kMaxLingerUs)(random));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // What it reported between the kill and its end.
    int32_t number;
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    while (::read(pipeFds[0], &number, sizeof number) == (ssize_t)sizeof number) reported.insert(number);
    close(pipeFds[0]);
    ASSERT_TRUE(reached) << "child " << run << " stopped before record " << until;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child " << run << " ended by itself, status " << status;
  }
  ASSERT_FALSE(reported.empty());

  // The next start sends what the killed ones left.
  ASSERT_TRUE(LoadAudits());
  ASSERT_EQ(nettest::StartGatewayClient(servers), 0);
  uint64_t round = 1;
  bool drained = nettest::DrainClient(&round);
  nettest::StopGatewayClient();
  SysClockSetSource(nullptr);
  NetSetTimeSource(nullptr);
  AudResetState();
  ASSERT_TRUE(drained);

  // The database stores the number plus one.
  std::map<int32_t, int> rows;
  std::istringstream in(servers->Sql(std::string("SELECT sequence - 1, COUNT(*) FROM pay_info WHERE unit_id='") + kUnit +
                   "' GROUP BY sequence"));
  int32_t number;
  int count;
  int total = 0;
  while (in >> number >> count) rows[number] = count, total += count;
  for (int32_t n : reported) EXPECT_EQ(rows.count(n) ? rows[n] : 0, 1) << "record " << n;
  for (const auto& [n, c] : rows) EXPECT_EQ(c, 1) << "record " << n;
  // Every coin line has its row and every row its line, each once: a kill between a line and
  // its queueing is finished by the next start.
  std::map<long, int> lines = qtest::CoinAuditTrails(root.path() + "/ordwynuser/coinaud"), byTrail;
  std::istringstream trails(servers->Sql(std::string("SELECT trail, COUNT(*) FROM pay_info WHERE unit_id='") +
                                         kUnit + "' GROUP BY trail"));
  long trail;
  while (trails >> trail >> count) byTrail[trail] = count;
  for (const auto& [t, c] : lines) {
    EXPECT_EQ(c, 1) << "coin line of trail " << t;
    EXPECT_EQ(byTrail.count(t) ? byTrail[t] : 0, 1) << "rows of trail " << t;
  }
  for (const auto& [t, c] : byTrail) EXPECT_TRUE(lines.count(t)) << "row of trail " << t << " has no coin line";
  EXPECT_GE(total, (int)reported.size());
  printf("%zu records queued before their kill, %d rows, %zu coin lines\n", reported.size(), total, lines.size());
}

}  // namespace
