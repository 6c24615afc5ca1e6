// The built game over the simulated USB I/O board: the board, started by the test under the
// process's root, takes four coins and a start from its switch counters; the tickets owed from
// the last run are paid by its dispenser at start-up. In the game, the slide axis held at its
// end moves the handle, read back from the window before and after. After SIGTERM the audits
// match the board: coins and coin-meter pulses, tickets paid, ticket-meter pulses, none owed.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "process_fixture.h"
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

using namespace apptest;

enum { kCoin1 = 0, kStart1 = 7, kOwed = 6 };
enum { kSlide = 0, kTurn = 1, kCentre = 2048, kEnd = 4095 };  // analog inputs 19 and 20
// A sanitizer build on a loaded machine draws a few frames a second: the waits for the handle
// are bounded by frames drawn and by the game's end, this only stops a window that stopped.
constexpr int kHandleWaitMs = 300000;
// The game's first frames show the scene's own camera until the game camera takes the first
// zone's view: the centred handle is read once two readbacks this many frames apart agree.
constexpr int kSettleFrames = 10;

// The frames the game draws into its window, as the X server's damage reports count them. Each
// report is re-armed by subtracting the damage, so draws between two looks count once: a count
// of n means at least n draws.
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
  // Draws after this call; false when the child ends or the window stops first.
  bool Wait(int n, pid_t pid) {
    Count();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandleWaitMs);
    for (int seen = 0; std::chrono::steady_clock::now() < until;) {
      if ((seen += Count()) >= n) return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      pollfd p = {ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 50);
    }
    return false;
  }

 private:
  int Count() {
    int n = 0;
    XEvent e;
    while (XCheckTypedEvent(dpy_, event_ + XDamageNotify, &e)) {
      XDamageSubtract(dpy_, damage_, None, None);
      n++;
    }
    return n;
  }
  Display* dpy_ = nullptr;
  Damage damage_ = 0;
  int event_ = 0;
};

// One readback of the window: how many pixels show the wall's tiles, and which are pale (the
// handle is white, grey on its shaded side; a few fixed pieces of the playfield are pale too).
struct Shot {
  int width = 0, height = 0, tiles = 0, pale = 0;
  std::vector<bool> isPale;
};

bool ReadShot(Display* dpy, Window w, int width, int height, Shot* s) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return false;
  *s = Shot{width, height, 0, 0, std::vector<bool>(size_t(width) * size_t(height))};
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      int r = int((p & img->red_mask) >> 16), g = int((p & img->green_mask) >> 8), b = int(p & img->blue_mask);
      if (b > 90 && b > r + 60 && b > g + 40) s->tiles++;
      bool pale = r > 110 && std::abs(r - b) < 40 && std::abs(r - g) < 40;
      s->isPale[size_t(y) * size_t(width) + size_t(x)] = pale;
      s->pale += pale;
    }
  }
  XDestroyImage(img);
  return true;
}

// The game's view: the wall fills the window, with pale pieces (the handle among them) on it.
bool GameInView(const Shot& s) {
  int area = s.width * s.height;
  return s.tiles > area / 3 && s.pale > area / 100;
}

// What changed from one readback to the next among the pale pixels: those that went (the place
// the handle left) and those that came (where it is now), with the distance between the two
// groups' centres. The comparison holds however the picture is turned or mirrored.
struct PaleChange {
  int gone = 0, came = 0;
  double apart = 0;
};

PaleChange ComparePale(const Shot& a, const Shot& b) {
  PaleChange c;
  double gx = 0, gy = 0, cx = 0, cy = 0;
  for (int y = 0; y < a.height; y++) {
    for (int x = 0; x < a.width; x++) {
      size_t i = size_t(y) * size_t(a.width) + size_t(x);
      if (a.isPale[i] == b.isPale[i]) continue;
      if (a.isPale[i]) c.gone++, gx += x, gy += y;
      else c.came++, cx += x, cy += y;
    }
  }
  if (c.gone && c.came) c.apart = std::hypot(gx / c.gone - cx / c.came, gy / c.gone - cy / c.came);
  return c;
}

