// The harness's status view under a private X server, read back by pixels: the harness starts and
// ends through the game process's chains; both cameras connected show lines 00 and 01 green in
// the engine's text and a dot at each spot of their images; an unplugged camera turns line 01
// into its fault and prints the reaped connection.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, Status) clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gunshell/harness/harness_layout.h"
#include "gunshell/harness/hud_view.h"
#include "gunshell/harness/results_view.h"
#include "support/testroot.h"
#include "support/xvfb.h"
#undef Status

namespace {

using namespace gunharness;
const int kW = kWindowW, kH = kWindowH;

struct Px {
  int r, g, b;
};

class Shot {
 public:
  explicit Shot(Display* d) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, kW, kH, AllPlanes, ZPixmap);
    if (!img) return;
    px_.resize(size_t(kW) * kH);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        unsigned long v = XGetPixel(img, x, y);
        px_[size_t(y) * kW + size_t(x)] = {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
      }
    XDestroyImage(img);
  }
  int Count(int x0, int y0, int x1, int y1, const std::function<bool(const Px&)>& is) const {
    int n = 0;
    if (px_.empty()) return 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += is(px_[size_t(y) * kW + size_t(x)]) ? 1 : 0;
    return n;
  }
  Px At(int x, int y) const { return px_.empty() ? Px{0, 0, 0} : px_[size_t(y) * kW + size_t(x)]; }
  // Pixels of the colour in the band of status line i: from a line step above where it stands
  // down to its descenders.
  int InLine(int i, const std::function<bool(const Px&)>& is) const {
    int top = int(WindowY(LineBase(i) + kLineStep - kDescent)), bottom = int(WindowY(LineBase(i) - kDescent));
    return Count(0, top, kW, bottom, is);
  }
  bool DotAt(int cam, int x, int y, const std::function<bool(const Px&)>& is) const {
    int sx = int(WindowX(SpotX(cam, float(x)))), sy = int(WindowY(SpotY(float(y))));
    return Count(sx - 4, sy - 4, sx + 5, sy + 5, is) >= 20;  // a 6 x 6 dot, placed within a pixel or two
  }

 private:
  std::vector<Px> px_;
};

// The text is small and smoothed, so most of its pixels are dim mixes with the black behind:
// its colours are judged by their hue, over a floor that leaves out the faintest edges.
const int kFloor = 40;
bool Green(const Px& p) { return p.g >= kFloor && p.r * 4 <= p.g && p.b * 4 <= p.g; }
bool Yellow(const Px& p) {
  return p.r >= kFloor && p.g >= kFloor && p.b * 4 <= std::min(p.r, p.g) &&
         std::abs(p.r - p.g) * 4 <= std::max(p.r, p.g);
}
bool White(const Px& p) {
  int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
  return lo >= kFloor && (hi - lo) * 4 <= hi;
}
bool Blue(const Px& p) { return p.b > 200 && p.r > 100 && p.r < 170; }

// Fewest pixels of each colour that show a line's part drawn, about half of what the window
// shows: an "OK", the player's name, the fault's text (the line number alone has a tenth of it).
const int kOkGreen = 25, kNameYellow = 60, kFaultWhite = 400;

