// The built game with the simulated WiFi adapter: its link has no address, so the attract's
// first pass waits with "Please Wait" and "Obtaining IP Address" in yellow until START. Then the
// built game with the simulated modem on its root and the stand-in gateway with MariaDB: the
// scheduled jobs' first examination sends the adjustments, ad list, server time, tournament,
// hardware report, IMEI and counter requests, the IMEI being the one the modem answered to the
// job's question. And the whole of it in a network namespace of the test's own, with the modem's
// signal bars on the coin page.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "boardsim.h"
#include "core/cryptstream.h"
#include "modem_sim.h"
#include "wifisim_adapter.h"
#include <X11/keysym.h>
#include "process_fixture.h"
#include "support/child.h"
#include "support/dbservers.h"

namespace {

using namespace apptest;

const char kUnit[] = "4242-QUENZ";  // the unit name from "/ordwynsys/unitnumber" 4242
const char kImei[] = "353456789012348";
constexpr int kJobsWaitMs = 90000;
// "Please Wait" and "Obtaining IP Address" in their yellow: well over a few stray pixels.
constexpr int kWaitTextPixels = 400;

struct Job {
  int number;
  std::string call;  // what its request leaves in the gateway's log
};

// The jobs of the first examination on an Ethernet or WiFi link that reach the gateway, the
// IMEI job with the modem's answer.
std::vector<Job> FirstExamination(const char* imei) {
  const std::string unit = std::string("'") + kUnit + "'";
  return {
      {2, "GAME_GetUnitAdjustmentsNoDesc(" + unit + ")"},
      {4, "QNDN_GetAdvertisementsForTitle(" + unit + ")"},
      {6, "QNDN_GetTimestamp()"},
      {7, "QNDN_GetTournamentStatus(" + unit + ")"},
      {8, "GAME_SubmitTelemetryData(" + unit},
      {12, "QNDN_SetIMEI(" + unit + ", '" + imei + "')"},
      {13, "GAME_SubmitMirrorAudit(" + unit},
  };
}

// The jobs whose calls the gateway's log does not hold yet, one a line.
std::string Missing(const std::vector<Job>& jobs, const std::string& log) {
  std::string left;
  for (const Job& j : jobs)
    if (log.find(j.call) == std::string::npos) left += "job " + std::to_string(j.number) + ": " + j.call + "\n";
  return left;
}

// The simulated I/O board, then the game in a 640x480 window with its draws counted.
void StartWithBoard(Game& game, BoardSim& board, Frames& frames) {
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r640x480", "-f16"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  ASSERT_TRUE(frames.Start(game.dpy, game.window));
}

// A root that names the gateway on 127.0.0.1 at port as its games host, with the unit number.
void NameTheGateway(Game& game, int port) {
  CopyDataFolder(game.root, "econf");
  game.root.write("ordwynsys/unitnumber", "4242\n");
  std::string names = "US_games_host=127.0.0.1\nUS_games_port=" + std::to_string(port) + "\n";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/servers.txt", names.data(), (int)names.size()), 0);
}

TEST(AppJobs, TheFirstExaminationSendsTheJobsOfTheLinkWithTheModemsImei) {
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  Game game(Game::kNoData);
  ASSERT_NO_FATAL_FAILURE(NameTheGateway(game, servers->port()));
  ModemSim* modem = ModemSimCreate(game.root.path().c_str());
  ASSERT_NE(modem, nullptr);
  ModemSimSetImei(modem, kImei);
  ModemSimStart(modem);
  BoardSim board(50);
  size_t logFrom = servers->Log().size();
  Frames frames;
  ASSERT_NO_FATAL_FAILURE(StartWithBoard(game, board, frames));
  ASSERT_TRUE(game.WaitForAttract()) << game.Log();

  const std::vector<Job> jobs = FirstExamination(kImei);
  auto missing = [&] { return Missing(jobs, servers->Log().substr(logFrom)); };
  bool allSent = game.WaitUntil([&] { return missing().empty(); }, kJobsWaitMs, 250);
  std::vector<std::string> asked = ModemSimCommands(modem);
  int status = game.Stop();
  std::string log = game.Log();
  ModemSimDestroy(modem);
  EXPECT_TRUE(allSent) << "not in the gateway's log:\n" << missing() << "log:\n" << log;
  // The IMEI job asked the modem itself, beside the start-up's question.
  EXPECT_NE(std::find(asked.begin(), asked.end(), "at+gsn"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "ati5"), asked.end());
  EXPECT_EQ(status, APP_EXIT_OK) << log;
  EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
}

// The yellow of the wait's two top lines anywhere on the window (the cabinet's portrait screen
// lies on its side in it).
int WaitYellow(const Game& game) { return CountColour(game, 0xffff00, 0.0f, 1.0f, 60); }

// The wait's yellow lines, then START (XTest) and their end; the picture of the wait goes to
// QUENDLE_SHOT_DIR (as `shotName`) when that is set.
struct WaitSeen {
  bool waits = false, skipped = false;
  int yellow = 0;
};
WaitSeen WaitThenStart(Game& game, const char* shotName) {
  WaitSeen w;
  w.waits = game.WaitUntil([&] { return (w.yellow = WaitYellow(game)) > kWaitTextPixels; }, kWaitMs, 100);
  if (const char* out = getenv("QUENDLE_SHOT_DIR")) WritePpm(std::string(out) + "/" + shotName, game.Read());
  game.Tap(XK_s);
  w.skipped = w.waits && game.WaitUntil([&] { return WaitYellow(game) == 0; }, kWaitMs, 100);
  return w;
}

TEST(AppJobs, TheWifiAdaptersWaitForAnAddressShowsUntilStart) {
  Game game;
  game.root.write("ordwynsys/dipsw/wifi_config", "");
  WifiSimConfig config;  // no ESSID, no access point: no address
  WifiSimAdapter adapter(config);
  ASSERT_EQ(adapter.Plug(), 0);
  BoardSim board(50);
  Frames frames;
  ASSERT_NO_FATAL_FAILURE(StartWithBoard(game, board, frames));
  // START skips the wait: the yellow lines go and the attract plays its passes.
  WaitSeen wait = WaitThenStart(game, "app_wifi_wait.ppm");
  bool plays = game.WaitForLog(std::regex("AtProc: pass [0-9]+ plays "));
  int status = game.Stop();
  adapter.Unplug();
  std::string log = game.Log();
  EXPECT_TRUE(wait.waits) << "no yellow wait lines (" << wait.yellow << " pixels); log:\n" << log;
  EXPECT_TRUE(wait.skipped) << "START did not end the wait";
  EXPECT_TRUE(plays) << log;
  EXPECT_EQ(status, APP_EXIT_OK) << log;
}

// ---- The whole game in a network of its own --------------------------------------------------------

// cuGreen's green (0.1, 0.85, 0.2), and nothing greyer.
bool BarGreen(const Rgb& p) { return p[1] >= 150 && p[0] <= 100 && p[2] <= 120; }
constexpr int kBarLinePixels = 2;  // a row or column of a bar: more than a stray pixel

// The bars stand side by side: the runs of rows and of columns that hold their green, the more of
// the two (the portrait screen lies on its side in the window).
int BarsShown(const Shot& shot) {
  if (shot.Empty()) return -1;
  std::vector<int> rows(size_t(shot.height)), cols(size_t(shot.width));
  for (int y = 0; y < shot.height; y++)
    for (int x = 0; x < shot.width; x++)
      if (BarGreen(shot.At(x, y))) rows[size_t(y)]++, cols[size_t(x)]++;
  auto runs = [](const std::vector<int>& line) {
    int n = 0;
    bool in = false;
    for (int c : line) {
      bool lit = c >= kBarLinePixels;
      n += lit && !in;
      in = lit;
    }
    return n;
  };
  return std::max(runs(rows), runs(cols));
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Tool(const char* rel) { return std::string(QUENDLE_TEST_BINARY_DIR) + rel; }

// The built game in a network namespace, as a cellular cabinet with a WiFi adapter sees it:
// tools/wifisim and tools/modemsim on its root with a "wifi_config", MariaDB and the gateway in
// the namespace. The adapter's link has no address, so the first pass waits in yellow until START;
// without an eth0 address the coin page shows the modem's 17 as 3 bars; the first examination
// sends the link's jobs, the IMEI job with the simulator's.
TEST(AppJobs, InItsOwnNetworkTheGameWaitsShowsTheModemsBarsAndSendsTheJobs) {
  if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root: this run is not root";
  Namespace ns;
  if (!ns.entered() || system("ip link set lo up >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "this machine does not let the test make a network namespace with its loopback";
  qtest::DbServers servers;
  ASSERT_TRUE(servers.Start()) << "MariaDB and the gateway did not start in the namespace";
  Game game(Game::kNoData);
  ASSERT_NO_FATAL_FAILURE(NameTheGateway(game, servers.port()));
  game.root.write("ordwynsys/dipsw/wifi_config", "");
  const std::string root = game.root.path();
  pid_t modem = qtest::SpawnChild({Tool("/tools/boardsim/modemsim"), root});
  pid_t wifi = qtest::SpawnChild({Tool("/tools/wifisimdev/wifisim"), root});
  ASSERT_GT(modem, 0);
  ASSERT_GT(wifi, 0);
  auto plugged = [&] {
    std::error_code ec;
    return Exists(root + "/dev/sierra2") && !std::filesystem::is_empty(root + "/dev/wifisim", ec) && !ec;
  };
  ASSERT_TRUE(WaitUntil(plugged)) << "the simulated modem and adapter are not under " << root;
  BoardSim board(50);
  Frames frames;
  ASSERT_NO_FATAL_FAILURE(StartWithBoard(game, board, frames));
  WaitSeen wait = WaitThenStart(game, "app_netns_wait.ppm");
  int bars = -1;
  Shot barShot;
  bool shown = wait.skipped &&
               game.WaitUntil([&] { return (bars = BarsShown(barShot = game.Read())) == 3; }, kWaitMs, 100);
  if (const char* out = getenv("QUENDLE_SHOT_DIR")) WritePpm(std::string(out) + "/app_netns_bars.ppm", barShot);
  const std::vector<Job> jobs = FirstExamination(kModemSimImei);
  bool allSent = game.WaitUntil([&] { return Missing(jobs, servers.Log()).empty(); }, kJobsWaitMs, 250);
  int status = game.Stop();
  qtest::EndChild(&wifi);
  qtest::EndChild(&modem);
  std::string log = game.Log();
  EXPECT_TRUE(wait.waits) << "no yellow wait lines (" << wait.yellow << " pixels); log:\n" << log;
  EXPECT_TRUE(wait.skipped) << "START did not end the wait";
  EXPECT_TRUE(shown) << "bars shown: " << bars << "; log:\n" << log;
  EXPECT_TRUE(allSent) << "not in the gateway's log:\n" << Missing(jobs, servers.Log()) << "log:\n" << log;
  EXPECT_EQ(status, APP_EXIT_OK) << log;
}

}  // namespace
