#include "handle_axis.h"

#include <algorithm>

HandleAxis::HandleAxis(int value, int64_t nowMs)
    : milli_(int64_t(std::clamp(value, 0, int(HANDLE_AXIS_MAX))) * kMilli), at_(nowMs), until_(nowMs) {}

void HandleAxis::Hold(int dir, int64_t nowMs, int forMs) {
  Step(nowMs);
  int d = dir > 0 ? 1 : dir < 0 ? -1 : 0;
  if (d == 0 || forMs <= 0) return;
  int64_t end = nowMs + forMs;
  until_ = d == dir_ ? std::max(until_, end) : end;
  dir_ = d;
}

void HandleAxis::Release(int64_t nowMs) {
  Step(nowMs);
  dir_ = 0;
  until_ = nowMs;
}

bool HandleAxis::Step(int64_t nowMs) {
  if (nowMs <= at_) return false;
  int64_t before = milli_;
  if (dir_ != 0) {
    int64_t end = std::min(nowMs, until_);
    // Counts per second are thousandths of a count per millisecond.
    if (end > at_) milli_ += dir_ * (end - at_) * HANDLE_AXIS_COUNTS_PER_S;
    milli_ = std::clamp(milli_, int64_t(0), int64_t(HANDLE_AXIS_MAX) * kMilli);
    if (nowMs >= until_) dir_ = 0;
  }
  at_ = nowMs;
  return Value() != int(before / kMilli);
}