bool WaitUntil(const std::function<bool()>& done, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// The harness program in a view, its standard output read back as it prints.
struct Harness {
  pid_t pid = -1;
  int out = -1;
  std::string printed;
  bool Start(const std::string& display, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string bin = std::string(QUENDLE_TEST_BINARY_DIR) + "/tests/gunharness";
    std::vector<char*> argv = {const_cast<char*>(bin.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      setenv("DISPLAY", display.c_str(), 1);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    fcntl(out, F_SETFL, O_NONBLOCK);
    return pid > 0;
  }
  void Read() {
    char buf[4096];
    ssize_t n;
    while ((n = read(out, buf, sizeof(buf))) > 0) printed.append(buf, size_t(n));
  }
  // SIGTERM and the exit status.
  int Stop() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    Read();
    close(out);
    return status;
  }
};

TEST(GunHarness, Status) {
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start());
  Harness h;
  ASSERT_TRUE(h.Start(x.display(), {"status"}));
  std::string& printed = h.printed;
  auto readOut = [&] { h.Read(); };
  pid_t child = h.pid;
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);

  std::string seen;
  bool connected = WaitUntil([&] {
    Shot s(d);
    seen = "green in lines 00, 01: " + std::to_string(s.InLine(0, Green)) + ", " +
           std::to_string(s.InLine(1, Green)) + "; any lit: " +
           std::to_string(s.Count(0, 0, kW, kH, [](const Px& p) { return p.r + p.g + p.b > 0; }));
    if (s.InLine(0, Green) < kOkGreen || s.InLine(1, Green) < kOkGreen) return false;
    for (int i = 0; i < 3; i++)
      if (!s.DotAt(0, kSpots[0][i][0], kSpots[0][i][1], Blue) ||
          !s.DotAt(1, kSpots[1][i][0], kSpots[1][i][1], Yellow))
        return false;
    return true;
  }, 90);
  EXPECT_TRUE(connected) << seen;
  {
    Shot s(d);
    EXPECT_EQ(s.DotAt(0, 400, 50, Blue), false);  // nothing where the image had no spot
  }

  kill(child, SIGUSR1);
  // Line 01 turns to player 2's fault: its name in yellow, the rest white, no "OK" left; the
  // lines either side stay green.
  bool fault = WaitUntil([&] {
    readOut();
    Shot s(d);
    seen = "line 01 green, yellow, white: " + std::to_string(s.InLine(1, Green)) + ", " +
           std::to_string(s.InLine(1, Yellow)) + ", " + std::to_string(s.InLine(1, White)) +
           "; green in lines 00, 02: " + std::to_string(s.InLine(0, Green)) + ", " +
           std::to_string(s.InLine(2, Green));
    return s.InLine(1, Green) == 0 && s.InLine(1, Yellow) >= kNameYellow &&
           s.InLine(1, White) >= kFaultWhite && s.InLine(0, Green) >= kOkGreen &&
           s.InLine(2, Green) >= kOkGreen &&
           printed.find("KILLED CONNECTION: [/dev/ttyUSB1, HARNESS1") != std::string::npos;
  }, 60);
  EXPECT_TRUE(fault) << seen << "\n" << printed;

  // A clean stop through the shutdown chain, with nothing left allocated at exit.
  int status = h.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  XCloseDisplay(d);
}

// The centre of the pixels of a colour in a box of the window (the whole of it by default), and
// how many there are.
struct Mark {
  int count = 0;
  double x = 0, y = 0;
};
Mark Centre(const Shot& s, const std::function<bool(const Px&)>& is, int x0 = 0, int y0 = 0, int x1 = kW,
            int y1 = kH) {
  Mark m;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (is(s.At(x, y))) m.count++, m.x += x, m.y += y;
  if (m.count) m.x /= m.count, m.y /= m.count;
  return m;
}
// Inside the screen panel.
Mark Crosshair(const Shot& s, const std::function<bool(const Px&)>& is) {
  int x0 = int(WindowX(AimX(0))), x1 = int(WindowX(AimX(800))), y0 = int(WindowY(AimY(0))),
      y1 = int(WindowY(AimY(600)));
  return Centre(s, is, x0 + 1, y0 + 1, x1, y1);
}
// A crosshair's arms are 20 pixels long and 2 wide.
const int kCrossPixels = 60;
const double kCrossTolerance = 3;

// A mark of at least `fewest` pixels centred within kCrossTolerance of the pixel centre of window
// point (x, y) (its coordinates less half a pixel); what was seen goes into *seen.
bool MarkNear(const Mark& m, int fewest, double x, double y, const std::string& what, std::string* seen) {
  *seen = what + " " + std::to_string(m.count) + " at " + std::to_string(m.x) + "," + std::to_string(m.y) +
          " for " + std::to_string(x) + "," + std::to_string(y);
  return m.count >= fewest && std::fabs(m.x - (x - 0.5)) <= kCrossTolerance &&
         std::fabs(m.y - (y - 0.5)) <= kCrossTolerance;
}

bool CrosshairAt(const Shot& s, int player, std::string* seen) {
  Mark m = Crosshair(s, player == 0 ? Blue : Yellow);
  // The pixel centre of the aim point: its window coordinates less half a pixel.
  double wx = WindowX(AimX(kAims[player][0])) - 0.5, wy = WindowY(AimY(kAims[player][1])) - 0.5;
  *seen += " P" + std::to_string(player + 1) + " " + std::to_string(m.count) + " at " +
           std::to_string(m.x) + "," + std::to_string(m.y) + " for " + std::to_string(wx) + "," +
           std::to_string(wy);
  return m.count >= kCrossPixels && std::fabs(m.x - wx) <= kCrossTolerance &&
         std::fabs(m.y - wy) <= kCrossTolerance;
}

