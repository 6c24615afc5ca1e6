// The JAMMA board driver: the one board record, init and close, the per-frame loop (moving bytes,
// the watchdog, the meters, the status request, parsing, the dispensers) and the operation
// dispatcher.
#include <cstdio>
#include <cstring>

#include "cabinet/jamma_local.h"
#include "core/sys.h"

namespace {

// The one open board's record, null while none is open. JammaInit sets it once the serial port is
// open, JammaClose clears it, and JammaLoop and JammaOp check it before handing it to the helpers
// below.
JammaBoard* g_board;

// Zeroes the record, then sets the fields whose idle value is not zero: descriptor 0 could be a
// real one, and a zero scale would flatten every gun coordinate. The memset needs JammaBoard to
// stay a plain struct.
void ClearRecord(JammaBoard* b) {
  memset(b, 0, sizeof(*b));
  b->fd = -1;
  for (JammaGun& g : b->gun) g.scaleX = g.scaleY = 1.0f;
  b->rangeX = 640.0f;
  b->rangeY = 480.0f;
}

// Gives a complete record or none: if either ring cannot be allocated, everything taken so far is
// released.
JammaBoard* NewRecord() {
  JammaBoard* b = static_cast<JammaBoard*>(SysJammaAlloc(sizeof(JammaBoard)));
  if (!b) return nullptr;
  ClearRecord(b);
  b->rx = static_cast<uint8_t*>(SysJammaAlloc(JAMMA_RX_RING));
  b->tx = static_cast<uint8_t*>(SysJammaAlloc(JAMMA_TX_RING));
  if (!b->rx || !b->tx) {
    SysJammaFree(b->rx);
    SysJammaFree(b->tx);
    SysJammaFree(b);
    return nullptr;
  }
  // Comes after ClearRecord, which would wipe it. JammaNow counts from here, and every deadline in
  // the record is on that clock.
  b->clockStart = SysJammaTimeMs();
  return b;
}

void FreeRecord(JammaBoard* b) {
  SysJammaFree(b->rx);
  SysJammaFree(b->tx);
  SysJammaFree(b);
}

// Puts each timer one full period ahead, so the first JammaLoop does not repeat at once what is
// asked for here.
void StartBoard(JammaBoard* b) {
  int64_t now = JammaNow(b);
  b->nextWatchdog = now + JAMMA_WATCHDOG_MS;
  b->nextStatus = now + JAMMA_STATUS_MS;
  b->nextMeter = now + JAMMA_METER_MS;
  b->trackball = 0;
  JammaSendRequest(b, 'c');
  JammaSendConfig(b);
  JammaSendRequest(b, 'v');
  JammaSendRequest(b, 'S');
}

const uint8_t kMeterBits[3] = {JAMMA_H_METER1, JAMMA_H_METER2, JAMMA_H_METER3};

uint8_t MeterBit(const JammaBoard* b, int meter) {
  if (meter == 1 && b->trackball) return JAMMA_H_METER2_TB;
  return kMeterBits[meter];
}

// The record's output byte mirrors what was last sent. The line carries the whole byte and goes
// out only when a bit really changes, so callers may repeat a state freely.
void SetOutput(JammaBoard* b, uint8_t bit, bool on) {
  uint8_t o = on ? uint8_t(b->outputs | bit) : uint8_t(b->outputs & ~bit);
  if (o == b->outputs) return;
  b->outputs = o;
  JammaSendOutputs(b, "\r\n\r");
}

// A pulse is two steps, on and then off, and an odd remainder means on. Two pulses queue 4 steps:
// the remainders 3, 2, 1, 0 switch on, off, on, off. Steps must be added in pairs, or a meter
// would rest switched on.
void StepMeters(JammaBoard* b, int64_t now) {
  if (now < b->nextMeter) return;
  // Counted from now and not from the missed deadline, so a late frame lengthens a pulse instead
  // of shortening the next one.
  b->nextMeter = now + JAMMA_METER_MS;
  for (int i = 0; i < 3; i++) {
    if (b->meterSteps[i] <= 0) continue;
    b->meterSteps[i]--;
    SetOutput(b, MeterBit(b, i), (b->meterSteps[i] & 1) != 0);
  }
}

// Moves waiting tickets to the board, one request per dispenser at a time: while inFlight is set,
// or before retryAt, toSend just waits.
void StepDispensers(JammaBoard* b, int64_t now) {
  for (int d = 0; d < 2; d++) {
    JammaDispenser& disp = b->disp[d];
    if (disp.toSend <= 0 || disp.inFlight > 0 || now < disp.retryAt) continue;
    int amount = disp.toSend;
    // Only the room left on the board is filled. With 50 to send and room for 30, 30 go now and 20
    // stay in toSend; with no room the amount is 0 and a later frame tries again.
    if (disp.board + disp.toSend > JAMMA_TICKET_MAX) amount = JAMMA_TICKET_MAX - disp.board;
    if (amount <= 0) continue;
    JammaSendTickets(b, d, amount, false);
    disp.inFlight = amount;
    // The amount moves from toSend to inFlight, so the two together still hold every ticket not
    // yet settled.
    disp.toSend -= amount;
    b->flags |= d ? JF_PAYING2 : JF_PAYING1;
  }
}

// 1 sets, 0 clears, and any other value toggles. Callers that want plain on or off must reduce
// their argument to 1 or 0 first.
void SetFlag(JammaBoard* b, uint32_t bit, intptr_t a) {
  if (a == 1) b->flags |= bit;
  else if (a == 0) b->flags &= ~bit;
  else b->flags ^= bit;
}

int StatusWord(const JammaBoard* b) {
  uint32_t s = b->status;
  if (JammaUsbPresent()) s |= 0x10000;
  // The two capability bits are reported only along with the config echo. A status of 0x12 with
  // USB present, the echo and the first capability gives 0x70012.
  if (b->flags & JF_CONFIG_ECHO) {
    s += 0x20000;
    if (b->flags & JF_CAP_2000) s += 0x40000;
    if (b->flags & JF_CAP_4000) s += 0x80000;
  }
  return int(s);
}

// Builds the text in a local buffer, then cuts it to the caller's size, terminator included.
// Hardware 0x12, firmware 0x05 and USB 0x03 give "28q.H12.F05.U03 R".
int VersionText(const JammaBoard* b, char* out, intptr_t size) {
  if (!out || size <= 0) return -1;
  char text[64];
  int n = snprintf(text, sizeof text, "28q.H%02X.F%02X", unsigned(b->hw & 0xFF), unsigned(b->fw & 0xFF));
  if (b->flags & JF_USB_FAILED) {
    // no USB version without a link
  } else if (b->usbVersion) {
    n += snprintf(text + n, sizeof text - size_t(n), ".U%02X", unsigned(b->usbVersion & 0xFF));
  }
  snprintf(text + n, sizeof text - size_t(n), " R");
  snprintf(out, size_t(size), "%s", text);
  return 0;
}

// Takes the whole op because its option bits ride along with the operation number. Either pointer
// may be null; bp needs room for the full counter array. Without the clear option the same change
// is reported again on the next call.
int Counters(JammaBoard* b, int op, intptr_t a, intptr_t bp) {
  if ((op & JAMMAOP_NEED_READY) && !(b->flags & JF_READY)) return JAMMA_ERR_NOT_READY;
  if (!(b->flags & JF_COUNTERS_CHANGED)) return JAMMA_ERR_NO_CHANGE;
  if (a) *reinterpret_cast<int*>(a) = int(b->changedMask);
  if (bp) memcpy(reinterpret_cast<uint32_t*>(bp), b->counters, sizeof b->counters);
  if (op & JAMMAOP_CLEAR_CHANGED) {
    b->changedMask = 0;
    b->flags &= ~JF_COUNTERS_CHANGED;
  }
  return 0;
}

int Dispenser(JammaBoard* b, intptr_t d, intptr_t n, int op) {
  if (d < 0 || d > 1) return JAMMA_ERR_BAD_DISPENSER;
  JammaDispenser& disp = b->disp[d];
  // Add and set touch only the tickets not yet sent; StepDispensers sends them later. What is in
  // flight or on the board stays.
  if (op == JAMMAOP_TICKETS_ADD) disp.toSend += int(n);
  else if (op == JAMMAOP_TICKETS_SET) disp.toSend = int(n);
  else {
    // Stopping forgets the unsent and in-flight amounts and the retry time, and sends the zero at
    // once instead of waiting for StepDispensers.
    disp = {};
    b->flags &= ~(d ? JF_PAYING2 : JF_PAYING1);
    JammaSendTickets(b, int(d), 0, true);
  }
  // A negative add can take back unsent tickets, but no more than there are: 3 waiting and -5
  // added leave 0.
  if (disp.toSend < 0) disp.toSend = 0;
  return 0;
}

void ClearErrorsAndFlush(JammaBoard* b) {
  b->errors = 0;
  JammaSerialFlush(b);
  JammaSendConfig(b);
}

int Reset() {
  // With no board open, a reset opens one, without the side link. An open board keeps its record,
  // so queued meter steps, dispenser amounts and flags survive.
  if (!g_board && JammaInit(0) < 0) return JAMMA_ERR_REOPEN;
  JammaBoard* b = g_board;
  b->errors = 0;
  b->messages = 0;
  b->rxFill = 0;
  b->txFill = 0;
  // The half-read line goes with the ring's bytes, or its start would be joined to whatever
  // arrives after the flush.
  b->inLine = false;
  b->lineLen = 0;
  JammaSerialFlush(b);
  JammaSendConfig(b);
  return 0;
}

int GunCalibrate(JammaBoard* b, intptr_t gun, intptr_t points) {
  // points: {raw x, raw y} of the top-left and bottom-right corners of the coordinate range.
  if (gun < 0 || gun > 1 || !points) return -1;
  const int* p = reinterpret_cast<const int*>(points);
  JammaGun& g = b->gun[gun];
  g.offX = float(p[0]);
  g.offY = float(p[1]);
  // Raw corners 100 and 420 over a range of 640 give offset 100 and scale 2. Equal corners give 0
  // instead of a division by zero. The range is used as it is now, so it must be set before
  // calibrating.
  g.scaleX = p[2] != p[0] ? b->rangeX / float(p[2] - p[0]) : 0.0f;
  g.scaleY = p[3] != p[1] ? b->rangeY / float(p[3] - p[1]) : 0.0f;
  return 0;
}

int SendF(JammaBoard* b, intptr_t a, intptr_t bb, intptr_t c, intptr_t d) {
  uint8_t f[4] = {uint8_t(a), uint8_t(bb), uint8_t(c), uint8_t(d)};
  JammaSendLine(b, 'F', f, 4, "\r\n\r");
  return 0;
}

int Slot(JammaBoard* b, intptr_t slot, intptr_t value) {
  if (slot < 0 || slot > 15) return -1;
  // The slot takes the top 4 bits and the value the low 12, high byte first: slot 3 with 0x0AB is
  // sent as 0x30, 0xAB. Larger values lose their upper bits.
  unsigned v = unsigned(slot) << 12 | (unsigned(value) & 0xFFF);
  uint8_t p[2] = {uint8_t(v >> 8), uint8_t(v)};
  JammaSendLine(b, 'P', p, 2, "\r\n\r");
  return 0;
}

int GunInputs(JammaBoard* b, intptr_t player, intptr_t on, uint32_t gun1, uint32_t gun2) {
  if (player < 0 || player > 1) return -1;
  uint32_t bit = player ? gun2 : gun1;
  if (on) b->flags |= bit;
  else b->flags &= ~bit;
  JammaSendConfig(b);
  return 0;
}

int Outputs(JammaBoard* b, intptr_t which, intptr_t on, uint8_t bit0, uint8_t bit1) {
  if (which < 0 || which > 1) return -1;
  SetOutput(b, which ? bit1 : bit0, on != 0);
  return 0;
}

// Runs one operation on an open board; JammaOp has already checked that there is one. The
// arguments are integers or pointers depending on the operation.
int Operation(JammaBoard* b, int op, intptr_t a, intptr_t bb, intptr_t c, intptr_t d) {
  switch (op & 0xFF) {
    case JAMMAOP_STATUS: return StatusWord(b);
    case JAMMAOP_STATUS_PTR:
      // Hands out the address of the live field, which is valid only until JammaClose frees the
      // record.
      if (a) *reinterpret_cast<uint32_t**>(a) = &b->status;
      return 0;
    case JAMMAOP_ECHO: SetFlag(b, JF_ECHO, a); return 0;
    case JAMMAOP_CAPTURE:
      // The buffer is taken only when capture is switched on with 1, before the flag is set. It
      // remains the caller's and must outlive the capture.
      if (a == 1) b->capture = reinterpret_cast<uint8_t*>(bb), b->captureSize = int(c);
      SetFlag(b, JF_CAPTURE, a);
      return 0;
    case JAMMAOP_SETCALLBACK: b->callback = reinterpret_cast<JammaCallback>(a); return 0;
    case JAMMAOP_CLEAR_ERRORS: ClearErrorsAndFlush(b); return 0;
    case JAMMAOP_SEND_RAW:
      return a ? JammaQueueRaw(b, reinterpret_cast<const uint8_t*>(a), int(bb)) : -1;
    case JAMMAOP_VERSION_TEXT: return VersionText(b, reinterpret_cast<char*>(a), bb);
    case JAMMAOP_TIME:
      if (a) *reinterpret_cast<int*>(a) = int(JammaNow(b));
      return 0;
    case JAMMAOP_GUN_CAL: case JAMMAOP_GUN_CAL2: case JAMMAOP_GUN_CAL3:
      return GunCalibrate(b, a, bb);
    case JAMMAOP_CAL_MODE: b->gun[0].calMode = b->gun[1].calMode = int(a); return 0;
    case JAMMAOP_CAL_MODE_GUN:
      if (a < 0 || a > 1) return -1;
      b->gun[a].calMode = int(bb);
      return 0;
    case JAMMAOP_GUN_RANGE: b->rangeX = float(a), b->rangeY = float(bb); return 0;
    case JAMMAOP_RAW_MODE: SetFlag(b, JF_RAW, a ? 1 : 0); return 0;
    case JAMMAOP_WATCHDOG: {
      // Sends at once, even with the periodic watchdog switched off, and leaves the periodic
      // deadline where it was.
      uint8_t w = uint8_t(b->watchdogValue);
      JammaSendLine(b, 'W', &w, 1, "\r\n\r");
      JammaUsbWatchdog(b);
      return 0;
    }
    case JAMMAOP_GUN_INPUTS: return GunInputs(b, a, bb, JF_GUN1, JF_GUN2);
    case JAMMAOP_LAMP:
      // The flag remembers the lamp for the lamp-states query. A bad index changes no flag, and
      // Outputs then returns -1.
      if (a >= 0 && a <= 1) SetFlag(b, a ? JF_LAMP2 : JF_LAMP1, bb ? 1 : 0);
      return Outputs(b, a, bb, JAMMA_H_LAMP1, JAMMA_H_LAMP2);
    case JAMMAOP_COUNTERS: return Counters(b, op, a, bb);
    case JAMMAOP_ASK_STATUS_LINE: JammaSendRequest(b, 's'); return 0;
    case JAMMAOP_WATCHDOG_OFF: SetFlag(b, JF_WATCHDOG_OFF, a ? 1 : 0); return 0;
    case JAMMAOP_METER:
      if (a < 0 || a > 2 || bb < 0) return -1;
      // Two steps for each pulse, which keeps the count's on/off parity in StepMeters.
      b->meterSteps[a] += int(2 * bb);
      return 0;
    case JAMMAOP_NOTHING: return 0;
    case JAMMAOP_ASK_SWITCHES: JammaSendRequest(b, 'S'); return 0;
    case JAMMAOP_ASK_STATUS: JammaSendRequest(b, 'c'); return 0;
    case JAMMAOP_ASK_VERSION: JammaSendRequest(b, 'v'); return 0;
    case JAMMAOP_H_AFTER_C: SetFlag(b, JF_H_AFTER_C, a ? 1 : 0); return 0;
    case JAMMAOP_SEND_F: return SendF(b, a, bb, c, d);
    case JAMMAOP_WATCHDOG_VALUE: b->watchdogValue = int(a); return 0;
    case JAMMAOP_STORE: b->stored = a; return 0;
    case JAMMAOP_LAMP_STATES: {
      int s = ((b->flags & JF_LAMP1) ? 1 : 0) | ((b->flags & JF_LAMP2) ? 2 : 0);
      if (a) *reinterpret_cast<uint8_t*>(a) = uint8_t(s);
      return s;
    }
    case JAMMAOP_TRACKBALL: b->trackball = a ? 1 : 0; return 0;
    case JAMMAOP_TICKETS_ADD: case JAMMAOP_TICKETS_SET: case JAMMAOP_TICKETS_STOP:
      return Dispenser(b, a, bb, op & 0xFF);
    case JAMMAOP_OUTPUT:
      if (a >= 0 && a <= 1) SetFlag(b, a ? JF_OUT4 : JF_OUT3, bb ? 1 : 0);
      return Outputs(b, a, bb, JAMMA_H_OUT3, JAMMA_H_OUT4);
    case JAMMAOP_HW_VERSION: return b->hw;
    case JAMMAOP_FW_VERSION: return b->fw;
    case JAMMAOP_USB_VERSION: return b->usbVersion;
    case JAMMAOP_TICKET_OPTION: SetFlag(b, JF_TICKET_OPTION, a ? 1 : 0); return 0;
    case JAMMAOP_CONFIG_OPTION:
      SetFlag(b, JF_CONFIG_OPTION, a ? 1 : 0);
      JammaSendConfig(b);
      return 0;
    case JAMMAOP_GUN_REPORTS: return GunInputs(b, a, bb, JF_CONT_GUN1, JF_CONT_GUN2);
    case JAMMAOP_STATUS_REPORTS: SetFlag(b, JF_STATUS_REPORTS, a ? 1 : 0); return 0;
    case JAMMAOP_ERROR_FLAGS: return int(b->errors);
    case JAMMAOP_DISP_ERRORS: return int(b->dispErrors);
    case JAMMAOP_CLEAR_DISP_ERRORS: b->dispErrors = 0; return 0;
    case JAMMAOP_USB_OPEN: return JammaUsbIsOpen();
    case JAMMAOP_FIRMWARE_OK: return (b->errors & JAMMA_E_OLD_FIRMWARE) ? 0 : 1;
    case JAMMAOP_SLOT: return Slot(b, a, bb);
    default: return JAMMA_ERR_BAD_OP;
  }
}

// The side link: retried every 30 s while down, closed and rescheduled after an error.
void StepUsb(JammaBoard* b, int64_t now) {
  if (!b->usbWanted) return;
  if (!JammaUsbIsOpen()) {
    if (now < b->usbRetryAt) return;
    if (JammaUsbOpen(b) == 0) b->flags &= ~JF_USB_FAILED;
    else b->usbRetryAt = now + JAMMA_USB_RETRY_MS;
    return;
  }
  if (b->errors & JAMMA_E_USB) {
    JammaUsbClose(b);
    // Left set, the bit would close the link again on the frame after it is reopened.
    b->errors &= ~JAMMA_E_USB;
    b->flags |= JF_USB_FAILED;
    b->usbRetryAt = now + JAMMA_USB_RETRY_MS;
    return;
  }
  JammaUsbPoll(b, now);
}

bool InTable(int low) { return low >= 1 && low <= JAMMAOP_LAST && low != 37; }

}  // namespace

