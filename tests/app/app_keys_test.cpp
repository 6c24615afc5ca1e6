// The keyboard plays the cabinet: in the attract loop four presses of '1' (coin 1, four coin
// units at US prices) and one of 'S' (start 1), sent through the X server, pay for a game and
// start the game flow; the audit files the process leaves show the coins, the credits spent and
// the player's start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/audits.h"
#include "process_fixture.h"
// After the fixture: XTest's header needs Xlib's types.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace apptest;

void Tap(Display* dpy, KeySym sym) {
  KeyCode code = XKeysymToKeycode(dpy, sym);
  XTestFakeKeyEvent(dpy, code, True, 0);
  XTestFakeKeyEvent(dpy, code, False, 0);
  XFlush(dpy);
  usleep(150 * 1000);
}

bool WaitForLog(const qtest::TempRoot& root, pid_t pid, const std::regex& re) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < until) {
    if (std::regex_search(root.read(kLog), re)) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(100 * 1000);
  }
  return false;
}

TEST(AppProcess, KeysPayForAGameAndStartIt) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", kAttractSceneOnly, "-r640x480"});
  int width = 0, height = 0;
  Window w = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &w);
  bool ready = mapped && WaitForLog(root, pid, std::regex("GameStart\\(\\): the game is running"));
  bool started = false;
  if (ready) {
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    usleep(500 * 1000);
    for (int i = 0; i < 4; i++) Tap(dpy, XK_1);
    Tap(dpy, XK_s);
    started = WaitForLog(root, pid, std::regex("GameStartButton\\(\\): player 1 starts a game, 0 credits left"));
    usleep(500 * 1000);  // the game flow's first frames
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  ASSERT_TRUE(ready) << root.read(kLog);
  EXPECT_TRUE(started) << root.read(kLog);
  EXPECT_EQ(status, APP_EXIT_OK) << root.read(kLog);
  // What the process saved.
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), 4);
  EXPECT_EQ(AudCoinWord(AUD_COIN_LIFETIME_COIN_COUNT), 4);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 0);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_STARTS), 1);
  AudResetState();
}

}  // namespace
