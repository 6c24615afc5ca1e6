// The joystick sampler, its ring and the three-point calibration.
#include "cabinet/joystick.h"

#include <atomic>
#include <cmath>

#include "audits/aud_counters.h"
#include "cabinet/io.h"
#include "cabinet/spinner.h"
#include "core/base/thread.h"
#include "core/sys.h"

namespace {

// Single aligned words shared with the readers without a lock.
struct RingEntry {
  std::atomic<float> first, second, third;
};
RingEntry gRing[JOYSTICK_RING];
// Index of the entry the sampler overwrites next, from 0 to JOYSTICK_RING - 1. Readers average the
// whole ring and never look at it.
std::atomic<int> gWrite;

void ThreadBody(void*) { JoystickThread(); }

// The per-axis rule: values beyond an end count as that end; a centre on an end or outside the
// range falls back to the straight line from L to H.
float MapValue(float l, float h, float c, float v) {
  // With both ends equal there is no span to divide by, so the axis reads as centred.
  if (h == l) return 50.0f;
  float span = std::fabs(h - l), dH = std::fabs(h - v), dL = std::fabs(l - v);
  // Distances are absolute, so the low end may be the larger number. With l=0, h=100, v=120, dL is
  // 120 and exceeds the span, so it becomes 100 with dH=0, and the result is 100.
  if (span < dH || span < dL) {
    if (dL < dH) dL = 0, dH = span;
    else dL = span, dH = 0;
  }
  float hH = std::fabs(h - c), hL;
  if (hH <= span) hL = std::fabs(l - c);
  else hH = span, hL = 0;
  if (span < hL || hH == 0 || hL == 0) return dL / span * 100.0f;
  // Each side of the centre has its own slope. With l=0, h=200, c=50, a value of 125 gives 50 + 50
  // * (1 - 75/150) = 75, and 25 gives 50 * 25/50 = 25.
  if (dH < hH) return 50.0f + 50.0f * (1.0f - dH / hH);
  if (dL < hL) return 50.0f * dL / hL;
  return 50.0f;
}

}  // namespace

int JoystickReadRaw(int* first, int* second) {
  int a = 0, b = 0;
  if (IoIsConnected()) IoGetAnalog(&b, &a, nullptr, nullptr);  // first axis 20, second 19
  else uioai_get(&a, &b);
  if (first) *first = a;
  if (second) *second = b;
  return 0;
}

void JoystickResetRing() {
  for (RingEntry& e : gRing) e.first = e.second = e.third = 0.0f;
  gWrite.store(0);
}

void JoystickSampleStep() {
  int w = gWrite.load(std::memory_order_relaxed);
  int a = 0, b = 0;
  bool board = IoIsConnected() != 0;
  JoystickReadRaw(&a, &b);
  gRing[w].first.store(float(a), std::memory_order_relaxed);
  gRing[w].second.store(float(b), std::memory_order_relaxed);
  if (!board) gRing[w].third.store(0.0f, std::memory_order_relaxed);
  gWrite.store(w == JOYSTICK_RING - 1 ? 0 : w + 1, std::memory_order_relaxed);
}

void JoystickThread() {
  // Until six samples are in, the averages include raw zeros, which still pass through the
  // calibration.
  JoystickResetRing();
  for (;;) {
    SleepMs(JOYSTICK_PERIOD_MS);
    JoystickSampleStep();
  }
}

int JoystickThreadInit() {
  pthread_t thread;
  const ThreadStart start = {ThreadBody, nullptr};
  int rc = ThreadStartDetached(&thread, &start);
  if (rc != 0) {
    SysLog("Unable to start joystick thread: %d\n", rc);
    return -1;
  }
  return 0;
}

int JoystickSetCalibration(float first0, float first100, float firstCentre, float second0,
                           float second100, float secondCentre) {
  // The six floats are stored as low, high, centre per axis, the order JoystickGetPosition reads
  // them back in.
  float* c = AudCalibration();
  const float v[6] = {first0, first100, firstCentre, second0, second100, secondCentre};
  for (int i = 0; i < 6; i++) c[i] = v[i];
  return 0;
}

void JoystickMapAxis(float low, float high, float centre, float* value) {
  if (value) *value = MapValue(low, high, centre, *value);
}

int JoystickGetPosition(float* first, float* second, float* third) {
  if (!first && !second && !third) return -1;
  float cal[6];
  const float* c = AudCalibration();
  for (int i = 0; i < 6; i++) cal[i] = c[i];
  float sum[3] = {0, 0, 0};
  for (const RingEntry& e : gRing) {
    // Each sample is mapped before averaging, so an out-of-range spike weighs no more than its end
    // of the scale.
    sum[0] += MapValue(cal[0], cal[1], cal[2], e.first.load(std::memory_order_relaxed));
    sum[1] += MapValue(cal[3], cal[4], cal[5], e.second.load(std::memory_order_relaxed));
    sum[2] += e.third.load(std::memory_order_relaxed);
  }
  if (first) *first = sum[0] / float(JOYSTICK_RING);
  if (second) *second = sum[1] / float(JOYSTICK_RING);
  if (third) *third = sum[2] / float(JOYSTICK_RING);
  return 0;
}
