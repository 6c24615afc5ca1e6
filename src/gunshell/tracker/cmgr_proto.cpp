// The cameras' serial protocol: port settings, bounded reads, packet framing, checksums, report
// decoding and the command bytes.
#include <asm/termbits.h>
#include <errno.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "gunshell/tracker/tracker.h"

namespace {

// Turns the bytes of a camera's serial port into checked packets and the packets into reports, and
// builds the commands for the way back. A caller sets up the port, takes bytes with
// cmgr_read_exact, pushes them one at a time into CmgrFramerPush and, on CMGR_FRAME_PACKET, gives
// the framer's buf and len to cmgr_decode_report. All state sits in the caller's framer and
// report. The firmware kind selects both the line speed and the record layout, so port and decoder
// must be given the same one.
enum {
  HEX_BASE = 16,
  HEX_DIGIT = 10,
  NIBBLE_MAX = 15,
  READS_PER_CHECK = 50000,
  X0_RECORD = 16,  // x sum 5, y sum 5, count 2, two unused fields of 2
  X0_SUM = 5,
  X0_COUNT = 2,
  X1_RECORD = 6,  // y 3, x 3
  X1_COORD = 3,
  X_COUNT = 2,
  Y_WIDE = 4,
  Y_NARROW = 2,
  Z_GROUPS = 16,
  Z_BYTE = 2,
  SPOT_NONE_LOW = 0,
  SPOT_NONE_HIGH = 255,
  MASK16 = 0xFFFF,
  MASK8 = 0xFF,
  CMD_MAX = 16,
};
constexpr float kType1SpotSize = 30.0f;

bool IsLetter(uint8_t b) { return b == 'X' || b == 'Y' || b == 'Z' || b == 'G'; }

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + HEX_DIGIT;
  if (c >= 'A' && c <= 'F') return c - 'A' + HEX_DIGIT;
  return -1;
}

// The body of an accepted packet, read field by field and never past its end: a field cut by
// the end parses what is left of it (nothing gives 0).
struct Body {
  const uint8_t* p;
  int left;
  // The cursor moves by the full field width even when CmgrParseHex stops at a bad character, so
  // later fields keep their place. Asking for 4 with "1f" left gives 31 and empties the body.
  int Take(int n) {
    int k = n < left ? n : left;
    int v = CmgrParseHex(p, k);
    p += k;
    left -= k;
    return v;
  }
  bool Has(int n) const { return left >= n; }
};

void SetInput(CmgrReport* r, int channel, int value) {
  r->inputs[channel] = value;
  r->inputMask |= 1 << channel;
}

int NextNibble(int v) { return v + 1 > NIBBLE_MAX ? 0 : v + 1; }

}  // namespace

uint8_t cmgr_checksum(const uint8_t* bytes, int length) {
  unsigned sum = 0;
  for (int i = 0; i < length; i++) sum += bytes[i];
  return uint8_t(sum);
}

int CmgrParseHex(const uint8_t* s, int n) {
  int v = 0;
  for (int i = 0; i < n; i++) {
    int d = HexValue(s[i]);
    if (d < 0) break;
    v = v * HEX_BASE + d;
  }
  return v;
}

void CmgrFramerReset(CmgrFramer* f) {
  f->len = 0;
  f->checkLeft = 0;
  f->badKind = CMGR_BAD_NONE;
}

// A len of 0 waits for a letter, checkLeft above 0 collects the checksum, and anything between is
// body. A bad packet empties the framer itself; a finished one stays in buf for the decoder, so
// the caller must reset before the next push.
int CmgrFramerPush(CmgrFramer* f, uint8_t byte) {
  if (f->len == 0) {
    if (!IsLetter(byte)) return CMGR_FRAME_OTHER;
    f->buf[0] = byte;
    f->len = 1;
    f->checkLeft = 0;
    return CMGR_FRAME_MORE;
  }
  if (f->checkLeft > 0) {
    f->buf[f->len++] = byte;
    if (--f->checkLeft > 0) return CMGR_FRAME_MORE;
    // For "Y12z36" len is 6 and bodyEnd 4: the sum covers "Y12z", 0x136, and its low byte matches
    // the received 36.
    int bodyEnd = f->len - 2;  // the 'z' is at bodyEnd - 1
    int received = CmgrParseHex(f->buf + bodyEnd, 2);
    int computed = cmgr_checksum(f->buf, bodyEnd);
    if (received == computed || received == 0) return CMGR_FRAME_PACKET;
    f->received = received;
    f->computed = computed;
    f->badKind = CMGR_BAD_CRC;
    f->len = 0;
    return CMGR_FRAME_BAD;
  }
  if (IsLetter(byte)) {  // a new letter interrupts the packet and is itself dropped
    f->badKind = CMGR_BAD_INTERRUPTED;
    f->len = 0;
    return CMGR_FRAME_BAD;
  }
  f->buf[f->len++] = byte;
  if (byte == 'z') {
    f->checkLeft = 2;
    return CMGR_FRAME_MORE;
  }
  // Tested after the 'z' check: a 'z' may be byte number CMGR_MAX_PACKET and two checksum
  // characters follow it, so buf must hold CMGR_MAX_PACKET + 2.
  if (f->len >= CMGR_MAX_PACKET) {
    f->badKind = CMGR_BAD_TOO_LONG;
    f->len = 0;
    return CMGR_FRAME_BAD;
  }
  return CMGR_FRAME_MORE;
}

