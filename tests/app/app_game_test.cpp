// A whole game from the keys, in the built process at a fixed frame step: in the attract loop '1'
// four times (four coin units at US prices) and 'S' pay for a game and start it; nobody moves the
// handle, so the blocks drop as the game's flow drops them until the game ends; the outcome, the
// award, the play-again countdown and the return to attract follow. The store is seeded with a
// minimum award, so a lost game pays too, a centred joystick calibration, and the credits'
// maximum at one game's price. The window is read back: the coin page with no money in, the coin
// page with the coins' money in its MAX form, attract's scenes after the game. The files the
// process leaves show the award paid by the cabinet's dispenser, nothing owed, the credits spent,
// coin 1's four coins and one more game record.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_games.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "cabinet/coinq.h"
#include "boardsim.h"
#include "process_fixture.h"
// After the fixture: XTest's and Xutil's headers need Xlib's types.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace apptest;

constexpr int kMinTickets = 6;
constexpr int kGameWaitMs = 800000;  // the whole game under the sanitizers' slower frames

void Tap(Display* dpy, KeySym sym) {
  KeyCode code = XKeysymToKeycode(dpy, sym);
  XTestFakeKeyEvent(dpy, code, True, 0);
  XTestFakeKeyEvent(dpy, code, False, 0);
  XFlush(dpy);
  usleep(150 * 1000);
}

// Waits for a log line; the log's text up to then in *log.
bool WaitForLog(const qtest::TempRoot& root, pid_t pid, const std::regex& re, int waitMs,
                std::string* log) {
  return WaitWhileRunning(pid, waitMs, [&] {
    *log = root.read(kLog);
    return std::regex_search(*log, re);
  }, 200);
}

// A private X server that holds the X lock only while it starts and stops: the whole game takes
// a minute or more, and every test that talks to an X server waits on the lock meanwhile.
struct GameXvfb {
  pid_t pid = -1;
  std::string display;
  bool Start() {
    Xvfb x;
    if (!x.Start()) return false;
    pid = x.pid, display = x.display;
    x.pid = -1;  // the server outlives the lock
    return true;
  }
  Display* Watch() const {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy) XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask), XFlush(dpy);
    return dpy;
  }
  ~GameXvfb() {
    if (pid <= 0) return;
    qtest::XLock lock;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

struct Store {
  int tixPaid, owed, credits, completed, starts, coin1;
};

// The rolled window shows the portrait screen turned: the screen's height runs along the
// window's x (its bottom at x 0), its width down the window's y. Lit text pixels in the band of
// the screen's row at height yFrac (half a line either side), over the screen's middle half.
int LitInRow(Display* dpy, Window w, int width, int height, float yFrac) {
  int x0 = int(yFrac * float(width)) - 10, y0 = height / 4;
  XImage* img = XGetImage(dpy, w, x0, y0, 20, unsigned(height / 2), AllPlanes, ZPixmap);
  if (!img) return -1;
  int lit = 0;
  for (int y = 0; y < height / 2; y++)
    for (int x = 0; x < 20; x++) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned long r = (p & img->red_mask) >> 16, g = (p & img->green_mask) >> 8, b = p & img->blue_mask;
      lit += r > 180 && g > 180 && b > 180;
    }
  XDestroyImage(img);
  return lit;
}

// The coin page: "MONEY IN" (0.564) over the money in, the prompt (0.356), and between them the
// money in at 0.447, or in its "MAX" form at 0.497 once the credits reach their maximum.
bool CoinPageShows(Display* dpy, Window w, int width, int height, bool max) {
  int amount = LitInRow(dpy, w, width, height, 0.447f), maxed = LitInRow(dpy, w, width, height, 0.497f);
  return LitInRow(dpy, w, width, height, 0.564f) > 0 && LitInRow(dpy, w, width, height, 0.356f) > 0 &&
         (max ? maxed > 0 && amount == 0 : amount > 0 && maxed == 0);
}

// The share of the window that is not black.
double LitShare(Display* dpy, Window w, int width, int height) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return 0;
  long lit = 0;
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2) lit += XGetPixel(img, x, y) != 0;
  XDestroyImage(img);
  return double(lit) * 4.0 / double(width * height);
}

// Reads the window until done holds, the child ends, or waitMs passed.
bool WaitForPicture(pid_t pid, int waitMs, const std::function<bool()>& done) {
  return WaitWhileRunning(pid, waitMs, done, 100);
}

// The store's words as the files hold them now.
Store ReadStore() {
  AudResetState();
  Store s{-1, -1, -1, -1, -1, -1};
  if (AudInit() != 0) return s;
  AudLoadAllData();
  s = {AudAuditWord(AUD_LIFETIME_TIX_PAID), AudCoinWord(AUD_COIN_CURR_TIX_OWED),
       AudCoinWord(AUD_COIN_COINS_IN), AudAuditWord(AUD_GAMES_COMPLETED), AudAuditWord(AUD_PLAYER_STARTS),
       AudCoinWord(AUD_COIN_TOTAL_COIN_1)};
  AudResetState();
  return s;
}

