// The tap-out watcher of the scenes, the input wake callback of the game's processes, and the
// script commands "fcTapOut" and "fcTapOutReset".
#include <cstdlib>
#include <cstring>

#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/game_script.h"
#include "game/scene_player.h"
#include "scene/trig.h"

namespace {

// Player 1's start, trigger, buttons 2 and 3, then player 2's.
constexpr int kWatched[8] = {INP_SW_START1, INP_SW_P1_TRIGGER, INP_SW_P1_BUTTON2, INP_SW_P1_BUTTON3,
                              INP_SW_START2, INP_SW_P2_TRIGGER, INP_SW_P2_BUTTON2, INP_SW_P2_BUTTON3};
enum { WAKE_SLEEP = 1, WAKE_CHECK = 2, WAKE_PLAYER1 = 0x100, WAKE_PLAYER2 = 0x200 };

int gTapOutLeft;
uint32_t gTapOutTarget;
int gTapOutHit;

// The value a switch word takes at its next press.
uint32_t NextPress(uint32_t word) { return (word + 1) | 1u; }

// The text argument of a script command: up to ")" or a blank.
bool TextArg(RespCtx* ctx, char* out, int size) {
  out[0] = 0;
  return respGetArg(ctx, 's', size, out) >= 0 && out[0];
}

int FcTapOutReset(Obj*, RespCtx* ctx) {
  char text[32];
  gTapOutLeft = TextArg(ctx, text, sizeof text) ? atoi(text) : 0;
  gTapOutTarget = NextPress(gGame.switchWord(INP_SW_P1_BUTTON1));
  gTapOutHit = 0;
  return 0;
}

// "$n": element n of the run's result block gets 1 (no tap-outs left), 2 (tapped) or 0.
int FcTapOut(Obj*, RespCtx* ctx) {
  if (gGame.switchWord(INP_SW_P1_BUTTON1) >= gTapOutTarget) gTapOutHit = 1;
  char text[32];
  if (!TextArg(ctx, text, sizeof text) || text[0] != '$') return 0;
  char* end = nullptr;
  long index = strtol(text + 1, &end, 10);
  RespCell* block = ctx->results;
  if (!block || end == text + 1 || *end || index < 0 || index + RESP_BLOCK_HEAD >= block[0]) return 0;
  block[RESP_BLOCK_HEAD + index] = gTapOutLeft <= 0 ? 1 : gTapOutHit ? 2 : 0;
  gTapOutLeft--;
  return 0;
}

}  // namespace

int GameInputWakeCallback(Proc* proc, int op) {
  void* user = nullptr;
  if (!proc || ProcControl(proc, PROC_OP_USER_DATA, intptr_t(&user)) < int(sizeof(int32_t) * 8) || !user)
    return 0;
  auto* stored = static_cast<uint32_t*>(user);
  int first = (op & WAKE_PLAYER2) ? 4 : 0;
  int last = (op & WAKE_PLAYER1) ? 4 : 8;
  switch (op & 0xFF) {
    case WAKE_SLEEP:
      for (int i = 0; i < 8; i++) stored[i] = NextPress(gGame.switchWord(kWatched[i]));
      return 0;
    case WAKE_CHECK:
      for (int i = first; i < last; i++)
        if (gGame.switchWord(kWatched[i]) >= stored[i]) return -1;
      return 0;
    default: return 0;
  }
}

void GameSceneTapoutCallbackProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_WAKE, intptr_t(GameInputWakeCallback));
  while (GameSceneIsRunning()) {
    ProcControl(self, PROC_OP_SLEEP_WAKE, 1);
    if (GameInputWakeCallback(self, WAKE_CHECK) < 0) {
      TrigFire(0, "SCENE_TAPOUT");
      return;
    }
  }
}

void GameInstallScriptCommands() {
  ResSetCompiledRoutine("fcTapOutReset", reinterpret_cast<ResRoutineFn>(FcTapOutReset));
  ResSetCompiledRoutine("fcTapOut", reinterpret_cast<ResRoutineFn>(FcTapOut));
  GameScriptInstall();
}
