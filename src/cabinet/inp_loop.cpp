// The input module's start-up, per-frame poll, control operations and the JAMMA board's reports.
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "cabinet/jamma.h"
#include "core/clock.h"
#include "core/core.h"
#include "core/hooks.h"
#include "core/sys.h"

// The text lives in one static buffer, so the next stamp overwrites what an earlier caller still
// points at. If the clock can't be read, the previous stamp is returned again, or an empty string
// when there has been none.
static const char* CabStampNowUtc() {
  static char text[32];
  struct tm tm;
  if (SysTimeNow(&tm, SYS_TIME_UTC) < 0) return text;
  SysTimeFormat(&tm, text, sizeof(text), "%Y-%m-%d %H:%M:%S");
  return text;
}
static int CabNoPayInfo(const char*, int, float, const CurrencyRecord*, int) { return 0; }
// Drops the trail number and looks up netSubmitPayInfo in the live table at call time, so a
// handler installed for that hook alone still receives these records.
static int CabPayInfoAnyTrail(uint32_t, const char* timeText, int kind, float money,
                              const CurrencyRecord* currency, int extra) {
  return CabGetHooks()->netSubmitPayInfo(timeText, kind, money, currency, extra);
}
static int CabNoTelemetry(const uint8_t*) { return 0; }

// The tracker with no camera started: its idle answers.
static int IdleAim(int, float* x, float* y, int) {
  if (x) *x = -1;
  if (y) *y = -1;
  return 0;
}
// Serves both the raw aim point and the aim offset, so it answers 0, 0 where IdleAim answers -1,
// -1.
static int IdlePoint(int, float* x, float* y) {
  if (x) *x = 0;
  if (y) *y = 0;
  return 0;
}
static int IdleInvalid(int) { return 1; }
static int IdleSet3(int, int, int) { return 0; }
static int IdleNone() { return 0; }
static int IdlePattern(int, const int*) { return 0; }
static int IdleSetOffset(int, float, float) { return 0; }
static int IdleOne(int) { return 0; }
static int IdleFirmware(int* out, int) {
  if (out) *out = -1;
  return -1;
}
static int IdleStats(int, int* a, int* b, int* c, int* d) {
  for (int* p : {a, b, c, d})
    if (p) *p = -1;
  return -1;
}
static int IdleNoCamera() { return -1; }
// Writes 0 as well as returning -1, so a caller that ignores the result still reads a defined
// value.
static int IdleQuery(int, int* out) {
  if (out) *out = 0;
  return -1;
}
static int IdleValue(int, int) { return 0; }
static int IdleStatus(int* out) {
  if (out) *out = 0;
  return 0;
}
static float IdleSpotA(int) { return 0; }
static int IdleSpots(int, uint8_t*) { return 0; }

static const CabHooks kCabDefaults = {
    .hwDataMarkEvent = nullptr,
    .netStampNowUtc = CabStampNowUtc,
    .netSubmitPayInfo = CabNoPayInfo,
    .netSubmitPayInfoTrail = CabPayInfoAnyTrail,
    .netReqSubmitTelemetry = CabNoTelemetry,
    .irtGetAimPoint = IdleAim,
    .irtGetRawAimPoint = IdlePoint,
    .irtIsAimInvalid = IdleInvalid,
    .irtSetGunOutputMode = IdleSet3,
    .irtSetGunOutputPeriod = IdleSet3,
    .irtSetGunOutputParam = IdleSet3,
    .irtGunsSendW1 = IdleNone,
    .moModeSetPattern = IdlePattern,
    .irtGetAimOffset = IdlePoint,
    .irtSetAimOffset = IdleSetOffset,
    .irtUpdateAimOffset = IdleOne,
    .irtSwapGuns = IdleNone,
    .cmgrSetScanAlways = IdleOne,
    .cmgrRequestScan = IdleOne,
    .irtGetGunFirmwareVersion = IdleFirmware,
    .cmgrGetConnectionStats = IdleStats,
    .cmgrGetCabinetFirmwareVersion = IdleNoCamera,
    .cmgrGetGunInfo = IdleQuery,
    .cmgrGetConnectionValue = IdleValue,
    .irtGetLedVisibility = IdleQuery,
    .irtGetQuality = IdleQuery,
    .irtGetStatusWord = IdleStatus,
    .irtGetSpotStatA = IdleSpotA,
    .irtGetSpotStatB = IdleQuery,
    .irtGetSpotTable = IdleSpots,
};
static CabHooks g_cabHooks = kCabDefaults;

