// The gun shell's head-up display: the "HUDFunc" function object and its data block, the hold
// word, the per-player HUD states and health bars, and the pieces (ammunition bar, weapon icons,
// secondary items, mounted-weapon frames, lock bar, tug-of-war meter, blinking numbers). Every
// piece is a display object or text made by command strings at "cam3" or a player's marker.
#pragma once
#include <cstddef>
#include <cstdint>

struct Obj;
struct RespCtx;
struct GamePlayerSlotRec;

enum HudState {
  HUD_STATE_OFF = 0,
  HUD_STATE_POP_IN = 1,   // asked for by the join and continue code
  HUD_STATE_POPPED = 2,   // the frame's pop-in played, the tug panel made
  HUD_STATE_GUN = 3,      // the full frame built
  HUD_STATE_MOUNTED = 4,  // a mounted weapon in use: the ammunition bar and the items hold still
};
// HUDDrawAmmoBar's mode bits.
enum {
  HUD_AMMO_REFILL = 0,        // the bar as the count now is
  HUD_AMMO_SETUP = 0x1,       // the whole bar again
  HUD_AMMO_SHOT = 0x2,        // a live bullet ejects
  HUD_AMMO_MOUNT_EXIT = 0x4,  // back from a mounted weapon
};
// HUDDrawSecondary's mode bits.
enum { HUD_ITEM_USED = 0x2, HUD_ITEM_SEQUENCE = 0x4, HUD_ITEM_BOMBS = 5 };
enum {
  HUD_PLAYERS = 2,
  HUD_ENDLESS_FROM = 200,  // an ammunition count this high shows "-"
  HUD_ENDLESS = 255,       // ... and becomes this
  HUD_TUG_RANGE_MIN = 40,
  HUD_HEALTH_FULL = 1000,
};

// The data block of "HUDFunc": 32-bit words, separate fields for the two players (the distances
// between a player's fields differ, so there is no per-player sub-record). Ids are object ids (0
// none). The words named "game" belong to the game and are never touched here.
struct HUDData {
  int32_t p1AmmoText, p1ShownAmmo, p1ItemText, p1ItemValue, p1NumberText, p1ExtraText;
  int32_t p1NumberValue, p1NumberSeen;  // seen -1: the next update redraws the number
  int32_t game8[2];
  int32_t p1State, p1ShownHealth, p1JoinPrompt, p1JoinAnim, p1Spare;
  int32_t game15;
  int32_t tugRange;
  int32_t game17[16];
  int32_t tugBlue, tugYellow, tugMeter;
  int32_t p2AmmoText, p2ShownAmmo, p2ItemText, p2ItemValue, p2NumberText;
  int32_t p2NumberValue, p2NumberSeen;
  int32_t game43[2];
  int32_t p2State, p2ShownHealth, p2JoinPrompt, p2JoinAnim, p2Spare;
  int32_t game50[14];
};
static_assert(offsetof(HUDData, p2AmmoText) == 36 * 4 && offsetof(HUDData, tugBlue) == 33 * 4 &&
                  offsetof(HUDData, p2State) == 45 * 4 && sizeof(HUDData) == 64 * 4,
              "the record's word layout");

// One player's fields of the record (player 1 has an extra text, player 2 none).
struct HUDPlayerFields {
  int32_t* ammoText;
  int32_t* shownAmmo;
  int32_t* itemText;
  int32_t* itemValue;
  int32_t* numberText;
  int32_t* extraText;  // null for player 2
  int32_t* numberValue;
  int32_t* numberSeen;
  int32_t* state;
  int32_t* shownHealth;
  int32_t* joinPrompt;
  int32_t* joinAnim;
  int32_t* spare;
};
// Null fields for a player other than 0 and 1 or a null record.
HUDPlayerFields HUDFields(HUDData* data, int player);

// The "HUDFunc" routine of the compiled image is HUDUpdate with a HUDData block; before the
// game's resources load.
int HUDInstallRoutine();

void HudSetHold(int value);
int HudGetHold();

// The HUD's game totals (score, kills, shots, hits, best streak per player).
struct HUDPlayerTotals {
  int32_t score, kills, shots, hits, bestStreak;
};
extern HUDPlayerTotals HUDTotals[HUD_PLAYERS];
// player -1: both.
void HUDClearStats(int player);

// The game's hooks: its world reset, a player's join and leave.
void HUDGameReset();
void HUDPlayerJoined(int player);
void HUDPlayerLeft(int player);

HUDData* HUDGetData();
HUDData* HUDMarkPlayerDirty(int player);
int HUDPlayerState(int player);  // 0 without the object
void HUDClearPlayerIcons(int player);
void HUDRemovePlayerGUI(int player);
void HUDKillPlayerObjects(int player);
void HUDUpdate(Obj* hud);
void HUDUpdateHealth(int player, HUDData* data, GamePlayerSlotRec* slot);
void HUDBuildFrame(int player);

// ---- The pieces ----
int HUDDrawAmmoBar(int player, int kind, int mode);
int HUDDrawSecondary(int player, int kind, const char* sequence, int mode);
int HUDDrawSecondaryBombs1();
int HUDDrawSecondaryBombs2();
int HUDRemoveSecondary(int player);
int HUDRemovePrimary(int player);
int HUDMountedFrame1();
int HUDMountedFrame2();
int HUDExitMountedPieces(int player);
int HUDBuildTug();
// One step of the tug-of-war meter: 1 when it has settled, else 0.
int HUDTugStep();
int HUDBlinkNumber1();
int HUDBlinkNumber2();
// The tug meter's target t for the two HUD numbers (0 to 1, 0.5 at a tie or a negative number).
float HUDTugTarget(int s1, int s2, int range);
// The right cover's x scale for c of m rounds (a full strip at c >= m).
float HUDCoverScale(int kind, int player, int c, int m);
// The Tazer's charge (its "bullets per strip").
extern float HUDTazerCharge[HUD_PLAYERS];

// The "gun" table's command handlers: the lock bar (argument the player) and the tug step
// (optional output variable).
int HUDLockBar(Obj* owner, RespCtx* ctx);
int HUDTugUpdate(Obj* owner, RespCtx* ctx);