// The last "AIM P<n> ..." line printed after `from`: its fields, or false.
bool LastAim(const std::string& printed, size_t from, int player, float* x, float* y, int* invalid,
             int* quality, unsigned* status) {
  std::string key = "AIM P" + std::to_string(player + 1) + " ";
  size_t at = printed.rfind(key);
  if (at == std::string::npos || at < from) return false;
  return sscanf(printed.c_str() + at + key.size(), "%f %f INVALID %d QUALITY %d STATUS 0x%x", x, y,
                invalid, quality, status) == 5;
}

TEST(GunHarness, Aim) {
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start());
  Harness h;
  ASSERT_TRUE(h.Start(x.display(), {"aim"}));
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  // Each aim mode in turn: both crosshairs within 3 pixels of their guns' aims.
  for (int mode : {1, 2, 0}) {
    SCOPED_TRACE(mode);
    std::string marker = "AIM MODE " + std::to_string(mode) + "\n", seen;
    size_t from = std::string::npos;
    bool aimed = WaitUntil([&] {
      h.Read();
      from = h.printed.rfind(marker);
      if (from == std::string::npos) return false;
      // A report of the new mode's own frames, then the window.
      float px, py;
      int invalid, quality;
      unsigned status;
      if (!LastAim(h.printed, from, 1, &px, &py, &invalid, &quality, &status) || invalid) return false;
      Shot s(d);
      seen.clear();
      return CrosshairAt(s, 0, &seen) && CrosshairAt(s, 1, &seen);
    }, 90);
    EXPECT_TRUE(aimed) << seen;
    kill(h.pid, SIGUSR2);
  }
  // A fresh start with two spots alone before the first camera: no pattern, quality 0 and the
  // first player's cannot-see-lights bit.
  kill(h.pid, SIGUSR1);
  std::string seen;
  bool blind = WaitUntil([&] {
    h.Read();
    size_t from = h.printed.rfind("FRESH START\n");
    float px, py;
    int invalid = 0, quality = -1;
    unsigned status = 0;
    if (from == std::string::npos || !LastAim(h.printed, from, 0, &px, &py, &invalid, &quality, &status))
      return false;
    seen = "invalid " + std::to_string(invalid) + " quality " + std::to_string(quality) + " status " +
           std::to_string(status);
    return invalid == 1 && quality == 0 && (status >> 8 & 1) && !(status >> 9 & 1);
  }, 90);
  EXPECT_TRUE(blind) << seen;
  int status = h.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  XCloseDisplay(d);
}

// Within kTolerance of each channel of the colour.
constexpr int kTolerance = 24;
std::function<bool(const Px&)> Near(const int* rgb) {
  return [rgb](const Px& p) {
    return std::abs(p.r - rgb[0]) <= kTolerance && std::abs(p.g - rgb[1]) <= kTolerance &&
           std::abs(p.b - rgb[2]) <= kTolerance;
  };
}

// Where the view printed that a player aims (window pixels), or false: "aim" is player 1's at the
// crate's middle, "seeker aim" player 2's at the barrel's.
bool AimOf(const std::string& printed, double* x, double* y, const std::string& which = "aim") {
  const std::string head = "shots: " + which + " ";
  size_t at = printed.find(head);
  float fx = 0, fy = 0;
  if (at == std::string::npos || sscanf(printed.c_str() + at + head.size(), "%f %f", &fx, &fy) != 2) return false;
  *x = fx, *y = fy;
  return true;
}

// A mouse button pressed or released at a window point, as the cabinet's pointer gives it.
void Mouse(Display* d, int x, int y, unsigned button, bool down) {
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XTestFakeButtonEvent(d, button, down ? True : False, 0);
  XFlush(d);
}
enum : unsigned { MOUSE_MIDDLE = 2, MOUSE_RIGHT = 3 };

// The lit crate's colour at any brightness: red over green over blue, above the faint edges.
bool Warm(const Px& p) { return p.r >= kFloor && p.r > p.g && p.g > p.b; }

// Player 1's reticle: its blue well above its red and green, which neither target has.
bool ReticleBlue(const Px& p) { return p.b >= 200 && p.r + 60 <= p.b && p.g + 40 <= p.b; }
// A locked seeker reticle's red, which neither the lit crate (its green follows its red) nor the
// green barrel has.
bool LockRed(const Px& p) { return p.r >= 200 && p.g <= 60 && p.b <= 60; }