// The members are listed by hand: a hook added to CabHooks needs an entry here and one in
// kCabDefaults.
void CabSetHooks(const CabHooks* hooks) {
  using H = CabHooks;
  HookInstall(g_cabHooks, kCabDefaults, hooks, &H::hwDataMarkEvent, &H::netStampNowUtc,
              &H::netSubmitPayInfo, &H::netSubmitPayInfoTrail, &H::netReqSubmitTelemetry, &H::irtGetAimPoint,
              &H::irtGetRawAimPoint, &H::irtIsAimInvalid, &H::irtSetGunOutputMode,
              &H::irtSetGunOutputPeriod, &H::irtSetGunOutputParam, &H::irtGunsSendW1,
              &H::moModeSetPattern, &H::irtGetAimOffset, &H::irtSetAimOffset,
              &H::irtUpdateAimOffset, &H::irtSwapGuns, &H::cmgrSetScanAlways, &H::cmgrRequestScan,
              &H::irtGetGunFirmwareVersion, &H::cmgrGetConnectionStats,
              &H::cmgrGetCabinetFirmwareVersion, &H::cmgrGetGunInfo, &H::cmgrGetConnectionValue,
              &H::irtGetLedVisibility, &H::irtGetQuality, &H::irtGetStatusWord,
              &H::irtGetSpotStatA, &H::irtGetSpotStatB, &H::irtGetSpotTable);
}
const CabHooks* CabGetHooks() { return &g_cabHooks; }

enum { INP_STATUS_PERIOD_MS = 5000 };

// Set once and never cleared: the board's counters were taken over; its first status came.
static bool g_countersTaken;
static bool g_firstStatus;

static void SetSysFlag(uint8_t bit) { SysGetState()->flags |= bit; }

// Zeroing also removes the installed callbacks, which must then be registered again with
// INP_OP_WATCH. An empty aim slot is not all zero, hence the second pass writing -1 into x and y.
static void ClearState(InpState* s) {
  memset(s, 0, sizeof(*s));
  for (auto& player : s->aim)
    for (auto& slot : player) slot[0] = -1, slot[1] = -1;
}

int InpReset(int arg) {
  if (arg == 0) ClearState(InpGetState());
  return 0;
}

// The record and both flags are reset before the window hook and the JAMMA callback go in, since
// either may post events from then on. A JAMMA failure is only logged, so the keyboard, mouse and
// USB inputs still start.
int InpInit() {
  InpState* s = InpGetState();
  ClearState(s);
  g_countersTaken = false;
  g_firstStatus = false;
  WndSetEventHook(InpPostEvent);
  int rc = JammaInit(0);
  if (rc < 0) SysLog("JammaInit() failed %d\n", rc);
  rc = JammaOp(JAMMAOP_SETCALLBACK, reinterpret_cast<intptr_t>(&InpJammaCallback));
  if (rc < 0) SysLog("JammaOp(JAMMAOP_SETCALLBACK) failed %d\n", rc);
  JammaOp(JAMMAOP_GUN_RANGE, JAMMA_GUN_WIDTH, JAMMA_GUN_HEIGHT);
  JammaOp(JAMMAOP_NOTHING);
  // An absolute clock time, not a delay: the first poll comes once SysTimeMs passes 5000, or on
  // the first loop if it already has.
  s->nextStatusPoll = INP_STATUS_PERIOD_MS;
  IoSetLamp(3, 4095);
  IoSetLamp(5, 4095);
  IoConnect();
  uioai_init();
  return 0;
}

