// Insides of the clock module shared by its files.
#pragma once
#include <cstdint>

// Wall clock in microseconds since 1970: gettimeofday, or the test source when one is installed.
bool ClockReadWallUs(uint64_t* us);