// A burst's sparks: magenta, red and blue both well above green, which nothing else in the view
// shows (the lit crate's blue stays low, the reticles' red or blue).
bool SparkMagenta(const Px& p) { return p.r >= 150 && p.b >= 150 && p.g + 80 <= std::min(p.r, p.b); }

// The shots view: the drum stands in the world camera's picture, in its half of the window and
// about 88 x 84 pixels; the tracker's aim puts player 1's reticle over the crate's middle and
// player 2's seeker reticle, red, over the barrel's; the
// board's trigger pulls light the crate, which shows brightest where the lights fall; the
// mouse's middle button reloads and its right button throws a grenade that bursts, launching
// its effects group (its sparks show) and running its post-effect program; the process stops
// cleanly.
TEST(GunHarness, Shots) {
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start());
  Harness h;
  ASSERT_TRUE(h.Start(x.display(), {"shots"}));
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  const int kFewest = 5000, kMost = 9000;  // a target's pixels: about 7,300 shown
  const int kFewestLit = 3000;             // the lit crate's, less the reticle over it
  std::string seen;
  bool shown = WaitUntil([&] {
    Shot s(d);
    int drum = s.Count(kDrumColumns[0], 0, kDrumColumns[1], kH, Near(kDrumRgb));
    seen = "drum " + std::to_string(drum);
    return drum >= kFewest && drum <= kMost;
  }, 90);
  EXPECT_TRUE(shown) << seen;
  // The reticle: a square of its own colour, its centre within 3 pixels of the aim's pixel
  // centre.
  const int kReticlePixels = 20;
  double ax = 0, ay = 0;
  bool aimed = WaitUntil([&] {
    h.Read();
    if (!AimOf(h.printed, &ax, &ay)) return false;
    return MarkNear(Centre(Shot(d), ReticleBlue), kReticlePixels, ax, ay, "reticle", &seen);
  }, 90);
  EXPECT_TRUE(aimed) << seen << "\n" << h.printed;
  // Player 2's seeker reticle over the skinned barrel: the pick at its aim finds the barrel, whose
  // lock bits make it red, a frame centred within 3 pixels of the aim; player 1's seeker frame
  // over the crate (no pickable mesh) stays grey, so nothing else is red.
  const int kSeekerRed = 600;  // the frame's 50 x 50 pixels less its 35 x 35 opening: about 1,275
  double sx = 0, sy = 0;
  bool locked = WaitUntil([&] {
    h.Read();
    bool lockPrinted = h.printed.find("shots: seeker locked on the barrel\n") != std::string::npos;
    if (!AimOf(h.printed, &sx, &sy, "seeker aim") || !lockPrinted) return false;
    return MarkNear(Centre(Shot(d), LockRed), kSeekerRed, sx, sy, "red", &seen);
  }, 90);
  EXPECT_TRUE(locked) << seen << "\n" << h.printed;
  // The held trigger's shots strike the crate's own collider and light it, one light after
  // another.
  auto printed = [&](const char* line) {
    return WaitUntil([&] {
      h.Read();
      return h.printed.find(line) != std::string::npos;
    }, 90);
  };
  EXPECT_TRUE(printed("shots: crate lit (2)\n")) << h.printed;
  // The crate draws lit, and only the shot lights light it: it shows in its own warm colour,
  // brightest where they fall (beside the reticle, over the hits) and dimmer at its corner.
  const int kBeside = 28, kCornerX = 40, kCornerY = 38, kBrighter = 40;
  bool lit = WaitUntil([&] {
    Shot s(d);
    int crate = s.Count(kCrateColumns[0], 0, kCrateColumns[1], kH, Warm);
    Px near = s.At(int(ax) + kBeside, int(ay)), corner = s.At(int(ax) - kCornerX, int(ay) + kCornerY);
    seen = "crate " + std::to_string(crate) + ", red beside the hits " + std::to_string(near.r) + ", at the corner " +
           std::to_string(corner.r);
    return crate >= kFewestLit && crate <= kMost && Warm(near) && near.r >= corner.r + kBrighter;
  }, 90);
  EXPECT_TRUE(lit) << seen;
  // The mouse: its middle button refills the clip, its right button throws a grenade (one given
  // every few seconds) at the gun's aim.
  int cx = int(ax), cy = int(ay);
  // A click inside one frame reaches the gun as its release, which refills the clip.
  Mouse(d, cx, cy, MOUSE_MIDDLE, true);
  Mouse(d, cx, cy, MOUSE_MIDDLE, false);
  EXPECT_TRUE(printed("shots: reloaded (1)\n")) << h.printed;
  // The throw button's press throws one of the grenades given from the first shot on.
  Mouse(d, cx, cy, MOUSE_RIGHT, true);
  EXPECT_TRUE(printed("shots: grenade burst (1)\n")) << h.printed;
  Mouse(d, cx, cy, MOUSE_RIGHT, false);
  // The burst launches its effects group, whose magenta sparks fly out of it clear of the crate,
  // and runs its post-effect program.
  EXPECT_TRUE(printed("shots: effects group fxgGrenade (1)\n")) << h.printed;
  EXPECT_TRUE(printed("shots: program grenadePostFX (1)\n")) << h.printed;
  const int kFewestSparks = 100;  // a spark shows as about 15 x 15 pixels
  bool sparks = WaitUntil([&] {
    Shot s(d);
    int count = s.Count(0, 0, kW, kH, SparkMagenta);
    seen = "magenta " + std::to_string(count);
    return count >= kFewestSparks;
  }, 90);
  EXPECT_TRUE(sparks) << seen;
  int status = h.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  XCloseDisplay(d);
}

