// The USB HID card reader (type 1) on the USB seam: text commands in 47-byte output reports,
// input in 8-byte interrupt reports whose data bytes fill the ring; a line parser turns the
// ring's lines into track lines, card present and gone, and kept text; the reader thread hands a
// swiped card's tracks to CardLoop.
#include <cstring>

#include "cabinet/card_local.h"
#include "cabinet/usb_seam.h"

namespace {

enum : uint16_t { HID_VENDOR = 0x0C04, HID_PRODUCT = 0x01C0 };
enum {
  HID_TRIES = 3, HID_OUT_REPORT = 47, HID_IN_REPORT = 8, HID_IN_DATA = 6, HID_EP_IN = 0x81,
  HID_TIMEOUT_MS = 1000, HID_SET_REPORT_TYPE = 0x21, HID_SET_REPORT = 0x09,
  HID_OUTPUT_REPORT = 0x0200, HID_READ_FAILED = -3,
};
enum : uint32_t { LINE_DONE = 0x1, LINE_END_SENTINEL = 0x2 };

struct LetterBit {
  char letter;
  uint32_t bit;
};
const LetterBit kLetters[] = {{'B', 0x4}, {'Z', 0x8}, {'S', 0x10}, {'E', 0x20}, {'L', 0x40}, {'P', 0x80}};

UsbHandle* g_hid;

// The line being parsed: its kind and, for a track line, where its data start.
struct LineState {
  char kind = 0;  // 0 none yet
  int track = -1;
  bool inData = false, sawT = false;
  char text[CARD_TRACK_AREA];
  int len = 0;
  bool cr = false;
} g_line;

int Send(CardReader*, const char* text) {
  uint8_t report[HID_OUT_REPORT] = {};
  int n = int(strlen(text));
  if (n > HID_OUT_REPORT - 2) n = HID_OUT_REPORT - 2;
  report[0] = 2;
  report[1] = uint8_t(n);
  memcpy(report + 2, text, size_t(n));
  return UsbControl(g_hid, HID_SET_REPORT_TYPE, HID_SET_REPORT, HID_OUTPUT_REPORT, 0, report,
                    HID_OUT_REPORT, HID_TIMEOUT_MS);
}

bool RingHasLine(const CardReader* r) {
  for (int i = r->ringRead; i + 1 < r->ringFill; i++)
    if (r->ring[i] == '\r' && r->ring[i + 1] == '\n') return true;
  return false;
}

void EndTrack(CardReader* r, int t) {
  char* buf = r->lineBuf[t];
  int n = g_line.len;
  uint32_t flags = LINE_DONE;
  if (n > 0 && g_line.text[n - 1] == '?') {
    flags |= LINE_END_SENTINEL;
    if (n > 1)
      for (const LetterBit& l : kLetters)
        if (g_line.text[n - 2] == l.letter) flags |= l.bit;
    n--;
  }
  int room = CARD_TRACK_AREA - 2;  // the start and end sentinels
  if (n > room) n = room;
  buf[0] = t == 0 ? '%' : ';';
  memcpy(buf + 1, g_line.text, size_t(n));
  buf[n + 1] = '?';
  r->lineLen[t] = uint8_t(n + 2);
  r->lineFlags[t] = flags;
}

void EndLine(CardReader* r) {
  switch (g_line.kind) {
    case '!': EndTrack(r, 0); break;
    case '&': EndTrack(r, 1); break;
    case '#': r->status |= CARD_ST_HID_PRESENT; break;
    case '^': r->status |= CARD_ST_HID_KIND3; break;
    case '\0': break;
    case 1: r->status &= ~CARD_ST_HID_PRESENT; break;  // a line that began with NUL: card gone
    case 2: break;                                     // an ignored line
    default: r->status |= CARD_ST_TEXT; break;         // kept text (the answer to "ID\r")
  }
  g_line = LineState{};
}

void TakeChar(CardReader* r, uint8_t c) {
  if (g_line.cr) {
    g_line.cr = false;
    if (c == '\n') {
      EndLine(r);
      return;
    }
  }
  if (c == '\r') {
    g_line.cr = true;
    return;
  }
  if (g_line.kind == 0 && g_line.len == 0 && !g_line.sawT) {
    if (c == 0) g_line.kind = 1;
    else if (c < 32 || c >= 0x80) g_line.kind = 2;
    else g_line.kind = char(c);
    return;
  }
  bool track = g_line.kind == '!' || g_line.kind == '&';
  if (track && !g_line.inData) {
    // The data start after the 'T' and the blank that follows it.
    if (!g_line.sawT) g_line.sawT = c == 'T';
    else if (c == ' ') g_line.inData = true;
    return;
  }
  if (g_line.len < CARD_TRACK_AREA) g_line.text[g_line.len++] = char(c);
}

int ReadPass(CardReader* r) {
  while (!r->stop && !RingHasLine(r)) {
    uint8_t report[HID_IN_REPORT];
    int got = UsbInterrupt(g_hid, HID_EP_IN, report, HID_IN_REPORT, HID_TIMEOUT_MS);
    if (got < 2) return HID_READ_FAILED;
    CardHidFeedReport(r, report, got);
  }
  return 0;
}

void Command(CardReader* r, const char* text, int waitMs) {
  Send(r, text);
  ReadPass(r);
  CardHidParse(r);
  CardWait(r, waitMs);
}

void Requests(CardReader* r) {
  uint32_t req = r->request.load();
  if ((req & CARD_REQ_FLUSH) && !(r->status & CARD_ST_FLUSHED)) {
    r->ringFill = r->ringWrite = r->ringRead = 0;
    r->status |= CARD_ST_FLUSHED;
  } else if (!(req & CARD_REQ_FLUSH)) {
    r->status &= ~CARD_ST_FLUSHED;
  }
  if ((req & CARD_REQ_SETUP) && !(r->status & CARD_ST_SETUP)) r->status |= CARD_ST_SETUP;
  else if (!(req & CARD_REQ_SETUP)) r->status &= ~CARD_ST_SETUP;
}

// A swiped card's lines become its tracks once CardLoop has seen it come in.
void HandOver(CardReader* r) {
  bool waiting = (r->lineFlags[0] | r->lineFlags[1]) & LINE_DONE;
  if (waiting && !(r->status & CARD_ST_LINE)) r->status |= CARD_ST_PRESENT | CARD_ST_LINE;
  if (!(r->status & CARD_ST_LINE) || !(r->request & CARD_LOOP_IN)) return;
  uint32_t st = r->status.load();
  st &= ~(CARD_ST_LINE | CARD_ST_PRESENT | CARD_ST_T1 | CARD_ST_T2);
  st |= CARD_ST_FAILED;
  const uint32_t valid[2] = {CARD_ST_T1, CARD_ST_T2};
  for (int t = 0; t < 2; t++) {
    if (!(r->lineFlags[t] & LINE_DONE)) continue;
    memcpy(r->track[t], r->lineBuf[t], r->lineLen[t]);
    r->trackLen[t] = r->lineLen[t];
    if (r->lineFlags[t] & LINE_END_SENTINEL) st = (st | valid[t]) & ~CARD_ST_FAILED;
    r->lineFlags[t] &= ~LINE_DONE;
  }
  r->status = st;
}

}  // namespace

