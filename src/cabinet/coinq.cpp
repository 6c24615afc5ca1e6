// The coin queue, saved through the audit store at every change so that it survives power loss.
// A send is decided before it is made: the batch, with a trail reserved for each of its coin
// inputs, is stored first; the slots are then cleared and saved, and only then does the batch go
// to the online client. A restart that finds a stored batch sends it again under the same trails,
// which the client and the database take once.
#include "cabinet/coinq.h"

#include <cstdio>
#include <cstring>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/money.h"
#include "cabinet/inp.h"
#include "core/clock.h"
#include "core/sys.h"

static struct {
  int32_t slots[COINQ_SLOTS];
  int64_t deadline;
  int calls;
  bool unsaved;  // the last save failed: the loop tries again each frame
  CoinQueueBatch batch;
} g_q;

// The store logs a failing save, at most once a minute while it keeps failing.
static void Save() {
  g_q.unsaved = AudSaveNamedFile(COINQ_STORE_NAME, g_q.slots, sizeof(g_q.slots), nullptr, 0) != 0;
}

static bool SaveBatch() {
  return AudSaveNamedFile(COINQ_BATCH_NAME, &g_q.batch, sizeof(g_q.batch), nullptr, 0) == 0;
}

// A stored batch that was saved before the slots' clearing was: the slots may still hold its
// coins. No coin is added between the two saves, so a slot holds either its batch coins or what
// the clearing left.
static void TakeBatchFromSlots() {
  for (uint32_t i = 0; i < g_q.batch.count; i++) {
    const CoinQueueEntry& e = g_q.batch.entries[i];
    if (unsigned(e.input) >= COINQ_SLOTS) continue;
    if (g_q.slots[e.input] >= e.coins) g_q.slots[e.input] -= e.coins;
  }
}

static bool BatchValid() {
  const CoinQueueBatch& b = g_q.batch;
  if (b.state != COINQ_BATCH_RESERVED && b.state != COINQ_BATCH_CLEARED) return false;
  if (b.count > COINQ_SLOTS) return false;
  for (uint32_t i = 0; i < b.count; i++)
    if (unsigned(b.entries[i].input) >= COINQ_SLOTS) return false;
  return true;
}

int CoinQueueInit() {
  memset(g_q.slots, 0, sizeof(g_q.slots));
  memset(&g_q.batch, 0, sizeof(g_q.batch));
  g_q.deadline = SysTimeUtc();
  g_q.calls = 0;
  g_q.unsaved = false;
  int rc = AudLoadNamedFile(COINQ_STORE_NAME, g_q.slots, sizeof(g_q.slots), nullptr, nullptr);
  if (rc & 0xFFFF) memset(g_q.slots, 0, sizeof(g_q.slots));
  rc = AudLoadNamedFile(COINQ_BATCH_NAME, &g_q.batch, sizeof(g_q.batch), nullptr, nullptr);
  if ((rc & 0xFFFF) || !BatchValid()) {
    memset(&g_q.batch, 0, sizeof(g_q.batch));
    return 0;
  }
  if (g_q.batch.state == COINQ_BATCH_RESERVED) {
    TakeBatchFromSlots();
    Save();
    if (!g_q.unsaved) {
      g_q.batch.state = COINQ_BATCH_CLEARED;
      SaveBatch();
    }
  }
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

// Sends the entries not yet taken; a refused one stays for the next check. The stored batch
// shrinks to what is left, and is gone once all are taken.
static void SendBatch() {
  const CabHooks* hooks = CabGetHooks();
  uint32_t left = 0;
  for (uint32_t i = 0; i < g_q.batch.count; i++) {
    CoinQueueEntry& e = g_q.batch.entries[i];
    if (e.trail == 0) continue;
    int rc = hooks->netSubmitPayInfoTrail(e.trail, e.when, e.input, CoinsToMoney(e.coins),
                                          CurrentCurrency(), 0);
    if (rc == 0)
      e.trail = 0;
    else
      left++;
  }
  if (left == 0) memset(&g_q.batch, 0, sizeof(g_q.batch));
  SaveBatch();
}

// Reserves the batch of every slot holding coins and stores it before the slots are cleared.
static void StartBatch() {
  const CabHooks* hooks = CabGetHooks();
  CoinQueueBatch& b = g_q.batch;
  memset(&b, 0, sizeof(b));
  for (int i = 0; i < COINQ_SLOTS; i++) {
    if (g_q.slots[i] <= 0) continue;
    CoinQueueEntry& e = b.entries[b.count++];
    e.trail = AudNextPayTrailId();
    e.input = i;
    e.coins = g_q.slots[i];
    const char* when = hooks->netStampNowUtc();
    snprintf(e.when, sizeof(e.when), "%s", when ? when : "");
  }
  AudSavePayTrailId();
  b.state = COINQ_BATCH_RESERVED;
  for (uint32_t i = 0; i < b.count; i++)
    SysLog("CoinQueue: input %d's %d coins reserved under trail %u\n", b.entries[i].input, b.entries[i].coins,
           unsigned(b.entries[i].trail));
  if (!SaveBatch()) {
    SysLog("CoinQueue: the batch could not be stored; its coins stay queued\n");
    // Nothing is cleared: the next check tries again under new trails, none of these sent.
    memset(&b, 0, sizeof(b));
    return;
  }
  for (uint32_t i = 0; i < b.count; i++) g_q.slots[b.entries[i].input] = 0;
  g_q.deadline = 0;
  Save();
}

void CoinQueueLoop() {
  if (g_q.unsaved) Save();
  float unit = CoinsToMoney(AdjGet(ADJ_START_COST));
  if (++g_q.calls % COINQ_CHECK_EVERY != 0) return;
  // A batch goes out only once the slots' store no longer holds its coins; one at a time.
  if (g_q.batch.state == COINQ_BATCH_RESERVED && !g_q.unsaved) {
    g_q.batch.state = COINQ_BATCH_CLEARED;
    SaveBatch();
  }
  if (g_q.batch.state == COINQ_BATCH_CLEARED) SendBatch();
  if (g_q.batch.state != COINQ_BATCH_NONE) return;
  float total = 0;
  for (int32_t coins : g_q.slots)
    if (coins > 0) total += CoinsToMoney(coins);
  if (!(total > 0)) {
    g_q.deadline = 0;
    return;
  }
  if (total < float(COINQ_FLUSH_UNITS) * unit && SysTimeUtc() < g_q.deadline) return;
  StartBatch();
  if (g_q.batch.state != COINQ_BATCH_RESERVED || g_q.unsaved) return;
  g_q.batch.state = COINQ_BATCH_CLEARED;
  SaveBatch();
  SendBatch();
}

const int32_t* CoinQueueSlots() { return g_q.slots; }
int64_t CoinQueueDeadline() { return g_q.deadline; }
const CoinQueueBatch* CoinQueuePendingBatch() { return &g_q.batch; }
