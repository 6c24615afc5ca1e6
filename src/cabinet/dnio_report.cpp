// The board's reports: input kinds 1 (status and counters) and 2 (inputs) decoded into the next
// sample with their events; output kinds 2 (outputs and lamps) and 1 (general) built from the
// output state, and the kinds sent only on request.
#include <cstdio>
#include <cstring>

#include "cabinet/dnio_local.h"

namespace {

enum { kPayload = 3, kChecksum = DNIO_REPORT - 1, kMinRoom = 24 };
enum { kKindGeneral = 1, kKindInputs = 2, kKindValues = 4, kKindIdentity = 5, kKindEcho = 6,
       kKindRgb = 9 };

// Where each switch's 4-bit counter sits in a kind 2 payload.
struct NibbleAt {
  uint8_t object, byte, high;
};
const NibbleAt kSwitchNibbles[] = {
    {0, 0, 1},  {1, 0, 0},  {2, 1, 1},  {18, 1, 0}, {3, 2, 1},  {4, 2, 0},  {5, 3, 1},
    {6, 3, 0},  {7, 5, 1},  {8, 5, 0},  {9, 6, 1},  {10, 6, 0}, {11, 7, 1}, {12, 7, 0},
    {17, 8, 1}, {13, 9, 1}, {14, 9, 0}, {15, 10, 1}, {16, 10, 0},
};

int Nibble(const uint8_t* p, const NibbleAt& at) {
  return at.high ? p[at.byte] >> 4 : p[at.byte] & 0xF;
}
uint32_t Be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; i++) v = (v << 8) | p[i];
  return v;
}
void PutBe(uint8_t* p, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; i--, v >>= 8) p[i] = uint8_t(v);
}

// One event: at once on the poll thread with the direct flag, else into the queue. A full queue
// drops it and remembers the object, which gets one catch-up event with its value once there is
// room again.
void Raise(DnioState& g, int object, int type, int value) {
  DNIO_Callback cb = g.callback[object].load();
  if (!cb) return;
  if (g.flags.load() & DNIO_FLAG_DIRECT_EVENTS) {
    cb(object, type, value);
    return;
  }
  uint8_t w = g.queueWrite.load(std::memory_order_relaxed);
  if (uint8_t(w + 1) == g.queueRead.load(std::memory_order_acquire)) {
    g.dropped[object][type] = true;
    g.droppedAny = true;
    g.droppedEvents.fetch_add(1);
    if (!g.droppedLogged) fprintf(stderr, "DNIO: event queue full, events held back\n");
    g.droppedLogged = true;
    return;
  }
  g.queue[w] = DnioEvent{cb, object, uint8_t(type), value};
  g.dropped[object][type] = false;
  g.queueWrite.store(uint8_t(w + 1), std::memory_order_release);
}

int CurrentValue(const DnioSample& s, int object, int type) {
  if (object <= DNIO_OBJ_SWITCH_LAST) return int(s.sw[object].count);
  if (object < DNIO_OBJ_BOARD_STATUS) return s.analog[object - DNIO_OBJ_ANALOG0].value;
  switch (object) {
    case DNIO_OBJ_BOARD_STATUS: return s.status;
    case DNIO_OBJ_VALUE24: return int(s.value24);
    case DNIO_OBJ_VALUE25: return int(s.value25);
    case DNIO_OBJ_COUNTER: return int(s.counter26);
    case DNIO_OBJ_NIBBLE1: case DNIO_OBJ_NIBBLE2: return s.nibble[object - DNIO_OBJ_NIBBLE1].value;
    case DNIO_OBJ_DISPENSER1: case DNIO_OBJ_DISPENSER2: {
      int d = object - DNIO_OBJ_DISPENSER1;
      return type == DNIO_EV_STATUS ? s.ticketStatus[d] : s.tickets[d];
    }
    default: return 0;
  }
}