// The hud view: both players' frames pop in with full strips; three of player 1's shots widen the
// cover over its strip by three rounds' share; empty pulls show the reload prompt; a reload fills
// the strip again; the tug meter leans to player 1's better number; a hurt player's health bar is
// the shorter.
TEST(GunHarness, Hud) {
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start());
  Harness h;
  ASSERT_TRUE(h.Start(x.display(), {"hud"}));
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  auto until = [&](const std::string& line) {
    return WaitUntil([&] {
      h.Read();
      return h.printed.find("hud: " + line + "\n") != std::string::npos;
    }, 90);
  };
  // Strip pixels in a player's row: player 1's from the strip's left end to the cover's anchor.
  const int row = int(HudWindowY(kStripY)), top = int(HudWindowY(kStripY + kStripHalfH)) + 1;
  const int bottom = int(HudWindowY(kStripY - kStripHalfH)) - 1;
  auto strip = [&](const Shot& s, int player) {
    float l = player == 0 ? kStripLeft : kHudUnits - kStripRight, r = player == 0 ? kStripRight : kHudUnits - kStripLeft;
    return s.Count(int(HudWindowX(l)), top, int(HudWindowX(r)) + 1, bottom, Near(kStripRgb));
  };
  const int rows = bottom - top;
  ASSERT_TRUE(until("frames built")) << h.printed;
  Shot built(d);
  int full[2] = {strip(built, 0), strip(built, 1)};
  // At a full clip the cover hides its stub alone: about 13.4 of the strip's 14.49 units show.
  const float kFullShown = 13.4f * kHudPx;
  for (int p = 0; p < 2; p++) EXPECT_NEAR(float(full[p]) / float(rows), kFullShown, 3.0f) << p << " row " << row;
  ASSERT_TRUE(until("three shots")) << h.printed;
  Shot shot(d);
  // Three of 30 rounds: the cover grows by a tenth of the strip less its stub.
  const float u = (0.19f + 0.87f) / 14.49f, kThree = 14.49f * (1 - u) * 3 / 30 * kHudPx;
  EXPECT_NEAR(float(full[0] - strip(shot, 0)) / float(rows), kThree, 2.0f);  // each edge within a pixel
  EXPECT_NEAR(strip(shot, 1), full[1], rows);
  // The meter off the middle, towards player 1: blue the longer bar.
  int ty = int(HudWindowY(kTugY));
  int blue = shot.Count(0, ty - 1, kW, ty + 2, Near(kTugBlueRgb));
  int yellow = shot.Count(0, ty - 1, kW, ty + 2, Near(kTugYellowRgb));
  EXPECT_GT(blue, 4 * yellow) << blue << " " << yellow;
  EXPECT_GT(yellow, 0);
  ASSERT_TRUE(until("reload prompt")) << h.printed;
  Shot prompt(d);
  EXPECT_GT(prompt.Count(0, 0, kW, kH, Near(kReloadRgb)), 20);
  EXPECT_LT(strip(prompt, 0), full[0] / 4);  // the clip ran dry
  ASSERT_TRUE(until("reloaded")) << h.printed;
  Shot reloaded(d);
  EXPECT_NEAR(strip(reloaded, 0), full[0], rows);
  ASSERT_TRUE(until("hurt")) << h.printed;
  Shot hurt(d);
  int hy = int(HudWindowY(kHealthY));
  auto health = [&](int x0, int x1) {
    return hurt.Count(x0, hy - 1, x1, hy + 2, Near(kPulseRgb)) + hurt.Count(x0, hy - 1, x1, hy + 2, Near(kHealthRgb));
  };
  int h1 = health(0, kW / 2), h2 = health(kW / 2, kW);
  EXPECT_LT(h1 * 4, h2 * 3) << h1 << " " << h2;  // 16.4 of the 28 units show
  int status = h.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  XCloseDisplay(d);
}

