// The coin queue: coins collect per coin input in a small persistent queue that is reported to
// the database server as a batch once enough money has collected or a deadline has passed.
#pragma once
#include <cstdint>

enum {
  COINQ_SLOTS = 64,
  COINQ_DEADLINE_S = 300,
  COINQ_CHECK_EVERY = 10,   // frames between flush checks
  COINQ_FLUSH_UNITS = 5,    // start costs' worth of money that flushes at once
};
#define COINQ_STORE_NAME "CoinQueue"
// The batch being handed over: its trails are reserved and it is stored before the first send, so
// a restart sends the same coins again under the same trails, never under new ones.
#define COINQ_BATCH_NAME "CoinQueueBatch"

enum { COINQ_WHEN_TEXT = 32 };
enum CoinQueueBatchState {
  COINQ_BATCH_NONE = 0,
  COINQ_BATCH_RESERVED = 1,  // stored before the slots were cleared and saved
  COINQ_BATCH_CLEARED = 2,   // the slots' store no longer holds these coins
};
struct CoinQueueEntry {
  uint32_t trail;  // 0: sent
  int32_t input;
  int32_t coins;
  char when[COINQ_WHEN_TEXT];
};
struct CoinQueueBatch {
  uint32_t state;
  uint32_t count;
  CoinQueueEntry entries[COINQ_SLOTS];
};

int CoinQueueInit();
void CoinQueueAdd(int input, int coins);
void CoinQueueLoop();
const int32_t* CoinQueueSlots();
int64_t CoinQueueDeadline();
// The batch not yet handed over in full (state COINQ_BATCH_NONE when there is none).
const CoinQueueBatch* CoinQueuePendingBatch();