// The handle moved: a handle's worth of pale pixels left one place and as many arrived at
// another, well apart. A game that ends takes every piece away and brings none.
bool HandleMoved(const PaleChange& c, const Shot& s) {
  int area = s.width * s.height, side = std::min(s.width, s.height);
  return c.gone > area / 200 && c.came > area / 200 && c.apart > side / 10;
}
// Two readbacks of one still view: the pale pixels hardly differ.
bool Settled(const PaleChange& c, const Shot& s) { return c.gone + c.came < s.width * s.height / 200; }

struct HandleRun {
  bool inView = false, moved = false;
  Shot before, after;
  PaleChange change;
};

// The centred handle on the game's settled view, then the slide held at its end until a frame
// shows the handle moved. Each readback counts only while the log shows the game still running
// after it was taken (its objects go once the tickets are awarded).
HandleRun HandleFollowsTheSlide(Display* dpy, Window win, int width, int height, pid_t pid,
                                BoardSim& board, const qtest::TempRoot& root) {
  HandleRun run;
  Frames frames;
  if (!frames.Start(dpy, win)) return run;
  std::regex over("GameAwardTickets\\(\\)");
  auto live = [&] { return !std::regex_search(root.read(kLog), over); };
  Shot earlier;
  while (!run.inView && live() && frames.Wait(kSettleFrames, pid)) {
    if (!ReadShot(dpy, win, width, height, &run.before)) return run;
    bool steady = GameInView(earlier) && Settled(ComparePale(earlier, run.before), run.before);
    run.inView = steady && GameInView(run.before) && live();
    earlier = run.before;
  }
  if (!run.inView) return run;
  board.SetAnalog(kSlide, kEnd);
  board.SendReports();
  while (!run.moved && frames.Wait(1, pid) && ReadShot(dpy, win, width, height, &run.after)) {
    run.change = ComparePale(run.before, run.after);
    if (!live()) break;
    run.moved = HandleMoved(run.change, run.after);
  }
  return run;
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
  // A fixed frame step: the game's clock moves by frames drawn, so a slow build plays as many
  // frames of a held axis before the game ends as a fast one.
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r640x480", "-f16"});
  int width = 0, height = 0;
  Window win = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &win);
  std::regex running("GameStart\\(\\): the game is running");
  bool ready = mapped && WaitWhileRunning(pid, kWaitMs, [&] { return std::regex_search(root.read(kLog), running); });
  bool paid = ready && WaitWhileRunning(pid, kWaitMs, [&] { return board.Counts().ticketsPaid[0] == tickets; });
  bool started = false;
  if (ready) {
    for (int i = 0; i < 4; i++) {
      board.Transitions(kCoin1, 2);
      usleep(150 * 1000);
    }
    board.Transitions(kStart1, 2);
    std::regex start("GameStartButton\\(\\): player 1 starts a game, 0 credits left");
    started = WaitWhileRunning(pid, kWaitMs, [&] { return std::regex_search(root.read(kLog), start); });
  }
  HandleRun handle;
  if (started) handle = HandleFollowsTheSlide(dpy, win, width, height, pid, board, root);
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  BoardSimCounts c = board.Counts();
  board.Stop();
  ASSERT_TRUE(ready) << root.read(kLog);
  EXPECT_TRUE(paid) << c.ticketsPaid[0];
  EXPECT_TRUE(started) << root.read(kLog);
  const Shot& b = handle.before;
  EXPECT_TRUE(handle.inView) << "tiles " << b.tiles << ", pale " << b.pale << "\n" << root.read(kLog);
  const PaleChange& m = handle.change;
  RecordProperty("handle", std::to_string(m.gone) + " gone, " + std::to_string(m.came) + " came, " +
                               std::to_string(int(m.apart)) + " px apart");
  EXPECT_TRUE(handle.moved) << "pale pixels gone " << m.gone << ", came " << m.came << ", centres "
                            << m.apart << " apart\n" << root.read(kLog);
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
