// The game's screens: the screen actions and display routines, the money-in and play-again
// prompts, and the link to the playfield's zone state.
#pragma once
#include <cstdint>

// The playfield's zone words (kept by the zones).
uint32_t GameAwardTicketsWon();
void GameAwardSetTicketsWon(uint32_t n);
uint32_t GameCurrentZone();
uint32_t GameZoneValue(int z);
// Installs the game's screens, state and sounds into the playfield's hooks, and the audits'
// game hooks (players, the zone value, the figures of a game record, the prize computation).

// Display routines.
void GameShowZonePrize(int form);        // 1 the frame, 2 the zone's text (the winner's at zone 3)
void GameShowTicketValue(uint32_t zone);
void GameShowZoneFrame();
void GameShowStrikeMarks();
void GameShowDropMarks();
// The prize the instructions and the easy-to-play screen name: fixed tickets, else zone 3's.
int GameInstructionPrize();

int GameScreensRegister();
int GameMoneyActionsRegister();
int GameAwardRegister();
