// The operator menus in the built game, walked with the keyboard through the X server over the
// simulated USB I/O board: in attract the test key opens MAIN_MENU (its title in the title
// colour, EXIT in the highlight colour); the volume buttons and start then raise GAME_VOLUME by
// one step and confirm it, fire the ticket test, show the first colour screen (the window full
// of red) and walk the six colours back to their page, and leave by EXIT. After SIGTERM the
// stored GAME_VOLUME is the new one, the board paid the test's one ticket, and no ticket audit
// changed.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "operator/operator.h"
#include "process_fixture.h"
// After the fixture: XTest's and the damage extension's headers need Xlib's types.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

namespace {

using namespace apptest;

// The window at the design size, upright: the menus' glyphs are drawn one texel a pixel.
constexpr int kWidth = 768, kHeight = 1366;
constexpr int kSettleFrames = 2;    // drawn frames between a key's press, its release and the next
constexpr int kFrameWaitMs = 120000;
constexpr int kColourTolerance = 24;

// Frames the game draws into its window, counted by the damage extension's reports.
class Frames {
 public:
  bool Start(Display* dpy, Window w) {
    int error = 0;
    if (!XDamageQueryExtension(dpy, &event_, &error)) return false;
    dpy_ = dpy;
    damage_ = XDamageCreate(dpy, w, XDamageReportNonEmpty);
    XSync(dpy, False);
    return damage_ != 0;
  }
  ~Frames() {
    if (damage_) XDamageDestroy(dpy_, damage_);
  }
  bool Wait(int n, pid_t pid) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameWaitMs);
    for (int seen = 0; std::chrono::steady_clock::now() < until;) {
      XEvent e;
      while (XCheckTypedEvent(dpy_, event_ + XDamageNotify, &e)) {
        XDamageSubtract(dpy_, damage_, None, None);
        seen++;
      }
      if (seen >= n) return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      pollfd p = {ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return false;
  }

 private:
  Display* dpy_ = nullptr;
  Damage damage_ = 0;
  int event_ = 0;
};

// A key as a person types it: held for a few drawn frames, Shift held for a capital.
struct Keyboard {
  Display* dpy;
  Frames* frames;
  pid_t pid;
  void Key(char c, bool down) {
    char name[2] = {c, 0};
    KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(name));
    KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    bool capital = c >= 'A' && c <= 'Z';
    if (capital && down) XTestFakeKeyEvent(dpy, shift, True, 0);
    XTestFakeKeyEvent(dpy, code, down ? True : False, 0);
    if (capital && !down) XTestFakeKeyEvent(dpy, shift, False, 0);
    XFlush(dpy);
  }
  bool Tap(char c) {
    Key(c, true);
    bool ok = frames->Wait(kSettleFrames, pid);
    Key(c, false);
    return ok && frames->Wait(kSettleFrames, pid);
  }
  bool Type(const char* keys) {
    for (const char* p = keys; *p; p++)
      if (!Tap(*p)) return false;
    return true;
  }
};

// Pixels of a colour (within the tolerance) in a band of the window's rows, given as fractions
// of its height from the top.
int CountColour(Display* dpy, Window w, uint32_t rgb, float top, float bottom) {
  XImage* img = XGetImage(dpy, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (!img) return -1;
  int want[3] = {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)}, n = 0;
  for (int y = int(top * kHeight); y < int(bottom * kHeight); y++)
    for (int x = 0; x < kWidth; x++) {
      unsigned long p = XGetPixel(img, x, y);
      int got[3] = {int((p & img->red_mask) >> 16), int((p & img->green_mask) >> 8), int(p & img->blue_mask)};
      bool near = true;
      for (int i = 0; i < 3; i++) near &= std::abs(got[i] - want[i]) <= kColourTolerance;
      n += near;
    }
  XDestroyImage(img);
  return n;
}

// The rows of the page title and of the first item, by the page draw's places (from the bottom).
constexpr float kTitleTop = 1 - 0.9f, kTitleBottom = 1 - 0.85f;
constexpr float kFirstItemTop = 1 - 40.0f / 48, kFirstItemBottom = 1 - 36.0f / 48;
constexpr int kTitlePixels = 40, kHighlightPixels = 15;

