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

int AudSubmitCounters() {
  uint8_t rec[AUD_MIRROR_RECORD_SIZE] = {};
  memcpy(rec, AudUnitId(), 32);
  char timeText[32] = {};
  AudFormatUtc(AudUtcNow(), timeText, sizeof timeText);
  memcpy(rec + 36, timeText, 32);
  int result = 0;
  for (const AudCounterRow& row : kCounters.rows) {
    // Float words go out as the integer of their bits.
    int32_t value = row.block == AUD_BLK_COIN ? gCoin[row.word] : gAudit[row.word];
    char valueText[32] = {};
    snprintf(valueText, sizeof valueText, "%i", (int)value);
    AudPut32(rec + 32, (uint32_t)row.counterId);
    memcpy(rec + 68, valueText, 32);
    result = AudGetHooks()->netReqSubmitMirrorAudit(rec);
  }
  return result;
}
