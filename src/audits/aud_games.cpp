// The game record ring and the payout figures derived from it and from the lifetime counts.
#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_local.h"
#include "audits/money.h"

static AudGameRecord gRing[AUD_GAME_RECORDS];

const AudGameRecord* AudGameRecords() { return gRing; }

// The ring's count, kept in the audit block; a stored value outside 0..500 is never used as an
// index.
static int RingCount() {
  int32_t n = gAud.audit[AUD_GAMES_COMPLETED];
  return n < 0 ? 0 : n > AUD_GAME_RECORDS ? AUD_GAME_RECORDS : n;
}

static int32_t Trunc32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}

void AudAddTicketsWon(int32_t n) {
  int32_t& paid = gAud.audit[AUD_LIFETIME_TIX_PAID];
  paid = (int32_t)((uint32_t)paid + (uint32_t)n);
  AudTouch(AUD_BLK_AUDIT);
}

void AudAddGameRecord(int32_t tickets) {
  int count = RingCount();
  if (count == AUD_GAME_RECORDS)
    memmove(gRing, gRing + 1, sizeof(AudGameRecord) * (AUD_GAME_RECORDS - 1));
  else
    count++;
  gAud.audit[AUD_GAMES_COMPLETED] = count;
  AudSetDirty(AUD_BLK_AUDIT);
  AudGameRecord* r = &gRing[count - 1];
  *r = AudGameRecord{};
  r->valid = 1;
  r->tickets = tickets;
  AudGetHooks()->gameRecordInfo(&r->difficulty, &r->topStack, &r->blocksGiven);
  r->ticketValue = (float)AdjGet(ADJ_TICK_VALUE) * 0.001f;
  r->gamePrice = CoinsToMoney(AdjGet(ADJ_START_COST));
  if (r->gamePrice != 0.0f)
    r->payoutPercent = Trunc32((double)tickets * r->ticketValue * 100.0 / r->gamePrice);
  AudUpdateGameRecordStats();
}

// Words 325 and 327-333 from the ring.
static void RecomputeRingFigures() {
  int n = RingCount();
  int64_t tickets = 0, diff = 0, stack = 0, blocks = 0;
  double price = 0, paid = 0;
  for (int i = 0; i < n; i++) {
    tickets += gRing[i].tickets;
    diff += gRing[i].difficulty;
    stack += gRing[i].topStack;
    blocks += gRing[i].blocksGiven;
    price += gRing[i].gamePrice;
    paid += (double)gRing[i].tickets * gRing[i].ticketValue;
  }
  gAud.audit[AUD_TIX_PAID_OVER_HIST] = (int32_t)tickets;
  float avgPay = 0, avgPrice = 0;
  int32_t pct = 0;
  if (n > 0) {
    avgPrice = (float)(price / n);
    avgPay = (float)(paid / n);
    if (avgPrice != 0) pct = Trunc32((double)avgPay / avgPrice * 100.0 + 0.5);
  }
  gAud.audit[AUD_AVE_TIX_PAID] = n ? (int32_t)(tickets / n) : 0;
  gAud.audit[AUD_AVE_DIFF] = n ? (int32_t)(diff / n) : 0;
  gAud.audit[AUD_AVE_HIGHEST_STACK] = n ? (int32_t)(stack / n) : 0;
  gAud.audit[AUD_AVE_BLOCKS_GIVEN] = n ? (int32_t)(blocks / n) : 0;
  memcpy(&gAud.audit[AUD_AVG_PAY_VALUE], &avgPay, 4);
  memcpy(&gAud.audit[AUD_AVG_GAME_PRICE], &avgPrice, 4);
  gAud.audit[AUD_PCT_PAID] = pct;
}

void AudUpdateGameRecordStats() {
  RecomputeRingFigures();
  AudSaveGameRecords();
}

void AudUpdatePayoutStats() {
  int32_t started = gAud.audit[AUD_GAMES_STARTED];
  int32_t lifetime = gAud.audit[AUD_LIFETIME_TIX_PAID];
  gAud.audit[AUD_AVG_TICKETS_PER_GAME] = started ? Trunc32((double)lifetime / started) : 0;
  float price = CoinsToMoney(AdjGet(ADJ_START_COST));
  if (AdjGet(ADJ_CURRENCY_TYPE) == 6) price *= 0.25f;
  float denom = price * (float)started;
  int32_t pct = 0;
  if (denom != 0.0f) {
    float value = (float)((double)lifetime * (AdjGet(ADJ_TICK_VALUE) * 0.001));
    pct = Trunc32((double)value / denom * 100.0 + 0.5);
  }
  gAud.audit[AUD_PAYOUT_PERCENT_TOTAL] = pct;
  AudTouch(AUD_BLK_AUDIT);
}

int32_t AudGameRecordTotal(const void* any) {
  int32_t total = 0;
  for (const AudGameRecord& r : gRing)
    if (r.valid) total += any ? r.tickets : 1;
  return total;
}

void AudClearGameRecords() {
  memset(gRing, 0, sizeof gRing);
  gAud.audit[AUD_GAMES_COMPLETED] = 0;
}

int AudRecentTopWins(int n, int k) {
  int count = RingCount();
  if (k <= 0 || count == 0) return n <= 0 ? 1 : 0;
  uint32_t top = AudGetHooks()->gameZoneTicketValue(3);
  int wins = 0;
  for (int i = count - 1; i >= 0 && i >= count - k; i--)
    if ((int64_t)gRing[i].tickets >= (int64_t)top) wins++;
  return wins >= n ? 1 : 0;
}

int AudSaveGameRecords() {
  // Before the load the ring is empty; writing it then would wipe the stored games.
  if (!AudIsLoaded() && !AudLoading()) return AUD_ERR_SAVE;
  return AudSaveNamedFile("gamerec", gRing, sizeof gRing, nullptr, AUD_GAMEREC_INDEX);
}

int AudLoadGameRecords() {
  int r = AudLoadNamedFile("gamerec", gRing, sizeof gRing, nullptr, nullptr);
  if (r == 0) {
    if (AudNamedFileNeedsRepair("gamerec", gRing, sizeof gRing)) AudSaveGameRecords();
    return r;
  }
  // No whole copy: the ring stays empty, so its count and figures must say so too, or the
  // averages and the payout controller would take empty slots for games. The ring's files are
  // left as they are until the next game end writes the ring.
  if (gAud.audit[AUD_GAMES_COMPLETED] != 0) {
    gAud.audit[AUD_GAMES_COMPLETED] = 0;
    RecomputeRingFigures();
    AudTouch(AUD_BLK_AUDIT);
  }
  return r;
}

int AudInit() {
  AudClearGameRecords();
  return 0;
}
