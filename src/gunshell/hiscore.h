// The gun shell's three high-score lists of ten entries, best first: scores ("RESISTANCE
// LEADERS"), fastest mission times ("QUICK STRIKERS") and kill streaks ("TOP SURVIVORS"). Each
// list is the first ten 40-byte entries of its audit block ("hiscores", "besttimes",
// "topstreaks"), read and written field by field in the store's little-endian layout, so that
// saving the block keeps the list whole across a crash; the entries after the tenth are left as
// they are. An entry with value 0 is empty. Beside them: qualification, insertion, the per-player
// ranking process at game end and the table display. Main thread only.
#pragma once
#include <cstdint>

#include "core/proc.h"
#include "objects/obj.h"

enum {
  HS_LISTS = 3,
  HS_LIST_SCORES = 0,
  HS_LIST_TIMES = 1,
  HS_LIST_STREAKS = 2,
  HS_ENTRIES = 10,
  HS_ENTRY_BYTES = 40,
  HS_NAME_FIELD = 13,    // 12 characters and a terminator
  HS_SECOND_FIELD = 15,  // 14 characters and a terminator
  HS_NOT_QUALIFIED = -1,
  HS_ERR_ARG = -2,       // no such list, or the audit block is missing
  HS_PLACES_END = 99,    // ends the collected places
  HS_PLACES = 4,         // three lists and the end mark
  HS_SHOWN_PLACE_MAX = 10,
  HS_PROC_STACK = 4096,
  HS_PROC_DATA = 32,     // room for the input wake callback's switch marks
  HS_PROC_ID_P1 = 9,
  HS_PROC_ID_P2 = 10,
  HS_PROC_ID_MASK = 0xFFFF,
};
// HSCheckQualify's bits.
enum : uint32_t { HS_QUALIFY_SCORE = 0x1, HS_QUALIFY_TIME = 0x2, HS_QUALIFY_STREAK = 0x4 };

// A player's result as the shell keeps it: the game's player record (score, names, flags) with the
// mission figures the HUD counts.
enum { GUN_PLAYER_NAME_SIZE = 21 };
struct GunPlayerRec {
  int32_t score;
  int32_t streakBonus;   // points of the streak bonus
  int32_t kills;
  int32_t bestStreak;
  uint32_t shots, hits;
  int32_t missionTime;   // milliseconds; 0: not finished
  uint32_t flags;        // GAME_SLOT_JOINED, GAME_SLOT_IN_GAME
  int32_t resultShown;   // -1 once the results screen has ended
  char name[GUN_PLAYER_NAME_SIZE];
  char second[GUN_PLAYER_NAME_SIZE];
};
// The shell's record of player 0 or 1 (null otherwise).
GunPlayerRec* GunPlayerRecord(int player);
// Copies the game's player record (score, names, flag word, shots fired and the shell's figures)
// into the shell's.
void GunPlayerRecordTake(int player);
// Only the names (after the initials entry has written them).
void GunPlayerRecordTakeNames(int player);

// One entry as read from a list (names always terminated, cut to their fields).
struct HSEntry {
  int32_t value;          // score, time in milliseconds, or streak
  char name[HS_NAME_FIELD + 1];
  char second[HS_SECOND_FIELD + 1];
  int32_t second_value;   // scores: accuracy in tenths of a percent; the others: kills
  int32_t third_value;    // scores: kills; times and streaks: the streak
};

// Reads entry i (0..9) of a list: 0, or HS_ERR_ARG.
int HSGetEntry(int list, int i, HSEntry* out);
// Writes entry i of a list (names cut to their fields) and marks its block changed.
int HSPutEntry(int list, int i, const HSEntry& e);
// Empties the first ten entries of a list.
int HSClearList(int list);

// The lists the player's result qualifies for (HS_QUALIFY_*). A score or streak of 0 and a time
// of 0 never qualify.
uint32_t HSCheckQualify(const GunPlayerRec* player);
// Inserts the value with the player's names and returns the 0-based place, or HS_NOT_QUALIFIED
// (also for a value of 0 or below); ascending for the time list.
int HSInsert(int value, int list, int secondValue, int thirdValue, const GunPlayerRec* player,
             bool ascending);
// Accuracy in tenths of a percent as the score list stores it: hits x 1000 / shots rounded, 0
// unless 0 < hits < shots.
int HSAccuracy(uint32_t hits, uint32_t shots);
// "st", "nd", "rd" for places 0, 1, 2, else "th".
const char* HSPlaceSuffix(int place);

// The ranking state the screens share: each player's ranking text group and done flag (1 once
// that player's ranking process has ended).
ObjGrp** HSRankingGroup(int player);
int32_t* HSDoneFlag(int player);

// Process bodies of the game-end ranking of player 1 and player 2 (HS_PROC_ID_P1, _P2).
void HSGameProc(Proc* self);
void HSGameProc2(Proc* self);
// Kills every process whose id masked with HS_PROC_ID_MASK is HS_PROC_ID_P1.
void HSKillGameProc();
// The ranking texts of a player: the name, the heading and one line per set flag bit, with
// places[k] the place of the k-th line.
void HSShowRanking(const int* places, uint32_t flags, int player);
// The table of list 0..2: 0 once shown, 1 when a player input or coin cut it short, HS_ERR_ARG.
int HSTableProc(Proc* self, int list);
// A text laid out at (x, y) (screen fractions) and appended to the group in *group, a group
// "HSStr" made at "cam3" when *group is empty.
ObjStr* HSAddText(const char* text, ObjGrp** group, float x, float y);
// The newest entry: list and place of the last insertion of this run (-1 when none).
void HSNewest(int* list, int* place);

// The text of value as the table shows it into out: scores and streaks "%d", times
// "m:ss.t", "--" for an empty entry. Returns out.
char* HSValueText(int list, int32_t value, char* out, int size);
// A name as plain text for markup: every '<' stays a character. Returns out.
char* HSPlainText(const char* text, char* out, int size);

// A one-line name fitted to a width in the landscape screen's units (136.6 across), as the table
// and the ranking draw their names: out gets "<f font><c 0xcolour>" and the name as plain text,
// measured with the font's own metrics. Too wide, it is drawn at *scale below 1 down to
// kHSFitFloor; past that, at the floor with characters cut from its end and "..." after them.
// *height is the text's height at scale 1 (0 when the font cannot measure it: then the name is
// drawn as it is). HS_FIT_AS_IS, HS_FIT_SCALED, HS_FIT_CUT or HS_ERR_ARG.
enum { HS_FIT_AS_IS = 0, HS_FIT_SCALED = 1, HS_FIT_CUT = 2 };
constexpr float kHSFitFloor = 0.7f;
int HSFitText(const char* font, uint32_t colour, const char* name, float width, char* out, int size, float* scale,
              float* height);
