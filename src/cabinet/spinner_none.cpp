// No USB spinner on this cabinet: its init reports none and its close does nothing.
#include "cabinet/jamma.h"

int uioai_init() { return -1; }
int uioai_close() { return 0; }
