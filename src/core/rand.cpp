#include "core/rand.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {
constexpr double kScale = 1.0 / 2147483648.0;  // 2^-31 maps 0 .. 2^31 - 1 onto [0, 1)
uint32_t g_lcgSeed = 1;

float Step(uint32_t r, float range) { return (float)((r % 10000) * range * 0.0001); }
}  // namespace

void RandSeed(int seed) { srand((unsigned)seed); }

uint32_t RandInt(uint32_t n) {
  if (n == 0) return 0;
  return (uint32_t)rand() % n;
}

// A draw just below 2^31 rounds to the upper bound in single precision: keep it out of the range.
float RandRange(float low, float high) {
  float v = (float)(low + rand() * kScale * ((double)high - low));
  return v == high && high != low ? std::nextafter(high, low) : v;
}

float RandUnit() {
  float v = (float)(rand() * kScale);
  return v < 1.0f ? v : std::nextafter(1.0f, 0.0f);
}

void RandLcgSeed(uint32_t seed) { g_lcgSeed = seed; }

void RandLcgSeedFromDate() {
  time_t now = time(nullptr);
  struct tm tmv;
  gmtime_r(&now, &tmv);
  RandLcgSeed((uint32_t)((tmv.tm_year + 1900) * 365 + tmv.tm_yday));
}

uint32_t RandLcgNext() {
  g_lcgSeed = g_lcgSeed * 214013u + 2531011u;
  return (g_lcgSeed >> 16) & 0x7fff;
}

uint32_t RandLcgInt(uint32_t n) { return n ? RandLcgNext() % n : 0; }

// The widths are taken unsigned: b - a and 2a pass the int range for wide arguments.
int RandLcgIntRange(int a, int b) {
  return b > a ? a + (int)(RandLcgNext() % ((uint32_t)b - (uint32_t)a)) : a;
}

int RandLcgIntSym(int a) { return a > 0 ? a - (int)(RandLcgNext() % (2u * (uint32_t)a)) : 0; }

float RandLcgFloat(float x) { return Step(RandLcgNext(), x); }

float RandLcgFloatSym(float x) { return -x + Step(RandLcgNext(), 2 * x); }

float RandLcgFloatRange(float a, float b) { return a + Step(RandLcgNext(), b - a); }

uint32_t RandSelectInt(int useLcg, uint32_t n) { return useLcg ? RandLcgInt(n) : RandInt(n); }

float RandSelectFloatRange(int useLcg, float a, float b) {
  return useLcg ? RandLcgFloatRange(a, b) : RandRange(a, b);
}
