// The twelve blocks of the audit store: their table, saving, defaults and the load at start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "audits/aud_local.h"
#include "audits/aud_counters.h"
#include "audits/aud_records.h"
#include "audits/aud_saver.h"
#include "core/sys.h"

AudStoreData gAud;

static const int32_t kRtimesDefault[AUD_RTIMES_WORDS] = {-1, -1, -1, -1, -1, -1};
enum { kCalibVersion = 1 };
static const float kCalibDefault[AUD_CALIB_FLOATS] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};

// Score tables of the light-gun shell: 20 entries of {int32 score, 28 bytes text, int32, int32};
// entries 0 and 10 are placeholders.
enum {
  kScoreEntrySize = 40,
  kScoreTextOffset = 4,
  kScoreWord2Offset = 32,
  kScoreWord3Offset = 36,
  kPlaceholderScore = 99999,
  kPlaceholderWord2 = 99,
  kPlaceholderWord3 = 10,
};
static_assert(AUD_SCORE_BYTES == 20 * kScoreEntrySize, "a score table holds 20 entries");

struct ScoreImage {
  uint8_t bytes[AUD_SCORE_BYTES];
  ScoreImage() : bytes() {
    for (int e : {0, 10}) {
      uint8_t* p = bytes + e * kScoreEntrySize;
      AudPut32(p, kPlaceholderScore);
      memcpy(p + kScoreTextOffset, "QND", 3);
      AudPut32(p + kScoreWord2Offset, kPlaceholderWord2);
      AudPut32(p + kScoreWord3Offset, kPlaceholderWord3);
    }
  }
};
static const ScoreImage kScoreImage;

static AudBlock gBlocks[AUD_BLOCK_COUNT];

static void FillTable() {
  struct Row {
    const char* name;
    void* data;
    uint32_t size;
    const void* def;
    uint32_t version;
    float interval;
    uint32_t frame;
  };
  const Row rows[AUD_BLOCK_COUNT] = {
      {"adjustdef", gAud.adjDef, sizeof gAud.adjDef, AdjBuiltInDefaults(), ADJ_BLOCK_VERSION, 30.0f,
       AUD_FRAME_SAVE},
      {"adjust", gAud.adj, sizeof gAud.adj, gAud.adjDef, 0, 30.0f, AUD_FRAME_SAVE},
      {"coin", gAud.coin, sizeof gAud.coin, nullptr, 0, 0.0f, AUD_FRAME_SAVE},
      {"audit", gAud.audit, sizeof gAud.audit, nullptr, 0, 30.0f, 0},
      {"auditAdv", gAud.auditAdv, sizeof gAud.auditAdv, nullptr, 0, 30.0f, 0},
      {"rtimes", gAud.rtimes, sizeof gAud.rtimes, kRtimesDefault, 0, 1.0f, 0},
      {"hiscores", gAud.scores[0], AUD_SCORE_BYTES, kScoreImage.bytes, 0, 30.0f, 0},
      {"besttimes", gAud.scores[1], AUD_SCORE_BYTES, kScoreImage.bytes, 0, 30.0f, 0},
      {"topstreaks", gAud.scores[2], AUD_SCORE_BYTES, kScoreImage.bytes, 0, 30.0f, 0},
      {"calibration", gAud.calib, sizeof gAud.calib, kCalibDefault, kCalibVersion, 30.0f, 0},
      {"adjustman", gAud.adjMan, sizeof gAud.adjMan, nullptr, ADJ_BLOCK_VERSION, 1.0f,
       AUD_FRAME_SAVE | AUD_MANAGED},
      {"pTrailId", &gAud.pTrail, sizeof gAud.pTrail, nullptr, 0, 30.0f, 0},
  };
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) {
    AudBlock* b = &gBlocks[i];
    *b = AudBlock{};
    b->blockName = rows[i].name;
    b->blockData = rows[i].data;
    b->blockSize = rows[i].size;
    b->defaultData = rows[i].def;
    b->versionWord = rows[i].version;
    b->saveIntervalMs = rows[i].interval;
    b->frameSave = rows[i].frame;
  }
}

static int gTableReady;
static int gLoading;
static int gLoaded;

