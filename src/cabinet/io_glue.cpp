// The I/O board glue: the board's objects become input events, ticket accounting and joystick
// values; once a frame it samples the board, runs its events, sends the outputs, watches the
// reset bit and keeps the board alive. The ticket payouts are io_tickets.cpp's.
#include <atomic>

#include "audits/aud_counters.h"
#include "cabinet/dnio.h"
#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "cabinet/io_local.h"
#include "core/sys.h"

enum { IO_KEEP_ALIVE_FRAMES = 300, IO_KEEP_ALIVE_COMMAND = 3, IO_LIBRARY_VERSION = 6 };
enum { IO_ANALOGS = 4 };  // board objects DNIO_OBJ_ANALOG0 .. + 3

static struct {
  std::atomic<int> connected;  // the joystick thread asks it
  std::atomic<int> analog[IO_ANALOGS];  // the joystick thread reads them
  int lastCount[64];   // -1 = none consumed yet
  int keepAlive;
  int keepAliveOn;
  int resetSeen;  // the board's reset bit was counted and is not yet cleared
  int version;
  IoGameFlow flow;
} g_io;

// A board object the glue registers: switch objects post the press and release events of the
// switch they are wired to; rows without a callback only mark the object used.
struct IoObjectRow {
  int object;
  DNIO_Callback callback;
  int sw;  // INP_SW_NONE for rows that are no switch
};

static int IoSwitchCallback(int object, int type, int value);
static int IoAnalogCallback(int object, int type, int value);

constexpr IoObjectRow SwitchRow(int object, int sw) { return {object, IoSwitchCallback, sw}; }
constexpr IoObjectRow Used(int object, DNIO_Callback callback = nullptr) {
  return {object, callback, INP_SW_NONE};
}

static constexpr IoObjectRow kObjects[] = {
    SwitchRow(IO_OBJ_COIN1, INP_SW_COIN1),
    SwitchRow(IO_OBJ_COIN2, INP_SW_COIN2),
    SwitchRow(IO_OBJ_START1, INP_SW_START1),
    SwitchRow(IO_OBJ_START2, INP_SW_START2),
    SwitchRow(IO_OBJ_TEST, INP_SW_TEST),
    SwitchRow(IO_OBJ_VOL_UP, INP_SW_VOL_UP),
    SwitchRow(IO_OBJ_VOL_DOWN, INP_SW_VOL_DOWN),
    SwitchRow(IO_OBJ_SERVICE, INP_SW_SERVICE),
    SwitchRow(IO_OBJ_BILL, INP_SW_BILL),
    Used(DNIO_OBJ_COIN_METER1),
    Used(DNIO_OBJ_COIN_METER2),
    Used(DNIO_OBJ_DISPENSER1, IoTicketCallback),
    Used(DNIO_OBJ_DISPENSER2, IoTicketCallback),
    // The on/off outputs, then the lamps.
    Used(DNIO_OBJ_OUTPUT0 + 0), Used(DNIO_OBJ_OUTPUT0 + 1), Used(DNIO_OBJ_OUTPUT0 + 2),
    Used(DNIO_OBJ_OUTPUT0 + 3), Used(DNIO_OBJ_OUTPUT0 + 4), Used(DNIO_OBJ_OUTPUT0 + 5),
    Used(DNIO_OBJ_OUTPUT0 + 6), Used(DNIO_OBJ_OUTPUT0 + 7),
    Used(DNIO_OBJ_LAMP0 + 0), Used(DNIO_OBJ_LAMP0 + 1), Used(DNIO_OBJ_LAMP0 + 2),
    Used(DNIO_OBJ_LAMP0 + 3), Used(DNIO_OBJ_LAMP0 + 4), Used(DNIO_OBJ_LAMP0 + 5),
    Used(DNIO_OBJ_LAMP0 + 6), Used(DNIO_OBJ_LAMP0 + 7), Used(DNIO_OBJ_LAMP0 + 8),
    Used(DNIO_OBJ_LAMP0 + 9), Used(DNIO_OBJ_LAMP0 + 10), Used(DNIO_OBJ_LAMP0 + 11),
    Used(DNIO_OBJ_LAMP0 + 12), Used(DNIO_OBJ_LAMP0 + 13), Used(DNIO_OBJ_LAMP0 + 14),
    Used(DNIO_OBJ_LAMP0 + 15),
    Used(DNIO_OBJ_BOARD_STATUS),
    Used(DNIO_OBJ_VALUE24),
    Used(DNIO_OBJ_VERSION),
    // The board's ticket counter, read each sample.
    Used(DNIO_OBJ_COUNTER),
};
constexpr bool SwitchRowsPress() {
  for (const IoObjectRow& row : kObjects)
    if (row.sw != INP_SW_NONE && InpPressCodeOf(row.sw) == 0) return false;
  return true;
}
static_assert(SwitchRowsPress(), "each switch object is wired to a switch that has a press code");
static const int kAnalogEnabled[IO_ANALOGS] = {1, 1, 1, 1};

