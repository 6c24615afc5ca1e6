/*
 * Reads the system's monotonic clock and gives it as whole microseconds or, divided down, as whole
 * seconds.
 */
#include "online/client/net_clock.h"

#include <ctime>

namespace {
constexpr int64_t kUsPerSecond = 1000000;
constexpr int64_t kNsPerUs = 1000;
}  // namespace

int64_t NetMonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * kUsPerSecond + ts.tv_nsec / kNsPerUs;
}

int64_t NetMonotonicSeconds() { return NetMonotonicUs() / kUsPerSecond; }
