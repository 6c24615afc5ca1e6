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

int CoinQueueInit();
void CoinQueueAdd(int input, int coins);
void CoinQueueLoop();
const int32_t* CoinQueueSlots();
int64_t CoinQueueDeadline();
