// No JAMMA board on this cabinet: the driver answers as it does when neither
// serial port probes, so the input module logs the init once and runs on the USB board alone.
#include "cabinet/jamma.h"

int JammaInit(int) { return JAMMA_ERR_NO_PORT; }
int JammaClose() { return 0; }
int JammaLoop() { return JAMMA_ERR_NO_BOARD; }
int JammaOp(int, intptr_t, intptr_t, intptr_t) { return JAMMA_ERR_NO_BOARD; }