void Kind1(DnioState& g, DnioSample& s, const uint8_t* p, bool first) {
  s.link = g.link.load();
  s.version = uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16;
  const int count[2] = {((p[4] >> 2) & 3) << 8 | p[5], (p[4] & 3) << 8 | p[6]};
  const uint8_t status[2] = {uint8_t(((p[4] >> 7) & 1) | ((p[4] >> 5) & 1) << 1),
                             uint8_t(((p[4] >> 6) & 1) | ((p[4] >> 4) & 1) << 1)};
  const uint8_t board = uint8_t(((p[7] >> 7) & 1) | ((p[7] >> 6) & 1) << 1 | ((p[7] >> 3) & 1) << 2);
  const uint32_t v24 = Be(p + 8, 4), v25 = Be(p + 12, 3), v26 = Be(p + 16, 4);
  s.byte28 = p[15];
  s.aux[0] = p[20] & 1;
  s.aux[1] = (p[20] >> 1) & 1;
  for (int d = 0; d < 2; d++) {
    bool countChanged = s.tickets[d] != count[d], statusChanged = s.ticketStatus[d] != status[d];
    s.tickets[d] = count[d];
    s.ticketStatus[d] = status[d];
    if (first) continue;
    if (countChanged) Raise(g, DNIO_OBJ_DISPENSER1 + d, DNIO_EV_TICKETS_LEFT, count[d]);
    if (statusChanged) Raise(g, DNIO_OBJ_DISPENSER1 + d, DNIO_EV_STATUS, status[d]);
  }
  struct { int object; uint32_t* field; uint32_t value; } values[] = {
      {DNIO_OBJ_VALUE24, &s.value24, v24}, {DNIO_OBJ_VALUE25, &s.value25, v25},
      {DNIO_OBJ_COUNTER, &s.counter26, v26}};
  bool boardChanged = s.status != board;
  s.status = board;
  if (!first && boardChanged) Raise(g, DNIO_OBJ_BOARD_STATUS, DNIO_EV_COUNT, board);
  for (auto& v : values) {
    bool changed = *v.field != v.value;
    *v.field = v.value;
    if (!first && changed) Raise(g, v.object, DNIO_EV_COUNT, int(v.value));
  }
}

void SwitchUpdate(DnioState& g, DnioSwitch& sw, int object, int nibble, uint32_t time, bool first) {
  if (first) {
    // Only stored: the count keeps its transitions but takes the input's state.
    sw.nibble = uint8_t(nibble);
    if ((sw.count & 1) != uint32_t(nibble & 1)) sw.count ^= 1;
    return;
  }
  if (nibble == sw.nibble) return;
  sw.count += uint32_t((nibble - sw.nibble) & 0xF);
  if ((sw.count & 1) != uint32_t(nibble & 1)) sw.count ^= 1;
  sw.nibble = uint8_t(nibble);
  sw.prev = sw.last;
  sw.last = time;
  Raise(g, object, DNIO_EV_COUNT, int(sw.count));
}

void TimedUpdate(DnioState& g, DnioTimed& t, int object, int value, uint32_t time, bool first) {
  if (t.value == value) return;
  t.value = value;
  t.prev = t.last;
  t.last = time;
  if (!first) Raise(g, object, DNIO_EV_COUNT, value);
}

void Kind2(DnioState& g, DnioSample& s, const uint8_t* p, bool first) {
  for (const NibbleAt& at : kSwitchNibbles)
    SwitchUpdate(g, s.sw[at.object], at.object, Nibble(p, at), s.time, first);
  const int analog[4] = {(p[11] >> 4) << 8 | p[13], (p[11] & 0xF) << 8 | p[14],
                         (p[12] >> 4) << 8 | p[15], (p[12] & 0xF) << 8 | p[16]};
  for (int i = 0; i < 4; i++)
    TimedUpdate(g, s.analog[i], DNIO_OBJ_ANALOG0 + i, analog[i], s.time, first);
  TimedUpdate(g, s.nibble[0], DNIO_OBJ_NIBBLE1, p[17] >> 4, s.time, first);
  TimedUpdate(g, s.nibble[1], DNIO_OBJ_NIBBLE2, p[17] & 0xF, s.time, first);
}

}  // namespace

int DnioDecode(DnioState& g, const uint8_t* report, int length, int64_t timeMs) {
  if (!report || length < DNIO_REPORT) {
    g.shortReports.fetch_add(1);
    if (!g.shortLogged) fprintf(stderr, "DNIO: short input report (%d bytes) dropped\n", length);
    g.shortLogged = true;
    return DNIO_READ_ERROR;
  }
  int kind = report[0];
  if (kind != kKindGeneral && kind != kKindInputs) return 0;
  // The newest sample stays readable by both threads while the poll thread's own slot is filled.
  DnioSample& s = g.samples[g.back];
  s = g.samples[g.written];
  s.time = uint32_t(timeMs);
  bool first = !g.seen[kind];
  g.seen[kind] = true;
  if (kind == kKindGeneral) Kind1(g, s, report + kPayload, first);
  else Kind2(g, s, report + kPayload, first);
  g.written = g.back;
  uint8_t old = g.middle.exchange(uint8_t(g.back | DNIO_SAMPLE_FRESH), std::memory_order_acq_rel);
  g.back = uint8_t(old & DNIO_SAMPLE_INDEX);
  return kind;
}