int cmgr_decode_report(const uint8_t* packet, int length, int firmwareType, CmgrReport* out) {
  if (!packet || length < 1 || !out) return -1;
  // The body lies between the letter and the 'z' that precedes the two checksum characters.
  int bodyLen = length - 1 - 3;
  if (bodyLen < 0) bodyLen = 0;
  Body body = {packet + 1, bodyLen};
  out->letter = packet[0];
  // SetInput only adds bits, so the mask starts empty. Fields that belong to other letters keep
  // what an earlier report left in out.
  out->inputMask = 0;
  switch (packet[0]) {
    case 'X': {
      int n = body.Take(X_COUNT);
      int count = 0;
      int record = firmwareType == 1 ? X1_RECORD : X0_RECORD;
      for (int i = 0; i < n && body.Has(record); i++) {
        if (firmwareType == 1) {
          int y = body.Take(X1_COORD);
          int x = body.Take(X1_COORD);
          if (count < CMGR_SPOTS) {
            out->spots[count][0] = float(x), out->spots[count][1] = float(y);
            out->spots[count][2] = kType1SpotSize;
            count++;
          }
        } else {
          // Initialisers run left to right, so the fields come off in packet order. Sums of 4000
          // and 3000 over a count of 10 make a spot at (400, 300) of size 10.
          int xs = body.Take(X0_SUM), ys = body.Take(X0_SUM), c = body.Take(X0_COUNT);
          body.Take(X0_COUNT);
          body.Take(X0_COUNT);
          // A count of 0 would divide by zero below. Skipped records take no entry, so the stored
          // spots stay contiguous.
          if (c == SPOT_NONE_LOW || c == SPOT_NONE_HIGH || count >= CMGR_SPOTS) continue;
          out->spots[count][0] = float(xs) / float(c);
          out->spots[count][1] = float(ys) / float(c);
          out->spots[count][2] = float(c);
          count++;
        }
      }
      out->spotCount = count;
      if (firmwareType == 1)
        for (int ch = 0; ch < 3; ch++)
          if (body.Has(1)) SetInput(out, ch, body.Take(1));
      return 0;
    }
    case 'G': {
      int a = body.Take(1), b = body.Take(1), d = body.Take(1);
      // Digits "378" set channels 0, 1 and 3 to 3, 7 and 8; the other branch also derives channel
      // 2 as 8 and channel 4 as 9.
      if (firmwareType == 1) {
        SetInput(out, 0, a), SetInput(out, 1, b), SetInput(out, 3, d);
      } else {
        SetInput(out, 0, a), SetInput(out, 1, b), SetInput(out, 2, NextNibble(b));
        SetInput(out, 3, d), SetInput(out, 4, NextNibble(d));
      }
      return 0;
    }
    case 'Y':
      for (int i = 0; i < 4; i++) out->info[i] = body.Take(Y_WIDE);
      out->info[3] &= MASK16;
      out->infoByte = body.Take(Y_NARROW);
      out->firmware = body.Take(Y_NARROW);
      out->cameraType = body.Take(Y_NARROW) & MASK8;
      return 0;
    case 'Z':
      memset(out->zFirst, 0, sizeof(out->zFirst));
      memset(out->zSecond, 0, sizeof(out->zSecond));
      for (int j = 0; j < Z_GROUPS; j++) {
        out->zFirst[2 * j] = uint8_t(body.Take(Z_BYTE));
        out->zFirst[2 * j + 1] = uint8_t(body.Take(Z_BYTE));
        out->zSecond[2 * j] = uint8_t(body.Take(Z_BYTE));
        out->zSecond[2 * j + 1] = uint8_t(body.Take(Z_BYTE));
      }
      return 0;
    default:
      return -1;
  }
}

