// The built game over the simulated USB I/O board: the board, started by the test under the
// process's root, takes four coins and a start from its switch counters; the tickets owed from
// the last run are paid by its dispenser at start-up. In the game, the slide axis held at its
// end moves the handle toward the top of the rolled screen, read back from the window. After
// SIGTERM the audits match the board: coins and coin-meter pulses, tickets paid, ticket-meter
// pulses, none owed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "process_fixture.h"
#include <X11/Xutil.h>

namespace {

using namespace apptest;

enum { kCoin1 = 0, kStart1 = 7, kOwed = 6 };
enum { kSlide = 0, kTurn = 1, kCentre = 2048, kEnd = 4095 };  // analog inputs 19 and 20
constexpr int kHandleWaitMs = 120000;

// The handle's white (or grey) pixels in the band where it shows only once slid toward the top
// of the rolled screen: the upper third of the window's left part, clear of the fixed pale
// pieces of the playfield. -1 while the wall of tiles does not fill the view yet.
int PaleAtTop(Display* dpy, Window w, int width, int height) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return -1;
  int tiles = 0, pale = 0;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      int r = int((p & img->red_mask) >> 16), g = int((p & img->green_mask) >> 8), b = int(p & img->blue_mask);
      if (b > 90 && b > r + 60 && b > g + 40) tiles++;
      bool isPale = r > 110 && std::abs(r - b) < 40 && std::abs(r - g) < 40;
      if (isPale && y < height / 3 && x < width / 3) pale++;
    }
  }
  XDestroyImage(img);
  return tiles > width * height / 3 ? pale : -1;
}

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
  const float range[6] = {0, kEnd, kCentre, 0, kEnd, kCentre};  // the simulated axes' range
  std::copy(range, range + 6, AudCalibration());
  AudSaveBlock(AudBlockByName("calibration"));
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
  board.SetAnalog(kSlide, kCentre);
  board.SetAnalog(kTurn, kCentre);
  ASSERT_EQ(board.Start(), 0);
  // A fixed frame step: a slow build plays as many frames of the held slide as a fast one.
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r640x480", "-f16"});
  int width = 0, height = 0;
  Window win = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &win);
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
  }
  // Two readbacks: the centred handle, then the slide held at its end.
  int before = -1, after = -1;
  if (started) {
    WaitFor([&] { return (before = PaleAtTop(dpy, win, width, height)) >= 0; }, pid, kHandleWaitMs);
    board.SetAnalog(kSlide, kEnd);
    board.SendReports();
    // The most seen: the view draws back at a zone and the game may end while the handle slides.
    WaitFor([&] {
      after = std::max(after, PaleAtTop(dpy, win, width, height));
      return after > before + width * height / 200;
    }, pid, kHandleWaitMs);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  BoardSimCounts c = board.Counts();
  board.Stop();
  ASSERT_TRUE(ready) << root.read(kLog);
  EXPECT_TRUE(paid) << c.ticketsPaid[0];
  EXPECT_TRUE(started) << root.read(kLog);
  EXPECT_GE(before, 0) << "the game's wall never filled the view";
  EXPECT_GT(after, before + width * height / 200) << "the handle did not slide toward the top";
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
