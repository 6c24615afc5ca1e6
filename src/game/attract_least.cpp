// Stand-in attract loop: plays "ordwynattract" through the scene player each time no scene is
// playing, from the frame; not while a program named with -p runs (loading a scene would end it),
// and no more once the scene could not be read.
#include "core/sys.h"
#include "game/game_local.h"
#include "game/scene_player.h"
#include "scene/scene.h"

namespace {
constexpr char kAttractScene[] = "ordwynattract";
bool gGaveUp;
}  // namespace

void GameAttractLeastStep() {
  const SysState* st = SysGetState();
  if (gGaveUp || (st->gameParam && st->gameParamEnd > st->gameParam)) return;
  int state = SceneGetState(GameScenePlayerScene());
  if (state != SCENE_NEW && state != SCENE_ENDED) return;
  if (GameScenePlay(kAttractScene) < 0) gGaveUp = true;
}
