// The coin queue, saved through the audit store at every change so that it survives power loss.
#include "cabinet/coinq.h"

#include <cstring>

#include "audits/adj.h"
#include "audits/aud_store.h"
#include "audits/money.h"
#include "cabinet/inp.h"
#include "core/clock.h"

static struct {
  int32_t slots[COINQ_SLOTS];
  int64_t deadline;
  int calls;
  bool unsaved;  // the last save failed: the loop tries again each frame
} g_q;

// The store logs a failing save, at most once a minute while it keeps failing.
static void Save() {
  g_q.unsaved = AudSaveNamedFile(COINQ_STORE_NAME, g_q.slots, sizeof(g_q.slots), nullptr, 0) != 0;
}

int CoinQueueInit() {
  memset(g_q.slots, 0, sizeof(g_q.slots));
  g_q.deadline = SysTimeUtc();
  g_q.calls = 0;
  g_q.unsaved = false;
  int rc = AudLoadNamedFile(COINQ_STORE_NAME, g_q.slots, sizeof(g_q.slots), nullptr, nullptr);
  if (rc & 0xFFFF) memset(g_q.slots, 0, sizeof(g_q.slots));
  return 0;
}

void CoinQueueAdd(int input, int coins) {
  if (unsigned(input) >= COINQ_SLOTS) return;
  if (g_q.deadline <= 0) g_q.deadline = SysTimeUtc() + COINQ_DEADLINE_S;
  g_q.slots[input] += coins;
  Save();
}

static const CurrencyRecord* CurrentCurrency() {
  int row = AdjGet(ADJ_CURRENCY_TYPE);
  if (row < 0 || row >= CURRENCY_COUNT) row = 0;
  return &AdjCurrencyTable()[row];
}

void CoinQueueLoop() {
  if (g_q.unsaved) Save();
  float unit = CoinsToMoney(AdjGet(ADJ_START_COST));
  if (++g_q.calls % COINQ_CHECK_EVERY != 0) return;
  float total = 0;
  for (int32_t coins : g_q.slots)
    if (coins > 0) total += CoinsToMoney(coins);
  if (!(total > 0)) {
    g_q.deadline = 0;
    return;
  }
  if (total < float(COINQ_FLUSH_UNITS) * unit && SysTimeUtc() < g_q.deadline) return;
  const CabHooks* hooks = CabGetHooks();
  for (int i = 0; i < COINQ_SLOTS; i++) {
    if (g_q.slots[i] <= 0) continue;
    const char* when = hooks->netStampNowUtc();
    hooks->netSubmitPayInfo(when, i, CoinsToMoney(g_q.slots[i]), CurrentCurrency(), 0);
    g_q.slots[i] = 0;
  }
  g_q.deadline = 0;
  Save();
}

const int32_t* CoinQueueSlots() { return g_q.slots; }
int64_t CoinQueueDeadline() { return g_q.deadline; }