// Undoes InpInit in reverse order, with the window hook last. The record is left as it was, so
// switch words can still be read.
int InpClose() {
  uioai_close();
  IoDisconnect();
  JammaClose();
  WndSetEventHook(nullptr);
  return 0;
}

// Posts the transitions a board input's counter moved past since it was last seen.
static void PostBoardTransitions(InpState* s, const InpSwitchName& row, const uint32_t* counts) {
  uint32_t& seen = s->boardSeen[row.boardInput];
  // The counter's parity gives the direction: an even count means up, so the next step is a press.
  // With seen at 4 and the board at 7, this posts press, release, press and leaves seen at 7, the
  // switch down. A counter below seen posts nothing.
  while (seen < counts[row.boardInput]) {
    InpPostEvent((seen & 1) ? row.pressCode + INP_EV_RELEASE : row.pressCode, nullptr);
    seen++;
    SetSysFlag(INP_SYS_JAMMA_SWITCH);
  }
}

// Adopts the board's counts without posting events, so coins or presses counted before the
// takeover are not replayed. Parity carries over: a switch held at this moment has an odd count
// and next posts its release.
static void TakeOverCounters(InpState* s, const uint32_t* counts) {
  for (const InpSwitchName* row = InpSwitchNames(); row->name; row++)
    if (row->boardInput < INP_BOARD_INPUTS) s->boardSeen[row->boardInput] = counts[row->boardInput];
  g_countersTaken = true;
}

static void BoardTransitions(InpState* s) {
  uint32_t counts[32] = {};
  // Until the first read succeeds, each frame only tries the takeover again and posts nothing.
  if (!g_countersTaken) {
    if (JammaOp(JAMMAOP_COUNTERS | JAMMAOP_FIRST_STATUS, 0, reinterpret_cast<intptr_t>(counts)) >= 0)
      TakeOverCounters(s, counts);
    return;
  }
  int changed = 0;
  if (JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, reinterpret_cast<intptr_t>(&changed),
              reinterpret_cast<intptr_t>(counts)) < 0 || changed == 0)
    return;
  for (const InpSwitchName* row = InpSwitchNames(); row->name; row++)
    if (row->boardInput < INP_BOARD_INPUTS) PostBoardTransitions(s, *row, counts);
}

static void StatusPoll(InpState* s) {
  uint64_t now = SysTimeMs();
  if (now <= s->nextStatusPoll) return;
  // Rescheduled before the board is asked, so a failing board is still asked only once per period.
  s->nextStatusPoll = now + INP_STATUS_PERIOD_MS;
  int st = JammaOp(JAMMAOP_STATUS);
  if (st < 0) return;
  // Bit 0x10000 says the low byte holds the dip switches: 0x100A5 stores 0xA5. Without it the last
  // dip value stays.
  if (st & 0x10000) {
    s->mode |= INP_MODE_DIP_VALID;
    s->dip = uint16_t(st & 0xFF);
  }
  if (g_firstStatus) return;
  // The reset count and the watchdog value are handled once, on the first status carrying bit
  // 0x20000. Until then each poll asks for a status and looks again a period later.
  if (st & 0x20000) {
    g_firstStatus = true;
    if (st & 0x40000) AudCountIoReset();
    JammaOp(JAMMAOP_WATCHDOG_VALUE, JAMMA_WATCHDOG_RUNNING);
  } else {
    JammaOp(JAMMAOP_ASK_STATUS);
  }
}

static void RunCallbacks(InpState* s) {
  for (int n = INP_SW_NONE + 1; n < INP_SW_COUNT; n++) {
    InpSwitchWatch& w = s->watch[n];
    if (!w.fn || s->sw[n] == w.last) continue;
    // While the callback runs, w.last still holds the old word, so it can tell how far the switch
    // moved. A press and release between two polls takes the word from 2 to 4 and gives one call,
    // with bit 0 already clear.
    w.fn(n, s);
    // Taken after the call, so events the callback posts for its own switch do not run it again.
    w.last = s->sw[n];
  }
}