// The rest of the first line the harness printed that starts with "<view>: <start>" (empty until
// it comes, waiting up to `seconds`).
std::string PrintedLine(Harness& h, const std::string& start, int seconds) {
  std::string found;
  WaitUntil([&] {
    h.Read();
    for (size_t at = 0; at < h.printed.size();) {
      size_t end = h.printed.find('\n', at);
      if (end == std::string::npos) break;
      if (h.printed.compare(at, start.size(), start) == 0) {
        found = h.printed.substr(at, end - at);
        return true;
      }
      at = end + 1;
    }
    return false;
  }, seconds);
  return found;
}

// A row of the score table as the harness reads it back: place, names, accuracy, kills, score.
std::string Row(int place, const std::string& names, int tenths, int kills, int score) {
  char text[128];
  snprintf(text, sizeof text, "table %d %s %d.%d%% %d %d", place, names.c_str(), tenths / 10, tenths % 10, kills,
           score);
  return text;
}

// Runs of window columns that hold pixels of a colour in a band of rows, split where at least `gap`
// columns hold none: the words of a line, left to right, as [first, last] columns.
std::vector<std::pair<int, int>> Runs(const Shot& s, int y0, int y1, const std::function<bool(const Px&)>& is,
                                      int gap) {
  std::vector<std::pair<int, int>> runs;
  int empty = gap;
  for (int x = 0; x < kW; x++) {
    if (s.Count(x, std::max(0, y0), x + 1, std::min(kH, y1), is) == 0) {
      empty++;
      continue;
    }
    if (empty >= gap) runs.push_back({x, x});
    runs.back().second = x;
    empty = 0;
  }
  return runs;
}
std::string Describe(const std::vector<std::pair<int, int>>& runs) {
  std::string out;
  for (auto& r : runs) out += " " + std::to_string(r.first) + "-" + std::to_string(r.second);
  return out;
}
// A text's band of window rows about the point its y gives: its glyphs stand above it.
const int kTextAbove = 12, kTextBelow = 2, kWordGap = 8, kPlaceGap = 3, kTwoDigits = 16;
bool Heading(const Px& p) { return p.r >= 120 && p.g * 10 >= p.r * 6 && p.b * 4 <= p.r; }  // 0xFFCC00, not the subtitle
// The table read back by pixels: the four headings stand apart; in each row the place number
// stands on the screen, alone, before the names begin.
void ExpectTableColumnsApart(const Shot& s, const std::string& printed) {
  const int hy = int(HudWindowY(kTableFirstRowY + kTableRowStep));
  auto heads = Runs(s, hy - kTextAbove, hy + kTextBelow, Heading, kWordGap);
  EXPECT_EQ(heads.size(), 4u) << "NAME ACCURACY KILLS SCORE at" << Describe(heads) << "\n" << printed;
  for (int row = 0; row < 10; row++) {
    const int y = int(HudWindowY(kTableFirstRowY - kTableRowStep * float(row)));
    auto words = Runs(s, y - kTextAbove, y + kTextBelow, White, kPlaceGap);
    ASSERT_GE(words.size(), 2u) << "row " << row + 1 << Describe(words);
    const auto& place = words[0];
    EXPECT_GT(place.first, 0) << "row " << row + 1 << Describe(words);
    EXPECT_LE(place.second - place.first, kTwoDigits) << "row " << row + 1 << Describe(words);
  }
}

const int kSlow = 240;  // seconds: the screens run some 40 s of fixed frames, slower under a sanitizer

