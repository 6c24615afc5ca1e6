// The JAMMA board's lines in both directions: formatting and queueing the lines sent, assembling
// received bytes into lines and handling switches, status, configuration, version, ticket and
// text lines. Bad lines (too long, bad hex, too short) are dropped with a logged reason and the
// next good line is still read.
#include <cstring>

#include "cabinet/jamma_local.h"
#include "core/sys.h"

namespace {

// Each row's bit is 1 << (counter - 1), and shift 4 selects the high nibble of its byte. The null
// name stops the loops in Switches, so it must stay last.
const JammaSwitchField kSwitches[] = {
    {"g1a", 2, 4, 0xF, 0, 1, 0x1},    {"g2a", 2, 0, 0xF, 0, 2, 0x2},
    {"g1b", 3, 4, 0xF, 0, 3, 0x4},    {"g2b", 3, 0, 0xF, 0, 4, 0x8},
    {"p1s", 4, 4, 0xF, 0, 5, 0x10},   {"p2s", 4, 0, 0xF, 0, 6, 0x20},
    {"c1 ", 5, 4, 0xF, 0, 7, 0x40},   {"c2 ", 5, 0, 0xF, 0, 8, 0x80},
    {"vlu", 6, 4, 0xF, 0, 12, 0x800}, {"vld", 6, 0, 0xF, 0, 13, 0x1000},
    {"tst", 7, 4, 0xF, 0, 11, 0x400}, {"srv", 7, 0, 0xF, 0, 10, 0x200},
    {"bil", 8, 0, 0xF, 0, 9, 0x100},  {"tlt", 8, 4, 0xF, 0, 17, 0x10000},
    {nullptr, 0, 0, 0, 0, 0, 0},
};
// The trackball axes take the gun bytes. The first start keeps its row: its nibble does not
// overlap the axes, and without it a trackball cabinet could not start a game.
const JammaSwitchField kTrackball[] = {
    {"tbX", 2, 0, 0xFF, 1, 15, 0x4000}, {"tbY", 3, 0, 0xFF, 1, 16, 0x8000},
    {"p1s", 4, 4, 0xF, 0, 5, 0x10},     {"p2s", 4, 0, 0xF, 0, 6, 0x20},
    {"c1 ", 5, 4, 0xF, 0, 7, 0x40},     {"c2 ", 5, 0, 0xF, 0, 8, 0x80},
    {"vlu", 6, 4, 0xF, 0, 12, 0x800},   {"vld", 6, 0, 0xF, 0, 13, 0x1000},
    {"tst", 7, 4, 0xF, 0, 11, 0x400},   {"srv", 7, 0, 0xF, 0, 10, 0x200},
    {"bil", 8, 0, 0xF, 0, 9, 0x100},    {"tlt", 8, 4, 0xF, 0, 17, 0x10000},
    {nullptr, 0, 0, 0, 0, 0, 0},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Call(JammaBoard* b, int kind, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0,
          intptr_t a4 = 0, intptr_t a5 = 0, intptr_t a6 = 0) {
  if (b->callback) b->callback(kind, a1, a2, a3, a4, a5, a6);
}

// Clearing JF_READY makes the next good switch line realign the counters instead of stepping them.
// The configuration is sent again and a switch line requested, so that the board can come back
// without help from the caller.
void NotReady(JammaBoard* b) {
  b->flags &= ~JF_READY;
  Call(b, JAMMA_CB_READY, 0);
  JammaSendConfig(b);
  JammaSendRequest(b, 'S');
}

// Steps a counter to the field's new value: a switch counts up until its low bits match, a
// trackball axis moves the shorter way round.
int StepCounter(JammaBoard* b, const JammaSwitchField& f, uint8_t v) {
  // Unsigned arithmetic under the mask handles the wrap. A switch at 14 that receives 2 has diff
  // (2 - 14) & 15 = 4 and goes to 18. A trackball axis at 261 that receives 250 has diff 245, more
  // than 127, so it steps down 11 to 250. The result is the size of the step without its
  // direction.
  uint32_t& c = b->counters[f.counter];
  uint32_t target = (uint32_t(v) + b->counterOffset[f.counter]) & f.mask;
  uint32_t diff = (target - c) & f.mask;
  if (diff == 0) return 0;
  if (f.wrap && diff > f.mask / 2) {
    uint32_t down = (f.mask + 1) - diff;
    c -= down;
    b->counterRaw[f.counter] = v;
    return int(down);
  }
  c += diff;
  b->counterRaw[f.counter] = v;
  return int(diff);
}

void Switches(JammaBoard* b, const uint8_t* m) {
  const JammaSwitchField* table = JammaSwitchTable(b->trackball);
  if (!(m[1] & JAMMA_SWITCH_READY_BIT)) {
    NotReady(b);
    return;
  }
  // The first good line after a not-ready state sets offsets and steps nothing, so the totals do
  // not jump when the board starts its own counts afresh. With a total of 37 and a received 9 the
  // offset is (37 - 9) & 15 = 12; another 9 then gives the target (9 + 12) & 15 = 5, the low bits
  // of 37, and no step.
  if (!(b->flags & JF_READY)) {
    b->flags |= JF_READY;
    for (const JammaSwitchField* f = table; f->name; f++) {
      uint8_t v = uint8_t((m[f->byte] >> f->shift) & f->mask);
      b->counterOffset[f->counter] = uint8_t((b->counters[f->counter] - v) & f->mask);
      b->counterRaw[f->counter] = v;
    }
    // The aligned counters count as a change, so that the reader takes them over at once and the
    // first transition after it is not absorbed into the take-over.
    b->flags |= JF_COUNTERS_CHANGED;
    Call(b, JAMMA_CB_READY, 1);
    return;
  }
  for (const JammaSwitchField* f = table; f->name; f++) {
    uint8_t v = uint8_t((m[f->byte] >> f->shift) & f->mask);
    if (StepCounter(b, *f, v)) {
      b->flags |= JF_COUNTERS_CHANGED;
      b->changedMask |= f->bit;
    }
  }
}

void Status(JammaBoard* b, const uint8_t* m) {
  // The added 0x10000 keeps the word nonzero even when no dip switch is on: a wire byte of 0xF0
  // gives 0x1000F.
  b->status = (~uint32_t(m[JAMMA_STATUS_DIP_BYTE]) & 0xFF) + 0x10000;
  b->prevInputs = b->inputs;
  // The mask inverts the 24 input bits except bits 6 and 7 of m[1], which keep their wire level.
  // Bit 28 is set on every status line.
  b->inputs = ((uint32_t(m[1]) | uint32_t(m[2]) << 8 | uint32_t(m[3]) << 16) ^ 0xFFFF3F) | (1u << 28);
  if (b->flags & JF_STATUS_REPORTS) Call(b, JAMMA_CB_STATUS, intptr_t(b->inputs), intptr_t(b->status));
}

void Config(JammaBoard* b, const uint8_t* m) {
  // Capabilities are taken from the first echo while JF_CONFIG_ECHO is clear. A reset bit there
  // sets JF_RESET_REPORTED, which makes JammaSendConfig add JAMMA_C2_RESET_SEEN; a later echo with
  // the reset bit clears the flag again.
  if (!(b->flags & JF_CONFIG_ECHO)) {
    b->flags |= JF_CONFIG_ECHO;
    if (m[2] & JAMMA_CAP_4000) b->flags |= JF_CAP_4000;
    if (m[2] & JAMMA_CAP_RESET) b->flags |= JF_CAP_2000 | JF_RESET_REPORTED;
  } else if (m[2] & JAMMA_CAP_RESET) {
    b->flags &= ~JF_RESET_REPORTED;
  }
  // The mask covers exactly the bits JammaWantedConfig can set. A mismatch sends the configuration
  // again, so each differing echo causes another try until the board agrees.
  if ((m[1] & JAMMA_C1_ECHO_MASK) != JammaWantedConfig(b)) JammaSendConfig(b);
  Call(b, JAMMA_CB_CONFIG, m[1], m[2]);
}

void Version(JammaBoard* b, const uint8_t* m) {
  b->hw = m[1];
  b->fw = m[2];
  if ((b->fw >= 0x50 && b->fw <= 0x58) || b->fw <= 0x06) b->errors |= JAMMA_E_OLD_FIRMWARE;
}

// A report either confirms the last 'T' line or gives the count still to pay. That count has 10
// bits: m[1] low bits 1 and m[2] = 0x2C mean 300.
void Tickets(JammaBoard* b, const uint8_t* m) {
  int d = (m[1] & JAMMA_T_DISP2) ? 1 : 0;
  JammaDispenser& disp = b->disp[d];
  int count = ((m[1] & 3) << 8) | m[2];
  uint32_t paying = d ? JF_PAYING2 : JF_PAYING1;
  // An error is cleared by progress, a count below the last known one, and not merely by a report
  // without the error bit. The test must come before disp.board is overwritten.
  if (m[1] & JAMMA_T_ERROR) b->dispErrors |= 1u << d;
  else if (count < disp.board) b->dispErrors &= ~(1u << d);
  if (m[1] & JAMMA_T_TOOK) {
    // The board added the line's amount to what it still has to pay.
    disp.board = disp.board + disp.inFlight;
    if (disp.board > JAMMA_TICKET_MAX) disp.board = JAMMA_TICKET_MAX;
    disp.inFlight = 0;
    b->flags &= ~paying;
    return;
  }
  // Tickets paid are the drop since the last report: from 10 to 7 is 3. A count that rose gives 0
  // instead of a negative payment.
  int paid = disp.board - count;
  if (paid < 0) paid = 0;
  disp.board = count;
  int state;
  if (m[1] & JAMMA_T_ERROR) {
    state = JAMMA_TIX_ERROR;
    disp.retryAt = JammaNow(b) + JAMMA_TICKET_RETRY_MS;
    b->flags &= ~paying;
  } else if (count == 0) {
    state = JAMMA_TIX_DONE;
    b->flags &= ~paying;
  } else {
    state = JAMMA_TIX_PAYING;
    b->flags |= paying;
  }
  // A report that shows no new ticket while the payout is still running is not passed on.
  if (paid != 0 || state != JAMMA_TIX_PAYING) Call(b, JAMMA_CB_TICKETS | (d << 8), state, paid);
}

// The assembled line has no terminating zero, so the text is copied without its '*' and ended
// here. The copy lives on the stack and is valid just during the callback.
void Text(JammaBoard* b, const char* line, int len) {
  char text[JAMMA_LINE_MAX + 1];
  memcpy(text, line + 1, size_t(len - 1));
  text[len - 1] = 0;
  Call(b, JAMMA_CB_TEXT, reinterpret_cast<intptr_t>(text), len - 1);
  // A lone '*' has no second character; line[1] could still hold a byte of an earlier line.
  if (len < 2) return;
  if (line[1] == 'R') {
    NotReady(b);
  } else if (line[1] == 'W') {
    // The reply with the watchdog value can be switched off, but the callback is told in either
    // case.
    uint8_t w = uint8_t(b->watchdogValue);
    if (!(b->flags & JF_WATCHDOG_OFF)) JammaSendLine(b, 'W', &w, 1, "\r\n\r");
    Call(b, JAMMA_CB_WATCHDOG, 0);
  }
}

bool IsGunLetter(char c) { return c == 'd' || c == 'g' || c == 'D' || c == 'G'; }

struct LenRule {
  char letter;
  int len;     // exact length, or the least with `least`
  bool least;
};
const LenRule kLengths[] = {
    {'S', JAMMA_SWITCH_LEN, false}, {'s', JAMMA_STATUS_LEN, false},
    {'c', JAMMA_CONFIG_LEN, false}, {'v', JAMMA_VERSION_LEN, false},
    {'t', JAMMA_TICKET_MIN_LEN, true}, {'d', JAMMA_GUN_MIN_LEN, true},
    {'g', JAMMA_GUN_MIN_LEN, true},  {'D', JAMMA_GUN_MIN_LEN, true},
    {'G', JAMMA_GUN_MIN_LEN, true},
};

// The handlers index m without checks of their own, so these lengths are what keeps them inside
// the received bytes. Lengths count the letter; a handler that reads further needs its rule raised
// too.
bool LengthFits(char letter, int n) {
  for (const LenRule& r : kLengths)
    if (r.letter == letter) return r.least ? n >= r.len : n == r.len;
  return true;  // other letters carry nothing the driver reads
}

// Dropped and empty lines are not counted in messages. Clearing inLine makes the assembler skip
// everything up to the next '\n'.
void EndLine(JammaBoard* b) {
  b->inLine = false;
  if (b->lineDropped) {
    b->lineDropped = false;
    return;
  }
  if (b->lineLen == 0) return;
  JammaHandleLine(b, b->line, b->lineLen);
  b->messages++;
}

}  // namespace

const JammaSwitchField* JammaSwitchTable(int trackball) { return trackball ? kTrackball : kSwitches; }

// The output has no terminating zero, so callers must use the returned length. Letter 'W' with
// byte 0x3C and the long ending gives "\nW3c\r\n\r", 7 bytes.
int JammaFormatLine(char* out, char letter, const uint8_t* bytes, int n, const char* end) {
  static const char kHex[] = "0123456789abcdef";
  int k = 0;
  out[k++] = '\n';
  out[k++] = letter;
  for (int i = 0; i < n; i++) {
    out[k++] = kHex[bytes[i] >> 4];
    out[k++] = kHex[bytes[i] & 0xF];
  }
  for (const char* p = end; *p; p++) out[k++] = *p;
  return k;
}

// Empty text decodes to 0 bytes. On a bad digit the pairs before it are already in out, so its
// contents must be ignored after -1.
int JammaDecodeHex(const char* text, int len, uint8_t* out, int max) {
  if (len % 2 != 0 || len / 2 > max) return -1;
  for (int i = 0; i < len; i += 2) {
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return -1;
    out[i / 2] = uint8_t(hi << 4 | lo);
  }
  return len / 2;
}

void JammaSendLine(JammaBoard* b, char letter, const uint8_t* bytes, int n, const char* end) {
  char text[2 + 2 * 8 + 4];
  // The local buffer is sized for 8 bytes and an ending of up to 4 characters; a longer request is
  // dropped without a log entry.
  if (n > 8) return;
  int len = JammaFormatLine(text, letter, bytes, n, end);
  JammaQueueRaw(b, reinterpret_cast<const uint8_t*>(text), len);
}

int JammaQueueRaw(JammaBoard* b, const uint8_t* bytes, int n) {
  // A line is queued whole or not at all, so the board does not receive a truncated line from a
  // full ring.
  if (n < 0 || b->txFill + n > JAMMA_TX_RING) {
    SysJammaLog("transmit ring full, line of %d bytes dropped\n", n);
    return -1;
  }
  memcpy(b->tx + b->txFill, bytes, size_t(n));
  b->txFill += n;
  return 0;
}

void JammaSendRequest(JammaBoard* b, char letter) { JammaSendLine(b, letter, nullptr, 0, "\r\n\r"); }

uint8_t JammaWantedConfig(const JammaBoard* b) {
  uint8_t c = 0;
  if (b->flags & JF_CONFIG_OPTION) c |= JAMMA_C1_OPTION;
  if (b->flags & JF_GUN1) c |= JAMMA_C1_GUN1;
  if (b->flags & JF_GUN2) c |= JAMMA_C1_GUN2;
  if (b->flags & JF_CONT_GUN1) c |= JAMMA_C1_CONT1;
  if (b->flags & JF_CONT_GUN2) c |= JAMMA_C1_CONT2;
  return c;
}

void JammaSendConfig(JammaBoard* b) {
  uint8_t c[2] = {JammaWantedConfig(b), JAMMA_C2_BASE};
  // This bit is inverted: it goes out set when JF_BOARD_OPTION is clear.
  if (!(b->flags & JF_BOARD_OPTION)) c[1] |= JAMMA_C2_OPTION;
  if (b->flags & JF_RESET_REPORTED) c[1] |= JAMMA_C2_RESET_SEEN;
  JammaSendLine(b, 'C', c, 2, "\r\n\r");
  if (!(b->flags & JF_H_AFTER_C)) return;
  // The outputs follow the configuration, the lamps taken from its gun bits.
  uint8_t o = b->outputs & uint8_t(~(JAMMA_H_LAMP1 | JAMMA_H_LAMP2));
  // The lamp bits change in the local copy alone; b->outputs keeps its own values for
  // JammaSendOutputs.
  if (c[0] & JAMMA_C1_GUN1) o |= JAMMA_H_LAMP1;
  if (c[0] & JAMMA_C1_GUN2) o |= JAMMA_H_LAMP2;
  uint8_t h = o ^ JAMMA_H_INVERT;
  JammaSendLine(b, 'H', &h, 1, "\r");
}

void JammaSendOutputs(JammaBoard* b, const char* end) {
  uint8_t h = b->outputs ^ JAMMA_H_INVERT;
  JammaSendLine(b, 'H', &h, 1, end);
}

void JammaSendTickets(JammaBoard* b, int dispenser, int amount, bool stop) {
  uint8_t t[2];
  t[0] = stop ? uint8_t(JAMMA_T_NEW) : uint8_t((amount >> 8) & 3);
  // The new-payout bit depends on the dispenser being idle, so the caller must record inFlight
  // after this call, not before. For dispenser 0 without the ticket option, an idle start of 300
  // sends 0x81 0x2C.
  if (!stop && b->disp[dispenser].board == 0 && b->disp[dispenser].inFlight == 0) t[0] |= JAMMA_T_NEW;
  if (b->flags & JF_TICKET_OPTION) t[0] |= JAMMA_T_OPTION;
  if (dispenser) t[0] |= JAMMA_T_DISP2;
  t[1] = stop ? 0 : uint8_t(amount & 0xFF);
  JammaSendLine(b, 'T', t, 2, "\r\n\r");
}

void JammaHandleLine(JammaBoard* b, const char* line, int len) {
  if (uint8_t(line[0]) < 32) return;
  // The echo comes before decoding and length checks, so the callback also sees lines that are
  // dropped afterwards.
  if (b->flags & JF_ECHO) Call(b, JAMMA_CB_ECHO, reinterpret_cast<intptr_t>(line), len);
  if (line[0] == '*') {
    Text(b, line, len);
    return;
  }
  uint8_t m[1 + JAMMA_LINE_MAX / 2];
  m[0] = uint8_t(line[0]);
  int bytes = JammaDecodeHex(line + 1, len - 1, m + 1, JAMMA_LINE_MAX / 2);
  if (bytes < 0) {
    SysJammaLog("line '%c' dropped: not pairs of hex digits\n", line[0]);
    return;
  }
  int n = bytes + 1;
  if (!LengthFits(line[0], n)) {
    SysJammaLog("line '%c' dropped: %d bytes\n", line[0], n);
    return;
  }
  switch (line[0]) {
    case 'S': Switches(b, m); break;
    case 's': Status(b, m); break;
    case 'c': Config(b, m); break;
    case 'v': Version(b, m); break;
    case 't': Tickets(b, m); break;
    case 'd': case 'g': JammaHandleGun(b, 0, m, n); break;
    case 'D': case 'G': JammaHandleGun(b, 1, m, n); break;
    default: break;
  }
}

// The assembly state lives in the board record, so a line may be split over calls at any byte. The
// result also counts lines that JammaHandleLine rejected.
int JammaParseBytes(JammaBoard* b, const uint8_t* bytes, size_t n) {
  int before = b->messages;
  for (size_t i = 0; i < n; i++) {
    uint8_t c = bytes[i];
    // In raw mode the bytes bypass the assembler, and a half-built line stays as it was.
    if (b->flags & JF_RAW) {
      Call(b, JAMMA_CB_RAW_BYTE, c, 1);
      continue;
    }
    if (c == '\n') {
      if (b->inLine && !b->lineDropped && b->lineLen > 0 && IsGunLetter(b->line[0])) {
        EndLine(b);  // a gun line may end at the next line's start
      } else if (b->inLine && b->lineLen > 0 && !b->lineDropped) {
        SysJammaLog("unfinished line '%c' dropped\n", b->line[0]);
      }
      // Every '\n' starts afresh, even inside a line, which lets the parser recover after a lost
      // '\r'.
      b->inLine = true;
      b->lineDropped = false;
      b->lineLen = 0;
      continue;
    }
    if (!b->inLine) continue;
    if (c == '\r') {
      // The capture is cut to the caller's buffer size and delivered before the line is handled;
      // an empty line is reported with length 0.
      if ((b->flags & JF_CAPTURE) && b->capture && b->captureSize > 0 && !b->lineDropped) {
        int k = b->lineLen < b->captureSize ? b->lineLen : b->captureSize;
        memcpy(b->capture, b->line, size_t(k));
        Call(b, JAMMA_CB_CAPTURE, reinterpret_cast<intptr_t>(b->capture), k);
      }
      EndLine(b);
      continue;
    }
    if (b->lineDropped) continue;
    if (b->lineLen >= JAMMA_LINE_MAX) {
      SysJammaLog("line '%c' over %d bytes dropped\n", b->line[0], int(JAMMA_LINE_MAX));
      // inLine stays set, so the rest of the long line is swallowed until '\r' or '\n' and not
      // taken for a new line.
      b->lineDropped = true;
      continue;
    }
    b->line[b->lineLen++] = char(c);
  }
  return b->messages - before;
}