struct Stored {
  int gameVolume, owed, lifetimePaid, paidOverHistory;
};
Stored ReadStored() {
  AudResetState();
  AudInit();
  AudLoadAllData();
  Stored s = {AdjGet(ADJ_GAME_VOLUME), AudCoinWord(AUD_COIN_CURR_TIX_OWED),
              AudAuditWord(AUD_LIFETIME_TIX_PAID), AudAuditWord(AUD_TIX_PAID_OVER_HIST)};
  AudResetState();
  return s;
}

TEST(AppOperator, TheTestKeyOpensTheMenusWhoseSettingsAndTestsReachTheCabinet) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
  const Stored before = ReadStored();
  const int raised = DiagVolumeFromScale(DiagVolumeScale(before.gameVolume) + 1);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r768x1366"});
  int width = 0, height = 0;
  Window win = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &win);
  auto logged = [&](const char* pattern) {
    std::regex re(pattern);
    return WaitWhileRunning(pid, kWaitMs, [&] { return std::regex_search(root.read(kLog), re); });
  };
  bool ready = mapped && logged("GameStart\\(\\): the game is running") && logged("AtProc: pass 0");
  bool open = false, volume = false, ticket = false, red = false, back = false, closed = false;
  int title = 0, highlight = 0, redPixels = 0;
  if (Frames frames; ready && frames.Start(dpy, win)) {  // its damage goes before the display
    Keyboard keys{dpy, &frames, pid};
    XSetInputFocus(dpy, win, RevertToPointerRoot, CurrentTime);
    // The test key held until the game-control loop has seen it (a load may hold its frames).
    keys.Key('D', true);
    open = logged("DiagProc\\(\\): the operator menus are open");
    keys.Key('D', false);
    open = open && frames.Wait(kSettleFrames, pid) && WaitWhileRunning(pid, kWaitMs, [&] {
             title = CountColour(dpy, win, 0xD8A761, kTitleTop, kTitleBottom);
             highlight = CountColour(dpy, win, 0x71B7FF, kFirstItemTop, kFirstItemBottom);
             return title >= kTitlePixels && highlight >= kHighlightPixels;
           });
    // MAIN_MENU: down to OPERATOR_ADJUSTMENTS, in; down four to VOLUME, in; down to GAME_VOLUME,
    // edit, one step up, confirm; up to EXIT and out twice, back on MAIN_MENU's EXIT.
    volume = open && keys.Type("vSvvvvSvSVSVSS");
    // Up (round) to SYSTEM_TESTS, in; down to the ticket dispenser test, fire it.
    ticket = volume && keys.Type("VSvS") &&
             WaitWhileRunning(pid, kWaitMs, [&] { return board.Counts().ticketsPaid[0] == 1; });
    // Down twice to SCREEN_TESTS, in; up (round) to COLOR_SCREENS: the first colour is red.
    red = ticket && keys.Type("vvSVS") && WaitWhileRunning(pid, kWaitMs, [&] {
            redPixels = CountColour(dpy, win, 0xFF0000, 0, 1);
            return redPixels > kWidth * kHeight * 9 / 10;
          });
    // Six more selects walk the colours and return to SCREEN_TESTS; then EXIT three times.
    back = red && keys.Type("SSSSSS") && WaitWhileRunning(pid, kWaitMs, [&] {
             return CountColour(dpy, win, 0xD8A761, kTitleTop, kTitleBottom) >= kTitlePixels;
           });
    closed = back && keys.Type("SSS") && logged("DiagProcExit\\(\\): the operator menus are closed");
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  BoardSimCounts c = board.Counts();
  board.Stop();
  std::string log = root.read(kLog);
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open) << "title pixels " << title << ", highlight pixels " << highlight << "\n" << log;
  EXPECT_TRUE(volume && ticket) << "tickets paid " << c.ticketsPaid[0] << "\n" << log;
  EXPECT_TRUE(red) << "red pixels " << redPixels;
  EXPECT_TRUE(back && closed) << log;
  EXPECT_EQ(status, APP_EXIT_OK);
  RecordProperty("title", title);
  RecordProperty("highlight", highlight);
  const Stored after = ReadStored();
  EXPECT_EQ(after.gameVolume, raised) << "from " << before.gameVolume;
  EXPECT_EQ(c.ticketsPaid[0], 1);
  EXPECT_EQ(after.owed, before.owed);
  EXPECT_EQ(after.lifetimePaid, before.lifetimePaid);
  EXPECT_EQ(after.paidOverHistory, before.paidOverHistory);
}

}  // namespace
