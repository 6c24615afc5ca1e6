// One game through the simulated JAMMA board, in the built process at a fixed frame step: the
// board simulator (tools/boardsim/jammasim) runs a script that drops four coins once the game's
// driver has the board, and presses start once they are booked; nobody moves the absent spinner, so the blocks drop as the game's
// flow drops them until the game ends; the award goes to the board's dispenser, which pays it
// ticket by ticket. The store is seeded with fixed tickets and a joystick calibration centred on
// the absent spinner's readings. After SIGTERM the audits must match the board's own counts of
// tickets paid and meter pulses.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "process_fixture.h"
#include "support/child.h"

namespace {

using namespace apptest;

constexpr int kTickets = 5;
constexpr int kGameWaitMs = 800000;  // the whole game under the sanitizers' slower frames
// Frames after the driver's first request for the switches: the board's answer has been read.
constexpr int kTakeOverFrames = 30;

struct Store {
  int coin1, credits, starts, completed, won, owed, ticketError;
};

Store ReadStore() {
  AudResetState();
  Store s{-1, -1, -1, -1, -1, -1, -1};
  if (AudInit() != 0) return s;
  AudLoadAllData();
  s = {AudCoinWord(AUD_COIN_TOTAL_COIN_1), AudCoinWord(AUD_COIN_COINS_IN),
       AudAuditWord(AUD_PLAYER_STARTS),    AudAuditWord(AUD_GAMES_COMPLETED),
       AudAuditWord(AUD_LIFETIME_TIX_PAID), AudCoinWord(AUD_COIN_CURR_TIX_OWED),
       AudCoinWord(AUD_COIN_TICKET_ERROR)};
  AudResetState();
  return s;
}

bool Seed(const qtest::TempRoot& root) {
  return SeedAudits(root, [] {
    AdjSet(ADJ_FIXED_TIX, 1, 1);
    AdjSet(ADJ_TIX_PER_GAME, kTickets, 1);
    StoreCentredCalibration();
  });
}

// "name=value" of the simulator's counts line; -1 when absent.
int CountOf(const std::string& line, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("\\b" + name + "=([0-9]+)"))) return -1;
  return std::stoi(m[1]);
}

pid_t StartBoard(const std::string& root, const std::string& script, const std::string& counts) {
  std::string tool = std::string(QUENDLE_TEST_BINARY_DIR) + "/tools/boardsim/jammasim";
  pid_t test = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    qtest::EndWithParent(test);
    execl(tool.c_str(), tool.c_str(), root.c_str(), "--script", script.c_str(), "--counts",
          counts.c_str(), "--pay", "40", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}


TEST(AppJamma, AGameThroughTheBoardPaysItsTicketsAndTheAuditsMatchTheBoard) {
  Game game;
  ASSERT_TRUE(Seed(game.root));
  const std::string go = game.root.path() + "/go", paid = game.root.path() + "/paid";
  const std::string counts = game.root.path() + "/jammasim.counts";
  // The coins once the driver has taken the board's counters over, the start once they are
  // booked: the switches of one frame are read start first.
  game.root.write("jammasim.script", "waitfile " + go + " 600000\ncoin 4\nwaitfile " + paid + " 600000\nstart\n");
  pid_t board = StartBoard(game.root.path(), game.root.path() + "/jammasim.script", counts);
  ASSERT_GT(board, 0);
  struct stat st;
  bool linked = WaitWhileRunning(board, kWaitMs, [&] { return lstat((game.root.path() + "/dev/ttyS0").c_str(), &st) == 0; });
  auto boardCount = [&](const char* name) { return CountOf(game.root.read("jammasim.counts"), name); };
  std::set<int> paidSeen;
  bool ready = false, booked = false, started = false, allPaid = false;
  if (linked && game.Start({"-ws", "-r640x480", "-f16"}) && game.WaitForWindow() && game.WaitForAttract()) {
    // The driver sends its configuration with its first request for the switches; the board's
    // answer aligns the counters, which a frame's read then takes over: a coin before that would
    // be part of them.
    Frames frames;
    ready = frames.Start(game.dpy, game.window) && game.WaitUntil([&] { return boardCount("clines") >= 1; }) &&
            frames.Wait(kTakeOverFrames, game.pid);
  }
  if (ready) {
    game.root.write("go", "");
    booked = game.WaitUntil([&] { return StoredCoinWord(game.root, AUD_COIN_TOTAL_COIN_1) == 4; });
    game.root.write("paid", "");
    started = game.WaitForLog(std::regex("GameStartButton\\(\\): player 1 starts a game, 0 credits left"));
    // The dispenser's count as the board reports it, read back while it pays.
    allPaid = started && game.WaitUntil([&] {
      int n = boardCount("paid1");
      if (n >= 0) paidSeen.insert(n);
      return n >= kTickets;
    }, kGameWaitMs);
    // The last reports reach the audits and the meter.
    game.WaitUntil([&] {
      return StoredCoinWord(game.root, AUD_COIN_CURR_TIX_OWED) == 0 && boardCount("meter2") >= kTickets;
    });
  }
  int status = game.Stop();
  kill(board, SIGTERM);
  WaitExit(board);
  std::string log = game.Log();
  ASSERT_TRUE(linked) << "the board simulator made no line";
  ASSERT_TRUE(ready) << log;
  EXPECT_NE(log.find("JAMMA: Found JAMMA"), std::string::npos) << log;
  EXPECT_TRUE(booked) << game.root.read("jammasim.counts") << "\n" << log;
  ASSERT_TRUE(started) << game.root.read("jammasim.counts") << "\n" << log;
  EXPECT_TRUE(allPaid) << game.root.read("jammasim.counts") << "\n" << log;
  EXPECT_EQ(status, APP_EXIT_OK) << log;
  EXPECT_GE(paidSeen.size(), 3u) << "the count went up ticket by ticket";

  const std::string board_counts = game.root.read("jammasim.counts");
  Store s = ReadStore();
  EXPECT_EQ(s.coin1, 4);
  EXPECT_EQ(s.credits, 0);
  EXPECT_EQ(s.starts, 1);
  EXPECT_EQ(s.completed, 1);
  EXPECT_EQ(s.won, kTickets);
  EXPECT_EQ(s.owed, 0);
  EXPECT_EQ(s.ticketError, 0);
  // The board's own counts: tickets paid, coin meter pulses, ticket meter pulses.
  EXPECT_EQ(CountOf(board_counts, "paid1"), s.won) << board_counts;
  EXPECT_EQ(CountOf(board_counts, "meter1"), s.coin1) << board_counts;
  EXPECT_EQ(CountOf(board_counts, "meter2"), s.won) << board_counts;
  EXPECT_EQ(CountOf(board_counts, "pending1"), 0) << board_counts;
}

}  // namespace
