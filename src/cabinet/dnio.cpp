// The I/O board library: connection and poll thread, events, getters and setters.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "cabinet/dnio.h"
#include "cabinet/dnio_local.h"
#include "cabinet/usbdev.h"

namespace {

DnioState gState;
int64_t gClockBase;
std::atomic<DNIO_ClockFn> gClock{nullptr};
std::atomic<DNIO_SleepFn> gSleep{nullptr};

enum { kIdleCheckMs = 5 };

int64_t RealtimeMs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void RealSleep(int ms) {
  timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

const DnioSample& Cur() { return gState.samples[gState.current.load(std::memory_order_acquire)]; }

USBDEV_Device* OpenBoard() {
  return USBDEV_Open(DNIO_VENDOR, DNIO_PRODUCT, 1, 0, DNIO_EP_IN, DNIO_EP_OUT, DNIO_REPORT,
                     DNIO_REPORT, DNIO_TIMEOUT_MS, DNIO_TIMEOUT_MS);
}

void ForgetSeen(DnioState& g) {
  for (bool& s : g.seen) s = false;
}

void CloseDevice(DnioState& g) {
  std::lock_guard<std::mutex> lock(g.devMu);
  if (g.dev) USBDEV_Close(g.dev);
  g.dev = nullptr;
}

// Every 5 s of the library clock until the board is back or a stop is asked.
void Reconnect(DnioState& g) {
  int64_t lastTry = DNIO_Now();
  while (!g.stopRequest.load()) {
    if (DNIO_Now() - lastTry < DNIO_RECONNECT_MS) {
      RealSleep(kIdleCheckMs);
      continue;
    }
    lastTry = DNIO_Now();
    USBDEV_Device* dev = OpenBoard();
    if (!dev) continue;
    if (g.stopRequest.load()) {
      USBDEV_Close(dev);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(g.devMu);
      g.dev = dev;
    }
    ForgetSeen(g);
    g.link.fetch_add(1);
    g.resend.store(true);
    g.connected.store(true);
    return;
  }
}

void PollThread() {
  DnioState& g = gState;
  uint8_t report[DNIO_REPORT];
  while (!g.stopRequest.load()) {
    int length = 0;
    int rc = USBDEV_Read(g.dev, report, &length);
    if (rc == USBDEV_OK) {
      g.pollCount.fetch_add(1);
      DnioDecode(g, report, length, DNIO_Now());
    } else if (rc == USBDEV_NO_DEVICE || rc == USBDEV_NO_HANDLE) {
      g.connected.store(false);
      CloseDevice(g);
      Reconnect(g);
    }
    DnioFlushDropped(g);
  }
  g.stopRequest.store(false);
  g.pollerDone.store(true);
}

int Connect(int flags, const char* name) {
  DnioState& g = gState;
  if (g.running.load()) {
    fprintf(stderr, "%s: DNIO_ERROR\n", name);
    return DnioFail(DNIO_ERROR);
  }
  USBDEV_Device* dev = OpenBoard();
  if (!dev) {
    fprintf(stderr, "%s: 2 DNIO_ERROR\n", name);
    return DnioFail(DNIO_ERROR);
  }
  g.flags.store(flags);
  g.dev = dev;
  g.out.linkMode = DNIO_LINK_MODE_DEFAULT;
  ForgetSeen(g);
  g.link.fetch_add(1);
  g.stopRequest.store(false);
  g.connected.store(true);
  g.running.store(true);
  g.pollerDone.store(false);
  // Detached, as the process may end without a disconnect; the disconnect waits for its flag.
  std::thread(PollThread).detach();
  DNIO_SetModes(255, 255);
  return 0;
}

bool IsSwitch(int o) { return o >= 0 && o <= DNIO_OBJ_SWITCH_LAST; }
bool IsAnalog(int o) { return o >= DNIO_OBJ_ANALOG0 && o < DNIO_OBJ_ANALOG0 + 4; }
bool IsDispenser(int o) { return o == DNIO_OBJ_DISPENSER1 || o == DNIO_OBJ_DISPENSER2; }
bool Valid(int o) { return o >= 0 && o < DNIO_OBJECTS; }

// The object check every getter and setter makes: in range and passed to DNIO_SetCallback.
int Check(int object, bool inRange) {
  if (!inRange || !Valid(object)) return DnioFail(DNIO_INVALID_OBJECT);
  if (!gState.used[object].load()) return DnioFail(DNIO_NOT_USED);
  return 0;
}

}  // namespace

DnioState& DnioGlobal() { return gState; }

int DnioFail(int code) {
  gState.lastError.store(code);
  return code;
}

void DNIO_Sleep(int ms) {
  DNIO_SleepFn fn = gSleep.load();
  if (fn) fn(ms);
  else RealSleep(ms);
}
void DNIO_SetSleep(DNIO_SleepFn fn) { gSleep.store(fn); }
void DNIO_SetClock(DNIO_ClockFn fn) { gClock.store(fn); }
int64_t DNIO_Now() {
  DNIO_ClockFn fn = gClock.load();
  return fn ? fn() : RealtimeMs() - gClockBase;
}

int DNIO_Init() {
  DnioState& g = gState;
  if (g.running.load()) DNIO_Disconnect();
  for (int i = 0; i < DNIO_OBJECTS; i++) {
    g.callback[i].store(nullptr);
    g.used[i].store(false);
  }
  memset(g.samples, 0, sizeof(g.samples));
  for (DnioSample& s : g.samples) s.nibble[0].value = s.nibble[1].value = 15;
  g.current.store(0);
  g.middle.store(1);
  g.back = 2;
  g.written = 1;
  g.queueWrite.store(0);
  g.queueRead.store(0);
  memset(g.dropped, 0, sizeof(g.dropped));
  g.droppedAny = g.droppedLogged = g.shortLogged = false;
  g.droppedEvents.store(0);
  g.shortReports.store(0);
  g.pollCount.store(0);
  g.flags.store(0);
  g.resend.store(false);
  g.out = DnioOutputs{};
  g.lastError.store(0);
  ForgetSeen(g);
  timespec res;
  if (clock_getres(CLOCK_REALTIME, &res) == 0)
    printf("clock_getres: %u seconds, %u nanoseconds\r\n", unsigned(res.tv_sec), unsigned(res.tv_nsec));
  else
    printf("clock_getres returned %i\r\n", -1);
  gClockBase = RealtimeMs();
  return 0;
}

int DNIO_Connect() { return Connect(0, "DNIO_Connect"); }
int DNIO_ConnectEx(int flags) { return Connect(flags, "DNIO_ConnectEx"); }

int DNIO_Disconnect() {
  DnioState& g = gState;
  if (!g.running.load()) {
    fprintf(stderr, "DNIO_Disconnect: DNIO_ERROR\n");
    return DnioFail(DNIO_ERROR);
  }
  g.stopRequest.store(true);
  while (!g.pollerDone.load()) RealSleep(1);
  CloseDevice(g);
  g.connected.store(false);
  g.running.store(false);
  return 0;
}

int DNIO_IsConnected() { return gState.connected.load() ? 0 : DNIO_DISCONNECTED; }

int DNIO_SampleInput() {
  DnioState& g = gState;
  if (!(g.middle.load(std::memory_order_acquire) & DNIO_SAMPLE_FRESH)) return 0;  // nothing new
  uint8_t old = g.middle.exchange(g.current.load(std::memory_order_relaxed), std::memory_order_acq_rel);
  if ((old & DNIO_SAMPLE_INDEX) > 2) {
    fprintf(stderr, "DNIO_SampleInput: DNIO_ERROR\n");
    return DnioFail(DNIO_ERROR);
  }
  g.current.store(uint8_t(old & DNIO_SAMPLE_INDEX), std::memory_order_release);
  return 0;
}

int DNIO_SetCallback(int object, DNIO_Callback callback) {
  if (!Valid(object)) return DnioFail(DNIO_INVALID_OBJECT);
  gState.callback[object].store(callback);
  gState.used[object].store(true);
  return 0;
}

int DNIO_DispatchEvents() {
  DnioState& g = gState;
  if (g.flags.load() & DNIO_FLAG_DIRECT_EVENTS) return 0;
  int n = 0;
  for (;;) {
    uint8_t r = g.queueRead.load(std::memory_order_relaxed);
    if (r == g.queueWrite.load(std::memory_order_acquire)) break;
    DnioEvent e = g.queue[r];
    g.queueRead.store(uint8_t(r + 1), std::memory_order_release);
    if (e.callback) e.callback(e.object, e.type, e.value);
    n++;
  }
  return n;
}

int DNIO_GetLastError() { return gState.lastError.load(); }
void DNIO_ClearError() { gState.lastError.store(0); }

const char* DNIO_ErrorName(int code) {
  static const char* const kNames[] = {"",
                                       "DNIO_ERROR",
                                       "DNIO_INVALID_OBJECT",
                                       "DNIO_DISCONNECTED",
                                       "DNIO_NOT_USED",
                                       "DNIO_READ_ERROR",
                                       "",
                                       "DNIO_TIMEOUT",
                                       "DNIO_OVERFLOW",
                                       "DNIO_DEV_HANDLE_NULL"};
  return (code < 0 && code >= -9) ? kNames[-code] : "";
}
int DNIO_IsError(int code) { return DNIO_ErrorName(code)[0] ? -1 : 0; }

int DNIO_GetInputState(int object) {
  if (int rc = Check(object, IsSwitch(object))) return rc;
  return (Cur().sw[object].count & 1) ? 1 : 2;
}
int DNIO_GetInputCount(int object) {
  if (int rc = Check(object, IsSwitch(object))) return rc;
  return int(Cur().sw[object].count);
}
int DNIO_GetInputTimed(int object, int* count, int* ms) {
  if (int rc = Check(object, IsSwitch(object))) return rc;
  const DnioSwitch& s = Cur().sw[object];
  if (count) *count = int(s.count);
  if (ms) *ms = int(s.last - s.prev);
  return 0;
}
int DNIO_GetAnalog(int object, int* ms) {
  if (int rc = Check(object, IsAnalog(object))) return rc;
  const DnioTimed& a = Cur().analog[object - DNIO_OBJ_ANALOG0];
  if (ms) *ms = int(a.last - a.prev);
  return a.value;
}
int DNIO_GetValue(int object) {
  bool ok = (object >= DNIO_OBJ_VALUE24 && object <= DNIO_OBJ_BYTE28) || IsDispenser(object);
  if (int rc = Check(object, ok)) return rc;
  const DnioSample& s = Cur();
  switch (object) {
    case DNIO_OBJ_VALUE24: return int(s.value24);
    case DNIO_OBJ_VALUE25: return int(s.value25);
    case DNIO_OBJ_COUNTER: return int(s.counter26);
    case DNIO_OBJ_VERSION: return int(s.version & 0xFFFFFF);
    case DNIO_OBJ_BYTE28: return s.byte28;
    default: return s.tickets[object - DNIO_OBJ_DISPENSER1];
  }
}
int DNIO_GetNibble(int object) {
  bool ok = object == DNIO_OBJ_NIBBLE1 || object == DNIO_OBJ_NIBBLE2;
  if (int rc = Check(object, ok)) return rc;
  return Cur().nibble[object - DNIO_OBJ_NIBBLE1].value;
}
int DNIO_GetBoardStatus() {
  if (int rc = Check(DNIO_OBJ_BOARD_STATUS, true)) return rc;
  return Cur().status;
}
int DNIO_GetTicketStatus(int object) {
  if (int rc = Check(object, IsDispenser(object))) return rc;
  return Cur().ticketStatus[object - DNIO_OBJ_DISPENSER1];
}
uint32_t DNIO_GetLink() { return Cur().link; }

// ---- Setters ---------------------------------------------------------------------------------

int DNIO_SetOutput(int object, int on) {
  if (int rc = Check(object, object >= DNIO_OBJ_OUTPUT0 && object < DNIO_OBJ_OUTPUT0 + 8)) return rc;
  DnioOutputs& o = gState.out;
  uint8_t bit = uint8_t(1u << (object - DNIO_OBJ_OUTPUT0));
  uint8_t next = on ? uint8_t(o.outputs | bit) : uint8_t(o.outputs & ~bit);
  if (next != o.outputs) o.outputsDirty = true;
  o.outputs = next;
  return 0;
}

int DNIO_SetLamp(int object, int level) {
  if (int rc = Check(object, object >= DNIO_OBJ_LAMP0 && object < DNIO_OBJ_LAMP0 + 16)) return rc;
  if (level >= DNIO_LAMP_LEVELS || level < 0) return DnioFail(DNIO_ERROR);
  uint16_t& l = gState.out.lamps[object - DNIO_OBJ_LAMP0];
  if (l != level) gState.out.lampsDirty = true;
  l = uint16_t(level);
  return 0;
}

int DNIO_AddCoinMeter(int object, int n) {
  bool ok = object == DNIO_OBJ_COIN_METER1 || object == DNIO_OBJ_COIN_METER2;
  if (int rc = Check(object, ok)) return rc;
  if (n <= 0) return 0;
  gState.out.coinQueue[object - DNIO_OBJ_COIN_METER1] += n;
  gState.out.coinAltered = true;
  return 0;
}

int DNIO_SetTickets(int object, int n) {
  if (int rc = Check(object, IsDispenser(object))) return rc;
  int d = object - DNIO_OBJ_DISPENSER1;
  DnioOutputs& o = gState.out;
  if (n <= 0) o.stop[d] = true;
  else o.setQueue[d] = n < DNIO_TICKETS_MAX ? n : DNIO_TICKETS_MAX;
  o.ticketAltered = true;
  return 0;
}

int DNIO_AddTickets(int object, int n) {
  if (int rc = Check(object, IsDispenser(object))) return rc;
  int d = object - DNIO_OBJ_DISPENSER1;
  DnioOutputs& o = gState.out;
  if (n == 0 && (Cur().ticketStatus[d] & 1)) {
    // The board starts again on what it still owes.
    o.setQueue[d] = Cur().tickets[d];
    o.ticketAltered = true;
  }
  if (n > 0) {
    o.addQueue[d] += n;
    o.ticketAltered = true;
  }
  return 0;
}

int DNIO_CancelTickets(int object) {
  if (int rc = Check(object, IsDispenser(object))) return rc;
  int d = object - DNIO_OBJ_DISPENSER1;
  DnioOutputs& o = gState.out;
  o.setQueue[d] = o.addQueue[d] = 0;
  o.stop[d] = false;
  return 0;
}

int DNIO_SetTicketMode(int flag) {
  gState.out.ticketMode = flag != 0;
  gState.out.ticketAltered = true;
  return 0;
}

int DNIO_SendCommand(int value) {
  if (value >= 64 || value < 0) return DnioFail(DNIO_ERROR);
  if (int rc = Check(DNIO_OBJ_BOARD_STATUS, true)) return rc;
  gState.out.command = uint8_t(value);
  gState.out.commandPending = true;
  return 0;
}

int DNIO_AckReset() {
  if (int rc = Check(DNIO_OBJ_BOARD_STATUS, true)) return rc;
  if (Cur().status & 1) {
    gState.out.ackPending = true;
    gState.out.commandPending = true;
  }
  return 0;
}

int DNIO_SetAnalogMode(int object, int first, int second) {
  if (!IsAnalog(object)) return DnioFail(DNIO_INVALID_OBJECT);
  int shift = 2 * (object - DNIO_OBJ_ANALOG0);
  DnioOutputs& o = gState.out;
  o.analogOff = uint8_t(o.analogOff & ~(3u << shift));
  o.analogOff = uint8_t(o.analogOff | ((first ? 0u : 1u) << shift) | ((second ? 0u : 2u) << shift));
  o.analogDirty = true;
  return 0;
}

int DNIO_SetModes(int a, int b) {
  if (a >= 256 || b >= 256 || a < 0 || b < 0) return DnioFail(DNIO_ERROR);
  DnioOutputs& o = gState.out;
  const int v[2] = {a, b};
  for (int i = 0; i < 2; i++) {
    if (v[i] == 255) o.modeOnce[i] = true;
    else o.modes[i] = uint8_t(v[i]);
    o.modePending[i] = true;
  }
  return 0;
}

int DNIO_SetIdentity(uint32_t value) {
  if (int rc = Check(DNIO_OBJ_VALUE24, true)) return rc;
  gState.out.identityValue = value;
  gState.out.identityPending = true;
  return 0;
}
int DNIO_SetCounter(uint32_t value) {
  if (int rc = Check(DNIO_OBJ_COUNTER, true)) return rc;
  gState.out.counterValue = value;
  gState.out.counterPending = true;
  return 0;
}
int DNIO_RequestEcho() {
  gState.out.echoPending = true;
  return 0;
}
int DNIO_RequestValues() {
  gState.out.valuesPending = true;
  return 0;
}
int DNIO_SetAux(int object, int on) {
  bool ok = object == DNIO_OBJ_AUX_IN || object == DNIO_OBJ_AUX_OUT;
  if (int rc = Check(object, ok)) return rc;
  uint8_t bit = uint8_t(1u << (object - DNIO_OBJ_AUX_IN));
  gState.out.aux = on ? uint8_t(gState.out.aux | bit) : uint8_t(gState.out.aux & ~bit);
  gState.out.auxDirty = true;
  return 0;
}
int DNIO_SetRgb(int object, int led, int r, int g, int b) {
  if (object != DNIO_OBJ_RGB1 && object != DNIO_OBJ_RGB2) return DnioFail(DNIO_BAD_RGB_GROUP);
  if (led < 0 || led > 3) return DnioFail(DNIO_BAD_RGB_LED);
  if (gState.out.linkMode != 1) return DnioFail(DNIO_BAD_LINK_MODE);
  uint8_t* p = gState.out.rgb[object - DNIO_OBJ_RGB1] + 3 * led;
  p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
  gState.out.rgbPending = true;
  return 0;
}
int DNIO_GetLinkMode() { return gState.out.linkMode; }
int DNIO_SetLinkMode(int mode) {
  if (mode != 0 && mode != 1 && mode != DNIO_LINK_MODE_DEFAULT) return DnioFail(DNIO_BAD_LINK_MODE);
  gState.out.linkMode = uint8_t(mode);
  return 0;
}
const char* DNIO_Version() { return "0.09"; }
int DNIO_PollCount() { return gState.pollCount.load(); }
int DNIO_ShortReports() { return gState.shortReports.load(); }
int DNIO_DroppedEvents() { return gState.droppedEvents.load(); }

void DNIO_DebugDump() {
  const DnioOutputs& o = gState.out;
  fprintf(stderr, "Debug Info\n**********\n");
  fprintf(stderr, "coinmeter altered: %d\n", int(o.coinAltered));
  fprintf(stderr, "coinmeter 1 queue: %d\n", o.coinQueue[0]);
  fprintf(stderr, "coinmeter 2 queue: %d\n", o.coinQueue[1]);
  fprintf(stderr, "ticketmeter altered: %d\n", int(o.ticketAltered));
  fprintf(stderr, "ticketmeter_set 1 queue: %d\n", o.setQueue[0]);
  fprintf(stderr, "ticketmeter_set 2 queue: %d\n", o.setQueue[1]);
  fprintf(stderr, "ticketmeter_add 1 queue: %d\n", o.addQueue[0]);
  fprintf(stderr, "ticketmeter_add 2 queue: %d\n", o.addQueue[1]);
}

int DNIO_DecodeReport(const uint8_t* report, int length, int64_t timeMs) {
  return DnioDecode(gState, report, length, timeMs);
}

static int SendToDevice(const uint8_t* report, void*) {
  DnioState& g = gState;
  std::lock_guard<std::mutex> lock(g.devMu);
  int rc = USBDEV_Write(g.dev, report);
  switch (rc) {
    case USBDEV_OK: return 0;
    case USBDEV_NO_HANDLE: return DnioFail(DNIO_DEV_HANDLE_NULL);
    case USBDEV_OVERFLOW: return DnioFail(DNIO_OVERFLOW);
    case USBDEV_TIMEOUT: return DnioFail(DNIO_TIMEOUT);
    case USBDEV_NO_DEVICE: return DnioFail(DNIO_DISCONNECTED);
    default: return DnioFail(DNIO_WRITE_ERROR);
  }
}

int DnioWriteReport(const uint8_t* report) { return SendToDevice(report, nullptr); }

int DNIO_BuildOutputs(DNIO_SendFn send, void* ctx) {
  if (gState.resend.exchange(false)) DnioMarkResend(gState.out);
  return DnioBuild(gState, send, ctx);
}

int DNIO_SendOutputs() { return DNIO_BuildOutputs(SendToDevice, nullptr); }