int IntInit() { return 0; }
int IntSetHandler(int slot, void (*)()) {
  if (slot < 0 || slot > 18) {
    SysLockup(IO_FAULT_BAD_SLOT);
    return -1;
  }
  // Interrupt handlers are not supported on this board.
  SysLockup(IO_FAULT_NO_HANDLERS);
  SysLockup(IO_FAULT_NO_HANDLERS2);
  return -2;
}

int IoConnect() {
  if (DNIO_Init() != 0 || DNIO_Connect() != 0) {
    g_io.connected = 0;
    return -1;
  }
  g_io.connected = 1;
  for (std::atomic<int>& a : g_io.analog) a.store(0);
  for (int& c : g_io.lastCount) c = -1;
  for (const IoObjectRow& row : kObjects) DNIO_SetCallback(row.object, row.callback);
  for (int i = 0; i < IO_ANALOGS; i++) {
    if (kAnalogEnabled[i]) {
      DNIO_SetCallback(DNIO_OBJ_ANALOG0 + i, IoAnalogCallback);
      DNIO_SetAnalogMode(DNIO_OBJ_ANALOG0 + i, 1, 1);
    } else {
      DNIO_SetAnalogMode(DNIO_OBJ_ANALOG0 + i, 1, 0);
    }
  }
  DNIO_SetTicketMode(1);
  IoTicketsConnect();
  g_io.keepAlive = IO_KEEP_ALIVE_FRAMES;
  g_io.keepAliveOn = 1;
  g_io.resetSeen = 0;
  return 0;
}

int IoDisconnect() {
  if (g_io.connected) DNIO_Disconnect();
  g_io.connected = 0;
  return 0;
}

int IoStart(int) { return 0; }
int IoClose() { return 0; }
int IoIsConnected() { return g_io.connected; }
void IoSetGameFlow(const IoGameFlow* flow) { g_io.flow = flow ? *flow : IoGameFlow{}; }

int IoGetAnalog(int* v19, int* v20, int* v21, int* v22) {
  int* out[IO_ANALOGS] = {v19, v20, v21, v22};
  for (int i = 0; i < IO_ANALOGS; i++)
    if (out[i]) *out[i] = g_io.analog[i].load(std::memory_order_relaxed);
  return 0;
}
int IoGetBoardVersion() { return g_io.version & 0xFFFF; }
int IoGetLibraryVersion() { return IO_LIBRARY_VERSION; }

int IoTicketStatus(int dispenser) {
  return DNIO_GetTicketStatus(dispenser ? DNIO_OBJ_DISPENSER2 : DNIO_OBJ_DISPENSER1);
}

