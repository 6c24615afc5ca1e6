// Stand-in attract loop: plays "ordwynattract" through the scene player each time no scene has
// played for half a second, from the frame; not while a program named with -p runs (loading a
// scene would end it), and no more once the scene could not be read.
#include "core/clock.h"
#include "core/sys.h"
#include "game/game_local.h"
#include "game/scene_player.h"
#include "scene/scene.h"

namespace {
constexpr char kAttractScene[] = "ordwynattract";
constexpr uint64_t kPauseMs = 500;  // the empty stage between two plays
bool gGaveUp;
uint64_t gIdleSince;  // when the player was first seen without a scene; 0 while one plays
}  // namespace

void GameAttractLeastStep() {
  const SysState* st = SysGetState();
  if (gGaveUp || (st->gameParam && st->gameParamEnd > st->gameParam)) return;
  int state = SceneGetState(GameScenePlayerScene());
  if (state != SCENE_NEW && state != SCENE_ENDED) {
    gIdleSince = 0;
    return;
  }
  uint64_t now = SysTimeMs();
  if (!gIdleSince) gIdleSince = now;
  if (state == SCENE_ENDED && now - gIdleSince < kPauseMs) return;
  gIdleSince = 0;
  if (GameScenePlay(kAttractScene) < 0) gGaveUp = true;
}
