// The link between the playfield and the rest of the game: the playfield's hooks get the payout
// level, sounds and screens; the audits' game hooks get the slots, the zone value, a game
// record's figures and the clamped prize computation.
#include "audits/aud_hooks.h"
#include "game/game_credits.h"
#include "game/game_money.h"
#include "game/game_screens.h"
#include "game/game_slots.h"
#include "game/game_text.h"
#include "game/zone.h"

int GameScreenSound(const char* name, int volume);

namespace {
void RecordInfo(int* difficulty, int* topStack, int* blocksGiven) {
  if (difficulty) *difficulty = GameZone.payoutLevel;
  if (topStack) *topStack = GameGetPlay()->maxHeight;
  if (blocksGiven) *blocksGiven = GameGetPlay()->blocksCreated;
}
void KillGroup(const char* name) { GameTextKillGroup(name); }
}  // namespace

uint32_t GameAwardTicketsWon() { return uint32_t(GameGetPlay()->ticketsWon); }
void GameAwardSetTicketsWon(uint32_t n) { GameGetPlay()->ticketsWon = int(n); }
uint32_t GameCurrentZone() { return uint32_t(GameGetPlay()->zone); }
uint32_t GameZoneValue(int z) { return GameZoneTicketValue(z); }

void GameFieldLinkInstall() {
  GameFieldHooks f{};
  f.payoutLevel = GamePayoutLevel;
  f.sndPlayVol = GameScreenSound;
  f.showZonePrize = GameShowZonePrize;
  f.showTicketValue = GameShowTicketValue;
  f.showZoneFrame = GameShowZoneFrame;
  f.killTextGroup = KillGroup;
  GameFieldSetHooks(&f);
  GameZoneInstallHooks();
  AudHooks a{};
  a.gamePlayerIsPlaying = GamePlayerIsPlaying;
  a.gameRecordInfo = RecordInfo;
  a.adjRecalcPrizeValues = AdjRecalcPrizeValues;
  AudSetHooks(&a);
}
