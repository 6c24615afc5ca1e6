// Reconciling the adjustments with the server's rows: the newer stamp wins, values from the
// server are kept within the adjustment's limits, and local records the server lacks or holds
// older are sent back.
#include <cstdio>

#include "audits/aud_local.h"
#include "core/mem.h"

static void FillRecord(uint8_t* out, int32_t id, int32_t value, const char* timeText) {
  AdjSyncRecord r = {};
  memcpy(r.unitId, AudUnitId(), 32);
  r.id = id;
  r.value = value;
  snprintf(r.timeText, sizeof r.timeText, "%s", timeText);
  AdjSyncRecordPack(&r, out);
}

static void SendLocal(uint8_t* out, const AdjEntry* local) {
  char text[64];
  // Stamps are seconds since 1970 stored in 32 bits; read them as unsigned.
  AudFormatUtc((int64_t)(uint32_t)local->stamp, text, sizeof text);
  FillRecord(out, local->id, local->value, text);
  AudGetHooks()->netReqSetAdjustment(out, ADJ_SYNC_RECORD_SIZE);
}

static int32_t Clamp(int32_t v, const AdjEntry* rec) {
  if (v < rec->min) return rec->min;
  if (v > rec->max) return rec->max;
  return v;
}

// One adjustment against the server's row; 1 when the local value was taken from the server.
static int ReconcileOne(uint8_t* out, int id, const uint8_t* rows, int count) {
  AdjEntry* local = AdjGetRecord(id);
  const uint8_t* row = count > 0 ? AdjFindServerRow(rows, count, local->id) : nullptr;
  if (!row) {
    SendLocal(out, local);
    return 0;
  }
  AdjSyncRecord server;
  AdjSyncRecordUnpack(row, &server);
  FillRecord(out, server.id, server.value, server.timeText);
  if (AdjIndexRow(id)->classBits & ADJ_CLASS_LOCAL_ONLY) return 0;
  uint32_t t = (uint32_t)AudParseUtc(server.timeText);
  uint32_t stamp = (uint32_t)local->stamp;
  if (t < stamp || (t == stamp && server.value != local->value)) {
    SendLocal(out, local);
    return 0;
  }
  if (t == stamp) return 0;
  local->stamp = (int32_t)t;
  local->value = Clamp(server.value, local);
  return 1;
}

int AdjReconcileWithServer(const uint8_t* rows, int count) {
  uint8_t* buf = (uint8_t*)MemAllocZero(ADJ_COUNT * ADJ_SYNC_RECORD_SIZE);
  if (!buf) return Q7_ERR_NO_MEMORY;
  int changed = 0;
  for (int k = 0; k < ADJ_COUNT; k++)
    changed |= ReconcileOne(buf + k * ADJ_SYNC_RECORD_SIZE, k + 1, rows, count);
  AudGetHooks()->netReqSyncAdjustments(ADJ_COUNT, buf);
  if (changed) {
    AdjRebuildManaged(0);
    AudWriteUnlessBlocked(AUD_BLK_ADJUSTMAN);
    AudSetDirty(AUD_BLK_ADJUST);
    AudWriteUnlessBlocked(AUD_BLK_ADJUST);
  }
  MemFree(buf);
  return 0;
}
