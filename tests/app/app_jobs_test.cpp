// The built game with the simulated modem on its root and the stand-in gateway with MariaDB: the
// scheduled jobs' first examination sends the adjustments, ad list, server time, tournament,
// hardware report, IMEI and counter requests, the IMEI being the one the modem answered to the
// job's question.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "boardsim.h"
#include "core/cryptstream.h"
#include "modem_sim.h"
#include "process_fixture.h"
#include "support/dbservers.h"

namespace {

using namespace apptest;

const char kUnit[] = "4242-QUENZ";  // the unit name from "/ordwynsys/unitnumber" 4242
const char kImei[] = "353456789012348";
constexpr int kJobsWaitMs = 90000;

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

}  // namespace
