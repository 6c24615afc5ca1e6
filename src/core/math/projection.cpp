// Orthographic and perspective projections.
#include <cmath>

#include "core/math/math_local.h"
#include "core/qmath.h"

using namespace qmath;

// Maps z = -near to -1 and z = -far to 1. With near 1 and far 3, m[10] is -1 and m[14] is -2, so z
// = -3 gives 3 - 2 = 1.
int Mat4Ortho(float left, float right, float bottom, float top, float near, float far, float* out) {
  float w = right - left, h = top - bottom, d = far - near;
  if (w == 0 || h == 0 || d == 0) {
    Identity4(out);
    return -1;
  }
  float m[16] = {0};
  m[0] = 2 / w;
  m[5] = 2 / h;
  m[10] = -2 / d;
  m[12] = -(right + left) / w;
  m[13] = -(top + bottom) / h;
  m[14] = -(far + near) / d;
  m[15] = 1;
  Copy(out, m, 16);
  return 0;
}

int Mat4Perspective(double fov, double aspect, double near, double far, float* out) {
  // The raised near plane is used throughout, so near 0.1 with far 1 counts as an empty range and
  // returns -1.
  double n = near < 1 ? 1 : near;
  // The frustum's half extents at the near plane, in single precision as the renderer keeps them.
  float h = (float)(n * std::tan(fov / 2));
  float w = (float)(aspect * h);
  if (h == 0 || w == 0 || far == n || !std::isfinite(h) || !std::isfinite(w)) {
    Identity4(out);
    return -1;
  }
  float m[16] = {0};
  m[0] = (float)(n / w);
  m[5] = (float)(n / h);
  m[10] = (float)(-(far + n) / (far - n));
  // Puts -z into w, which makes the later divide shrink distant points; m[15] stays 0 for the same
  // reason.
  m[11] = -1;
  m[14] = (float)(-2 * far * n / (far - n));
  Copy(out, m, 16);
  return 0;
}
