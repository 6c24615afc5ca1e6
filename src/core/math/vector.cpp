// Vectors, scalars, angle interpolation, powers of two, colour packing and the sine tables.
#include <cmath>

#include "core/qmath.h"

// Both tables hold zeros until MathInitSinTable has run.
float MathSinTable[kMathSinTableSize];
float MathCosTable[kMathSinTableSize];

// Squares are taken in double, since a component such as 1e30 would overflow when squared in
// float.
static double Len(const float* v) {
  return std::sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
}

float Vec3Length(const float* v) { return (float)Len(v); }

float Vec3Distance(const float* a, const float* b) {
  float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return (float)Len(d);
}

// Returns the old length, not the new one: (3, 0, 4) set to length 10 becomes (6, 0, 8) and
// returns 5. A zero vector has no direction, so it stays unchanged and returns 0.
float Vec3SetLength(float* v, float length) {
  double l = Len(v);
  if (l == 0) return 0;
  for (int i = 0; i < 3; ++i) v[i] = (float)((double)v[i] * length / l);
  return (float)l;
}

float Vec3ScaleTo(float* v, float length) { return Vec3SetLength(v, length); }

float Vec3Normalize(float* v) { return Vec3SetLength(v, 1.0f); }

// The inputs are angles to the three axes; their cosines form the direction, rescaled because
// arbitrary angles need not give unit length.
void Vec3FromDirAngles(const float* angles, float* out) {
  float v[3] = {std::cos(angles[0]), std::cos(angles[1]), std::cos(angles[2])};
  if (Len(v) == 0) return;
  Vec3Normalize(v);
  out[0] = v[0], out[1] = v[1], out[2] = v[2];
}

// The normal points to the side from which p0, p1, p2 run counterclockwise: (0,0,0), (1,0,0),
// (0,1,0) give +Z. Points on one line give a zero vector, and the return value is 0 then too.
int Vec3TriangleNormal(float* out, const float* p0, const float* p1, const float* p2) {
  double a[3] = {(double)p1[0] - p0[0], (double)p1[1] - p0[1], (double)p1[2] - p0[2]};
  double b[3] = {(double)p2[0] - p1[0], (double)p2[1] - p1[1], (double)p2[2] - p1[2]};
  double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; ++i) out[i] = l == 0 ? 0.0f : (float)(n[i] / l);
  return 0;
}

float MathSqrt(float x) {
  float r = (float)std::sqrt((double)x);
  return std::isnan(r) ? std::sqrt(x) : r;
}

float MathSqrtB(float x) { return MathSqrt(x); }
float MathSin(float a) { return std::sin(a); }
float MathCos(float a) { return std::cos(a); }
float MathTan(float a) { return std::tan(a); }
float MathAtan(float a) { return std::atan(a); }
float MathAsin(float a) { return std::asin(a); }
float MathAcos(float a) { return std::acos(a); }

// Returns the cosine; the sine goes through the pointer, which may be null.
float MathSinCos(float a, float* sine) {
  if (sine) *sine = std::sin(a);
  return std::cos(a);
}

double MathSinCosD(double a, double* sine) {
  if (sine) *sine = std::sin(a);
  return std::cos(a);
}

// Only differences beyond 3 pi / 2 are taken the short way round.
float MathLerpAngle(float a, float b, float t) {
  const double twoPi = 2 * 3.14159265358979323846;
  double d = (double)b - a;
  // fmod rather than repeated steps of 2 pi: a step is lost in the rounding of a huge difference
  // and never ends on an infinite one.
  if (std::fabs(d) > 4.71238898) {
    // A difference of 6 becomes about -0.28, while one of 4 never gets here although it exceeds
    // pi. The result is not wrapped into a fixed range.
    d = std::fmod(d, twoPi);
    if (d < 0)
      d += twoPi;
    else if (d > 0)
      d -= twoPi;
  }
  return (float)(a + t * d);
}

// n & (n - 1) clears the lowest set bit, leaving zero only for a single bit; n > 0 keeps out zero
// and negatives.
int MathIsPow2(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

uint32_t MathNextPow2(int64_t n) {
  if (n <= 1) return 1;
  if (n > (int64_t)1 << 31) return 0;  // no 32-bit power of two is large enough
  // A power of two returns itself, and 5 gives 8. The limit checked above guarantees that p
  // reaches n before the shift drops its only bit.
  uint32_t p = 1;
  while (p < (uint64_t)n) p <<= 1;
  return p;
}

// Truncates, so 0.5 gives 127. The upper bound is tested before the cast, as converting an
// out-of-range float is undefined.
static uint32_t ToByte(float f) {
  float v = f * 255.0f;
  if (!(v > 0)) return 0;  // also catches NaN
  return v >= 255.0f ? 255u : (uint32_t)v;
}

// Opaque red packs to 0xFFFF0000 with alphaHigh and to 0xFF0000FF without; ColorFromPacked needs
// the same flag.
uint32_t ColorToPacked(const float* c, int alphaHigh) {
  uint32_t r = ToByte(c[0]), g = ToByte(c[1]), b = ToByte(c[2]), a = ToByte(c[3]);
  return alphaHigh ? (a << 24 | r << 16 | g << 8 | b) : (r << 24 | g << 16 | b << 8 | a);
}

void ColorFromPacked(uint32_t p, float* c, int alphaHigh) {
  uint32_t bytes[4];
  if (alphaHigh)
    bytes[3] = p >> 24, bytes[0] = (p >> 16) & 255, bytes[1] = (p >> 8) & 255, bytes[2] = p & 255;
  else
    bytes[0] = p >> 24, bytes[1] = (p >> 16) & 255, bytes[2] = (p >> 8) & 255, bytes[3] = p & 255;
  for (int i = 0; i < 4; ++i) c[i] = bytes[i] / 255.0f;
}

void MathInitSinTable() {
  for (int i = 0; i < kMathSinTableSize; ++i) {
    // The entries split one full turn evenly and stop a step short of 2 pi, so an index can wrap
    // round to 0.
    double a = i * 2 * 3.14159265358979323846 / kMathSinTableSize;
    MathSinTable[i] = (float)std::sin(a);
    MathCosTable[i] = (float)std::cos(a);
  }
}
