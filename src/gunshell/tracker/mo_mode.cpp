// The output pattern thread: plays each player's timed steps of output settings as W5 commands
// to the gun's output channel 3.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "gunshell/tracker/tracker.h"

namespace {

enum { STEP_INTS = 3, END_MARK = -1, TICK_MS = 1, PAYLOAD = 6, OUTPUT_CHANNEL = 3, BYTE = 0xFF };

struct Pattern {
  int* steps = nullptr;  // copied triples, the ending step included
  int index = 0;
};
std::mutex g_lock;  // the patterns, and starting and stopping the loop
Pattern g_pattern[MO_PLAYERS];
std::atomic<int> g_quit{0};
std::atomic<int> g_loops{0};
std::mutex g_threadLock;
std::thread g_thread;

void FreePattern(Pattern* p) {
  delete[] p->steps;
  p->steps = nullptr;
  p->index = 0;
}

void Loop() {
  TrkPrintf("mo_mode_loop_thread: begun\n");
  int32_t last = TrkMsClock();
  g_loops++;  // counted once its clock runs
  while (!g_quit) {
    TrkSleep(TICK_MS);
    int32_t now = TrkMsClock();
    int passed = int32_t(uint32_t(now) - uint32_t(last));
    if (passed < 0) passed = 0;
    last = now;
    for (int p = 0; p < MO_PLAYERS; p++) {
      char payload[PAYLOAD + 1];
      bool send = false;
      {
        std::lock_guard<std::mutex> lock(g_lock);
        Pattern* pat = &g_pattern[p];
        if (!pat->steps) continue;
        int* step = pat->steps + STEP_INTS * pat->index;
        step[2] = step[2] > passed ? step[2] - passed : 0;
        if (step[2] == 0) {
          snprintf(payload, sizeof(payload), "31%02X%02X", (step[1] / 2) & BYTE, (step[0] / 2) & BYTE);
          send = true;
          pat->index++;
          if (pat->steps[STEP_INTS * pat->index] == END_MARK) FreePattern(pat);
        }
      }
      if (send) cmgr_send_command(p, CMGR_CMD_W5, payload);
    }
  }
  TrkPrintf("mo_mode_loop_thread: end\n");
  g_loops--;
}

}  // namespace

int mo_mode_start() {
  std::lock_guard<std::mutex> t(g_threadLock);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto& p : g_pattern) FreePattern(&p);
  }
  if (g_thread.joinable()) return 0;  // already playing: one loop only
  g_quit = 0;
  g_thread = std::thread(Loop);
  return 0;
}

int mo_mode_stop() {
  std::lock_guard<std::mutex> t(g_threadLock);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto& p : g_pattern) FreePattern(&p);
  }
  g_quit = 1;
  if (g_thread.joinable()) g_thread.join();
  return 0;
}

int mo_mode_set_pattern(int player, const int* steps) {
  if (player < 0 || player >= MO_PLAYERS || !steps) return -1;
  int count = 0;
  while (count < MO_MAX_STEPS && steps[STEP_INTS * count] != END_MARK) count++;
  std::lock_guard<std::mutex> lock(g_lock);
  FreePattern(&g_pattern[player]);
  if (count == MO_MAX_STEPS) return -1;  // no end within the bound
  int* copy = new (std::nothrow) int[size_t(STEP_INTS) * (count + 1)];
  if (!copy) return -1;
  // The steps' end is a single -1: the rest of its triple is not the caller's to give.
  memcpy(copy, steps, sizeof(int) * STEP_INTS * size_t(count));
  copy[STEP_INTS * count] = END_MARK;
  for (int i = 1; i < STEP_INTS; i++) copy[STEP_INTS * count + i] = 0;
  if (count == 0) {  // only the end: nothing to play
    delete[] copy;
    return 0;
  }
  g_pattern[player].steps = copy;
  g_pattern[player].index = 0;
  return 0;
}

int MoHasPattern(int player) {
  if (player < 0 || player >= MO_PLAYERS) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  return g_pattern[player].steps ? 1 : 0;
}

int MoLoopsRunning() { return g_loops.load(); }
