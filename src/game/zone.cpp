// The zone state of a game, the zone value and the zone check after each landing.
#include "game/game.h"
#include "game/zone.h"
#include "game/game_attract.h"

#include "audits/adj.h"
#include "audits/aud_hooks.h"
#include "core/hooks.h"
#include "game/tower.h"
#include "objects/objects.h"

// Tracks which zone a game is in, what that zone is worth in tickets, and when the tower has grown
// into the next one. Each check turns the height into a zone and announces it only if it is higher
// than the current one. Setting a zone does not load its table row; that is a separate step, which
// lets the camera blend run in between. Calls to the game and cabinet go through a hook table that
// starts filled with defaults.
GameZoneState GameZone;

namespace {

int DefZero() { return 0; }
int DefSnd(const char* name, int volume) { return GameGetHooks()->sndPlayVol(name, volume); }
int DefLamp(int repeat) { return GameGetHooks()->lampSeqStart(GAME_LAMP_SEQ_ZONE_FLASH, repeat); }
void DefPrize(int) {}
void DefTicketValue(uint32_t) {}
void DefFrame() {}
void DefKillText(const char*) {}

const GameFieldHooks kDefaults = {
    .gameState = GameGetState,
    .setState = GameSetState,
    .isOver = GameIsOver,
    .cabMode = GameGetCabMode,
    .clockMs = GameFrameClock,
    .attractPass = AtPassCounter,
    .payoutLevel = DefZero,
    .sndPlayVol = DefSnd,
    .lampZoneFlash = DefLamp,
    .showZonePrize = DefPrize,
    .showTicketValue = DefTicketValue,
    .showZoneFrame = DefFrame,
    .killTextGroup = DefKillText,
};
GameFieldHooks gHooks = kDefaults;

// Being unsigned, a negative zone turned into this type is also out of range and becomes the
// fallback.
uint32_t ZoneOf(uint32_t z) { return z < ZONE_COUNT ? z : (uint32_t)ZONE_FALLBACK; }


}  // namespace

void GameFieldSetHooks(const GameFieldHooks* hooks) {
  HookInstall(gHooks, kDefaults, hooks, &GameFieldHooks::gameState, &GameFieldHooks::setState,
              &GameFieldHooks::isOver, &GameFieldHooks::cabMode, &GameFieldHooks::clockMs,
              &GameFieldHooks::attractPass, &GameFieldHooks::payoutLevel, &GameFieldHooks::sndPlayVol,
              &GameFieldHooks::lampZoneFlash, &GameFieldHooks::showZonePrize,
              &GameFieldHooks::showTicketValue, &GameFieldHooks::showZoneFrame,
              &GameFieldHooks::killTextGroup);
}
const GameFieldHooks* GameFieldGetHooks() { return &gHooks; }

void GameZoneRowApply(const GameZoneRow& row) {
  GameZone.zoneRow = row;
  GameGetPlay()->handleLeft = row.handleLeft;
  GameGetPlay()->handleRight = row.handleRight;
}

void GameLoadZoneRow() {
  GamePlay* g = GameGetPlay();
  g->zone = (int)ZoneOf((uint32_t)g->zone);
  GameZoneRowApply(GameZoneTable[g->zone]);
}

int GameSetZone(uint32_t z, int keepPrev) {
  int set = (int)ZoneOf(z);
  GamePlay* g = GameGetPlay();
  // Without keepPrev both zones are equal, so a blend between them has no distance to cover.
  g->prevZone = keepPrev ? g->zone : set;
  g->zone = set;
  // Tests the z passed in, not the corrected one, so a fallback zone does not change the tickets
  // won.
  if (z < ZONE_COUNT && GameField().cabMode() == CAB_MODE_GAME && GameField().gameState() != GAME_STATE_NONE)
    g->ticketsWon = (int)GameZoneTicketValue(set);
  return set;
}

uint32_t GameZoneTicketValue(int z) {
  if (z <= 0) return 0;
  int id = z == 1 ? ADJ_ZONEONE_PRIZE : z == 2 ? ADJ_ZONETWO_PRIZE : ADJ_ZONETHREE_PRIZE;
  int32_t v = AdjGet(id);
  if (v < 0) v = 0;
  int32_t m = AdjGet(ADJ_TICKET_MULTIPLIER);
  if (m <= 0) return (uint32_t)v;
  // Rounds up to a multiple of m within m steps: a prize of 10 with multiplier 4 gives 12.
  for (int32_t k = 0; k < m; k++)
    if ((v + k) % m == 0) return (uint32_t)(v + k);
  return (uint32_t)v;
}

int GameZoneCheck(uint32_t height) {
  GamePlay* g = GameGetPlay();
  if ((int)height > g->maxHeight) g->maxHeight = (int)height;
  if (GameField().isOver()) return 0;
  uint32_t z = 0;
  while (z < ZONE_HEIGHTS && height >= GameZoneHeights[z]) z++;
  // Zones do not go down here, so a tower that falls and is rebuilt does not announce the same
  // zone twice.
  if (g->zone >= (int)z) return 0;
  GameZoneChange((int)z);
  if (z == ZONE_TOP) {
    GameField().setState(GAME_STATE_WON);
    GameEventToNamed("cube*", "still");
    GameProgEvent("gamecubedrop", "quit");
  }
  return 1;
}
