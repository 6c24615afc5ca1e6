// The process on a damaged data tree and at shutdown: a start that cannot set up the state
// machines says why once and tries again at the frame pace with its audits loaded, and a normal
// shutdown leaves every audit count on disk.
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "support/testroot.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

const char* kHeaderDir = "q7/ordwyndata/eheaders";
const char* kHeader = "core_statemachines_datatypes.h";

// The six words of a stored "rtimes" copy: 32-byte header, then the data.
std::vector<int32_t> RtimesWords(const std::string& file) {
  std::vector<int32_t> words;
  for (size_t off = 32; off + 4 <= file.size() && words.size() < 6; off += 4) {
    int32_t w;
    memcpy(&w, file.data() + off, 4);
    words.push_back(w);
  }
  return words;
}

TEST(AppDamagedData, ATruncatedTypeHeaderIsLoggedOnceAndRetriedOnceAFrame) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkDataExcept(root, "eheaders");
  std::string whole =
      qtest::ReadFile(std::string(QUENDLE_TEST_DATA_ROOT) + "/" + kHeaderDir + "/" + kHeader);
  ASSERT_GT(whole.size(), 64u);
  root.write(std::string(kHeaderDir) + "/" + kHeader, whole.substr(0, whole.size() / 2));
  int in = WatchFolder(root.path() + "/" + kHeaderDir, IN_OPEN);
  ASSERT_GE(in, 0);

  pid_t pid = Spawn(root.path(), x.display, {"-ws"});
  int width, height;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height);
  XCloseDisplay(dpy);
  // Every try opens the header once. Events read together are counted together: the read that
  // ends the first batch lies before the next try, so from there on `tries - 2` swaps lie between
  // the two reads, each at least one frame time after the last.
  int64_t firstUs = 0, lastUs = 0;
  int first = mapped ? WaitForFileEvents(in, pid, kHeader, &firstUs) : 0;
  int tries = 0;
  const int kTries = 30;
  while (first > 0 && tries < kTries) {
    int n = WaitForFileEvents(in, pid, kHeader, &lastUs);
    if (n == 0) break;
    tries += n;
  }
  close(in);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid), APP_EXIT_OK);
  ASSERT_TRUE(mapped) << root.read(kLog);
  ASSERT_GE(tries, kTries) << "the start stopped being tried; log:\n" << root.read(kLog);
  const int64_t kFrameUs = 16000;  // the timed frame is 16.7 ms
  EXPECT_GE(lastUs - firstUs, (tries - 2) * kFrameUs) << tries << " tries";

  auto lines = LogMessages(root.read(kLog));
  EXPECT_EQ(CountOf(lines, std::regex(R"(SmInit\(\): /q7/ordwyndata/eheaders/core_statemachines_datatypes\.h is damaged or cut short \(-9295\))")),
            1u) << root.read(kLog);
  EXPECT_EQ(CountOf(lines, std::regex(R"(GameStart\(\): ResStartup\(\) FAILED! \(-9295\).*)")), 1u);
  EXPECT_EQ(CountOf(lines, std::regex("(SmInit|GameStart).*")), 2u);
  // The audits were loaded at the first try and saved by the shutdown.
  EXPECT_EQ(RtimesWords(root.read("ordwynuser/aud/rtimes.000.aud")).size(), 6u);
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete")), std::string::npos);
}

TEST(AppShutdown, ResetStampsThatOnlyLiveInMemorySurviveSigterm) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  root.make("ordwynuser/aud/.");
  const std::string audDir = root.path() + "/ordwynuser/aud";
  int32_t before = int32_t(time(nullptr));

  // A fresh store is restored to its defaults at load and stamps every reset time; the "rtimes"
  // block is not saved by the frames, so only the shutdown writes the stamps.
  int in = WatchFolder(audDir, IN_MOVED_TO | IN_CLOSE_WRITE);
  ASSERT_GE(in, 0);
  pid_t pid = Spawn(root.path(), x.display, {"-ws"});
  bool loaded = WaitForFileEvents(in, pid, "rtimes.000.aud") > 0;
  close(in);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid), APP_EXIT_OK);
  int32_t after = int32_t(time(nullptr));
  ASSERT_TRUE(loaded) << root.read(kLog);
  std::vector<int32_t> stamps = RtimesWords(root.read("ordwynuser/aud/rtimes.000.aud"));
  ASSERT_EQ(stamps.size(), 6u);
  for (int word = 1; word <= 5; word++) {
    EXPECT_GE(stamps[word], before) << "word " << word;
    EXPECT_LE(stamps[word], after) << "word " << word;
  }

  // The next start finds every block whole and keeps the stamps.
  in = WatchFolder(audDir, IN_OPEN);
  ASSERT_GE(in, 0);
  pid = Spawn(root.path(), x.display, {"-ws"});
  loaded = WaitForFileEvents(in, pid, "rtimes.000.aud") > 0;
  close(in);
  kill(pid, SIGINT);
  EXPECT_EQ(WaitExit(pid), APP_EXIT_OK);
  XCloseDisplay(dpy);
  ASSERT_TRUE(loaded);
  for (const char* copy : {"000", "001", "002"})
    EXPECT_EQ(RtimesWords(root.read(std::string("ordwynuser/aud/rtimes.") + copy + ".aud")), stamps) << copy;
  auto lines = LogMessages(root.read(kLog));
  size_t second = IndexOf(lines, std::regex("Welcome to Quendle"), IndexOf(lines, std::regex("Shutdown complete")));
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex(".*restored to default.*"), second), std::string::npos)
      << root.read(kLog);
}

// The watchdog count lives in "audit", which no frame saves: only the chain's flush keeps a count
// made since the last save. Run in process, since nothing a process test can send changes it.
TEST(AppShutdown, TheChainSavesABlockThatNoFrameSaves) {
  qtest::TempRoot root;
  root.make("ordwynuser/aud/.");
  SysGetState()->audDir[0] = 0;  // the default folder under this root
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();  // a fresh store: every block restored to its defaults
  ASSERT_TRUE(AudIsLoaded());
  int32_t count = AudAuditWords()[AUD_WATCHDOGS] + 7;
  AudAuditWords()[AUD_WATCHDOGS] = count;
  AudSetDirty(AUD_BLK_AUDIT);
  AppShutdownChain();
  // The chain has closed the system layer, so the copies are read as bytes: the header, then the
  // words.
  for (const char* copy : {"000", "001", "002"}) {
    std::string file = root.read(std::string("ordwynuser/aud/audit.") + copy + ".aud");
    ASSERT_GE(file.size(), size_t(AUD_HEADER_SIZE + 4)) << copy;
    int32_t stored;
    memcpy(&stored, file.data() + AUD_HEADER_SIZE + 4 * AUD_WATCHDOGS, 4);
    EXPECT_EQ(stored, count) << copy;
  }
}

}  // namespace
