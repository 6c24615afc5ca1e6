// Counter reports: every coin and audit counter of the table, one request record each.
#include <cstdio>

#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_local.h"

// The reported word ranges: each range's words in order, numbered from its first counter number.
struct CounterRange {
  int32_t firstCounter;
  int block;
  int firstWord, lastWord;
};
static constexpr CounterRange kRanges[] = {
    {1000, AUD_BLK_COIN, AUD_COIN_COINS_IN, AUD_COIN_TICKET_ERROR},
    {2000, AUD_BLK_AUDIT, AUD_WATCHDOGS, AUD_NEW_ADS_SEEN},
    {2021, AUD_BLK_AUDIT, AUD_LIFETIME_TIX_PAID, AUD_TIX_PAID_OVER_HIST},
};

static constexpr int RangeRows() {
  int n = 0;
  for (const CounterRange& r : kRanges) n += r.lastWord - r.firstWord + 1;
  return n;
}
static_assert(RangeRows() == AUD_COUNTER_ROWS, "the counter table has one row per reported word");

struct CounterTableImage {
  AudCounterRow rows[AUD_COUNTER_ROWS];
  CounterTableImage() : rows() {
    int n = 0;
    for (const CounterRange& r : kRanges)
      for (int w = r.firstWord; w <= r.lastWord; w++)
        rows[n++] = {r.firstCounter + (w - r.firstWord), r.block, w};
  }
};
static const CounterTableImage kCounters;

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
    int32_t value = row.block == AUD_BLK_COIN ? gAud.coin[row.word] : gAud.audit[row.word];
    rec.counterId = row.counterId;
    memset(rec.valueText, 0, sizeof rec.valueText);
    snprintf(rec.valueText, sizeof rec.valueText, "%i", (int)value);
    uint8_t packed[AUD_MIRROR_RECORD_SIZE];
    AudMirrorAuditRecordPack(&rec, packed);
    result = AudGetHooks()->netReqSubmitMirrorAudit(packed);
  }
  return result;
}
