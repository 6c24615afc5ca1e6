// The ticket side of the I/O board glue, over the stand-in board below it.
#include <algorithm>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "cabinet/io.h"
#include "cabinet/io_local.h"

static struct {
  int connected;
  int pending;
  int carry;
} g_io;

static int IoObject(int dispenser) { return dispenser ? IO_OBJ_DISPENSER2 : IO_OBJ_DISPENSER1; }

int IoConnect() {
  if (IoBoardConnect() != 0) {
    g_io.connected = 0;
    return -1;
  }
  g_io.connected = 1;
  g_io.pending = 0;
  g_io.carry = 0;
  return 0;
}

int IoDisconnect() {
  IoBoardDisconnect();
  g_io.connected = 0;
  return 0;
}

int IoIsConnected() { return g_io.connected; }

int IoSetLamp(int lamp, int level) {
  if (lamp < 0 || lamp >= IO_LAMPS) return -1;
  IoBoardSetLamp(lamp, level);
  return 0;
}

int IoSetOutput(int output, int value) {
  if (output < 0 || output > 1) return -1;
  IoBoardSetOutput(output, value);
  return 0;
}

static int IoSendBatch(int dispenser, int total) {
  int batch = std::min(total, int(IO_TICKET_BATCH_MAX));
  g_io.carry = total - batch;
  int rc = IoBoardSetTickets(IoObject(dispenser), batch);
  g_io.pending = batch;
  return (rc == 0 && IoTicketStatus(dispenser) == 0) ? 0 : -1;
}

int IoDispenseTickets(int dispenser, int n) {
  if (dispenser < 0 || dispenser > 1) return -1;
  return IoSendBatch(dispenser, std::max(n, 0));
}

int IoAddTickets(int dispenser, int n) {
  if (dispenser < 0 || dispenser > 1) return -1;
  return IoSendBatch(dispenser, std::max(n, 0) + g_io.pending);
}

int IoTicketStatus(int dispenser) {
  return IoBoardTicketStatus(dispenser ? IO_OBJ_DISPENSER2 : IO_OBJ_DISPENSER1);
}

int IoTicketsPending() { return g_io.pending; }
int IoTicketsCarried() { return g_io.carry; }

int IoTicketCallback(int object, int type, int value) {
  if (object != IO_OBJ_DISPENSER1 && object != IO_OBJ_DISPENSER2) return -1;
  if (type == 2) {
    if (value & 1) AudSetTicketError(1);
    return 0;
  }
  if (type != 1) return 0;
  if (value < g_io.pending) {
    g_io.pending -= 1;
    AudAddTicketsOwed(-AdjGet(ADJ_TICKET_MULTIPLIER));
    CabTicketMeterAdd(1);
    if (g_io.pending == 0 && g_io.carry == 0) AudSetTicketError(0);
  }
  if (value == 0) {
    if (g_io.pending != 0) {
      IoBoardAddTickets(object, g_io.pending);
    } else if (g_io.carry != 0) {
      int carry = g_io.carry;
      g_io.carry = 0;
      IoDispenseTickets(object - IO_OBJ_DISPENSER1, carry);
    }
  }
  return 0;
}

int IoSample() {
  if (!g_io.connected) return 0;
  IoBoardStep();
  return 0;
}