void CardHidFeedReport(CardReader* r, const uint8_t* report, int length) {
  int n = report[1];
  if (n > HID_IN_DATA) n = HID_IN_DATA;  // a count past the report's data bytes is cut
  if (n > length - 2) n = length - 2;
  for (int i = 0; i < n; i++) {
    if (r->ringFill >= r->ringCap) {
      r->error |= 0x1;
      return;
    }
    r->ring[r->ringFill++] = report[2 + i];
  }
}

void CardHidParse(CardReader* r) {
  while (r->ringRead < r->ringFill) TakeChar(r, r->ring[r->ringRead++]);
  if (r->ringRead == r->ringFill) r->ringRead = r->ringFill = r->ringWrite = 0;
}

void CardHidResetParser() { g_line = LineState{}; }

int CardHidOpen(CardReader*) {
  const UsbOpenSpec spec = {HID_VENDOR, HID_PRODUCT, -1, 0, 1, USB_BACKEND_LIBUSB1};
  for (int i = 0; i < HID_TRIES; i++)
    if (UsbOpen(&spec, &g_hid, nullptr) == USB_OK) return 0;
  g_hid = nullptr;
  return CARD_ERR_TYPE;
}

void CardHidClose(CardReader*) {
  UsbClose(g_hid);
  g_hid = nullptr;
}

void xicoCardThread(CardReader* r) {
  memset(r->trackLen, 0, sizeof r->trackLen);
  r->lineFlags[0] = r->lineFlags[1] = 0;
  CardHidResetParser();
  for (const char* c : {"L0\r", "L1\r", "L0\r"}) Command(r, c, 100);
  for (const char* c : {"L2\r", "ID\r", "WD\r"}) Command(r, c, 1);
  while (!r->stop) {
    ReadPass(r);
    CardHidParse(r);
    if (r->stop) break;
    Requests(r);
    HandOver(r);
  }
  r->running = false;
}