int InpLoop() {
  InpState* s = InpGetState();
  WndPostHeldKey();
  int r = JammaLoop();
  // A missing board is a normal state, neither logged nor reset.
  if (r < 0 && r != JAMMA_ERR_NO_BOARD) {
    int errf = JammaOp(JAMMAOP_ERROR_FLAGS);
    SysLog("JammaLoop() failed %d (errf 0x%08x), resetting jamma\n", r, unsigned(errf));
    r = JammaOp(JAMMAOP_RESET);
    if (r < 0) SysLog("JammaOp(JAMMAOP_RESET) failed %d\n", r);
  }
  if (r > 0) SetSysFlag(INP_SYS_JAMMA_ACTIVE);
  BoardTransitions(s);
  StatusPoll(s);
  IoSample();
  // Runs last, so callbacks see what the window, the JAMMA board and the USB sample posted in this
  // same pass.
  RunCallbacks(s);
  return 0;
}

// Posts the board's pending transitions, then marks the enabled switches as seen so their
// callbacks don't fire for them. Switches left out of kInpSwitchEnable keep their pending change,
// and RunCallbacks still reports it.
static void ConsumeBoard(InpState* s) {
  WndJoyPoll2();
  uint32_t counts[32] = {};
  if (JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, 0, reinterpret_cast<intptr_t>(counts)) >= 0) {
    if (!g_countersTaken) {
      TakeOverCounters(s, counts);
    } else {
      for (const InpSwitchName* row = InpSwitchNames(); row->name; row++) {
        if (row->boardInput >= INP_SW_COUNT || !kInpSwitchEnable[row->boardInput]) continue;
        // The enable table and boardSeen have different lengths, so the input number is checked
        // against each.
        if (row->boardInput >= INP_BOARD_INPUTS) continue;
        PostBoardTransitions(s, *row, counts);
      }
    }
  }
  for (int n = INP_SW_NONE + 1; n < INP_SW_COUNT; n++)
    if (kInpSwitchEnable[n]) s->watch[n].last = s->sw[n];
}

int InpOp(InpState* state, int op, intptr_t a, intptr_t b) {
  InpState* s = state ? state : InpGetState();
  int rc = 0;
  switch (op & 0xFF) {
    case INP_OP_GET_TEXT: {
      char* out = reinterpret_cast<char*>(a);
      if (!out || b <= 0) break;
      // b is the buffer size including the terminator: with 10 characters typed and b at 8, 7 are
      // copied. The stored text has no terminator of its own, so textLen sets the limit.
      size_t n = size_t(b - 1) < s->textLen ? size_t(b - 1) : s->textLen;
      memcpy(out, s->text, n);
      out[n] = 0;
      break;
    }
    case INP_OP_RAW_ON: s->mode |= INP_MODE_RAW_TEXT; break;
    case INP_OP_RAW_OFF: s->mode &= ~INP_MODE_RAW_TEXT; break;
    case INP_OP_LOCK_ON: s->mode |= INP_MODE_LOCK; break;
    case INP_OP_LOCK_OFF: s->mode &= ~INP_MODE_LOCK; break;
    // Here a is the callback and b the switch number; a null a removes the watch.
    case INP_OP_WATCH:
      if (b <= INP_SW_NONE || b >= INP_SW_COUNT) {
        SysLockup(INP_FAULT_BAD_SWITCH);
        rc = -1;
        break;
      }
      s->watch[b].fn = reinterpret_cast<InpSwitchFn>(a);
      // Starts from the current word, so presses made before the callback was installed don't
      // trigger it.
      s->watch[b].last = s->sw[b];
      break;
    case INP_OP_CONSUME_BOARD: ConsumeBoard(s); break;
    default: break;
  }
  // Comes after the switch, so INP_OP_GET_TEXT | INP_OP_CLEAR_TEXT copies the text before emptying
  // it.
  if (op & INP_OP_CLEAR_TEXT) s->textLen = 0;
  return rc;
}

