// The lamp sequences the game starts, by number: the tables in the cabinet's step format that
// the cabinet's sequencer plays (GameHooks::lampSeqStart hands the number on; the cabinet looks
// the table up here).
#pragma once
#include "game/lamp_step.h"

enum GameLampSeq {
  GAME_LAMPS_IDLE = 0,
  GAME_LAMPS_GAME = 1,
  GAME_LAMPS_COIN_START = 2,
  GAME_LAMPS_PLAY_AGAIN = 3,
  GAME_LAMPS_AWARD = 4,
  GAME_LAMPS_ZONE_FLASH = 5,
  GAME_LAMPS_GAME_PLAY = 6,
  GAME_LAMPS_FLASH = 7,
  GAME_LAMPS_MENU_ENTRY = 8,
  GAME_LAMPS_A0 = 9, GAME_LAMPS_A1 = 10, GAME_LAMPS_A2 = 11,
  GAME_LAMPS_B0 = 12, GAME_LAMPS_B1 = 13, GAME_LAMPS_B2 = 14,
  GAME_LAMPS_COUNT = 15,
  GAME_LAMPS_FLASH_REPEAT = 8,
};
// The table of a sequence (ended by a step of duration 0), or null for a number outside the set.
const LampStep* GameLampTable(int sequence);
// Its number of steps (0 outside the set).
int GameLampSteps(int sequence);
