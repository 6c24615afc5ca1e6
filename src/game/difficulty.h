// The difficulty counter that shortens the slots' time-outs while no slot is active, its keys in
// "gameconf.txt", and small services of the game: the game-flow start, the shot marker, the
// selection state, the timer process and the angle wrap.
#pragma once
#include <cstdint>

#include "game/slot.h"

struct Proc;
struct HashTable;

enum {
  GAME_DIFF_COUNTER_MAX = 1000,  // defaults of the keys
  GAME_DIFF_HIT_GIVEBACK = 1000,
  GAME_DIFF_SLOTS = 4,
  GAME_TIMEOUT_MIN = 1000,
  GAME_TIMEOUT_MID = 3000,
  GAME_TIMEOUT_MAX = 5000,
  GAME_SLOT_GROUP_FLAGS = 0x278,  // or'ed into every slot at each group load
  GAME_SLOT_ACTIVE = 0x7,         // enabled, occupied and claimed: the slot counts as active
  GAME_FLOW_STACK = 6144,
  GAME_FLOW_USER = 32,
  GAME_FLOW_ID = 0x10001,
  GAME_PAUSE_RECORDS = 3,
};

struct GamePauseRec {
  uint8_t flag;
  int32_t word;
};

struct GameDifficulty {
  int counter;      // ms; grows while no slot is active
  int counterMax;   // ms
  int hitGiveback;  // read and kept
  float fraction;   // counter / counterMax, 0..1
  SlotTbl slots;
  GamePauseRec pause[GAME_PAUSE_RECORDS];  // any flag set: the slot step does nothing
};
GameDifficulty* GameGetDifficulty();

// The game configuration table the keys are read from (the objects' action hook by default).
const HashTable* GameDifficultyConf();

int GameDifficultyCountersInit();  // 0, or the slot table's negative creation result
int GameLoadSlotGroups();          // 0
void GameSlotStep(int frameMs);
void GameSlotTimerSet(float x);

// The selection screens' countdown word and process handle.
struct GameSelState {
  int32_t countdown;
  Proc* proc;
};
GameSelState* GameGetSelState();
int SelInit();  // 0

// The countdown-timer process: remembered when started, killed by GameKillTimerProc.
void GameSetTimerProc(Proc* proc);
void GameKillTimerProc();

// From a start press into "GameFlowProc". The process creation's negative result, else 0.
int GameFlowStart();

void GameShotMarker2D(int x, int y, int player);  // pixels
void GameShotMarker(int a, int b, int player);    // tenths of screen units

// Into (-pi, pi] for a positive angle; into (-2 pi, 0] for one of 0 or less.
float GameWrapAngle(float angle);