void DnioFlushDropped(DnioState& g) {
  if (!g.droppedAny) return;
  const DnioSample& s = g.samples[g.written];
  bool left = false;
  for (int o = 0; o < DNIO_OBJECTS; o++)
    for (int t = 1; t < 4; t++) {
      if (!g.dropped[o][t]) continue;
      uint8_t w = g.queueWrite.load(std::memory_order_relaxed);
      if (uint8_t(w + 1) == g.queueRead.load(std::memory_order_acquire)) {
        left = true;
        continue;
      }
      Raise(g, o, t, CurrentValue(s, o, t));
    }
  g.droppedAny = left;
  if (!left) g.droppedLogged = false;
}

void DnioMarkResend(DnioOutputs& o) {
  o.analogDirty = o.outputsDirty = o.lampsDirty = true;
  o.modeOnce[0] = o.modeOnce[1] = true;
  o.modePending[0] = o.modePending[1] = true;
}

namespace {

void Finish(uint8_t* r, int kind) {
  r[0] = uint8_t(kind);
  uint8_t sum = 0;
  for (int i = 0; i < kChecksum; i++) sum = uint8_t(sum + r[i]);
  r[kChecksum] = sum;
}

void BuildOutputs(const DnioOutputs& o, uint8_t* r) {
  uint8_t* p = r + kPayload;
  p[0] = o.outputs;
  for (int j = 0; j < 8; j++) {
    int a = o.lamps[15 - 2 * j], b = o.lamps[14 - 2 * j];
    p[12 + 3 * j] = uint8_t(a >> 4);
    p[13 + 3 * j] = uint8_t(((a << 4) + (b >> 8)) & 0xFF);
    p[14 + 3 * j] = uint8_t(b & 0xFF);
  }
  Finish(r, kKindInputs);
}

// One dispenser's amount: "set" replaces the board's count, a plain amount adds to it.
int TicketAmount(DnioOutputs& o, const DnioSample& s, int d, bool* set) {
  int room = DNIO_TICKETS_MAX - s.tickets[d];
  *set = false;
  if (o.stop[d]) {
    o.setQueue[d] = o.addQueue[d] = 0;
    o.stop[d] = false;
    *set = true;
    return 0;
  }
  // A set replaces the board's count, so it goes whole whatever the room: split by the room, the
  // board would end on the last piece instead of the sum. Adds wait for room.
  if (o.setQueue[d] > 0) {
    int amount = o.setQueue[d] < DNIO_TICKETS_MAX ? o.setQueue[d] : DNIO_TICKETS_MAX;
    o.setQueue[d] = 0;
    *set = true;
    return amount;
  }
  if (o.addQueue[d] <= 0 || room <= kMinRoom) return 0;
  int amount = o.addQueue[d] < room ? o.addQueue[d] : room;
  o.addQueue[d] -= amount;
  return amount;
}

void BuildTickets(DnioOutputs& o, const DnioSample& s, uint8_t* p) {
  if (o.ticketHoldOff > 0 && !o.stop[0] && !o.stop[1]) {
    o.ticketHoldOff--;
    p[6] = o.ticketMode ? 0x10 : 0;
    return;
  }
  bool set[2];
  int amount[2];
  for (int d = 0; d < 2; d++) amount[d] = TicketAmount(o, s, d, &set[d]);
  p[6] = uint8_t((set[0] ? 0x80 : 0) | (set[1] ? 0x40 : 0) | (o.ticketMode ? 0x10 : 0) |
                 ((amount[0] >> 8) & 3) << 2 | ((amount[1] >> 8) & 3));
  p[7] = uint8_t(amount[0]);
  p[8] = uint8_t(amount[1]);
  if (o.setQueue[0] || o.setQueue[1] || o.addQueue[0] || o.addQueue[1]) o.ticketHoldOff = DNIO_HOLD_OFF_REPORTS;
  else o.ticketAltered = false;
}

void BuildMeters(DnioOutputs& o, uint8_t* p) {
  if (o.coinHoldOff > 0) {
    o.coinHoldOff--;
    return;
  }
  int m[2];
  for (int i = 0; i < 2; i++) {
    m[i] = o.coinQueue[i] < 15 ? o.coinQueue[i] : 15;
    o.coinQueue[i] -= m[i];
  }
  p[9] = uint8_t(m[0] << 4 | m[1]);
  if (o.coinQueue[0] || o.coinQueue[1]) o.coinHoldOff = DNIO_HOLD_OFF_REPORTS;
  else o.coinAltered = false;
}

void BuildGeneral(DnioOutputs& o, const DnioSample& s, uint8_t* r) {
  uint8_t* p = r + kPayload;
  p[0] = o.modeOnce[0] ? 0xFF : o.modes[0];
  p[1] = o.modeOnce[1] ? 0xFF : o.modes[1];
  p[2] = o.linkMode;
  p[5] = uint8_t(o.command | (o.ackPending ? 0x80 : 0));
  BuildTickets(o, s, p);
  BuildMeters(o, p);
  p[11] = o.analogOff;
  p[12] = uint8_t(3 | (o.counterPending ? 0x80 : 0));
  if (o.counterPending) PutBe(p + 13, o.counterValue, 4);
  p[17] = o.aux;
  o.analogDirty = o.commandPending = o.ackPending = o.counterPending = o.auxDirty = false;
  o.modePending[0] = o.modePending[1] = o.modeOnce[0] = o.modeOnce[1] = false;
  Finish(r, kKindGeneral);
}

bool GeneralPending(const DnioOutputs& o) {
  return o.analogDirty || o.coinAltered || o.ticketAltered || o.commandPending ||
         o.counterPending || o.auxDirty || o.modePending[0] || o.modePending[1];
}

// Sends one report built by build; a failed send puts the output state back as it was, so the
// same changes go out again with the next call.
template <typename F>
int SendOne(DnioState& g, DNIO_SendFn send, void* ctx, F build) {
  DnioOutputs before = g.out;
  uint8_t r[DNIO_REPORT] = {};
  build(r);
  if (send(r, ctx) == 0) return 0;
  g.out = before;
  return -1;
}

}  // namespace