int InpEndFrame() {
  InpState* s = InpGetState();
  s->frameEvents = 0;
  // In hold mode text gathers across frames until 32 characters are stored; further ones are
  // dropped.
  if (!(s->mode & INP_MODE_HOLD_TEXT)) s->textLen = 0;
  // A word stays nonzero after its first press even once released, so a tap shorter than a frame
  // is not missed.
  if (s->sw[INP_SW_BUTTON8] != 0) SetSysFlag(INP_SYS_SWITCH16);
  return 0;
}

int InpSwitchDown(int n) {
  if (n < 0 || n >= INP_SW_COUNT) return 0;
  return InpGetState()->sw[n] & 1;
}

// Takes effect in the next InpLoop; nothing is asked here.
void InpForceStatusPoll() { InpGetState()->nextStatusPoll = 0; }

int InpSetLamp(int n, int level) {
  if (n < 0 || n > 15) return -1;
  // Maps the caller's lamp numbers to the I/O board's: 12 drives lamp 4 and 15 drives lamp 2. A
  // number mapped to -1 is accepted and ignored; only one outside 0..15 returns -1.
  static const int8_t kMap[16] = {-1, -1, 3, 5, -1, 0, -1, 1, -1, -1, -1, -1, 4, -1, -1, 2};
  if (kMap[n] >= 0) IoSetLamp(kMap[n], level);
  return 0;
}

int InpJammaCallback(int kind, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                     intptr_t a6) {
  int low = kind & 0xFF;
  int player = (kind >> 8) & 0xF;
  if (low == JAMMA_CB_TRIGGER || low == JAMMA_CB_POSITION) {
    // The first word carries the player in its low four bits and the button in the next four, so
    // these reports land in button slot 0. AimReport drops players above 1.
    int aim[5] = {player, int(a1), int(a2), int(a3), int(a4)};
    InpPostEvent(INP_EV_AIM, aim);
    if (low == JAMMA_CB_TRIGGER) {
      // The driver sends button 0, so a trigger pull presses the player's button 1.
      static constexpr int kTrigger[2][3] = {
          {InpPressCodeOf(INP_SW_P1_BUTTON1), InpPressCodeOf(INP_SW_P1_BUTTON2),
           InpPressCodeOf(INP_SW_P1_BUTTON3)},
          {InpPressCodeOf(INP_SW_P2_BUTTON1), InpPressCodeOf(INP_SW_P2_BUTTON2),
           InpPressCodeOf(INP_SW_P2_BUTTON3)}};
      int p = (kind >> 8) & 1, b = (kind >> 10) & 1;
      // Only the press is posted here. A second press without a release still counts, taking the
      // word from 1 to 3. The aim was posted first, so it is current when the press arrives.
      InpPostEvent(kTrigger[p][b], nullptr);
    }
    // The lists are copied during the call and the pointers are not kept; a null list leaves the
    // stored one unchanged.
    InpPostSpots(player, reinterpret_cast<const void*>(a5), reinterpret_cast<const void*>(a6));
  } else if (low == JAMMA_CB_TICKETS) {
    // With 3 tickets and a multiplier of 2, the owed count falls by 6 and the meter rises by 3. A
    // zero count only updates the error state below.
    if (a2 != 0) {
      // As the USB path counts: the owed tickets at the ticket multiple, the meter per ticket.
      AudAddTicketsOwed(-int32_t(a2) * AdjGet(ADJ_TICKET_MULTIPLIER));
      CabTicketMeterAdd(int(a2));
    }
    AudSetTicketError(a1 == JAMMA_TIX_ERROR ? 1 : 0);
  } else if (low == JAMMA_CB_WATCHDOG) {
    // The lock stays until INP_OP_LOCK_OFF or a cleared record; meanwhile pointer buttons move
    // only their own switches.
    InpPostEvent(INP_EV_LOCK, nullptr);
  }
  return 0;
}
