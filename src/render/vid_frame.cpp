// The picture's frame on the screen: whether the portrait picture is rolled onto the screen
// mode, and the rectangle of given proportions that fits a window.
#include <cmath>

#include "core/wnd.h"
#include "render/vid.h"

int VidScreenRolls() {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  return w <= 0 || h <= 0 || w > h;
}

void VidFitRect(int width, int height, float aspect, int* out) {
  out[0] = out[1] = 0;
  out[2] = width, out[3] = height;
  if (!(aspect > 0) || !std::isfinite(aspect) || width <= 0 || height <= 0) return;
  // Bars of under a pixel would only shift the picture by rounding.
  int fitWidth = int(std::lround(double(height) * aspect));
  if (std::abs(fitWidth - width) <= 1) return;
  if (fitWidth < width) {
    out[0] = (width - fitWidth) / 2;
    out[2] = fitWidth;
  } else {
    int fitHeight = int(std::lround(double(width) / aspect));
    out[1] = (height - fitHeight) / 2;
    out[3] = fitHeight;
  }
}
