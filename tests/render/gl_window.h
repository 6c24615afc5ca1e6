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

}  // namespace qtest

#define QTEST_NEED_GL(w, h)                                                    \
  do {                                                                         \
    if (!qtest::GlOpenWindow(w, h)) GTEST_SKIP() << "no X display (run under Xvfb)"; \
  } while (0)
