// Stand-in cabinet hardware: every init, reset and close
// succeeds, and the input module, the stations and the I/O glue are their own.
#include "cabinet/cabinet.h"
#include "core/core.h"

int IntInit() { return 0; }
int IoStart(int) { return 0; }
int IoClose() { return 0; }
