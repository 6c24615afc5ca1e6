// The monotonic clocks the channel and the exchange measure durations on: never set back by a
// change of the date.
#pragma once
#include <cstdint>

int64_t NetMonotonicUs();
int64_t NetMonotonicSeconds();