static void EnsureTable() {
  if (!gTableReady) {
    FillTable();
    gTableReady = 1;
  }
}

AudBlock* AudGetBlock(int block) {
  EnsureTable();
  return block >= 0 && block < AUD_BLOCK_COUNT ? &gBlocks[block] : nullptr;
}

int AudBlockByName(const char* name) {
  EnsureTable();
  for (int i = 0; name && i < AUD_BLOCK_COUNT; i++)
    if (strcmp(gBlocks[i].blockName, name) == 0) return i;
  return -1;
}

void AudResetState() {
  AudSaverIdle();  // nothing handed over before is written over the new state
  AudSaverStop();
  AudSaverForget();
  gTableReady = 0;
  EnsureTable();
  for (AudBlock& b : gBlocks) memset(b.blockData, 0, b.blockSize);
  gLoading = 0;
  gLoaded = 0;
  AudCountersResetState();
  memset(AudUnitRecord(), 0, AUD_UNIT_RECORD_SIZE);
  AudClearOperatorRecord();
  AudSaveReset();
}

int AudLoading() { return gLoading; }
int AudIsLoaded() { return gLoaded; }

void AudSetDirty(int block) {
  if (AudBlock* b = AudGetBlock(block)) b->dirty = 1;
}

int AudWriteBlockCopies(int block) {
  AudBlock* b = AudGetBlock(block);
  return AudSaveNamedFile(b->blockName, b->blockData, b->blockSize, &b->lastCrc, (uint32_t)block);
}

void AudBookBlockSave(int block, uint64_t ticket, int code, int failures) {
  AudBlock* b = AudGetBlock(block);
  if (!b) return;
  if (ticket >= b->pendingTicket) b->pending = 0;
  b->saveErrors += failures;
  if (code != 0) {
    b->dirty = 1;  // retried by the next step that finds it due
    return;
  }
  b->lastSaveMs = AudGameClock();
  if (b->clearRestoredOnSave) {
    b->restored = 0;
    b->clearRestoredOnSave = 0;
  }
}

// Before the load the blocks hold zeros; writing them then would wipe the stored copies.
static int Unloaded() { return !gLoaded && !gLoading; }

static int Refused(const AudBlock* b) { return !b || b->saveBlocked || Unloaded(); }

// Hands blocks over together, so that one round takes them all: tickets[i] for blocks[i], 0 where
// the saver has no room (counted as a failed save).
static void HandOverBlocks(const int* blocks, int n, int async, uint64_t* tickets) {
  AudSaverPutItem items[AUD_BLOCK_COUNT];
  if (n > AUD_BLOCK_COUNT) n = AUD_BLOCK_COUNT;
  for (int i = 0; i < n; i++) {
    const AudBlock& b = gBlocks[blocks[i]];
    items[i] = {b.blockName, b.blockData, b.blockSize, (uint32_t)blocks[i], b.fileVersion,
                blocks[i], 0, 0};
  }
  AudSaverPutAll(items, n, async);
  for (int i = 0; i < n; i++) {
    AudBlock* b = &gBlocks[blocks[i]];
    b->lastCrc = items[i].crc;
    tickets[i] = items[i].ticket;
    if (!tickets[i]) {
      b->dirty = 1;
      b->saveErrors++;
      continue;
    }
    b->dirty = 0;
    b->pending = 1;
    b->pendingTicket = tickets[i];
  }
}

static uint64_t HandOver(int block, int async) {
  uint64_t t = 0;
  HandOverBlocks(&block, 1, async, &t);
  return t;
}

int AudSaveBlock(int block) {
  AudBlock* b = AudGetBlock(block);
  if (Refused(b)) return AUD_ERR_SAVE;
  uint64_t t = HandOver(block, 0);
  if (!t) return AUD_ERR_SAVE;
  return AudSaverWaitFor(b->blockName, t) == 0 ? 0 : AUD_ERR_SAVE;
}

int AudQueueBlock(int block) {
  AudBlock* b = AudGetBlock(block);
  if (Refused(b)) return AUD_ERR_SAVE;
  return HandOver(block, 1) ? 0 : AUD_ERR_SAVE;
}

