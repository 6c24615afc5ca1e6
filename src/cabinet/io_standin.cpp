// A stand-in for the USB I/O board on a PC: always connected, no inputs, lamps kept in memory,
// each dispenser paying one ticket per 100 ms of game time and reporting its falling count as the
// real board does, so the glue's accounting runs unchanged.
#include <cstdint>

#include "cabinet/io.h"
#include "cabinet/io_local.h"
#include "core/clock.h"

static struct {
  int count[2];
  uint64_t lastPay[2];
  int lamps[IO_LAMPS];
  int outputs[2];
} g_board;

static int BoardIndex(int object) {
  if (object == IO_OBJ_DISPENSER1) return 0;
  if (object == IO_OBJ_DISPENSER2) return 1;
  return -1;
}

int IoBoardConnect() {
  g_board = {};
  return 0;
}
void IoBoardDisconnect() {}
void IoBoardSetLamp(int lamp, int level) { g_board.lamps[lamp] = level; }
void IoBoardSetOutput(int output, int value) { g_board.outputs[output] = value; }

int IoBoardSetTickets(int object, int n) {
  int i = BoardIndex(object);
  if (i < 0) return -1;
  // Paying starts a full period after the count is set.
  if (g_board.count[i] == 0) g_board.lastPay[i] = SysTimeMs();
  g_board.count[i] = n;
  return 0;
}

int IoBoardAddTickets(int object, int n) {
  int i = BoardIndex(object);
  if (i < 0) return -1;
  return IoBoardSetTickets(object, g_board.count[i] + n);
}

int IoBoardTicketStatus(int) { return 0; }

void IoBoardStep() {
  uint64_t now = SysTimeMs();
  for (int i = 0; i < 2; i++) {
    int object = i ? IO_OBJ_DISPENSER2 : IO_OBJ_DISPENSER1;
    while (g_board.count[i] > 0 && now - g_board.lastPay[i] >= IO_STANDIN_PAY_MS) {
      g_board.lastPay[i] += IO_STANDIN_PAY_MS;
      g_board.count[i] -= 1;
      IoTicketCallback(object, 1, g_board.count[i]);
    }
    if (g_board.count[i] == 0) g_board.lastPay[i] = now;
  }
}

int IoStandinBoardCount(int dispenser) { return g_board.count[dispenser ? 1 : 0]; }
int IoStandinLamp(int lamp) { return (lamp >= 0 && lamp < IO_LAMPS) ? g_board.lamps[lamp] : 0; }
int IoStandinOutput(int output) { return g_board.outputs[output ? 1 : 0]; }
