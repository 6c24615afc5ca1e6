// The lamp sequencer over the I/O glue's lamps and outputs.
#include "cabinet/lamp.h"

#include <cstring>

#include "cabinet/io.h"
#include "core/mem.h"

// A non-null copy is what marks a sequence as running. The count leaves out the terminator, and
// repeat is -1 for a loop or else the passes left.
static struct {
  LampStep* copy;       // the running table, terminator included
  int count;
  int index;
  int repeat;
  int timeLeft;
  // This is the caller's own pointer, not a copy, so a looping table must stay valid for as long
  // as it may be resumed.
  const LampStep* background;
  uint8_t states[LAMP_STATES];
} g_lamp;

// Relies on a step beginning with its 18 state bytes in the order bank 0, output 0, bank 1, output
// 1.
static void StepStates(const LampStep& s, uint8_t* out) { memcpy(out, &s, LAMP_STATES); }

static void WriteStates() {
  const uint8_t* st = g_lamp.states;
  for (int i = 0; i < 8; i++) {
    IoSetLamp(i, st[i] ? 4095 : 0);
    IoSetLamp(8 + i, st[9 + i] ? 4095 : 0);
  }
  IoSetOutput(0, st[8]);
  IoSetOutput(1, st[17]);
}

static void FreeCopy() {
  if (g_lamp.copy) MemFree(g_lamp.copy);
  g_lamp.copy = nullptr;
}

int LampSeqStart(const LampStep* steps, int repeat) {
  if (g_lamp.copy) {
    // Only a loop arriving during a finite sequence is parked. Any other start replaces the
    // running table, and a loop replaced by a finite one is still remembered in background.
    if (repeat == -1 && g_lamp.repeat != -1) {
      g_lamp.background = steps;
      return 0;
    }
    FreeCopy();
  }
  if (!steps) return 0;
  int n = 0;
  while (steps[n].durationMs != 0) n++;
  if (n == 0) return 0;
  LampStep* copy = static_cast<LampStep*>(MemAllocLamp(sizeof(LampStep) * size_t(n + 1)));
  if (!copy) return 0;
  memcpy(copy, steps, sizeof(LampStep) * size_t(n + 1));
  g_lamp.copy = copy;
  g_lamp.count = n;
  g_lamp.index = 0;
  g_lamp.repeat = repeat;
  g_lamp.timeLeft = copy[0].durationMs;
  if (repeat == -1) g_lamp.background = steps;
  return 0;
}

static void EndSequence() {
  // The copy must go first: LampSeqStart would otherwise see the finite sequence still running and
  // merely park the loop again.
  FreeCopy();
  if (g_lamp.background) LampSeqStart(g_lamp.background, -1);
}

static void Advance() {
  if (++g_lamp.index < g_lamp.count) {
    g_lamp.timeLeft = g_lamp.copy[g_lamp.index].durationMs;
    return;
  }
  // A repeat of 2 drops to 1 after the first pass and to 0 after the second, which ends it. Both 0
  // and 1 play the table once.
  if (g_lamp.repeat == 0 || (g_lamp.repeat != -1 && --g_lamp.repeat == 0)) {
    EndSequence();
    return;
  }
  g_lamp.index = 0;
  g_lamp.timeLeft = g_lamp.copy[0].durationMs;
}

int LampSeqStep(int elapsedMs) {
  if (g_lamp.copy) {
    // The states are taken before the time is charged, so every step is written at least once,
    // even when elapsedMs exceeds its duration.
    StepStates(g_lamp.copy[g_lamp.index], g_lamp.states);
    g_lamp.timeLeft -= elapsedMs;
    if (g_lamp.timeLeft <= 0) Advance();
  }
  WriteStates();
  return 0;
}

// Nothing else holds the copy, so it goes with the sequence (forgetting it would leak a table at
// every stop).
void LampSeqStop() { FreeCopy(); }

int LampAllOff() {
  memset(g_lamp.states, 0, sizeof(g_lamp.states));
  WriteStates();
  return 0;
}

const uint8_t* LampStates() { return g_lamp.states; }
int LampSeqRunning() { return g_lamp.copy != nullptr; }

// The default chase: per step the lit positions of a bank (0..7 its lamps, 8 its output); both
// banks show the same pattern.
static const uint16_t kChase[LAMP_DEFAULT_STEPS] = {
    0x000,
    0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x040, 0x080, 0x100,
    0x101, 0x102, 0x104, 0x108, 0x110, 0x120, 0x140, 0x180,
    0x181, 0x182, 0x184, 0x188, 0x190, 0x1A0, 0x1C0,
    0x1C1, 0x1C2, 0x1C4, 0x1C8, 0x1D0, 0x1E0,
    0x1E1, 0x1E2, 0x1E4, 0x1E8, 0x1F0,
    0x1F1, 0x1F2, 0x1F4, 0x1F8,
    0x1F9, 0x1FA, 0x1FC,
    0x1FD, 0x1FE,
    0x1FF, 0x0FF, 0x17F, 0x0BF, 0x05F, 0x12F, 0x097, 0x04B, 0x125, 0x092, 0x048, 0x020, 0x100,
    0x000,
};

const LampStep* LampDefaultSequence() {
  // Static storage suits the background pointer, and the untouched last entry keeps a zero
  // duration, which terminates the table.
  static LampStep table[LAMP_DEFAULT_STEPS + 1];
  static bool built;
  if (!built) {
    for (int k = 0; k < LAMP_DEFAULT_STEPS; k++) {
      LampStep& s = table[k];
      for (int pos = 0; pos < 8; pos++)
        s.bank0[pos] = s.bank1[pos] = (kChase[k] >> pos & 1) ? 0xFF : 0;
      s.output0 = s.output1 = (kChase[k] & 0x100) ? 0xFF : 0;
      s.durationMs = LAMP_DEFAULT_STEP_MS;
    }
    built = true;
  }
  return table;
}