int IoSetLamp(int lamp, int level) {
  if (lamp < 0 || lamp >= IO_LAMPS) return -1;
  DNIO_SetLamp(DNIO_OBJ_LAMP0 + lamp, level);
  return 0;
}
int IoSetOutput(int output, int value) {
  if (output < 0 || output > 7) return -1;
  DNIO_SetOutput(DNIO_OBJ_OUTPUT0 + output, value);
  return 0;
}
int IoAddCoinMeter(int meter, int pulses) {
  if (meter < 0 || meter > 1) return -1;
  DNIO_AddCoinMeter(DNIO_OBJ_COIN_METER1 + meter, pulses);
  return 0;
}
int IoSendCommand(int value) {
  DNIO_SendCommand(value);
  return 0;
}
int IoEnableKeepAlive(int on) {
  g_io.keepAliveOn = on ? 1 : 0;
  return 0;
}

static const IoObjectRow* FindRow(int object) {
  for (const IoObjectRow& row : kObjects)
    if (row.object == object) return &row;
  return nullptr;
}

// A burst of transitions between two reports posts each of them in order; the first report after
// connecting posts at most one.
static int IoSwitchCallback(int object, int type, int value) {
  if (type != DNIO_EV_COUNT) return -1;
  const IoObjectRow* row = FindRow(object);
  if (!row || row->sw == INP_SW_NONE) return -1;
  int& last = g_io.lastCount[object];
  int start = last >= 0 ? last : value - 1;
  const int press = InpPressCodeOf(row->sw);
  for (int c = start; c < value; c++) InpPostEvent((c & 1) ? press + INP_EV_RELEASE : press, nullptr);
  last = value;
  return 0;
}

static int IoAnalogCallback(int object, int type, int value) {
  const int analog = object - DNIO_OBJ_ANALOG0;
  if (analog < 0 || analog >= IO_ANALOGS || type != DNIO_EV_COUNT) return -1;
  g_io.analog[analog].store(value, std::memory_order_relaxed);
  return 0;
}

// While the cabinet is out of tickets its poll decides when the mode ends; otherwise an empty
// dispenser 1, or tickets owed outside a running game, enters it.
static void GameFlowStep() {
  const IoGameFlow& f = g_io.flow;
  if (f.cabMode && f.cabMode() == IO_CAB_MODE_OUT_OF_TICKETS) {
    if (f.outOfTicketsPoll) f.outOfTicketsPoll();
    return;
  }
  bool owed = AudCoinWord(AUD_COIN_CURR_TIX_OWED) > 0;
  bool running = f.gameState && f.gameState() == IO_GAME_STATE_RUNNING;
  if ((IoTicketStatus(0) == 1 || (owed && !running)) && f.outOfTickets) f.outOfTickets(0);
}

int IoSample() {
  if (!g_io.connected) return 0;
  DNIO_SampleInput();
  DNIO_DispatchEvents();
  IoTicketsStep();
  // The first report after connecting stores the analog inputs without raising events, so a
  // value that never changes would stay 0 here: the sample's values are taken each frame.
  for (int i = 0; i < IO_ANALOGS; i++) {
    int v = kAnalogEnabled[i] ? DNIO_GetAnalog(DNIO_OBJ_ANALOG0 + i, nullptr) : -1;
    if (v >= 0) g_io.analog[i].store(v, std::memory_order_relaxed);
  }
  DNIO_SendOutputs();
  // The reset bit stays set until the board has the acknowledge, a frame or two later: one
  // reset is counted once.
  if (DNIO_GetBoardStatus() & 1) {
    if (!g_io.resetSeen) AudCountIoReset();
    g_io.resetSeen = 1;
    DNIO_AckReset();
  } else {
    g_io.resetSeen = 0;
  }
  GameFlowStep();
  if (g_io.keepAliveOn) {
    if (g_io.keepAlive == 0) {
      g_io.keepAlive = IO_KEEP_ALIVE_FRAMES;
      DNIO_SendCommand(IO_KEEP_ALIVE_COMMAND);
    } else {
      g_io.keepAlive--;
    }
  }
  g_io.version = DNIO_GetValue(DNIO_OBJ_VERSION);
  return 0;
}

int IoSwitchReport(int object, int value) { return IoSwitchCallback(object, DNIO_EV_COUNT, value); }
