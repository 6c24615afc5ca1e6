// The results screen at the end of a mission: shutters close over the play field, each playing
// player's panel slides in and the kills, streak and accuracy are counted up into a total, the
// higher total is marked, star ratings and rank words follow, then (when the HUD's hold word asks
// for it) initials entry and the high-score ranking; the shutters open, the panels collapse and
// every piece is removed. A player who does not play gets a join panel. Any start, player button
// or coin during one of the screen's waits skips the rest of the count-up: the final panel is
// drawn at once with the totals counted. One cooperative process, main thread only.
#pragma once
#include <cstdint>

#include "core/proc.h"
#include "gunshell/hiscore.h"
#include "objects/obj.h"

enum {
  RACKUP_PLAYERS = 2,
  RACKUP_PROC_STACK = 4096,
  RACKUP_PROC_DATA = 32,
  RACKUP_SHAKE_ID = 8,
  RACKUP_INITIALS_ID_P1 = 32,
  RACKUP_INITIALS_ID_P2 = 33,
  RACKUP_STARS_MAX = 5,
  RACKUP_TUG_RANGE_MIN = 40,
  RACKUP_TEXT_SIZE = 128,
  RACKUP_ERR_EMITTER = -1,
};

// The HUD's hold word bits the screen reads and sets.
enum : uint32_t {
  RACKUP_HOLD_RESULTS = 0x2,   // the screen asks for initials and ranking
  RACKUP_HOLD_LEVEL2 = 0x10,   // set when it does
  RACKUP_HOLD_THANKS = 0x20,   // the thanks card, and the initials and ranking after the screen
};
// The HUD's word of the game's mission time (the 22nd of its data, counted from 1).
enum { RACKUP_MISSION_TIME_WORD = 21 };
int32_t RackUpMissionTime();
// Adds each playing player's figures of the finished mission into the HUD's game totals (score,
// kills, shots, hits; the best streak is the better one). The two arguments select the
// statistics set and the adding mode of the game's call: (3, 1), the only one the screen makes.
void SlotAddGameStats(int set, int mode);

// Where the screen starts the initials entry of a player (null: the start fails, and the
// player's entry counts as done).
struct RackUpHooks {
  ProcEntryFn initialsP1;
  ProcEntryFn initialsP2;
};
void RackUpSetHooks(const RackUpHooks* hooks);  // null restores the least (no initials)

// The text-id slots of each player: the total, the three values, the shadow and front label of
// each row, the two join texts. 0: no such text.
enum { RACKUP_SLOT_TOTAL = 0, RACKUP_SLOT_VALUE = 1, RACKUP_SLOT_SHADOW = 4, RACKUP_SLOT_LABEL = 7,
       RACKUP_SLOT_JOIN = 10, RACKUP_SLOTS = 12 };
struct RackUpState {
  int32_t total[RACKUP_PLAYERS];
  uint32_t ids[RACKUP_PLAYERS][RACKUP_SLOTS];
  Proc* proc;
  bool skip;          // an input or coin cut a wait short: the count-up is over
  bool plays[RACKUP_PLAYERS];
  int32_t sharedWord[2];  // the two game words the screen sets to 0 at its end
};
RackUpState* RackUp();

// The screen's process body: the count of "cmr*" objects removed at its end.
int RackUpProc(Proc* process);
// One row of one player (1 kills, 2 streak, 3 accuracy); x below 0.5 is player 1. The total
// text.
ObjStr* RackUpTally(Proc* process, const GamePlayerSlotRec* player, uint32_t* statSlot, uint32_t* totalSlot,
                    int32_t* running, float x, int row);
int RackUpRating(int player);  // 1 .. 5
// Stars and rank word; 1 when an input cut player 1's wait short, else 0.
int RackUpShowRating(Proc* process, const GamePlayerSlotRec* player, int which, bool instant);
// The final panel of both players (records null for a player who does not play); with a
// sequence every piece gets it instead of its entry sequence.
void RackUpPanels(const char* sequence, bool shutters, const GamePlayerSlotRec* p1, const GamePlayerSlotRec* p2);
void RackUpJoinPanels(bool p1Plays, bool p2Plays);
int RackUpParticles(Obj** out);  // 0, or RACKUP_ERR_EMITTER
void RackUpDoorOpen();
int RackUpKillOpenDoors();    // every "omr*" object; the number removed
int RackUpKillClosedDoors();  // every "cmr*" object
int RackUpKillPieces();
// The bits of the players whose total gets the winner's sequence (a tie marks both).
uint32_t RackUpMarkWinners();
// A sequence callback scrolling strips of the screen: 1 when done.
int RackUpScrollCallback(Obj* sequence, intptr_t* params);

// Accuracy percent rounded half up, -1 for a bad shot count (no shots, or more hits than shots).
int RackUpAccuracyPercent(uint32_t hits, uint32_t shots);
// "<f 48grunge><c 0xFFFFFF>" and the total with thousands separators into out.
char* RackUpTotalText(int32_t total, char* out, int size);
