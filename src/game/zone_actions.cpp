// The zone actions: the zone set by a program, the camera's blend between two zones, and the
// start of a game's play.
#include <initializer_list>

#include "game/game.h"
#include "game/play_params.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/obj.h"

namespace {

// Provides the program actions that start a game, set a zone and move the view from one zone to
// the next. Starting a game resets its counters and, unless the previous zone is kept, applies the
// new zone's row and camera at once. A later zone change leaves prevZone and zone apart, and the
// camera action blends between their rows over several calls with drops held off. The rows at the
// end tie these actions to their numbers for registration.
float Lerp(float a, float b, float t) { return a + t * (b - a); }

// In attract mode texts show on one pass in eight: 4, 12, 20 and so on.
bool ShowsTexts() {
  int cab = GameField().cabMode();
  return cab == CAB_MODE_GAME || (cab == CAB_MODE_ATTRACT && GameField().attractPass() % GAME_DEMO_PASS_MOD == GAME_DEMO_PASS);
}

// Zone 0 would wait for ever on its own number as a result: every zone goes on.
int ZoneSet(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_SetZoneParams*>(arg);
  if (!a) return SM_ERROR;
  GameSetZone((uint32_t)a->zone, 1);
  return SM_NEXT;
}

void Blend(ObjCam* cam, float t) {
  const GameZoneRow& A = GameZoneTable[GameGetPlay()->prevZone < ZONE_COUNT ? GameGetPlay()->prevZone : (uint32_t)ZONE_FALLBACK];
  const GameZoneRow& B = GameZoneTable[GameGetPlay()->zone < ZONE_COUNT ? GameGetPlay()->zone : (uint32_t)ZONE_FALLBACK];
  // Blending in the shared row moves the drop range and tile row along with the camera. Drop
  // height, drop depth and the handle range in GamePlay are not touched here.
  GameZoneRow& r = GameZone.zoneRow;
  r.camX = Lerp(A.camX, B.camX, t);
  r.camY = Lerp(A.camY, B.camY, t);
  r.camZ = Lerp(A.camZ, B.camZ, t);
  cam->position[0] = r.camX, cam->position[1] = r.camY, cam->position[2] = r.camZ;
  // The cast cuts the fraction: halfway from row 4 to row 9 is 6.5, stored as 6.
  r.tileRow = (int32_t)Lerp((float)A.tileRow, (float)B.tileRow, t);
  r.dropLeft = Lerp(A.dropLeft, B.dropLeft, t);
  r.dropRight = Lerp(A.dropRight, B.dropRight, t);
  r.handleLeft = Lerp(A.handleLeft, B.handleLeft, t);
  r.handleRight = Lerp(A.handleRight, B.handleRight, t);
}

int BlocksCamChange(SM_Instance* inst, void* params, void*, uns32* frame) {
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  if (!params || !cam) return SM_ERROR;
  SM_Block_Params* f = static_cast<SM_Block_Params*>(params);
  // The elapsed time lives in the action's parameters, so the first call has to clear what an
  // earlier run may have left.
  if (inst->instrCalls == 0) {
    GameField().killTextGroup("txtNumTickets");
    if (GameGetPlay()->ticketsWon) GameField().showZonePrize(1);
    f->elapsed = 0;
  }
  GameGetPlay()->dropStop = 1;
  f->elapsed += frame ? *frame : 0;
  // Frame times add up to a share of 2200 ms: 1100 gives 0.5, and anything past the end is held at
  // 1.
  float t = (float)f->elapsed / (float)ZONE_BLEND_MS;
  if (t > 1) t = 1;
  Blend(cam, t);
  if (t < 1) return SM_WAIT;
  // Puts in the exact row, including the fields Blend leaves alone, before drops are allowed
  // again.
  GameLoadZoneRow();
  f->elapsed = 0;
  GameGetPlay()->dropStop = 0;
  // ShowsTexts accepts game mode in any state, so the running state is tested separately here.
  bool game = GameField().cabMode() == CAB_MODE_GAME && GameField().gameState() == GAME_STATE_RUNNING;
  if (game || (GameField().cabMode() == CAB_MODE_ATTRACT && ShowsTexts())) {
    if (GameGetPlay()->ticketsWon) GameField().showZonePrize(2);
    GameField().showTicketValue(GameGetPlay()->zone);
  }
  return SM_NEXT;
}

int GameplayInit(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_GameplayInitParams*>(arg);
  if (!a) return SM_ERROR;
  GameLandingSoundsClear();
  GameGetPlay()->ticketsWon = 0;
  GameGetPlay()->dropStop = 0;
  GameGetPlay()->strikes = 0;
  GameGetPlay()->blocksCreated = 0;
  GameGetPlay()->maxHeight = 0;
  if (ShowsTexts()) GameField().showZoneFrame();
  // Has to follow the resets above, because it may write ticketsWon for the starting zone.
  GameSetZone((uint32_t)a->zone, a->keepPrev);
  if (!a->keepPrev) {
    GameLoadZoneRow();
    // The camera takes the zone's view at once: until the camera program's first blend it
    // showed the scene's own close view for a frame or two.
    if (auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam())) Blend(cam, 1.0f);
  }
  // Stored once per start; the difficulty rows read this copy, so a level that changes during play
  // waits for the next start.
  GameZone.payoutLevel = GameField().payoutLevel();
  GameField().setState(GAME_STATE_RUNNING);
  return SM_NEXT;
}

const GameActionRow kRows[] = {
    {ACT_ZONE_SET, ZoneSet},
    {ACT_BLOCKS_CAM_CHANGE, BlocksCamChange},
    {ACT_GAMEPLAY_INIT, GameplayInit},
};

}  // namespace

const GameActionRow* GameZoneActionRows(int* count) {
  *count = (int)(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

// Returns the total from the three tables, or the first negative result. Rows set before a failure
// are not taken back.
int GamePlayfieldRegister(GameActionSetFn set) {
  if (!set) return -1;
  int n = 0;
  for (auto rows : {GameBlockActionRows, GameTileActionRows, GameZoneActionRows}) {
    int count = 0;
    const GameActionRow* r = rows(&count);
    int rc = GameActionSetRows(r, count, set);
    if (rc < 0) return rc;
    n += rc;
  }
  return n;
}
