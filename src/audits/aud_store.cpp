// The twelve blocks of the audit store: their table, saving, defaults and the load at start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "audits/aud_local.h"
#include "audits/aud_counters.h"
#include "audits/aud_records.h"
#include "core/sys.h"

AdjEntry gAdjDef[ADJ_COUNT];
AdjEntry gAdj[ADJ_COUNT];
AdjEntry gAdjMan[ADJ_MANAGED_SLOTS];
int32_t gCoin[AUD_COIN_WORDS];
int32_t gAudit[AUD_AUDIT_WORDS];
int32_t gAuditAdv[AUD_AUDITADV_WORDS];
int32_t gRtimes[AUD_RTIMES_WORDS];
uint8_t gScores[3][AUD_SCORE_BYTES];
float gCalib[AUD_CALIB_FLOATS];
uint32_t gPTrail;

static const int32_t kRtimesDefault[AUD_RTIMES_WORDS] = {-1, -1, -1, -1, -1, -1};
static const float kCalibDefault[AUD_CALIB_FLOATS] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};

// Score tables of the light-gun shell: 20 entries of {int32 score, 28 bytes text, int32, int32};
// entries 0 and 10 are placeholders.
struct ScoreImage {
  uint8_t bytes[AUD_SCORE_BYTES];
  ScoreImage() : bytes() {
    for (int e : {0, 10}) {
      uint8_t* p = bytes + e * 40;
      AudPut32(p, 99999);
      memcpy(p + 4, "QND", 3);
      AudPut32(p + 32, 99);
      AudPut32(p + 36, 10);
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
      {"adjustdef", gAdjDef, sizeof gAdjDef, AdjBuiltInDefaults(), 0x201, 30.0f, AUD_FRAME_SAVE},
      {"adjust", gAdj, sizeof gAdj, gAdjDef, 0, 30.0f, AUD_FRAME_SAVE},
      {"coin", gCoin, sizeof gCoin, nullptr, 0, 0.0f, AUD_FRAME_SAVE},
      {"audit", gAudit, sizeof gAudit, nullptr, 0, 30.0f, 0},
      {"auditAdv", gAuditAdv, sizeof gAuditAdv, nullptr, 0, 30.0f, 0},
      {"rtimes", gRtimes, sizeof gRtimes, kRtimesDefault, 0, 1.0f, 0},
      {"hiscores", gScores[0], AUD_SCORE_BYTES, kScoreImage.bytes, 0, 30.0f, 0},
      {"besttimes", gScores[1], AUD_SCORE_BYTES, kScoreImage.bytes, 0, 30.0f, 0},
      {"topstreaks", gScores[2], AUD_SCORE_BYTES, kScoreImage.bytes, 0, 30.0f, 0},
      {"calibration", gCalib, sizeof gCalib, kCalibDefault, 1, 30.0f, 0},
      {"adjustman", gAdjMan, sizeof gAdjMan, nullptr, 0x201, 1.0f, AUD_FRAME_SAVE | AUD_MANAGED},
      {"pTrailId", &gPTrail, sizeof gPTrail, nullptr, 0, 30.0f, 0},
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

void AudResetState() {
  gTableReady = 0;
  EnsureTable();
  for (AudBlock& b : gBlocks) memset(b.blockData, 0, b.blockSize);
  gLoading = 0;
  gLoaded = 0;
  AudCountersResetState();
  memset(AudUnitRecord(), 0, AUD_UNIT_RECORD_SIZE);
  AudClearOperatorRecord();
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

void AudNoteSave(int block, int result) {
  AudBlock* b = AudGetBlock(block);
  if (result == 0) {
    b->dirty = 0;
    b->lastSaveMs = AudGameClock();
    if (b->clearRestoredOnSave) {
      b->restored = 0;
      b->clearRestoredOnSave = 0;
    }
  } else {
    b->saveErrors++;
  }
}

// Before the load the blocks hold zeros; writing them then would wipe the stored copies.
static int Unloaded() { return !gLoaded && !gLoading; }

int AudSaveBlock(int block) {
  AudBlock* b = AudGetBlock(block);
  if (!b || b->saveBlocked || Unloaded()) return -1;
  int r = AudWriteBlockCopies(block);
  AudNoteSave(block, r);
  return r;
}

int AudWriteUnlessBlocked(int block) {
  if (AudGetBlock(block)->saveBlocked) return -1;
  return AudSaveBlock(block);
}

int AudTouch(int block) {
  AudSetDirty(block);
  return AudSaveBlock(block);
}

int AudSaveAll() {
  int result = 0;
  for (int i = 0; i < AUD_BLOCK_COUNT; i++)
    if (AudSaveBlock(i) != 0) result = -1;
  return result;
}

static int Due(const AudBlock* b) {
  if (!b->dirty) return 0;
  int64_t elapsed = (int32_t)(AudGameClock() - b->lastSaveMs);
  if (elapsed < 0) elapsed = -elapsed;  // 64 bits: the most negative difference has a size too
  return (float)elapsed >= b->saveIntervalMs;
}

static int SaveDue(uint32_t mask) {
  int result = 0;
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) {
    AudBlock* b = &gBlocks[i];
    if ((b->frameSave & mask) != mask || !Due(b)) continue;
    if (AudSaveBlock(i) != 0) result = -1;
  }
  return result;
}

int AudFlushAll() {
  EnsureTable();
  return SaveDue(0);
}

int AudLoop() {
  EnsureTable();
  return SaveDue(AUD_FRAME_SAVE);
}

int AudSaveAdjustments() {
  if (Unloaded()) return -1;
  return AudWriteBlockCopies(AUD_BLK_ADJUST) == 0 ? 0 : -1;
}

int AudRestoreDefaults(int block) {
  AudBlock* b = AudGetBlock(block);
  if (!b) return -1;
  int64_t now = AudUtcNow();
  if (block == AUD_BLK_ADJUST || block == AUD_BLK_AUDIT) {
    gRtimes[block == AUD_BLK_ADJUST ? 5 : 3] = (int32_t)now;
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
  return r == 0 ? 0 : -1;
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
  if (b->versionWord <= version) {
    b->dirty = b->restored = b->saveBlocked = 0;
    b->fileVersion = version;
    // A damaged or stale copy is repaired from the good one now, not at some later save.
    if (AudNamedFileNeedsRepair(b->blockName, b->blockData, b->blockSize)) AudTouch(block);
    return;
  }
  b->olderFile = 1;
  b->rejectedVersion = version;
  Restore(block);
}

// Reset-times words that a block restored at load sets.
static void StampRestoredBlocks() {
  int32_t t = (int32_t)AudUtcNow();
  for (int i = 0; i < AUD_BLOCK_COUNT; i++) {
    if (!gBlocks[i].restored) continue;
    switch (i) {
      case AUD_BLK_ADJUST: gRtimes[5] = t; break;
      case AUD_BLK_COIN: gRtimes[1] = gRtimes[2] = t; break;
      case AUD_BLK_AUDIT:
      case AUD_BLK_AUDITADV: gRtimes[3] = t; break;
      default: gRtimes[4] = t; break;
    }
    AudSetDirty(AUD_BLK_RTIMES);
  }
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
  SysSignalHooks counts = {AudCountFatalSignal, AudCountTrap};
  SysSetSignalHooks(&counts);
  SysSignalSafePoint();
  return result;
}