// A minimum award, and the joystick calibrated with its centre in the middle of the range.
void Seed(const qtest::TempRoot& root) {
  for (const char* dir : {"/ordwynuser/aud", "/ordwynuser/adj"})
    std::filesystem::create_directories(root.path() + dir);
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  AdjSet(ADJ_MIN_TIX, kMinTickets, 1);
  // The credits' maximum at one game's price: the coins turn the coin page's money line into
  // its MAX form, a line of its own that the window shows apart from the plain amount.
  AdjSet(ADJ_MAXIMUM_CREDITS, AdjGet(ADJ_START_COST), 1);
  ASSERT_EQ(AdjGet(ADJ_MAXIMUM_CREDITS), AdjGet(ADJ_START_COST));
  const float centred[6] = {0.0f, 50.0f, 100.0f, 0.0f, 50.0f, 100.0f};
  std::copy(centred, centred + 6, AudCalibration());
  ASSERT_EQ(AudSaveBlock(AudBlockByName("calibration")), 0);
  ASSERT_EQ(AudSaveAdjustments(), 0);
  AudResetState();
}

TEST(AppGame, AWholeGameFromTheKeysPaysItsTicketsAndReturnsToAttract) {
  qtest::TempRoot root;
  LinkData(root);
  Seed(root);
  // The cabinet's dispenser: the simulated USB I/O board, paying a ticket every 50 ms.
  BoardSim board(50);
  ASSERT_EQ(board.Start(), 0);
  Store before = ReadStore();
  ASSERT_EQ(before.completed, 0);

  GameXvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r640x480", "-f16"});
  int width = 0, height = 0;
  Window w = 0;
  std::string log;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &w);
  bool ready = mapped && WaitForLog(root, pid, std::regex("GameStart\\(\\): the game is running"), kWaitMs, &log);
  bool started = false, awarded = false, over = false, coinPage = false, attract = false;
  bool coinPageEmpty = false;
  int32_t queued[COINQ_SLOTS] = {};
  int queueRead = -1;
  if (ready) {
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    usleep(500 * 1000);
    // The first pass is the coin page, with no money in.
    coinPageEmpty = WaitForPicture(pid, kWaitMs, [&] { return CoinPageShows(dpy, w, width, height, false); });
    for (int i = 0; i < 4; i++) Tap(dpy, XK_1);
    // The coins bring the coin page (again) with the money they put in.
    coinPage = WaitForPicture(pid, kWaitMs, [&] { return CoinPageShows(dpy, w, width, height, true); });
    Tap(dpy, XK_s);
    started = WaitForLog(root, pid, std::regex("GameStartButton\\(\\): player 1 starts a game, 0 credits left"),
                         kWaitMs, &log);
    // The coins wait in the queue until enough money or time has collected.
    AudResetState();
    if (AudInit() == 0) queueRead = AudLoadNamedFile(COINQ_STORE_NAME, queued, sizeof queued, nullptr, nullptr);
    AudResetState();
    awarded = started && WaitForLog(root, pid, std::regex("GameAwardTickets\\(\\): [0-9]+ tickets won, paid out"),
                                    kGameWaitMs, &log);
    over = awarded && WaitForLog(root, pid, std::regex("GameToAttract\\(\\): the game is over"), kGameWaitMs, &log);
    // Attract again: its scenes fill the window, where the play-again page was black but for
    // its lines.
    attract = over && WaitForPicture(pid, kWaitMs, [&] { return LitShare(dpy, w, width, height) > 0.05; });
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  ASSERT_TRUE(ready) << log;
  ASSERT_TRUE(started) << log;
  EXPECT_TRUE(awarded) << log;
  EXPECT_TRUE(over) << log;
  EXPECT_TRUE(coinPageEmpty) << "no coin page before the coins";
  EXPECT_TRUE(coinPage) << "no coin page with the coins' money";
  EXPECT_TRUE(attract) << "no attract picture after the game";
  EXPECT_EQ(status, APP_EXIT_OK) << log;
  // The play-again countdown and the big texts draw in the 72-pixel face, which perm.cf loads.
  EXPECT_EQ(log.find("LOCKUP"), std::string::npos) << log;
  EXPECT_EQ(queueRead & 0xFFFF, 0);
  EXPECT_EQ(queued[1], 4) << "coin 1's slot";

  // The award as logged: a lost game pays the minimum, a game that reached a zone its prize.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex("GameAwardTickets\\(\\): ([0-9]+) tickets won")));
  int won = std::stoi(m[1]);
  EXPECT_GE(won, kMinTickets);
  Store after = ReadStore();
  EXPECT_EQ(after.tixPaid - before.tixPaid, won);
  EXPECT_EQ(after.owed, 0) << "the dispenser paid every ticket";
  EXPECT_EQ(after.credits, 0);
  EXPECT_EQ(after.completed, before.completed + 1);
  EXPECT_EQ(after.starts, before.starts + 1);
  EXPECT_EQ(after.coin1 - before.coin1, 4);
}

}  // namespace
