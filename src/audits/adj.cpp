// The adjustment table: built-in defaults, reads and writes by id, the region's defaults and the
// managed copy.
#include "audits/aud_local.h"

// A row holds no id: its place in kRows gives it, row k being id k + 1. Inserting or moving a row
// therefore renumbers the ones after it, and stored records and the ADJ_ enum would no longer
// match.
struct AdjRow {
  const char* name;
  int32_t def, min, max;
  // ADJ_CLASS_ bits: 1 takes the new default when the default table is replaced, 2 keeps the value
  // from being taken from the server.
  uint32_t classBits;
};

// Ids 1..37 in order.
static const AdjRow kRows[ADJ_COUNT] = {
    {"COIN_1_VAL", 1, 1, 255, 0},
    {"COIN_2_VAL", 1, 1, 255, 0},
    {"COIN_3_VAL", 1, 1, 255, 0},
    {"CURRENCY_UNIT_VALUE", 4, 0, 33, 0},
    {"UNITS_FOR_BONUS", 0, 0, 200, 0},
    {"CURRENCY_TYPE", 0, 0, 14, 0},
    {"FREEPLAY_DIAG", 0, 0, 1, 0},
    {"START_COST", 4, 1, 255, 1},
    {"", 4, 0, 255, 1},
    {"MAXIMUM_CREDITS", 2000, 500, 2000, 0},
    {"BONUS_AWARD", 0, 0, 255, 0},
    {"", 1, 0, 1, 0},
    {"", 0, 0, 1, 0},
    {"MINIMUM_VOLUME", 8, 0, 255, 0},
    {"GAME_VOLUME", 32, 0, 255, 0},
    {"ATTRACT_VOLUME", 16, 0, 255, 0},
    {"ATTRACT_SOUNDS", 1, 0, 2, 0},
    {"", 1, 0, 1, 0},
    {"", 0, 0, 1, 2},
    {"", 0, 0, 1, 2},
    {"GAME_UPDATE_HR", 4, 0, 23, 1},
    {"", 0, 0, 1, 0},
    {"TARG_PAYOUT_PCT", 40, 0, 100, 0},
    {"TICK_VALUE", 10, 1, 1000, 0},
    {"FIXED_TIX", 0, 0, 1, 0},
    {"TIX_PER_GAME", 0, 0, 1000, 0},
    {"MIN_TIX", 0, 0, 1000, 0},
    {"TICK_USE", 1, 0, 1, 0},
    {"DIFF_LVL", 0, 0, 6, 0},
    {"TICKET_MULTIPLIER", 1, 1, 10, 0},
    {"ON_TIME", 0, 0, 47, 1},
    {"OFF_TIME", 48, 0, 48, 1},
    {"LAMP_SAVING_MODE", 1, 0, 1, 1},
    {"ZONETHREE_PRIZE", 1000, 10, 2000, 0},
    {"ZONETWO_PRIZE", 30, 1, 500, 0},
    {"ZONEONE_PRIZE", 24, 1, 500, 0},
    {"OUTOFTIXSCREEN", 0, 0, 1, 0},
};

struct AdjTables {
  AdjIndexEntry index[ADJ_COUNT];
  AdjEntry defaults[ADJ_COUNT];
  // Runs during static initialization. It takes the addresses of gAud's records without reading
  // them, so the records may be filled later.
  AdjTables() : index(), defaults() {
    for (int k = 0; k < ADJ_COUNT; k++) {
      index[k] = {k + 1, &gAud.adj[k], &gAud.adjDef[k], kRows[k].classBits, kRows[k].name};
      // The field order is value, id, min, max, stamp. Row 9, MAXIMUM_CREDITS, becomes {2000, 10,
      // 500, 2000, 0}.
      defaults[k] = {kRows[k].def, k + 1, kRows[k].min, kRows[k].max, 0};
    }
  }
};
static const AdjTables kTables;

const AdjEntry* AdjBuiltInDefaults() { return kTables.defaults; }

