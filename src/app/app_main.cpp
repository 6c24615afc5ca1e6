// The process: start-up in its fixed order, the GLUT main loop, and the shutdown chain.
#include <GL/freeglut.h>

#include "app/app.h"
#include "cabinet/cab_game.h"
#include "core/core.h"
#include "game/game.h"
#include "gunshell/slot_table.h"
#include "online/online.h"
#include "operator/operator.h"

#define APP_TERM_POLL_MS 50

// Asked to end (SIGTERM and the like): leave the main loop so that the shutdown chain runs.
static void AppTermPoll(int) {
  if (SysTermRequested()) {
    glutLeaveMainLoop();
    return;
  }
  glutTimerFunc(APP_TERM_POLL_MS, AppTermPoll, 0);
}

int AppStop(int status) {
  SysShutdown();
  if (status != APP_EXIT_OK) AppReportStop(status);
  return status;
}

int AppStartUp(int argc, char** argv) {
  SlotOpsInstall();
  SysInstallTermHandlers();
  SysSetShutdownChain(AppShutdownChain);
  SysState* st = SysGetState();
  st->screenMode = FB_MODE_DEFAULT;
  // gameInit, the last of the inits, starts the joystick sampler and the card reader through
  // the game's hook table: the cabinet's members must be in force before it runs.
  CabInstallHooks();
  int failed = AppInitPhase1();
  AppInstallHooks();
  AppLampsDefault();
  if (failed) return APP_EXIT_INIT;

  AppParseOptions(argc, argv, st);
  AppFillDefaults(st, localizationGetRegionIndex());
  AppMakeFolders(st);
  // The start-up check's files are read while the services, the window and the engine start.
  DiagReadAheadStartupCheck();
  if (AppStartServices(st) < 0) return APP_EXIT_NETWORK;
  AppResetModules();
  SysLogCheckSize();
  NetDetectConnection();
  AppLogBanner();
  if (SysTermRequested()) return APP_EXIT_OK;
  if (AppOpenWindow(st) < 0) return SysTermRequested() ? APP_EXIT_OK : APP_EXIT_WINDOW;
  return APP_EXIT_OK;
}

int AppMain(int argc, char** argv) {
  int status = AppStartUp(argc, argv);
  if (status != APP_EXIT_OK || SysTermRequested()) return AppStop(status);
  // The game's first frames start it: the attract loop or the start command.
  glutDisplayFunc(GameDisplayFrame);
  glutTimerFunc(APP_TERM_POLL_MS, AppTermPoll, 0);
  glutMainLoop();
  return AppStop(APP_EXIT_OK);
}
