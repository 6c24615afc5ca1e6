// The built game over the simulated USB I/O board: the board, started by the test under the
// process's root, takes four coins and a start from its switch counters; the tickets owed from
// the last run are paid by its dispenser at start-up. After SIGTERM the audits match the board:
// coins and coin-meter pulses, tickets paid, ticket-meter pulses, none owed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

enum { kCoin1 = 0, kStart1 = 7, kOwed = 6 };

bool WaitFor(const std::function<bool()>& done, pid_t pid, int ms = kWaitMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(50 * 1000);
  }
  return false;
}

int SeedOwed(const qtest::TempRoot& root) {
  std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
  std::filesystem::create_directories(root.path() + "/ordwynuser/adj");
  AudResetState();
  AudInit();
  AudLoadAllData();
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = kOwed;
  AudSaveBlock(AudBlockByName("coin"));
  int mult = AdjGet(ADJ_TICKET_MULTIPLIER);
  AudResetState();
  return mult > 0 ? kOwed / mult : kOwed;
}

TEST(AppBoard, TheSimulatedBoardPlaysAndPaysAndTheAuditsMatchIt) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  int tickets = SeedOwed(root);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r640x480"});
  int width = 0, height = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height);
  std::regex running("GameStart\\(\\): the game is running");
  bool ready = mapped && WaitFor([&] { return std::regex_search(root.read(kLog), running); }, pid);
  bool paid = ready && WaitFor([&] { return board.Counts().ticketsPaid[0] == tickets; }, pid);
  bool started = false;
  if (ready) {
    for (int i = 0; i < 4; i++) {
      board.Transitions(kCoin1, 2);
      usleep(150 * 1000);
    }
    board.Transitions(kStart1, 2);
    std::regex start("GameStartButton\\(\\): player 1 starts a game, 0 credits left");
    started = WaitFor([&] { return std::regex_search(root.read(kLog), start); }, pid);
    usleep(500 * 1000);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  BoardSimCounts c = board.Counts();
  board.Stop();
  ASSERT_TRUE(ready) << root.read(kLog);
  EXPECT_TRUE(paid) << c.ticketsPaid[0];
  EXPECT_TRUE(started) << root.read(kLog);
  EXPECT_EQ(status, APP_EXIT_OK);
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), 4);
  EXPECT_EQ(c.meters[0], 4);  // coin meter 1: one pulse a coin
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(c.ticketsPaid[0], tickets);
  EXPECT_EQ(c.meters[1], tickets);  // the ticket meter
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_STARTS), 1);
  AudResetState();
}

}  // namespace