// Turns an id into an array row, or -1. The lookups and setters by id test this result before they
// index gAud.adj or gAud.adjDef, which are counted from 0 while ids start at 1.
static int RowOf(int id) {
  for (int k = 0; k < ADJ_COUNT; k++)
    if (kTables.index[k].id == id) return k;
  return -1;
}

const AdjIndexEntry* AdjIndexRow(int id) {
  int k = RowOf(id);
  return k < 0 ? nullptr : &kTables.index[k];
}

// A stored value may itself be -1, since AdjSet does not clamp; AdjIndexRow tells an unknown id
// from such a value.
int32_t AdjGet(int id) {
  int k = RowOf(id);
  return k < 0 ? ADJ_NONE : gAud.adj[k].value;
}

AdjEntry* AdjGetRecord(int id) {
  int k = RowOf(id);
  return k < 0 ? nullptr : &gAud.adj[k];
}

AdjEntry* AdjGetDefaultRecord(int id) {
  int k = RowOf(id);
  return k < 0 ? nullptr : &gAud.adjDef[k];
}

AdjEntry* AdjGetManagedSlot(int id) {
  // Managed slots are indexed by the id itself, not by row, so slot 0 is refused and ids 1..37 use
  // the other slots.
  return id >= 1 && id < ADJ_MANAGED_SLOTS ? &gAud.adjMan[id] : nullptr;
}

// The stamp of a change: now, or 0 while the block is being restored or the clock fails.
static int32_t StampFor(int block) {
  int64_t now = AudUtcNow();
  // A stamp of 0 is older than any dated server row, so a value set during a restore gives way to
  // the server's when the two are reconciled. The time is tested in 64 bits before it is cut to
  // 32.
  return now < 0 || AudGetBlock(block)->restored ? 0 : (int32_t)now;
}

// Copies a current record into the managed slot its id names; ids read from a file may be
// anything, so only 1..37 are taken.
static int CopyToManaged(const AdjEntry* rec) {
  if (rec->id < 1 || rec->id > ADJ_COUNT) return 0;
  gAud.adjMan[rec->id] = *rec;
  AudSetDirty(AUD_BLK_ADJUSTMAN);
  return 1;
}

// Changes memory and marks the block; writing the file is left to the caller, so a run of changes
// can share one write.
static void SetCurrent(int k, int32_t value) {
  gAud.adj[k].value = value;
  gAud.adj[k].stamp = StampFor(AUD_BLK_ADJUST);
  AudSetDirty(AUD_BLK_ADJUST);
}

int AdjSet(int id, int32_t value, int save) {
  int k = RowOf(id);
  if (k < 0) return ADJ_ERR;
  SetCurrent(k, value);
  // The managed copy is taken after SetCurrent so that it carries the new value and stamp. Without
  // save, both blocks stay marked dirty for a later write.
  int copied = CopyToManaged(&gAud.adj[k]);
  if (!save) return 0;
  if (copied) AudSaveBlock(AUD_BLK_ADJUSTMAN);
  return AudWriteUnlessBlocked(AUD_BLK_ADJUST);
}

int AdjResetToDefault(int id) {
  int k = RowOf(id);
  if (k < 0) return ADJ_ERR;
  // The value comes from the default record in memory, not from kRows, so a default changed by
  // AdjSetDefault or by the region is the one restored.
  gAud.adj[k].value = gAud.adjDef[k].value;
  return 0;
}

// Changes the default record alone; the current value stays until it is reset or rebuilt from the
// defaults.
int AdjSetDefault(int id, int32_t value, int save) {
  int k = RowOf(id);
  if (k < 0) return ADJ_ERR;
  gAud.adjDef[k].value = value;
  gAud.adjDef[k].stamp = StampFor(AUD_BLK_ADJUSTDEF);
  AudSetDirty(AUD_BLK_ADJUSTDEF);
  return save ? AudSaveBlock(AUD_BLK_ADJUSTDEF) : 0;
}

