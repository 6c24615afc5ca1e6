// The process entry's pieces, apart so that tests can drive them one by one.
#pragma once
#include "core/sys.h"

// Exit status of the process: a distinct code for each stage that can stop start-up.
enum {
  APP_EXIT_OK = 0,
  APP_EXIT_INIT = 2,     // an init of phase 1 failed
  APP_EXIT_NETWORK = 3,  // the online client, the coin queue or the cabinet link failed
  APP_EXIT_WINDOW = 4,   // screen mode, window or frame sync failed
};

#define APP_TITLE "Quendle"
#define APP_VERSION_MAJOR 1
#define APP_VERSION_MINOR 80
#define APP_VERSION_PATCH 0
#define APP_VERSION_REGION "US"

// A line that stops start-up: into the system log and onto standard error.
void AppFailureLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// On standard error: start-up stopped with this exit status, and where the system log is.
void AppReportStop(int status);

struct AppInit {
  const char* name;  // as the failure line names it
  int (*fn)();
};
// Calls every init of the table in order, also after a failure; each failure logs
// "<name>() FAILED!" (and writes it on standard error). Returns how many failed.
int AppRunInits(const AppInit* inits, int count);
// Phase 1: the 25 inits in their order.
const AppInit* AppPhase1Table(int* count);
int AppInitPhase1();
// After phase 1: the sound layer's functions in place of the least members of the hook tables
// of the command language and the objects.
void AppInstallHooks();
// The cabinet's gun layer over the light-gun tracker's operations.
void AppInstallTrackerHooks();
// Lamps off and the default lamp sequence, whatever phase 1 gave.
void AppLampsDefault();
// Reads the command line into the state (the full-screen flag is set first).
void AppParseOptions(int argc, char** argv, SysState* st);
// Fills the empty settings with their defaults and makes the folders that must exist.
void AppFillDefaults(SysState* st, int regionIndex);
int AppMakeFolders(const SysState* st);
// Phase 2: the network-facing services; negative when one of them failed.
int AppStartServices(SysState* st);
// The modem's identity question of phase 2, answered through the game's IMEI check. 0 or negative.
int AppModemSetup(SysState* st);
// Calls every service of the table in order, also after a failure; each failure logs
// "<name>() FAILED! (<code>)" (and writes it on standard error). Negative when any failed.
int AppRunServices(const AppInit* services, int count);
void AppResetModules();
void AppLogBanner();
// Screen mode, window and frame sync; negative when one failed.
int AppOpenWindow(const SysState* st);
// The shutdown chain, in its order.
void AppShutdownChain();
// Start-up as the process runs it, up to its open window and before the game's first frame
// (which starts the game and its attract loop): APP_EXIT_OK, or the exit status of the stage that
// stopped it. APP_EXIT_OK also when asked to end meanwhile (SysTermRequested); the window is
// then not open.
int AppStartUp(int argc, char** argv);
// Runs the shutdown chain, reports a stop that is not APP_EXIT_OK, and returns status.
int AppStop(int status);
// The whole process: start-up, main loop, shutdown. Returns the exit status.
int AppMain(int argc, char** argv);
