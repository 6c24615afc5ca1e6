// A GL window of the window module for tests under Xvfb and Mesa, and pixel readback.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qtest {

// True when an X display answers.
bool GlDisplayUp();
// Holds Mesa's driver loaded, so that its lifetime allocations are suppressed by module name.
void GlPinDriver();
// Opens the window (width x height) once the display is up, with Mesa's driver held loaded so
// that its lifetime allocations are suppressed by module name. False when there is no display.
bool GlOpenWindow(int width, int height);

using Rgba = std::array<int, 4>;
Rgba GlPixel(int x, int y);
// Level 0 of a 2-D texture as RGBA bytes.
std::vector<uint8_t> GlTextureRgba(uint32_t texture, int* width = nullptr, int* height = nullptr);
// Within tolerance per channel (the first n channels).
bool Near(const Rgba& a, const Rgba& b, int tolerance, int n = 4);

// A colour and depth target the size of the window, bound for drawing and reading while it
// lives, framebuffer 0 again after. Code that draws to the window and swaps draws here instead,
// so a test reads back its own drawing: the window's pixels on the screen are whatever lies over
// it there, such as the windows of other tests on the shared display.
class GlOffscreen {
 public:
  GlOffscreen(int width, int height);
  ~GlOffscreen();
  GlOffscreen(const GlOffscreen&) = delete;
  GlOffscreen& operator=(const GlOffscreen&) = delete;
  bool Complete() const { return complete_; }
  // The target's pixels as RGBA, rows top-down as the screen shows them.
  std::vector<uint8_t> Read() const;

 private:
  int width_, height_;
  uint32_t fbo_ = 0, colour_ = 0, depth_ = 0;
  bool complete_ = false;
};

}  // namespace qtest

#define QTEST_NEED_GL(w, h)                                                    \
  do {                                                                         \
    if (!qtest::GlOpenWindow(w, h)) GTEST_SKIP() << "no X display (run under Xvfb)"; \
  } while (0)