enum { kMaxRegionPairs = 256 };  // a list without its end marker stops here

static const LocAdjDefault* RegionList() { return AudGetHooks()->regionAdjDefaults(); }

// Calls apply(row, value) for each pair of the region's list whose id is an adjustment; -1 when
// there is no list or a pair names no adjustment (the others are still applied), else 0.
template <typename Apply>
static int ForEachRegionPair(Apply apply) {
  const LocAdjDefault* list = RegionList();
  if (!list) return ADJ_ERR;
  int result = 0;
  // The end marker is tested on the id, not the value. Pairs are applied in list order, so for a
  // repeated id the last one stands.
  for (int i = 0; i < kMaxRegionPairs && list[i].id != ADJ_LIST_END; i++) {
    int k = RowOf(list[i].id);
    if (k < 0)
      result = ADJ_ERR;
    else
      apply(k, list[i].value);
  }
  return result;
}

// Sets the current values and their managed copies in memory; the caller has to write the blocks.
int AdjApplyRegionValues() {
  return ForEachRegionPair([](int k, int value) {
    SetCurrent(k, value);
    CopyToManaged(&gAud.adj[k]);
  });
}

int AdjApplyRegionDefaults() {
  return ForEachRegionPair([](int k, int value) {
    gAud.adjDef[k].value = value;
    gAud.adjDef[k].stamp = StampFor(AUD_BLK_ADJUSTDEF);
    AudSetDirty(AUD_BLK_ADJUSTDEF);
  });
}

int32_t AdjRegionDefault(int id) {
  const LocAdjDefault* list = RegionList();
  if (!list) return ADJ_NONE;
  // A pair with the value -1 is passed over, because -1 is also the answer for no region default.
  for (int i = 0; i < kMaxRegionPairs && list[i].id != ADJ_LIST_END; i++)
    if (list[i].id == id && list[i].value != ADJ_NONE) return list[i].value;
  return ADJ_NONE;
}

int AdjRebuildManaged(int save) {
  // Records go from row order to id order: row 0, which holds id 1, lands in slot 1.
  for (int k = 0; k < ADJ_COUNT; k++) gAud.adjMan[kTables.index[k].id] = gAud.adj[k];
  AudBlock* man = AudGetBlock(AUD_BLK_ADJUSTMAN);
  // The slots now hold the current record layout, so the version of an earlier file no longer
  // applies to them.
  man->fileVersion = man->versionWord;
  man->dirty = 1;
  return save ? AudSaveBlock(AUD_BLK_ADJUSTMAN) : 0;
}

// Packs field by field at fixed offsets: unit id at 0, id at 32, value at 36 and time text at 40,
// which ends at 104. The layout thus does not depend on how the struct is laid out in memory.
void AdjSyncRecordPack(const AdjSyncRecord* r, uint8_t out[ADJ_SYNC_RECORD_SIZE]) {
  memcpy(out, r->unitId, 32);
  AudPut32(out + 32, (uint32_t)r->id);
  AudPut32(out + 36, (uint32_t)r->value);
  memcpy(out + 40, r->timeText, 64);
}

void AdjSyncRecordUnpack(const uint8_t in[ADJ_SYNC_RECORD_SIZE], AdjSyncRecord* r) {
  memcpy(r->unitId, in, 32);
  r->id = (int32_t)AudGet32(in + 32);
  r->value = (int32_t)AudGet32(in + 36);
  memcpy(r->timeText, in + 40, 64);
  // Received text may fill its 64 bytes without a terminator, and it is later read as a string.
  // The unit id is not terminated and must be handled as 32 bytes.
  r->timeText[63] = 0;
}

const uint8_t* AdjFindServerRow(const uint8_t* rows, int count, int id) {
  for (int i = 0; rows && i < count; i++)
    if ((int32_t)AudGet32(rows + i * ADJ_SYNC_RECORD_SIZE + 32) == id)
      return rows + i * ADJ_SYNC_RECORD_SIZE;
  return nullptr;
}