int AudWriteUnlessBlocked(int block) {
  if (AudGetBlock(block)->saveBlocked) return AUD_ERR_SAVE;
  return AudSaveBlock(block);
}

int AudTouch(int block) {
  AudSetDirty(block);
  return AudSaveBlock(block);
}

int AudBlockUnsaved(int block) {
  AudBlock* b = AudGetBlock(block);
  return b && (b->dirty || b->pending);
}

int AudSaveWait() {
  AudSaverIdle();
  return -AudSaverBook();
}

// Hands the wanted blocks over in one round and waits for it: the number that were refused or
// failed.
static int SaveTogether(const int* wanted) {
  int blocks[AUD_BLOCK_COUNT], n = 0, failed = 0;
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) {
    if (!wanted[i]) continue;
    if (Refused(&gBlocks[i]))
      failed++;
    else
      blocks[n++] = i;
  }
  uint64_t tickets[AUD_BLOCK_COUNT] = {};
  HandOverBlocks(blocks, n, 0, tickets);
  AudSaverIdle();
  for (int i = 0; i < n; i++)
    if (!tickets[i] || AudSaverResult(gBlocks[blocks[i]].blockName, tickets[i]) != 0) failed++;
  AudSaverBook();
  return failed;
}

int AudSaveAll() {
  EnsureTable();
  int all[AUD_BLOCK_COUNT];
  for (int& w : all) w = 1;
  return SaveTogether(all) ? AUD_ERR_SAVE : 0;
}

static int Due(const AudBlock* b) {
  if (!b->dirty) return 0;
  int64_t elapsed = (int32_t)(AudGameClock() - b->lastSaveMs);
  if (elapsed < 0) elapsed = -elapsed;  // 64 bits: the most negative difference has a size too
  return (float)elapsed >= b->saveIntervalMs;
}

int AudFlushAll() {
  EnsureTable();
  int dirty[AUD_BLOCK_COUNT];
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) dirty[i] = gBlocks[i].dirty;
  return -SaveTogether(dirty);
}

// Queues the blocks that pick() chooses, in one hand-over: the number refused.
template <typename Pick>
static int QueueTogether(Pick pick) {
  int blocks[AUD_BLOCK_COUNT], n = 0, refused = 0;
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) {
    if (!pick(gBlocks[i])) continue;
    if (Refused(&gBlocks[i]))
      refused++;
    else
      blocks[n++] = i;
  }
  if (n == 0) return refused;
  uint64_t tickets[AUD_BLOCK_COUNT];
  HandOverBlocks(blocks, n, 1, tickets);
  for (int i = 0; i < n; i++)
    if (!tickets[i]) refused++;
  return refused;
}

int AudQueueDirty() {
  EnsureTable();
  AudSaverBook();
  return -QueueTogether([](const AudBlock& b) { return b.dirty != 0; });
}

int AudLoop() {
  EnsureTable();
  int result = AudSaverBook() ? AUD_ERR_SAVE : 0;
  auto due = [](const AudBlock& b) { return (b.frameSave & AUD_FRAME_SAVE) && Due(&b); };
  if (QueueTogether(due)) result = AUD_ERR_SAVE;
  return result;
}

int AudSaveAdjustments() {
  if (Unloaded()) return AUD_ERR_SAVE;
  return AudWriteBlockCopies(AUD_BLK_ADJUST) == 0 ? 0 : AUD_ERR_SAVE;
}

