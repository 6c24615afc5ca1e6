// One analog axis of the simulated handle as a person moves it with a key: a press sets it moving
// toward one end for a short while, a held key (the terminal's repeats, or a script's hold) keeps
// it moving, and it moves at a fixed rate per millisecond of the clock it is stepped with, so
// the game never sees it jump between two frames. It stays where it was left.
#pragma once
#include <cstdint>

enum {
  HANDLE_AXIS_MAX = 4095,     // the board's 12-bit analog range
  HANDLE_AXIS_CENTRE = 2048,
  // Full range in 1.5 s: a held key crosses the platform's range about as fast as a hand moves
  // the real handle, and a frame of 16 ms moves it about 1% of the range.
  HANDLE_AXIS_COUNTS_PER_S = 2730,
  // A press moves the axis this long; a key held in a terminal repeats faster than this, so its
  // repeats join into one smooth motion.
  HANDLE_AXIS_TAP_MS = 60,
};

class HandleAxis {
 public:
  explicit HandleAxis(int value = HANDLE_AXIS_CENTRE, int64_t nowMs = 0);
  // Moves toward the high end (dir > 0) or the low end (dir < 0) from now until nowMs + forMs; a
  // hold in the same direction that is still running is extended, one in the other direction
  // turns it at once.
  void Hold(int dir, int64_t nowMs, int forMs = HANDLE_AXIS_TAP_MS);
  void Release(int64_t nowMs);
  // Advances the motion to nowMs (a clock that never goes back). True when the value changed.
  bool Step(int64_t nowMs);
  int Value() const { return int(milli_ / kMilli); }
  bool Moving() const { return dir_ != 0; }

 private:
  static constexpr int64_t kMilli = 1000;  // the value is kept in thousandths of a count
  int64_t milli_;
  int64_t at_;     // the clock of the last step
  int64_t until_;  // the end of the current hold
  int dir_ = 0;
};
