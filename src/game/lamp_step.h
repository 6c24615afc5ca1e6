// The step format of the cabinet's lamp sequences: each step sets all 16 lamps and the 2 on/off
// outputs and lasts a number of milliseconds; a table ends with a step of duration 0.
#pragma once
#include <cstdint>

struct LampStep {
  uint8_t bank0[8];    // lamps 0..7: 0 off, anything else full
  uint8_t output0;     // on/off output 0, as given
  uint8_t bank1[8];    // lamps 8..15
  uint8_t output1;
  uint8_t reserved[2];
  int32_t durationMs;  // 0 ends the table
};
static_assert(sizeof(LampStep) == 24, "LampStep is the 24-byte table format");
