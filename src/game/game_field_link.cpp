// The play record's figures that the screens and the award read and write: the tickets won, the
// zone reached and a zone's ticket value.
#include "game/game.h"
#include "game/game_screens.h"
#include "game/zone.h"

uint32_t GameAwardTicketsWon() { return uint32_t(GameGetPlay()->ticketsWon); }
void GameAwardSetTicketsWon(uint32_t n) { GameGetPlay()->ticketsWon = int(n); }
uint32_t GameCurrentZone() { return uint32_t(GameGetPlay()->zone); }
uint32_t GameZoneValue(int z) { return GameZoneTicketValue(z); }
