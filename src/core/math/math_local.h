// Helpers shared by the math files: element access and copies through a temporary, so that an
// output may alias an input.
#pragma once
#include <cstring>

namespace qmath {

inline float& M3(float* m, int r, int c) { return m[3 * c + r]; }
inline float M3(const float* m, int r, int c) { return m[3 * c + r]; }
inline float& M4(float* m, int r, int c) { return m[4 * c + r]; }
inline float M4(const float* m, int r, int c) { return m[4 * c + r]; }

inline void Copy(float* dst, const float* src, int n) { memmove(dst, src, sizeof(float) * n); }

inline void Identity3(float* m) {
  static const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Copy(m, id, 9);
}

inline void Identity4(float* m) {
  static const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Copy(m, id, 16);
}

// The upper-left 3x3 of a 4x4 from a 3x3; the rest of the fourth row and column zero, (3,3) one.
inline void Mat4From3(float* out, const float* m3) {
  float t[16] = {0};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) t[4 * c + r] = m3[3 * c + r];
  t[15] = 1;
  Copy(out, t, 16);
}

inline void Mat3From4(float* out, const float* m4) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[3 * c + r] = m4[4 * c + r];
}

inline void Cross(double* out, const double* a, const double* b) {
  double t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  out[0] = t[0], out[1] = t[1], out[2] = t[2];
}

}  // namespace qmath
