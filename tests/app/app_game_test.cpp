// A whole game from the keys, in the built process at a fixed frame step: in the attract loop '1'
// four times (four coin units at US prices) and 'S' pay for a game and start it; nobody moves the
// handle, so the blocks drop as the game's flow drops them until the game ends; the outcome, the
// award, the play-again countdown and the return to attract follow. The store is seeded with a
// minimum award, so a lost game pays too, and a centred joystick calibration. The files the
// process leaves show the award paid by the cabinet's dispenser, nothing owed, the credits spent
// and one more game record.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
// After the fixture: XTest's header needs Xlib's types.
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
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < until) {
    *log = root.read(kLog);
    if (std::regex_search(*log, re)) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(200 * 1000);
  }
  return false;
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
  int tixPaid, owed, credits, completed, starts;
};

// The store's words as the files hold them now.
Store ReadStore() {
  AudResetState();
  Store s{-1, -1, -1, -1, -1};
  if (AudInit() != 0) return s;
  AudLoadAllData();
  s = {AudAuditWord(AUD_LIFETIME_TIX_PAID), AudCoinWord(AUD_COIN_CURR_TIX_OWED),
       AudCoinWord(AUD_COIN_COINS_IN), AudAuditWord(AUD_GAMES_COMPLETED), AudAuditWord(AUD_PLAYER_STARTS)};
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
  bool started = false, awarded = false, over = false;
  int32_t queued[COINQ_SLOTS] = {};
  int queueRead = -1;
  if (ready) {
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    usleep(500 * 1000);
    for (int i = 0; i < 4; i++) Tap(dpy, XK_1);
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
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  ASSERT_TRUE(ready) << log;
  ASSERT_TRUE(started) << log;
  EXPECT_TRUE(awarded) << log;
  EXPECT_TRUE(over) << log;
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
}

}  // namespace
