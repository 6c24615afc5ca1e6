// The built game with the simulated WiFi adapter: its link has no address, so the attract's
// first pass waits with "Please Wait" and "Obtaining IP Address" in yellow until START. Then the
// built game with the simulated modem on its root and the stand-in gateway with MariaDB: the
// scheduled jobs' first examination sends the adjustments, ad list, server time, tournament,
// hardware report, IMEI and counter requests, the IMEI being the one the modem answered to the
// job's question.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

TEST(AppJobs, TheFirstExaminationSendsTheJobsOfTheLinkWithTheModemsImei) {
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "econf");
  game.root.write("ordwynsys/unitnumber", "4242\n");
  std::string names = "US_games_host=127.0.0.1\nUS_games_port=" + std::to_string(servers->port()) + "\n";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/servers.txt", names.data(), (int)names.size()), 0);
  ModemSim* modem = ModemSimCreate(game.root.path().c_str());
  ASSERT_NE(modem, nullptr);
  ModemSimSetImei(modem, kImei);
  ModemSimStart(modem);
  BoardSim board(50);
  ASSERT_EQ(board.Start(), 0);
  size_t logFrom = servers->Log().size();

  ASSERT_TRUE(game.Start({"-ws", "-r640x480", "-f16"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  Frames frames;
  ASSERT_TRUE(frames.Start(game.dpy, game.window));
  ASSERT_TRUE(game.WaitForAttract()) << game.Log();

  const std::string unit = std::string("'") + kUnit + "'";
  const std::vector<Job> jobs = {
      {2, "GAME_GetUnitAdjustmentsNoDesc(" + unit + ")"},
      {4, "QNDN_GetAdvertisementsForTitle(" + unit + ")"},
      {6, "QNDN_GetTimestamp()"},
      {7, "QNDN_GetTournamentStatus(" + unit + ")"},
      {8, "GAME_SubmitTelemetryData(" + unit},
      {12, "QNDN_SetIMEI(" + unit + ", '" + kImei + "')"},
      {13, "GAME_SubmitMirrorAudit(" + unit},
  };
  auto missing = [&] {
    std::string log = servers->Log().substr(logFrom), left;
    for (const Job& j : jobs)
      if (log.find(j.call) == std::string::npos) left += "job " + std::to_string(j.number) + ": " + j.call + "\n";
    return left;
  };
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

TEST(AppJobs, TheWifiAdaptersWaitForAnAddressShowsUntilStart) {
  Game game;
  game.root.write("ordwynsys/dipsw/wifi_config", "");
  WifiSimConfig config;  // no ESSID, no access point: no address
  WifiSimAdapter adapter(config);
  ASSERT_EQ(adapter.Plug(), 0);
  BoardSim board(50);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r640x480", "-f16"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  Frames frames;
  ASSERT_TRUE(frames.Start(game.dpy, game.window));
  int yellow = 0;
  bool waits = game.WaitUntil([&] { return (yellow = WaitYellow(game)) > kWaitTextPixels; }, kWaitMs, 100);
  Shot waiting = game.Read();
  if (const char* out = getenv("QUENDLE_SHOT_DIR")) WritePpm(std::string(out) + "/app_wifi_wait.ppm", waiting);
  // START skips the wait: the yellow lines go and the attract plays its passes.
  game.Tap(XK_s);
  bool skipped = game.WaitUntil([&] { return WaitYellow(game) == 0; }, kWaitMs, 100);
  bool plays = game.WaitForLog(std::regex("AtProc: pass [0-9]+ plays "));
  int status = game.Stop();
  adapter.Unplug();
  std::string log = game.Log();
  EXPECT_TRUE(waits) << "no yellow wait lines (" << yellow << " pixels); log:\n" << log;
  EXPECT_TRUE(skipped) << "START did not end the wait";
  EXPECT_TRUE(plays) << log;
  EXPECT_EQ(status, APP_EXIT_OK) << log;
}

}  // namespace
