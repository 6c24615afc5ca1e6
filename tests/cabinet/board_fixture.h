// The simulated I/O board under a test root, and waits for what the library sees of it: the board
// runs on threads of its own, so a test waits (bounded) until a sample shows the expected state.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "boardsim.h"
#include "cabinet/dnio.h"
#include "cabinet/io.h"

namespace qtest {

// Samples through the glue until done() holds or 30 s pass; false on time-out.
inline bool SampleUntil(const std::function<bool()>& done, bool viaGlue = true) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a loaded machine
  while (std::chrono::steady_clock::now() < end) {
    if (viaGlue) IoSample();
    else DNIO_SampleInput();
    if (done()) return true;
    usleep(200);
  }
  return false;
}

// Both input report kinds arrived since n reports were counted.
inline bool WaitReports(int n) {
  return SampleUntil([n] { return DNIO_PollCount() >= n + 2; }, false);
}

// The simulated board plugged under the current root and the glue connected to it, once the
// board's first report has told its counters.
inline testing::AssertionResult StartBoardAndConnect(BoardSim& board) {
  if (int rc = board.Start(); rc != 0) return testing::AssertionFailure() << "the board: " << rc;
  if (int rc = IoConnect(); rc != 0) return testing::AssertionFailure() << "IoConnect: " << rc;
  if (!SampleUntil(IoBoardCountsKnown)) return testing::AssertionFailure() << "no counters reported";
  return testing::AssertionSuccess();
}

inline void DisconnectAndStopBoard(BoardSim& board) {
  IoDisconnect();
  board.Stop();
}

}  // namespace qtest
