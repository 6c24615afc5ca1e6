// The least attract loop: AtStart puts the cabinet in attract and makes the process "AtProc",
// which plays the attract scene and then the self-playing game, each after a world clear, over and
// over.
#include "core/proc.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/scene_player.h"

namespace {

enum { kAtStack = 4096, kAttractGroup = 2 };
constexpr const char* kScenes[] = {"ordwynattract", "atautoplay"};

bool SceneBusy() { return GameSceneIsRunning() || GameSceneIsLoading(); }

void AtProc(Proc* self) {
  for (;;) {
    for (const char* scene : kScenes) {
      GameClearWorld(1);
      GameScenePlay(scene);
      do ProcControl(self, PROC_OP_SLEEP, 1);
      while (SceneBusy());
    }
  }
}

}  // namespace

int AtInit() { return 0; }

void AtStart() {
  GameSetCabMode(CAB_MODE_ATTRACT);
  GameKillProcGroup2();
  ProcCreate(nullptr, "AtProc", kAtStack, 0, GAME_ID_AT_PROC, AtProc);
}

void GameKillProcGroup2() {
  const int32_t mv[2] = {0xFFFF, GAME_ID_AT_PROC};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
}

int GameAttractLocked() { return 0; }
float GameAttractJitter() { return 0.0f; }
