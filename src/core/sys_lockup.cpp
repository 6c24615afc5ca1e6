// The fault reporter: "LOCKUP: <code>" and what the layers above say about the game's state.
#include "core/core.h"
#include "core/hooks.h"

static void NoGameState(int* state, int* recType, int* recSize, int* numPlayers) {
  *state = *recType = *recSize = *numPlayers = 0;
}
static const char* NoName() { return nullptr; }

static const SysFaultHooks kFaultDefaults = {
    .gameState = NoGameState,
    .currentSeq = NoName,
    .currentProc = NoName,
};
// Starts from the defaults, so a lockup before any install still has functions to call.
static SysFaultHooks g_hooks = kFaultDefaults;

void SysSetFaultHooks(const SysFaultHooks* hooks) {
  HookInstall(g_hooks, kFaultDefaults, hooks, &SysFaultHooks::gameState,
              &SysFaultHooks::currentSeq, &SysFaultHooks::currentProc);
}

// Null and an empty name both become "<no>", which keeps a null pointer away from %s.
static const char* NameOrNo(const char* name) { return (name && name[0]) ? name : "<no>"; }

void SysLockup(int code) {
  // Logged before the hooks run, so a hook that faults cannot hold the code back.
  SysLog("LOCKUP: %d\n", code);
  int state = 0, recType = 0, recSize = 0, numPlayers = 0;
  g_hooks.gameState(&state, &recType, &recSize, &numPlayers);
  char report[512];
  StrFormat(report, sizeof(report), "GameState %d GameRec type %d size %d numpl %d\n", state,
            recType, recSize, numPlayers);
  StrFormat(report, sizeof(report), "<-cat> curSeq %s curProc %s\n",
            NameOrNo(g_hooks.currentSeq()), NameOrNo(g_hooks.currentProc()));
  // Passed through "%s" so that a percent sign in a name is not taken as a conversion.
  SysLog("%s", report);
}
