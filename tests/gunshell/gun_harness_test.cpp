// The harness's status view under a private X server, read back by pixels: the harness starts and
// ends through the game process's chains; both cameras connected show lines 00 and 01 green in
// the engine's text and a dot at each spot of their images; an unplugged camera turns line 01
// into its fault and prints the reaped connection.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, Status) clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "gunshell/harness/harness_layout.h"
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

TEST(GunHarness, Status) {
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start());
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::string bin = std::string(QUENDLE_TEST_BINARY_DIR) + "/tests/gunharness";
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    setenv("DISPLAY", x.display().c_str(), 1);
    execl(bin.c_str(), bin.c_str(), "status", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string printed;
  auto readOut = [&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof(buf))) > 0) printed.append(buf, size_t(n));
  };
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

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  // A clean stop through the shutdown chain, with nothing left allocated at exit.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  readOut();
  close(out[0]);
  XCloseDisplay(d);
}

}  // namespace
