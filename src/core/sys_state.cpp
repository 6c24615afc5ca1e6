// The system state and the system module's init.
#include <cstring>

#include "core/core.h"

static SysState g_sys;

SysState* SysGetState() { return &g_sys; }

int xSysInit() {
  memset(&g_sys, 0, sizeof(g_sys));
  g_sys.screenMode = FB_MODE_DEFAULT;
  SysSetFixedStep(0);
  SysClockInit();
  SysInstallSignalHandlers();
  return 0;
}
