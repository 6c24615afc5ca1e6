// The harness's status view under a private X server, read back by pixels: both cameras
// connected show lines 00 and 01 green and a dot at each spot of their images; an unplugged
// camera turns line 01 into its fault and prints the reaped connection.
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

#include "support/xvfb.h"
#undef Status

namespace {

const int kW = 800, kH = 600;
const int kTextTop = 20, kLineH = 18, kPanelY = 300, kPanelStep = 330;
// The harness's spots: {x, y} of each camera's image.
const int kSpots[2][3][2] = {{{100, 100}, {300, 200}, {500, 400}}, {{200, 120}, {420, 300}, {600, 60}}};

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
  // Pixels of the colour in the row of status line i.
  int InLine(int i, const std::function<bool(const Px&)>& is) const {
    int base = kTextTop + kLineH * i;
    return Count(0, base - 13, kW, base + 3, is);
  }
  bool DotAt(int cam, int x, int y, const std::function<bool(const Px&)>& is) const {
    int sx = cam * kPanelStep + x / 2, sy = kPanelY + y / 2;
    return Count(sx - 4, sy - 4, sx + 5, sy + 5, is) >= 20;  // a 6 x 6 dot, placed within a pixel or two
  }

 private:
  std::vector<Px> px_;
};

bool Green(const Px& p) { return p.g > 200 && p.r < 60 && p.b < 60; }
bool Yellow(const Px& p) { return p.r > 200 && p.g > 200 && p.b < 60; }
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
    if (s.InLine(0, Green) < 10 || s.InLine(1, Green) < 10) return false;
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
    return s.InLine(1, Green) == 0 && s.InLine(1, Yellow) > 10 && s.InLine(0, Green) > 10 &&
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
