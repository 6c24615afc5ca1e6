// The process on a damaged data tree and at shutdown: a start that cannot set up the state
// machines, or an attract scene that cannot be read, says why once and is tried again at the
// frame pace; a damaged clip shows nothing; a long load gives way to SIGTERM; and a normal
// shutdown leaves every audit count on disk. A damaged data file first fails the start-up
// check, whose warning START passes.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "core/cryptstream.h"
#include "support/testroot.h"
#include "process_fixture.h"
#include <X11/keysym.h>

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

const char* kSceneDir = "q7/ordwyndata/etool2/scenes/ordwynattract";
const int64_t kFrameUs = 16000;  // the timed frame is 16.7 ms

// The tries of something the child opens once per try, counted by the opens of `name` until
// `want` have come or the child stops trying. Events read together are counted together: the
// read that ends the first batch lies before the next try, so from there on `count - 2` frames
// lie between the two reads, each at least one frame time after the last.
struct Tries {
  int count = 0;
  int64_t firstUs = 0, lastUs = 0;
  bool AtFramePace() const { return lastUs - firstUs >= (count - 2) * kFrameUs; }
};
// A damaged data file fails the start-up check: the data-file warning stands until START, then
// attract plays. START is tapped until the log shows the attract pass.
bool PastFileWarning(Game& game) {
  static const std::regex kWarned("GameStart\\(\\): \\.cf file check produced errors\\.");
  static const std::regex kPass("AtProc: pass \\d+ plays");
  if ((!game.window && !game.WaitForWindow()) || !game.WaitForLog(kWarned)) return false;
  return game.WaitUntil([&] {
    if (std::regex_search(game.Log(), kPass)) return true;
    game.Tap(XK_s);
    return false;
  }, kWaitMs, 250);
}

Tries CountTries(int inotifyFd, pid_t pid, const char* name, int want) {
  Tries t;
  int first = WaitForFileEvents(inotifyFd, pid, name, &t.firstUs);
  while (first > 0 && t.count < want) {
    int n = WaitForFileEvents(inotifyFd, pid, name, &t.lastUs);
    if (n == 0) break;
    t.count += n;
  }
  return t;
}

TEST(AppDamagedData, ATruncatedTypeHeaderIsLoggedOnceAndRetriedOnceAFrame) {
  Game game(Game::kNoData);
  LinkDataExcept(game.root, "eheaders");
  std::string whole =
      qtest::ReadFile(std::string(QUENDLE_TEST_DATA_ROOT) + "/" + kHeaderDir + "/" + kHeader);
  ASSERT_GT(whole.size(), 64u);
  game.root.write(std::string(kHeaderDir) + "/" + kHeader, whole.substr(0, whole.size() / 2));
  int in = WatchFolder(game.root.path() + "/" + kHeaderDir, IN_OPEN);
  ASSERT_GE(in, 0);

  ASSERT_TRUE(game.Start({"-ws"}));
  bool mapped = game.WaitForWindow();
  // Every try opens the header once.
  const int kTries = 30;
  Tries tries = mapped ? CountTries(in, game.pid, kHeader, kTries) : Tries{};
  close(in);
  EXPECT_EQ(game.Stop(), APP_EXIT_OK);
  ASSERT_TRUE(mapped) << game.Log();
  ASSERT_GE(tries.count, kTries) << "the start stopped being tried; log:\n" << game.Log();
  EXPECT_TRUE(tries.AtFramePace()) << tries.count << " tries in " << tries.lastUs - tries.firstUs << " us";

  auto lines = game.LogLines();
  EXPECT_EQ(CountOf(lines, std::regex(R"(SmInit\(\): /q7/ordwyndata/eheaders/core_statemachines_datatypes\.h is damaged or cut short \(-9295\))")),
            1u) << game.Log();
  EXPECT_EQ(CountOf(lines, std::regex(R"(GameStart\(\): ResStartup\(\) FAILED! \(-9295\).*)")), 1u);
  EXPECT_EQ(CountOf(lines, std::regex("(SmInit|GameStart).*")), 2u);
  // The audits were loaded at the first try and saved by the shutdown.
  EXPECT_EQ(RtimesWords(game.root.read("ordwynuser/aud/rtimes.000.aud")).size(), 6u);
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete")), std::string::npos);
}

