// The JAMMA board driver's interface: one init, one close, one per-frame poll and one operation
// dispatcher. Without a board every call answers as the driver does when no port probes.
#pragma once
#include <cstdint>

enum {
  JAMMA_ERR_NO_PORT = -9097,   // neither serial port answered the probe
  JAMMA_ERR_NO_BOARD = -9098,
};
enum {
  JAMMAOP_STATUS = 1,
  JAMMAOP_RESET = 3,
  JAMMAOP_SETCALLBACK = 6,
  JAMMAOP_GUN_RANGE = 13,
  JAMMAOP_COUNTERS = 18,
  JAMMAOP_ASK_STATUS = 27,
  JAMMAOP_SET_STATE = 31,
  JAMMAOP_ERROR_FLAGS = 46,
  JAMMAOP_FIRST_STATUS = 0x300,   // sub-flag of JAMMAOP_COUNTERS: needs a first status
  JAMMAOP_CLEAR_CHANGED = 0x100,  // sub-flag of JAMMAOP_COUNTERS: clears the changed mask
};

typedef int (*JammaCallback)(int kind, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                             intptr_t a5, intptr_t a6);

int JammaInit(int usb);
int JammaClose();
int JammaLoop();
int JammaOp(int op, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);

// The USB spinner lives in cabinet/spinner.h.
#include "cabinet/spinner.h"
