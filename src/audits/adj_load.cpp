// Loading the managed adjustment copy at start, and rebuilding the current adjustments from it
// when a new default table replaced the old one. Every failure falls back to the current values.
#include "audits/aud_local.h"
#include "audits/aud_store.h"
#include "core/mem.h"

static const char kManName[] = "adjustman";
enum { kFirstEntryVersion = 2 };  // the AdjEntry layout of five words

static void SeedManaged() {
  for (int id = 1; id <= ADJ_COUNT; id++) {
    AdjEntry* slot = AdjGetManagedSlot(id);
    *slot = *AdjGetRecord(id);
    int32_t region = AdjRegionDefault(id);
    if (region != ADJ_NONE) slot->value = region;
  }
}

// The header of the first copy that opens. 0; Q7_ERR_OPEN when none opens; Q7_ERR_READ for a
// short header, a wrong magic or a failing close.
static int ReadManagedHeader(uint32_t* length) {
  static const char* const kCopies[3] = {"adjustman.000", "adjustman.001", "adjustman.002"};
  for (const char* copy : kCopies) {
    int r = AudPeekHeader(copy, length);
    if (r != Q7_ERR_OPEN) return r;
  }
  return Q7_ERR_OPEN;
}

static void TakeRecords(const uint8_t* buf, uint32_t length) {
  for (uint32_t off = 0; off + sizeof(AdjEntry) <= length; off += sizeof(AdjEntry)) {
    AdjEntry rec;
    memcpy(&rec, buf + off, sizeof rec);
    if (AdjIndexRow(rec.id)) *AdjGetManagedSlot(rec.id) = rec;
  }
}

// 1 when the stored records were taken; *result gets the open or header error.
static int LoadManagedFile(int* result) {
  AudBlock* man = AudGetBlock(AUD_BLK_ADJUSTMAN);
  uint32_t length = 0;
  int r = ReadManagedHeader(&length);
  if (r == Q7_ERR_OPEN) {
    AudLog("AudLoadAllData: error, opening file %s\n", kManName);
    *result = r;
    return 0;
  }
  // A header without data holds no records (and a length of 0 would mean "take it from the
  // header" to the reader).
  if (r == 0 && length == 0) r = Q7_ERR_READ;
  if (r != 0) {
    AudLog("AudLoadAllData: error reading header from file %s\n", kManName);
    *result = r;
    return 0;
  }
  // A header can announce anything; a length no store could hold is treated as no memory.
  uint8_t* buf = length <= AUD_DATA_MAX ? (uint8_t*)MemAlloc(length) : nullptr;
  if (!buf) {
    AudLog("AudLoadAllData: error allocating data buffer of size %d\n", (int)length);
    return 0;
  }
  uint32_t version = 0;
  if (AudLoadNamedFile(kManName, buf, length, nullptr, &version) != 0) {
    AudLog("AudLoadAllData: error, file %s, not read.\n", kManName);
    MemFree(buf);
    man->loadErrors++;
    return 0;
  }
  man->lastCrc = AudCrc32(buf, length);
  uint32_t entryVersion = (version >> 8) & 0xFF;  // byte 1 of the version word
  if (entryVersion < kFirstEntryVersion)
    AudLog("AudLoadAllData: warning, unsupported AdjEntry version %d\n", (int)entryVersion);
  TakeRecords(buf, length);
  MemFree(buf);
  man->fileVersion = man->versionWord;
  man->dirty = 1;
  return 1;
}

static void FallBack() {
  AudBlock* man = AudGetBlock(AUD_BLK_ADJUSTMAN);
  AudLog("AudLoadAllData: setting managed adjustments to current Adj values.\n");
  man->fileVersion = man->versionWord;
  man->dirty = 1;
  AudWriteUnlessBlocked(AUD_BLK_ADJUSTMAN);
  man->restored = 1;
}

// The current values from the new default table, except where the managed copy keeps a value.
static void RebuildCurrent() {
  memcpy(gAud.adj, gAud.adjDef, sizeof gAud.adj);
  for (int id = 1; id <= ADJ_COUNT; id++) {
    int32_t value = (AdjIndexRow(id)->classBits & ADJ_CLASS_NEW_DEFAULT)
                        ? AdjGetDefaultRecord(id)->value
                        : AdjGetManagedSlot(id)->value;
    AdjSet(id, value, 0);
  }
  AudWriteUnlessBlocked(AUD_BLK_ADJUST);
}

int AdjLoadManaged() {
  SeedManaged();
  AudGetBlock(AUD_BLK_ADJUSTMAN)->saveBlocked = 0;
  int result = 0;
  if (!LoadManagedFile(&result)) FallBack();
  const AudBlock* def = AudGetBlock(AUD_BLK_ADJUSTDEF);
  if (def->restored || def->olderFile) RebuildCurrent();
  AdjRebuildManaged(0);
  AudWriteUnlessBlocked(AUD_BLK_ADJUSTMAN);
  AudGetBlock(AUD_BLK_ADJUST)->restored = 0;
  return result;
}