int DnioBuild(DnioState& g, DNIO_SendFn send, void* ctx) {
  DnioOutputs& o = g.out;
  const DnioSample& s = g.samples[g.current.load(std::memory_order_acquire)];
  int rc = 0;
  if (o.outputsDirty || o.lampsDirty) {
    rc |= SendOne(g, send, ctx, [&](uint8_t* r) {
      BuildOutputs(o, r);
      o.outputsDirty = o.lampsDirty = false;
    });
  }
  if (GeneralPending(o)) rc |= SendOne(g, send, ctx, [&](uint8_t* r) { BuildGeneral(o, s, r); });
  if (o.identityPending) {
    rc |= SendOne(g, send, ctx, [&](uint8_t* r) {
      PutBe(r + kPayload, o.identityValue, 4);
      DNIO_IdentitySignature(r + kPayload + 4);
      Finish(r, kKindIdentity);
      o.identityPending = false;
    });
  }
  if (o.echoPending) {
    rc |= SendOne(g, send, ctx, [&](uint8_t* r) {
      PutBe(r + kPayload, s.value24, 4);
      Finish(r, kKindEcho);
      o.echoPending = false;
    });
  }
  if (o.valuesPending) {
    rc |= SendOne(g, send, ctx, [&](uint8_t* r) {
      PutBe(r + kPayload, s.value24, 4);
      PutBe(r + kPayload + 4, s.value25, 3);
      Finish(r, kKindValues);
      o.valuesPending = false;
    });
  }
  if (o.rgbPending) {
    rc |= SendOne(g, send, ctx, [&](uint8_t* r) {
      memset(r + kPayload, 0xFF, kChecksum - kPayload);
      memcpy(r + kPayload, o.rgb[0], 12);
      memcpy(r + kPayload + 12, o.rgb[1], 12);
      Finish(r, kKindRgb);
      o.rgbPending = false;
    });
  }
  return rc ? -1 : 0;
}

void DNIO_FlushCatchUp() { DnioFlushDropped(DnioGlobal()); }