// The attract scene's description is no data file (not enciphered): each pass tries it again, a
// frame apart, and the log has one line for the pass, the file and the failure.
TEST(AppDamagedData, AnUnreadableAttractSceneIsLoggedOnceAndRetriedOnceAFrame) {
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "etool2");
  game.root.write(std::string(kSceneDir) + "/ordwynattract.xml", "<body>written by hand</body>");
  int in = WatchFolder(game.root.path() + "/" + kSceneDir, IN_OPEN);
  ASSERT_GE(in, 0);
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly}));
  ASSERT_TRUE(PastFileWarning(game)) << game.Log();
  const int kTries = 30;
  Tries tries = CountTries(in, game.pid, "ordwynattract.xml", kTries);
  close(in);
  EXPECT_EQ(game.Stop(), APP_EXIT_OK);
  ASSERT_GE(tries.count, kTries) << "the scene stopped being tried; log:\n" << game.Log();
  EXPECT_TRUE(tries.AtFramePace()) << tries.count << " tries in " << tries.lastUs - tries.firstUs << " us";
  auto lines = game.LogLines();
  EXPECT_EQ(CountOf(lines, std::regex("AtProc: pass \\d+ plays ordwynattract")), 1u) << game.Log();
  EXPECT_EQ(CountOf(lines, std::regex("/q7/ordwyndata/etool2/scenes/ordwynattract/ordwynattract\\.xml: "
                                      "cannot be deciphered .*, not read")),
            1u) << game.Log();
  EXPECT_EQ(CountOf(lines, std::regex("GameSceneLoad error: could not load scene ordwynattract")), 1u);
  EXPECT_EQ(CountOf(lines, std::regex("DiagCheckAllFiles\\(\\): error in scene file scenes/ordwynattract/ordwynattract\\.xml\\.")), 1u);
  EXPECT_EQ(CountOf(lines, std::regex(".*ordwynattract.*")), 4u) << game.Log();
}

// The attract scene's clip with its first codec header overwritten: its screen is not drawn (it
// would show the stand-in picture through the video program, a green square over the world),
// and the log names the clip.
TEST(AppDamagedData, ADamagedClipShowsNothingAndIsNamedOnce) {
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "hd_pc");
  const std::string file = "q7/ordwyndata/hd_pc/ordwynattract.q7";
  std::string bytes = game.root.read(file);
  size_t ogg = bytes.find("OggS");
  ASSERT_NE(ogg, std::string::npos);
  const size_t kPageHeader = 28, kDamaged = 40;  // the first page's header, then the packet
  for (size_t i = ogg + kPageHeader; i < ogg + kPageHeader + kDamaged; i++) bytes[i] = char(~bytes[i]);
  game.root.write(file, bytes);

  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-f"}));
  bool mapped = game.WaitForWindow() && PastFileWarning(game);
  const std::regex told("ordwynalpha: clip cannot be played .*its screen vidscreen is hidden");
  bool seen = mapped && game.WaitUntil([&] { return CountOf(game.LogLines(), told) > 0; });
  // Frames after the start of the clip: the world is drawn (a third of the window lit), and the
  // stand-in's green square (a quarter of the window) is not: green pixels of thin lines (the
  // debug axes) stay far under a hundredth.
  int shots = 0, green = 0, lit = 0;
  const int kShots = 5;
  if (seen)
    game.WaitUntil([&] {
      Shot s = game.Read();
      if (s.Empty()) return true;
      lit = s.Count([](const Rgb& p) { return p[0] + p[1] + p[2] > 60; });
      if (lit * 3 < game.width * game.height) return false;
      shots++;
      green = std::max(green, s.Count([](const Rgb& p) { return p[1] > 90 && p[1] < 180 && p[0] < 40 && p[2] < 40; }));
      return shots == kShots;
    }, kWaitMs, 0);
  EXPECT_EQ(game.Stop(), APP_EXIT_OK);
  ASSERT_TRUE(mapped) << game.Log();
  ASSERT_TRUE(seen) << game.Log();
  ASSERT_EQ(shots, kShots) << "the world was not drawn (" << lit << " pixels lit)";
  EXPECT_LT(green, game.width * game.height / 100);
  EXPECT_EQ(CountOf(game.LogLines(), std::regex("ordwynalpha: .*")), 1u) << game.Log();
}

