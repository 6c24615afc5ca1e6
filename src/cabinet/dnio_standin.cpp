// A stand-in for the USB I/O board library on a PC without the board: always connected, no
// switch or analog inputs, outputs kept in memory, and each dispenser paying one ticket per 100 ms
// of game time, reported as a falling count as the board reports it, so the glue above runs as
// it does on a cabinet.
#include <cstdint>

#include "cabinet/dnio.h"
#include "cabinet/io.h"
#include "core/clock.h"

static struct {
  bool connected;
  DNIO_Callback callback[64];
  bool used[64];
  int count[2];
  uint64_t lastPay[2];
  int lamps[16];
  int outputs[8];
  int meters[2];
  int queue[64][3];
  int queued;
} g_dn;

static bool IsDispenser(int object) {
  return object == DNIO_OBJ_DISPENSER1 || object == DNIO_OBJ_DISPENSER2;
}

int DNIO_Init() {
  g_dn = {};
  return 0;
}
int DNIO_Connect() {
  if (g_dn.connected) return DNIO_ERROR;
  g_dn.connected = true;
  return 0;
}
int DNIO_Disconnect() {
  if (!g_dn.connected) return DNIO_ERROR;
  g_dn.connected = false;
  return 0;
}
int DNIO_SetCallback(int object, DNIO_Callback callback) {
  if (object < 0 || object > 63) return DNIO_INVALID_OBJECT;
  g_dn.used[object] = true;
  g_dn.callback[object] = callback;
  return 0;
}
int DNIO_SetAnalogMode(int object, int, int) {
  return (object >= 19 && object <= 22) ? 0 : DNIO_INVALID_OBJECT;
}
int DNIO_SetTicketMode(int) { return 0; }

static void Queue(int object, int type, int value) {
  if (g_dn.queued >= 64) return;  // dropped when full, as the board's queue does
  g_dn.queue[g_dn.queued][0] = object;
  g_dn.queue[g_dn.queued][1] = type;
  g_dn.queue[g_dn.queued][2] = value;
  g_dn.queued++;
}

// The dispensers pay on the game clock while the glue samples.
int DNIO_SampleInput() {
  uint64_t now = SysTimeMs();
  for (int i = 0; i < 2; i++) {
    while (g_dn.count[i] > 0 && now - g_dn.lastPay[i] >= IO_STANDIN_PAY_MS) {
      g_dn.lastPay[i] += IO_STANDIN_PAY_MS;
      g_dn.count[i] -= 1;
      Queue(DNIO_OBJ_DISPENSER1 + i, DNIO_EV_TICKETS_LEFT, g_dn.count[i]);
    }
    if (g_dn.count[i] == 0) g_dn.lastPay[i] = now;
  }
  return 0;
}

int DNIO_DispatchEvents() {
  int n = 0;
  // A callback may set tickets again, which queues nothing until the next sample.
  for (int i = 0; i < g_dn.queued; i++) {
    int object = g_dn.queue[i][0];
    if (g_dn.callback[object]) g_dn.callback[object](object, g_dn.queue[i][1], g_dn.queue[i][2]);
    n++;
  }
  g_dn.queued = 0;
  return n;
}

int DNIO_SendOutputs() { return 0; }
int DNIO_GetBoardStatus() { return 0; }
int DNIO_AckReset() { return 0; }
int DNIO_SendCommand(int value) { return (value >= 0 && value < 64) ? 0 : DNIO_ERROR; }
int DNIO_GetValue(int object) {
  if (IsDispenser(object)) return g_dn.count[object - DNIO_OBJ_DISPENSER1];
  if (object == DNIO_OBJ_VERSION) return 0;
  return DNIO_INVALID_OBJECT;
}
int DNIO_GetTicketStatus(int object) { return IsDispenser(object) ? 0 : DNIO_INVALID_OBJECT; }

int DNIO_SetLamp(int object, int level) {
  if (object < DNIO_OBJ_LAMP0 || object > DNIO_OBJ_LAMP0 + 15) return DNIO_INVALID_OBJECT;
  if (level >= 4096) return DNIO_ERROR;
  if (!g_dn.used[object]) return DNIO_NOT_USED;
  g_dn.lamps[object - DNIO_OBJ_LAMP0] = level;
  return 0;
}
int DNIO_SetOutput(int object, int on) {
  if (object < DNIO_OBJ_OUTPUT0 || object > DNIO_OBJ_OUTPUT0 + 7) return DNIO_INVALID_OBJECT;
  if (!g_dn.used[object]) return DNIO_NOT_USED;
  g_dn.outputs[object - DNIO_OBJ_OUTPUT0] = on;
  return 0;
}
int DNIO_AddCoinMeter(int object, int n) {
  if (object != 29 && object != 30) return DNIO_INVALID_OBJECT;
  g_dn.meters[object - 29] += n;
  return 0;
}

int DNIO_SetTickets(int object, int n) {
  if (!IsDispenser(object)) return DNIO_INVALID_OBJECT;
  int i = object - DNIO_OBJ_DISPENSER1;
  // Paying starts a full period after a count is set on an idle dispenser.
  if (g_dn.count[i] == 0) g_dn.lastPay[i] = SysTimeMs();
  g_dn.count[i] = n < 0 ? 0 : (n > DNIO_TICKETS_MAX ? DNIO_TICKETS_MAX : n);
  return 0;
}
int DNIO_AddTickets(int object, int n) {
  if (!IsDispenser(object)) return DNIO_INVALID_OBJECT;
  int i = object - DNIO_OBJ_DISPENSER1;
  return DNIO_SetTickets(object, g_dn.count[i] + n);
}

int IoStandinBoardCount(int dispenser) { return g_dn.count[dispenser ? 1 : 0]; }
int IoStandinLamp(int lamp) { return (lamp >= 0 && lamp < 16) ? g_dn.lamps[lamp] : 0; }
int IoStandinOutput(int output) { return (output >= 0 && output < 8) ? g_dn.outputs[output] : 0; }
int IoStandinMeter(int meter) { return g_dn.meters[meter ? 1 : 0]; }