JammaBoard* JammaBoardGet() { return g_board; }
int64_t JammaNow(const JammaBoard* b) { return SysJammaTimeMs() - b->clockStart; }

// Opens the board, closing an earlier one first. A side link that fails to open is only scheduled
// for a retry, while a serial failure undoes everything and leaves no board open.
int JammaInit(int usb) {
  if (g_board) JammaClose();
  JammaBoard* b = NewRecord();
  if (!b) return JAMMA_ERR_NO_MEMORY;
  if (usb) {
    b->usbWanted = true;
    if (JammaUsbOpen(b) < 0) {
      b->flags |= JF_USB_FAILED;
      b->usbRetryAt = JammaNow(b) + JAMMA_USB_RETRY_MS;
    }
  }
  int rc = JammaSerialOpen(b);
  if (rc < 0) {
    JammaUsbClose(b);
    FreeRecord(b);
    return rc;
  }
  b->watchdogValue = 0;
  g_board = b;
  StartBoard(b);
  return 0;
}

int JammaClose() {
  JammaBoard* b = g_board;
  if (!b) return 0;
  JammaSerialClose(b);
  JammaUsbClose(b);
  g_board = nullptr;
  FreeRecord(b);
  return 0;
}

// One frame's work. Queued bytes are written first, and again at the end so that lines queued
// during this frame need not wait for the next.
int JammaLoop() {
  JammaBoard* b = g_board;
  if (!b) return JAMMA_ERR_NO_BOARD;
  int64_t now = JammaNow(b);
  StepUsb(b, now);
  JammaSerialWrite(b);
  JammaSerialRead(b);
  // Must be taken before parsing, which empties the ring.
  bool ringFull = b->rxFill >= JAMMA_RX_RING - JAMMA_RING_SLACK;
  if (now >= b->nextWatchdog) {
    b->nextWatchdog = now + JAMMA_WATCHDOG_MS;
    if (!(b->flags & JF_WATCHDOG_OFF)) {
      uint8_t w = uint8_t(b->watchdogValue);
      JammaSendLine(b, 'W', &w, 1, "\r\n\r");
      JammaUsbWatchdog(b);
      b->flags |= JF_WATCHDOG_STARTED;
    }
  }
  StepMeters(b, now);
  if (now >= b->nextStatus) {
    b->nextStatus = now + JAMMA_STATUS_MS;
    JammaSendRequest(b, 's');
  }
  int m = JammaParseBytes(b, b->rx, size_t(b->rxFill));
  b->rxFill = 0;
  // Runs after parsing, so it works from the dispenser state as this frame's reports left it.
  StepDispensers(b, now);
  JammaSerialWrite(b);
  // A full ring is reported only when parsing returned 0; pending errors otherwise take the place
  // of the parser's result. The errors are not cleared here, so they can be reported frame after
  // frame.
  if (m == 0 && ringFull) return JAMMA_LOOP_RING_FULL;
  if (b->errors) return JAMMA_LOOP_ERRORS;
  return m;
}

// The order of checks matters: an unknown number is refused even without a board, and reset must
// come before the board check because it can open one.
int JammaOp(int op, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  int low = op & 0xFF;
  if (!InTable(low)) return JAMMA_ERR_BAD_OP;
  if (low == JAMMAOP_RESET) return Reset();
  if (low == JAMMAOP_NOTHING) return 0;
  if (!g_board) return low == JAMMAOP_ERROR_FLAGS ? 0 : JAMMA_ERR_NO_BOARD;
  return Operation(g_board, op, a, b, c, d);
}

// Installs a record with no serial port and no start-up requests, so JammaLoop and JammaOp can run
// on it. The timers start one period ahead, as in StartBoard.
JammaBoard* JammaBoardTestOpen(JammaCallback cb) {
  if (g_board) JammaClose();
  g_board = NewRecord();
  if (!g_board) return nullptr;
  g_board->callback = cb;
  int64_t now = JammaNow(g_board);
  g_board->nextWatchdog = now + JAMMA_WATCHDOG_MS;
  g_board->nextStatus = now + JAMMA_STATUS_MS;
  g_board->nextMeter = now + JAMMA_METER_MS;
  return g_board;
}

void JammaBoardTestClose() { JammaClose(); }