// The results view on the test's root: the join prompt before and after the board's coins, player
// 1's final panel with its stars and rank word beside player 2's join panel, player 1's entry in the
// score table; after SIGTERM the scores view, started afresh on the same root, finds the entry in
// the audits' store.
TEST(GunHarness, Results) {
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start());
  qtest::TempRoot root;
  Harness h;
  ASSERT_TRUE(h.Start(x.display(), {"results", root.path()}));
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  // Price 4 at the store's default coin value of a quarter; a coin is one credit.
  EXPECT_EQ(PrintedLine(h, "results: prompt INSERT", kSlow), "results: prompt INSERT $1.00 TO JOIN") << h.printed;
  EXPECT_EQ(PrintedLine(h, "results: prompt PRESS", kSlow), "results: prompt PRESS START TO JOIN (credits 4)")
      << h.printed;
  const int percent = (kResultHits * 100 + kResultShots / 2) / kResultShots;
  const int total = kResultScore + kResultStreakBonus + 100 * percent;
  char panel[160];
  snprintf(panel, sizeof panel, "results: panel ENEMIES KILLED %d STREAK BONUS %d ACCURACY %d.0%% TOTAL %d,%03d",
           kResultKills, kResultStreak, percent, total / 1000, total % 1000);
  // The closing shutters stand behind the count-up: most of the HUD's band (384 x 216 pixels)
  // less the panels.
  ASSERT_NE(PrintedLine(h, "results: count-up", kSlow), "") << h.printed;
  Shot counting(d);
  EXPECT_GT(counting.Count(0, 0, kW, kH, Near(kShutterRgb)), 30000) << h.printed;
  // Player 1's panel and its total's box stand in the 2-D camera's list over the shutters: their
  // own colours fill most of their rectangles around the texts on them.
  auto mostlyFilled = [](const Shot& s, const float* r, const int* rgb) {
    const int x0 = int(HudWindowX(r[0])), x1 = int(HudWindowX(r[2])), y0 = int(HudWindowY(r[3])),
              y1 = int(HudWindowY(r[1]));
    const int n = s.Count(x0, y0, x1, y1, Near(rgb));
    EXPECT_GT(n, (x1 - x0) * (y1 - y0) / 2) << n << " of " << (x1 - x0) << " x " << (y1 - y0);
  };
  mostlyFilled(counting, kPanelP1, kPanelRgb);
  mostlyFilled(counting, kBoxP1, kBoxRgb);
  ASSERT_EQ(PrintedLine(h, "results: panel", kSlow), panel) << h.printed;
  Shot final(d);
  mostlyFilled(final, kPanelP1, kPanelRgb);
  mostlyFilled(final, kBoxP1, kBoxRgb);
  // The final panel's texts on their panels: player 1's grey labels within its panel's rectangle
  // (where the layout puts it), the join text's grey on player 2's join panel, drawn whole.
  const Mark dna = Centre(final, Near(kDnaRgb));
  EXPECT_GT(dna.count, 10000) << h.printed;
  auto grey = [](const Px& p) {  // 0xBBBBBB, a little blue over player 1's panel; not the silver stars
    return p.r >= 150 && p.r <= 196 && p.g - p.r >= -6 && p.g - p.r <= 10 && p.b - p.r >= -6 && p.b - p.r <= 20;
  };
  const int aboveThePrompt = int(HudWindowY(kPromptTopY));
  const Mark labels = Centre(final, grey, 0, 0, kW / 2, aboveThePrompt);
  const Mark join = Centre(final, grey, kW / 2, 0, kW, aboveThePrompt);
  EXPECT_GT(labels.count, 100);
  EXPECT_GT(join.count, 100);
  EXPECT_GT(labels.x, HudWindowX(kPanelP1[0])) << labels.x << " " << labels.y;
  EXPECT_LT(labels.x, HudWindowX(kPanelP1[2])) << labels.x << " " << labels.y;
  EXPECT_GT(labels.y, HudWindowY(kPanelP1[3])) << labels.x << " " << labels.y;
  EXPECT_LT(labels.y, HudWindowY(kPanelP1[1])) << labels.x << " " << labels.y;
  const double kNear = 0.25 * kW / 2;  // a quarter of a panel's width
  EXPECT_NEAR(join.x, dna.x, kNear);
  EXPECT_NEAR(join.y, dna.y, kNear);
  // Kills 12 of the range's 40, accuracy 0.75 and a streak of 6: (0.3 + 0.75 + 0.6) x 5 / 3 rounds to 3.
  EXPECT_EQ(PrintedLine(h, "results: stars", kSlow), "results: stars 3 rank l_fearless") << h.printed;
  EXPECT_EQ(PrintedLine(h, "results: join", kSlow), "results: join JOIN THE RESISTANCE") << h.printed;
  ASSERT_NE(PrintedLine(h, "results: table shown", kSlow), "") << h.printed;
  // The store's first entry is its factory one, above player 1's score.
  const std::string entry =
      "results: " + Row(2, std::string(kResultName) + " " + (kResultSecond + 1), percent * 10, kResultKills, kResultScore);
  EXPECT_NE(h.printed.find(entry + "\n"), std::string::npos) << h.printed;
  EXPECT_NE(h.printed.find("results: table 3 -- -- -- --\n"), std::string::npos) << h.printed;
  Shot table(d);
  EXPECT_GT(table.Count(0, 0, kW, kH, White), 1000) << h.printed;
  ExpectTableColumnsApart(table, h.printed);
  int status = h.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  Harness again;
  ASSERT_TRUE(again.Start(x.display(), {"scores", root.path()}));
  ASSERT_NE(PrintedLine(again, "scores: table shown", kSlow), "") << again.printed;
  EXPECT_NE(again.printed.find("scores: " + entry.substr(strlen("results: ")) + "\n"), std::string::npos)
      << again.printed;
  status = again.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  XCloseDisplay(d);
}

