// The zone state of a game, the zone value and the zone check after each landing.
#include "game/zone.h"

#include "audits/adj.h"
#include "audits/aud_hooks.h"
#include "core/hooks.h"
#include "game/tower.h"
#include "objects/objects.h"

GameZoneState GameZone;

namespace {

int gLocalState;

int DefGameState() { return gLocalState; }
void DefSetState(int s) { gLocalState = s; }
int DefIsOver() { return GameField().gameState() >= 2 && GameField().gameState() <= 6; }
int DefZero() { return 0; }
uint32_t DefClock() { return GameClockMs; }
int DefSnd(const char*, int) { return 0; }
int DefLamp(int) { return 0; }
void DefPrize(int) {}
void DefTicketValue(uint32_t) {}
void DefFrame() {}
void DefKillText(const char*) {}

const GameFieldHooks kDefaults = {
    .gameState = DefGameState,
    .setState = DefSetState,
    .isOver = DefIsOver,
    .cabMode = DefZero,
    .clockMs = DefClock,
    .attractPass = DefZero,
    .payoutLevel = DefZero,
    .sndPlayVol = DefSnd,
    .lampZoneFlash = DefLamp,
    .showZonePrize = DefPrize,
    .showTicketValue = DefTicketValue,
    .showZoneFrame = DefFrame,
    .killTextGroup = DefKillText,
};
GameFieldHooks gHooks = kDefaults;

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

void GameLoadZoneRow() {
  GameZone.zone = ZoneOf(GameZone.zone);
  GameZone.zoneRow = GameZoneTable[GameZone.zone];
}

int GameSetZone(uint32_t z, int keepPrev) {
  uint32_t set = ZoneOf(z);
  GameZone.prevZone = keepPrev ? GameZone.zone : set;
  GameZone.zone = set;
  if (z < ZONE_COUNT && GameField().cabMode() == GAME_CAB_GAME && GameField().gameState() != GAME_STATE_NONE)
    GameZone.ticketsWon = GameZoneTicketValue((int)set);
  return (int)set;
}

uint32_t GameZoneTicketValue(int z) {
  if (z <= 0) return 0;
  int id = z == 1 ? ADJ_ZONEONE_PRIZE : z == 2 ? ADJ_ZONETWO_PRIZE : ADJ_ZONETHREE_PRIZE;
  int32_t v = AdjGet(id);
  if (v < 0) v = 0;
  int32_t m = AdjGet(ADJ_TICKET_MULTIPLIER);
  if (m <= 0) return (uint32_t)v;
  for (int32_t k = 0; k < m; k++)
    if ((v + k) % m == 0) return (uint32_t)(v + k);
  return (uint32_t)v;
}

int GameZoneCheck(uint32_t height) {
  if (height > GameZone.maxHeight) GameZone.maxHeight = height;
  if (GameField().isOver()) return 0;
  uint32_t z = 0;
  while (z < ZONE_HEIGHTS && height >= GameZoneHeights[z]) z++;
  if (GameZone.zone >= z) return 0;
  GameZoneChange((int)z);
  if (z == ZONE_TOP) {
    GameField().setState(GAME_STATE_WON);
    GameEventToNamed("cube*", "still");
    GameProgEvent("gamecubedrop", "quit");
  }
  return 1;
}

void GameZoneInstallHooks() {
  AudHooks h = {};
  h.gameZoneTicketValue = GameZoneTicketValue;
  AudSetHooks(&h);
}
