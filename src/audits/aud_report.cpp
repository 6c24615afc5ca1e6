// Counter reports: every coin and audit counter of the table, one request record each.
#include <cstdio>

#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_local.h"

struct CounterTableImage {
  AudCounterRow rows[AUD_COUNTER_ROWS];
  CounterTableImage() : rows() {
    int n = 0;
    for (int w = 0; w <= 22; w++) rows[n++] = {1000 + w, AUD_BLK_COIN, w};
    for (int w = 0; w <= 20; w++) rows[n++] = {2000 + w, AUD_BLK_AUDIT, w};
    for (int w = 321; w <= 325; w++) rows[n++] = {2021 + (w - 321), AUD_BLK_AUDIT, w};
  }
};
static const CounterTableImage kCounters;

const AudCounterRow* AudCounterTable() { return kCounters.rows; }

void AudMirrorAuditRecordPack(const AudMirrorAuditRecord* r, uint8_t out[AUD_MIRROR_RECORD_SIZE]) {
  memcpy(out, r->unitId, 32);
  AudPut32(out + 32, (uint32_t)r->counterId);
  memcpy(out + 36, r->timeText, 32);
  memcpy(out + 68, r->valueText, 32);
}

int AudSubmitCounters() {
  AudMirrorAuditRecord rec = {};
  memcpy(rec.unitId, AudUnitId(), 32);
  AudFormatUtc(AudUtcNow(), rec.timeText, sizeof rec.timeText);
  int result = 0;
  for (const AudCounterRow& row : kCounters.rows) {
    // Float words go out as the integer of their bits.
    int32_t value = row.block == AUD_BLK_COIN ? gCoin[row.word] : gAudit[row.word];
    rec.counterId = row.counterId;
    memset(rec.valueText, 0, sizeof rec.valueText);
    snprintf(rec.valueText, sizeof rec.valueText, "%i", (int)value);
    uint8_t packed[AUD_MIRROR_RECORD_SIZE];
    AudMirrorAuditRecordPack(&rec, packed);
    result = AudGetHooks()->netReqSubmitMirrorAudit(packed);
  }
  return result;
}
