// The driver's pacing rule and mix buffer, apart for its tests and benchmarks.
#pragma once
#include <cstdint>

struct kfx_pacer {
  int on;            // pacing by the clock (the device holds nothing after a write)
  int64_t baseNs;    // monotonic time the count started at
  int64_t frames;    // frames due since then
  int rate;
  int periodFrames;
};
// After a cycle whose device now holds delayFrames: the monotonic time to sleep until, or 0.
int64_t kfxdrvr_pace(kfx_pacer* pacer, long delayFrames, int64_t nowNs);