// The attract scene names 300,000 actor groups, each the same empty file: SIGTERM during their
// reading ends the process, with the rest left unread.
TEST(AppDamagedData, SigtermEndsALongLoad) {
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "etool2");
  const int kGroups = 300000;
  std::string scene = "<body><actor_groups>\n";
  for (int i = 0; i < kGroups; i++) scene += "<name>empty</name>\n";
  scene += "</actor_groups></body>";
  const std::string dir = std::string("/") + kSceneDir;
  ASSERT_EQ(FsWriteCipherFile((dir + "/ordwynattract.xml").c_str(), scene.data(), int(scene.size())), 0);
  const char kEmpty[] = "<body></body>";
  ASSERT_EQ(FsWriteCipherFile((dir + "/empty.xml").c_str(), kEmpty, int(sizeof kEmpty - 1)), 0);
  int in = WatchFolder(game.root.path() + dir, IN_OPEN);
  ASSERT_GE(in, 0);
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly}));
  ASSERT_TRUE(PastFileWarning(game)) << game.Log();
  int reads = WaitForFileEvents(in, game.pid, "empty.xml");
  bool loading = reads > 0;
  kill(game.pid, SIGTERM);
  // The reads until the child has gone.
  for (int n; loading && (n = WaitForFileEvents(in, game.pid, "empty.xml")) > 0;) reads += n;
  close(in);
  EXPECT_EQ(game.Wait(), APP_EXIT_OK);
  ASSERT_TRUE(loading) << game.Log();
  EXPECT_LT(reads, kGroups / 10) << "the load went on after SIGTERM";
  EXPECT_NE(IndexOf(game.LogLines(), std::regex("Shutdown complete")), std::string::npos);
}

TEST(AppShutdown, ResetStampsThatOnlyLiveInMemorySurviveSigterm) {
  Game game;
  game.root.make("ordwynuser/aud/.");
  const std::string audDir = game.root.path() + "/ordwynuser/aud";
  int32_t before = int32_t(time(nullptr));

  // A fresh store is restored to its defaults at load and stamps every reset time; the "rtimes"
  // block is not saved by the frames, so only the shutdown writes the stamps.
  int in = WatchFolder(audDir, IN_MOVED_TO | IN_CLOSE_WRITE);
  ASSERT_GE(in, 0);
  ASSERT_TRUE(game.Start({"-ws"}));
  bool loaded = WaitForFileEvents(in, game.pid, "rtimes.000.aud") > 0;
  close(in);
  EXPECT_EQ(game.Stop(), APP_EXIT_OK);
  int32_t after = int32_t(time(nullptr));
  ASSERT_TRUE(loaded) << game.Log();
  std::vector<int32_t> stamps = RtimesWords(game.root.read("ordwynuser/aud/rtimes.000.aud"));
  ASSERT_EQ(stamps.size(), 6u);
  for (int word = 1; word <= 5; word++) {
    EXPECT_GE(stamps[word], before) << "word " << word;
    EXPECT_LE(stamps[word], after) << "word " << word;
  }

  // The next start finds every block whole and keeps the stamps.
  in = WatchFolder(audDir, IN_OPEN);
  ASSERT_GE(in, 0);
  ASSERT_TRUE(game.Start({"-ws"}));
  loaded = WaitForFileEvents(in, game.pid, "rtimes.000.aud") > 0;
  close(in);
  EXPECT_EQ(game.Stop(SIGINT), APP_EXIT_OK);
  ASSERT_TRUE(loaded);
  for (const char* copy : {"000", "001", "002"})
    EXPECT_EQ(RtimesWords(game.root.read(std::string("ordwynuser/aud/rtimes.") + copy + ".aud")), stamps) << copy;
  auto lines = game.LogLines();
  size_t second = IndexOf(lines, std::regex("Welcome to Quendle"), IndexOf(lines, std::regex("Shutdown complete")));
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex(".*restored to default.*"), second), std::string::npos)
      << game.Log();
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
