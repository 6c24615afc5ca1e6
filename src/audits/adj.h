// The adjustments: 37 operator settings addressed by id 1..37, each with a default, a minimum and
// a maximum. "adjustdef" holds the default records, "adjust" the current ones and "adjustman" a
// copy of the current records indexed by id. Every change is stamped so that the cabinet and the
// server agree on the newer value.
#pragma once
#include <cstdint>

struct AdjEntry {
  int32_t value;
  int32_t id;
  int32_t min;
  int32_t max;
  int32_t stamp;  // seconds since 1970 (UTC); 0 when set while its block was being restored
};
static_assert(sizeof(AdjEntry) == 20, "AdjEntry is stored as five 32-bit words");

enum {
  ADJ_COUNT = 37,
  ADJ_MANAGED_SLOTS = 38,
  ADJ_SYNC_RECORD_SIZE = 104,
  // The version word of "adjustdef" and "adjustman": byte 1 is the AdjEntry version (2).
  ADJ_BLOCK_VERSION = 0x201,
};

enum {
  ADJ_ERR = -1,      // an id not in the table; no region list, or a pair that names no adjustment
  ADJ_NONE = -1,     // the value AdjGet and AdjRegionDefault give where there is none
  ADJ_LIST_END = -1, // the id that ends the region's list
};

enum {
  ADJ_COIN_1_VAL = 1,
  ADJ_COIN_2_VAL = 2,
  ADJ_COIN_3_VAL = 3,
  ADJ_CURRENCY_UNIT_VALUE = 4,
  ADJ_UNITS_FOR_BONUS = 5,
  ADJ_CURRENCY_TYPE = 6,
  ADJ_FREEPLAY_DIAG = 7,
  ADJ_START_COST = 8,
  ADJ_CONTINUE_COST = 9,
  ADJ_MAXIMUM_CREDITS = 10,
  ADJ_BONUS_AWARD = 11,
  ADJ_SENSOR_GROUP = 13,
  ADJ_MINIMUM_VOLUME = 14,
  ADJ_GAME_VOLUME = 15,
  ADJ_ATTRACT_VOLUME = 16,
  ADJ_ATTRACT_SOUNDS = 17,
  ADJ_SHOW_HISCORES = 18,
  ADJ_FILE_CHECK_PASSED = 20,
  ADJ_GAME_UPDATE_HR = 21,
  ADJ_TARG_PAYOUT_PCT = 23,
  ADJ_TICK_VALUE = 24,
  ADJ_FIXED_TIX = 25,
  ADJ_TIX_PER_GAME = 26,
  ADJ_MIN_TIX = 27,
  ADJ_TICK_USE = 28,
  ADJ_DIFF_LVL = 29,
  ADJ_TICKET_MULTIPLIER = 30,
  ADJ_ON_TIME = 31,
  ADJ_OFF_TIME = 32,
  ADJ_LAMP_SAVING_MODE = 33,
  ADJ_ZONETHREE_PRIZE = 34,
  ADJ_ZONETWO_PRIZE = 35,
  ADJ_ZONEONE_PRIZE = 36,
  ADJ_OUTOFTIXSCREEN = 37,
};

enum {
  ADJ_CLASS_NEW_DEFAULT = 0x1,  // takes the new default when the default table is replaced
  ADJ_CLASS_LOCAL_ONLY = 0x2,   // never taken from the server
};

// One row of the static index.
struct AdjIndexEntry {
  int32_t id;
  AdjEntry* current;   // the record in "adjust"
  AdjEntry* defaults;  // the record in "adjustdef"
  uint32_t classBits;
  const char* name;    // menu label, or "" where the pages show none
};
const AdjIndexEntry* AdjIndexRow(int id);  // null for an id not in the table
const AdjEntry* AdjBuiltInDefaults();      // the 37 built-in default records

int32_t AdjGet(int id);                    // -1 for an id not in the table; never clamps
AdjEntry* AdjGetRecord(int id);            // the current record, or null
AdjEntry* AdjGetDefaultRecord(int id);     // the default record, or null
AdjEntry* AdjGetManagedSlot(int id);       // slot id of "adjustman", or null
// Sets the current value and stamps it; with save, writes "adjustman" and "adjust" at once.
// Does not clamp: callers keep values within min..max. 0, or -1.
int AdjSet(int id, int32_t value, int save);
int AdjResetToDefault(int id);
int AdjSetDefault(int id, int32_t value, int save);
int AdjApplyRegionValues();
int AdjApplyRegionDefaults();
int32_t AdjRegionDefault(int id);
int AdjRebuildManaged(int save);

// The server's rows and the records sent to it: 32 bytes unit id, int32 id, int32 value,
// 64 bytes time text "%Y-%m-%d %H:%M:%S" (UTC).
struct AdjSyncRecord {
  char unitId[32];
  int32_t id;
  int32_t value;
  char timeText[64];
};
void AdjSyncRecordPack(const AdjSyncRecord* record, uint8_t out[ADJ_SYNC_RECORD_SIZE]);
void AdjSyncRecordUnpack(const uint8_t in[ADJ_SYNC_RECORD_SIZE], AdjSyncRecord* record);

// rows: count packed records of 104 bytes. 0, or Q7_ERR_NO_MEMORY when no buffer could be had.
int AdjReconcileWithServer(const uint8_t* rows, int count);
// The first of count packed rows with this id, or null.
const uint8_t* AdjFindServerRow(const uint8_t* rows, int count, int id);

// The store's load of the managed copy (after the other blocks, before the game records), and the
// rebuild of the current adjustments after a new default table.
int AdjLoadManaged();
