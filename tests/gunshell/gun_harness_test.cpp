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

#include <chrono>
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
  // Pixels of the colour in the row of status line i (half a line step from its top down).
  int InLine(int i, const std::function<bool(const Px&)>& is) const {
    int top = int(WindowY(LineTop(i)));
    return Count(0, top - 2, kW, top + int(WindowX(kLineStep)) - 2, is);
  }
  bool DotAt(int cam, int x, int y, const std::function<bool(const Px&)>& is) const {
    int sx = int(WindowX(SpotX(cam, float(x)))), sy = int(WindowY(SpotY(float(y))));
    return Count(sx - 4, sy - 4, sx + 5, sy + 5, is) >= 20;  // a 6 x 6 dot, placed within a pixel or two
  }

 private:
  std::vector<Px> px_;
};

// The text is small and smoothed: its colours are judged by their mix, not their full value.
bool Green(const Px& p) { return p.g > 120 && p.r < 80 && p.b < 80; }
bool Yellow(const Px& p) { return p.r > 150 && p.g > 150 && p.b < 80; }
bool Blue(const Px& p) { return p.b > 200 && p.r > 100 && p.r < 170; }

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
    if (s.InLine(0, Green) < 4 || s.InLine(1, Green) < 4) return false;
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
  bool fault = WaitUntil([&] {
    readOut();
    Shot s(d);
    return s.InLine(1, Green) == 0 && s.InLine(1, Yellow) > 4 && s.InLine(0, Green) > 4 &&
           printed.find("KILLED CONNECTION: [/dev/ttyUSB1, HARNESS1") != std::string::npos;
  }, 60);
  EXPECT_TRUE(fault) << printed;

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  readOut();
  close(out[0]);
  XCloseDisplay(d);
}

}  // namespace