// The type is an index into the table, not the digit sent: type 3 sends '5'. Type 0 gives "W1z02",
// from a sum of 0x102. The result has no terminator, so the caller must use the returned length; 0
// means an unknown type.
int CmgrBuildCommand(int type, const char* payload, uint8_t* out) {
  static const struct {
    char digit;
    int payload;
  } kCommands[] = {{'1', 0}, {'2', 4}, {'3', 0}, {'5', 6}, {'6', 1}};
  if (type < 0 || type >= int(sizeof(kCommands) / sizeof(kCommands[0]))) return 0;
  int n = 0;
  out[n++] = 'W';
  out[n++] = uint8_t(kCommands[type].digit);
  int want = kCommands[type].payload;
  // A long payload is cut and a short one filled up with '0': "12" for type 1 gives "W21200z"
  // before the checksum.
  int given = payload ? int(strnlen(payload, size_t(want))) : 0;
  for (int i = 0; i < want; i++) out[n++] = uint8_t(i < given ? payload[i] : '0');
  out[n++] = 'z';
  static const char kHex[] = "0123456789abcdef";
  uint8_t sum = cmgr_checksum(out, n);
  out[n++] = uint8_t(kHex[sum >> 4]);
  out[n++] = uint8_t(kHex[sum & 0xF]);
  return n;
}

int cmgr_set_port(int port, int firmwareType) {
  struct termios2 t;
  if (ioctl(port, TCGETS2, &t) != 0) {
    TrkPrintf("ioctl(TIOCGSERIAL)\n");
    return 0;
  }
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (firmwareType == 0 || firmwareType == 1) {
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= firmwareType == 0 ? (B38400 | CRTSCTS) : B230400;
  }
  ioctl(port, TCFLSH, TCIOFLUSH);
  if (ioctl(port, TCSETS2, &t) != 0) {
    TrkPrintf("ioctl(TIOCGSERIAL)\n");
    return 0;
  }
  if (firmwareType != 0) return 1;
  // 1.5 Mbaud: the nominal 38400 stands for the port's base rate over the custom divisor.
  struct serial_struct ss;
  if (ioctl(port, TIOCGSERIAL, &ss) != 0) {
    TrkPrintf("ioctl(TIOCGSERIAL)\n");
    return 0;
  }
  ss.flags = (ss.flags & ~ASYNC_SPD_MASK) | ASYNC_SPD_CUST | ASYNC_LOW_LATENCY;
  // Half the rate is added to round to the nearest divisor: a base of 4000000 over 1500000 gives
  // 3, not 2.
  ss.custom_divisor = (ss.baud_base + CMGR_BAUD_FAST / 2) / CMGR_BAUD_FAST;
  if (ioctl(port, TIOCSSERIAL, &ss) != 0) {
    TrkPrintf("ioctl(TIOCGSERIAL)\n");
    return 0;
  }
  return 1;
}

// Waits in slices of CMGR_BYTE_WAIT_MS. With idleReturns a quiet first slice gives CMGR_READ_IDLE;
// once a byte has come the call waits for the rest. The kill flag, which may be null, is looked at
// only in quiet slices.
int cmgr_read_exact(int port, int count, uint8_t* buffer, int offset, int idleReturns,
                    const std::atomic<int>* kill) {
  int got = 0, failed = 0, lastError = 0;
  while (got < count) {
    struct pollfd pfd = {port, POLLIN, 0};
    int r = poll(&pfd, 1, CMGR_BYTE_WAIT_MS);
    if (r == 0 || (r < 0 && errno == EINTR)) {
      if (idleReturns && got == 0) return CMGR_READ_IDLE;
      if (kill && kill->load()) return CMGR_READ_FAIL;
      continue;
    }
    if (r < 0) return CMGR_READ_FAIL;
    ssize_t n = read(port, buffer + offset + got, size_t(count - got));
    if (n > 0) {
      got += int(n);
      continue;
    }
    // End of file leaves lastError at 0, which counts as a lasting failure. The error is judged
    // only at every 50000th failed read.
    lastError = n < 0 ? errno : 0;
    // A port that keeps failing has gone: end of file, a bad byte sequence or an I/O error
    // (the line hung up) ends the read; a passing error is read through.
    if (++failed % READS_PER_CHECK == 0 && lastError != EAGAIN && lastError != EINTR)
      return CMGR_READ_FAIL;
  }
  return CMGR_READ_OK;
}