int AudRestoreDefaults(int block) {
  AudBlock* b = AudGetBlock(block);
  if (!b) return AUD_ERR_SAVE;
  int64_t now = AudUtcNow();
  if (block == AUD_BLK_ADJUST || block == AUD_BLK_AUDIT) {
    gAud.rtimes[block == AUD_BLK_ADJUST ? AUD_RTIME_ADJUST : AUD_RTIME_AUDIT] = (int32_t)now;
    AudSetDirty(AUD_BLK_RTIMES);
  }
  if (b->defaultData)
    memmove(b->blockData, b->defaultData, b->blockSize);
  else
    memset(b->blockData, 0, b->blockSize);
  if (block == AUD_BLK_ADJUST) AdjApplyRegionValues();
  if (block == AUD_BLK_ADJUSTDEF) AdjApplyRegionDefaults();
  b->saveBlocked = 0;
  b->fileVersion = b->versionWord;
  b->dirty = 1;
  // A reset outside the start-up load ends its restored state with its first good save, so the
  // operator's later changes carry real stamps again.
  b->clearRestoredOnSave = gLoading ? 0 : 1;
  int r = AudSaveBlock(block);
  b->restored = r == 0 && !gLoading ? 0 : 1;
  if (r == 0) b->clearRestoredOnSave = 0;
  // The reset time is saved with the reset, as the other resets save theirs. During the load the
  // stamps wait for the end of the load, where "rtimes" itself is loaded.
  if (!gLoading && AudGetBlock(AUD_BLK_RTIMES)->dirty) AudSaveBlock(AUD_BLK_RTIMES);
  return r == 0 ? 0 : AUD_ERR_SAVE;
}

static void Restore(int block) {
  const char* name = gBlocks[block].blockName;
  if (AudRestoreDefaults(block) == 0)
    AudLog("AudLoadAllData: file %s, restored to default.\n", name);
  else
    AudLog("AudLoadAllData: error, file %s, not restored to default.\n", name);
}

static void LoadBlock(int block) {
  AudBlock* b = &gBlocks[block];
  uint32_t crc = 0, version = 0;
  if (AudLoadNamedFile(b->blockName, b->blockData, b->blockSize, &crc, &version) != 0) {
    b->loadErrors++;
    Restore(block);
    return;
  }
  b->lastCrc = crc;
  if (AudBlockVersionAccepted(block, version)) {
    b->dirty = b->restored = b->saveBlocked = 0;
    b->fileVersion = version;
    // A damaged or stale copy is repaired from the good one now, not at some later save.
    if (AudNamedFileNeedsRepair(b->blockName, b->blockData, b->blockSize)) AudTouch(block);
    return;
  }
  b->olderFile = 1;
  b->rejectedVersion = version;
  AudLog("AudLoadAllData: file %s, version 0x%x older than 0x%x, rejected.\n", b->blockName,
         (unsigned)version, (unsigned)b->versionWord);
  Restore(block);
}

// Reset-times words that a block restored at load sets.
static void StampRestoredBlocks() {
  int32_t t = (int32_t)AudUtcNow();
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) {
    if (!gBlocks[i].restored) continue;
    switch (i) {
      case AUD_BLK_ADJUST: gAud.rtimes[AUD_RTIME_ADJUST] = t; break;
      case AUD_BLK_COIN:
        gAud.rtimes[AUD_RTIME_CREDITS] = gAud.rtimes[AUD_RTIME_COIN_COUNTERS] = t;
        break;
      case AUD_BLK_AUDIT:
      case AUD_BLK_AUDITADV: gAud.rtimes[AUD_RTIME_AUDIT] = t; break;
      default: gAud.rtimes[AUD_RTIME_OTHER] = t; break;
    }
    AudSetDirty(AUD_BLK_RTIMES);
  }
  // "rtimes" is not frame-saved: without this save the stamps would wait for the next reset.
  if (gBlocks[AUD_BLK_RTIMES].dirty) AudSaveBlock(AUD_BLK_RTIMES);
}

int AudLoadAllData() {
  EnsureTable();
  gLoading = 1;
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) {
    gBlocks[i].olderFile = 0;
    if (gBlocks[i].frameSave & AUD_MANAGED)
      gBlocks[i].saveBlocked = 1;
    else
      LoadBlock(i);
  }
  StampRestoredBlocks();
  int result = AdjLoadManaged();
  AudLoadGameRecords();
  gLoading = 0;
  gLoaded = 1;
  // Counts that arrived before the blocks held their stored values, then the markers the
  // signal handlers of an earlier run left behind.
  AudAddPendingSignals();
  const SysSignalHooks counts = {.countFatal = AudCountFatalSignal, .countTrap = AudCountTrap};
  SysSetSignalHooks(&counts);
  SysSignalSafePoint();
  return result;
}