// The table's longest names of wide letters, cut to the name column: the row reads back as the
// start of the names, the dots and the row's figures; by pixels, the columns just before the
// accuracy (where row 1's stands) are dark in that row, and the name reaches close to them.
void ExpectWideNamesFitted(const Shot& s, const std::string& printed) {
  const int kNameGap = 3, kNameReach = 24;  // window pixels
  auto band = [&](int row) {
    const int y = int(HudWindowY(kTableFirstRowY - kTableRowStep * float(row)));
    return std::pair<int, int>{y - kTextAbove, y + kTextBelow};
  };
  const auto [t0, t1] = band(0);
  auto first = Runs(s, t0, t1, White, kWordGap);  // place and names, accuracy, kills, score
  ASSERT_EQ(first.size(), 4u) << Describe(first);
  const int accuracyLeft = first[1].first;
  const auto [w0, w1] = band(kWideRow);
  EXPECT_EQ(s.Count(accuracyLeft - kNameGap, w0, accuracyLeft, w1, White), 0) << "the name runs into the accuracy";
  auto wide = Runs(s, w0, w1, White, kPlaceGap);
  int nameRight = 0;
  for (const auto& r : wide)
    if (r.second < accuracyLeft - kNameGap) nameRight = r.second;
  EXPECT_GT(nameRight, accuracyLeft - kNameReach) << Describe(wide);
  char figures[64];
  snprintf(figures, sizeof figures, "... %d.%d%% %d %d\n", (kFilledAccuracy - kFilledAccuracyStep * kWideRow) / 10,
           (kFilledAccuracy - kFilledAccuracyStep * kWideRow) % 10, kFilledKills - kFilledKillsStep * kWideRow,
           kFilledTop - kFilledStep * kWideRow);
  const std::string start = "scores: table " + std::to_string(kWideRow + 1) + " " + kWideName + " " + std::string(kWideSecond, 2);
  const size_t at = printed.find(start);
  ASSERT_NE(at, std::string::npos) << printed;
  const std::string line = printed.substr(at, printed.find('\n', at) + 1 - at);
  EXPECT_NE(line.find(figures), std::string::npos) << line;
}

// The scores view on a fresh store: its ten entries, best first, each read back from the window's
// texts; the name that holds markup shows it as plain characters, the longest names are fitted.
TEST(GunHarness, Scores) {
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start());
  qtest::TempRoot root;
  Harness h;
  ASSERT_TRUE(h.Start(x.display(), {"scores", root.path()}));
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(PrintedLine(h, "scores: table shown", kSlow), "scores: table shown (0)") << h.printed;
  for (int i = 0; i < 10; i++) {
    if (i == kWideRow) continue;
    std::string names = std::string(kFilledNames[i]) + " P" + std::to_string(i + 1);
    std::string row = Row(i + 1, names, kFilledAccuracy - kFilledAccuracyStep * i, kFilledKills - kFilledKillsStep * i,
                          kFilledTop - kFilledStep * i);
    EXPECT_NE(h.printed.find("scores: " + row + "\n"), std::string::npos) << row << "\n" << h.printed;
  }
  Shot s(d);
  EXPECT_GT(s.Count(0, 0, kW, kH, White), 1000);
  ExpectTableColumnsApart(s, h.printed);
  ExpectWideNamesFitted(s, h.printed);
  int status = h.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  XCloseDisplay(d);
}

}  // namespace
