// The serial card reader (type 0): its port, its command frames with the acknowledgement, the
// track length and data queries, and the reader thread that arms the reader, follows card in and
// card out frames and re-arms it after a swipe. The thread stops at its waits and reads once
// close asks it to (a read returns within half a second).
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cabinet/card_local.h"
#include "core/root.h"

namespace {

// Talks to the reader in strict turns: a framed command goes out, the acknowledgement comes back,
// and for track queries the data follow it. The thread's read loop sorts what arrives into card
// in, card out and silence. A card-out frame triggers the track queries, while silence is used for
// main-thread requests and the stepwise re-arming. Failed mode requests only leave a bit in the
// error word and do not stop the thread.
const uint8_t kAck[6] = {0x24, 0x00, 0x02, 0x90, 0x00, 0xB6};
// A data reply carries 9 bytes before the track and 3 after it, which makes the 12 of DATA_EXTRA.
enum { ACK_LEN = 6, LEN_REPLY = 12, LEN_MARK_AT = 9, LEN_MARK = 0x9F, LEN_AT = 10, DATA_AT = 9,
       DATA_EXTRA = 12, PIECE = 32, FRAME_LEN = 6, FRAME_KIND_AT = 3, FRAME_KIND = 0x64,
       FRAME_EVENT_AT = 4, FRAME_IN = 0xA0, FRAME_OUT = 0xA1 };

// Entry 0 of the table is a filler so that a request's number is its index. Requests 1 and 2 share
// one fail bit, 3 and 4 another.
struct Request {
  uint8_t cmd[6];
  int n;
  uint32_t failBit;
};
// Requests 1 to 5: the reader modes and the set-up.
const Request kRequests[6] = {
    {{0}, 0, 0},
    {{0x1B, 0x30, 0x00, 0x00, 0x01, 0x00}, 6, CARD_E_MODE1},
    {{0x1B, 0x30, 0x00, 0x00, 0x01, 0x01}, 6, CARD_E_MODE1},
    {{0x1B, 0x30, 0x00, 0x01, 0x01, 0x00}, 6, CARD_E_MODE2},
    {{0x1B, 0x30, 0x00, 0x01, 0x01, 0x01}, 6, CARD_E_MODE2},
    {{0x1B, 0xC0, 0x00, 0x30, 0x00}, 5, CARD_E_SETUP},
};
const uint8_t kCardIn[5] = {0x1A, 0x12, 0x00, 0x00, 0x00};

speed_t Speed(int baud) {
  if (baud == 9600) return B9600;
  if (baud == 19200) return B19200;
  // Any other rate, 4800 for instance, ends up as 115200.
  return B115200;
}

int Send(CardReader* r, const uint8_t* cmd, int n) {
  int len = CardFrame(r->tx, cmd, n);
  // Left-over input is dropped first, or an older reply could be taken for this command's
  // acknowledgement.
  tcflush(r->fd, TCIFLUSH);
  return write(r->fd, r->tx, size_t(len)) == len ? 0 : -1;
}

// Reads until `want` bytes arrived or a read returns nothing; the count read.
int ReadUpTo(CardReader* r, uint8_t* into, int want, int piece) {
  int got = 0;
  while (got < want && !r->stop) {
    // Small pieces let the stop flag be seen between reads: 66 bytes in pieces of 32 are asked for
    // as 32, 32 and 2.
    int ask = want - got < piece ? want - got : piece;
    ssize_t n = read(r->fd, into + got, size_t(ask));
    if (n <= 0) break;
    got += int(n);
  }
  return got;
}

bool Acked(const uint8_t* reply, int got) { return got >= ACK_LEN && memcmp(reply, kAck, ACK_LEN) == 0; }

void RequestN(CardReader* r, int k) {
  const Request& q = kRequests[k];
  if (Send(r, q.cmd, q.n) < 0 || !Acked(r->rx, ReadUpTo(r, r->rx, ACK_LEN, ACK_LEN))) r->error |= q.failBit;
}

void CardInCommand(CardReader* r) {
  // The answer is read though not judged; left in the port, it would be taken for a card frame by
  // the thread's loop.
  if (Send(r, kCardIn, sizeof kCardIn) == 0) ReadUpTo(r, r->rx, ACK_LEN, ACK_LEN);
}

int TrackLength(CardReader* r, int t) {
  uint8_t cmd[5] = {0x1A, 0x13, 0x00, uint8_t(t), 0x00};
  if (Send(r, cmd, 5) < 0) return -1;
  CardWait(r, 100);
  int got = ReadUpTo(r, r->rx, LEN_REPLY, LEN_REPLY);
  if (got < LEN_REPLY || !Acked(r->rx, got) || r->rx[LEN_MARK_AT] != LEN_MARK) return -1;
  int len = r->rx[LEN_AT];
  // The length comes from the device, so it must fit both the 128-byte track area and, with its 12
  // extra bytes, the receive area.
  if (len > CARD_TRACK_AREA || len + DATA_EXTRA > CARD_AREA) {
    CardLogCallback("track %d length %d does not fit\n", t, len);
    return -1;
  }
  r->trackLen[t - 1] = uint8_t(len);
  return len;
}

int TrackData(CardReader* r, int t, int len) {
  // Cleared first so that nothing of the previous card remains if the query fails.
  memset(r->track[t - 1], 0, CARD_TRACK_AREA);
  uint8_t cmd[6] = {0x1A, 0x14, 0x00, uint8_t(t), 0x00, uint8_t(len)};
  if (Send(r, cmd, 6) < 0) return -1;
  CardWait(r, 100);
  int got = ReadUpTo(r, r->rx, len + DATA_EXTRA, PIECE);
  // The three trailing bytes are asked for but not required. For a length of 54, 66 bytes are
  // requested, 63 suffice, and bytes 9 to 62 are copied.
  if (got <= 0 || !Acked(r->rx, got) || got < DATA_AT + len) return -1;
  memcpy(r->track[t - 1], r->rx + DATA_AT, size_t(len));
  return 0;
}

bool ReadTrack(CardReader* r, int t) { return CardReadTrack(r, t); }

struct Arming {
  int pending = 0, rearm = 0, settle = 0;
};

// Runs only after a read that timed out empty, because each command sent here flushes the input
// and would discard a card frame on its way.
void Quiet(CardReader* r, Arming* a) {
  uint32_t req = r->request.load();
  if ((req & CARD_REQ_FLUSH) && !(r->status & CARD_ST_FLUSHED)) {
    tcflush(r->fd, TCIOFLUSH);
    r->ringFill = r->ringWrite = r->ringRead = 0;
    r->status |= CARD_ST_FLUSHED;
  } else if (!(req & CARD_REQ_FLUSH)) {
    r->status &= ~CARD_ST_FLUSHED;
  }
  if ((req & CARD_REQ_SETUP) && !(r->status & CARD_ST_SETUP)) {
    RequestN(r, 5);
    r->status |= CARD_ST_SETUP;
  } else if (!(req & CARD_REQ_SETUP)) {
    r->status &= ~CARD_ST_SETUP;
  }
  if (a->pending) {
    // Re-arming takes one step per silent pass: requests 2 and 4 now, then 4, 3 and 4 as rearm
    // counts 3, 2, 1, and finally 1 and 4 once settle runs out.
    a->pending = 0, a->settle = 0, a->rearm = 3;
    RequestN(r, 2);
    RequestN(r, 4);
  } else if (a->rearm > 0) {
    RequestN(r, (a->rearm & 1) ? 4 : 3);
    if (--a->rearm == 0) a->settle = 1;
  } else if (a->settle > 0) {
    if (--a->settle == 0) RequestN(r, 1), RequestN(r, 4);
  }
}

void CardIn(CardReader* r) {
  // The old track bits go before the card counts as present; otherwise they would be examined as
  // the new card's data when it leaves.
  r->status &= ~(CARD_ST_T1 | CARD_ST_T2 | CARD_ST_FAILED);
  r->status |= CARD_ST_PRESENT;
  r->error &= ~CARD_E_FLUSH_INPUT;
  RequestN(r, 2);
  RequestN(r, 3);
  CardInCommand(r);
}

void CardOut(CardReader* r, Arming* a) {
  // A card-out without a card-in before it has no swipe to read, so the input is flushed and
  // re-arming is scheduled.
  if (!(r->status & CARD_ST_PRESENT)) {
    r->error |= CARD_E_FLUSH_INPUT;
    a->pending = 1;
    return;
  }
  // Cleared before the queries so that CardLoop can report the removal and begin to await the
  // tracks.
  r->status &= ~CARD_ST_PRESENT;
  if (!CardWait(r, 200)) return;
  bool t1 = ReadTrack(r, 1);
  // Set only after the length and data are stored, since CardLoop reads both as soon as it sees
  // the bit.
  if (t1) r->status |= CARD_ST_T1;
  else r->status &= ~CARD_ST_T1;
  if (!CardWait(r, 200)) return;
  bool t2 = ReadTrack(r, 2);
  if (t2) r->status |= CARD_ST_T2;
  else r->status &= ~CARD_ST_T2;
  if (!t1 && !t2) {
    r->status |= CARD_ST_FAILED;
    a->pending = 1;
  } else {
    RequestN(r, 1);
    RequestN(r, 4);
  }
}

}  // namespace

bool CardReadTrack(CardReader* r, int t) {
  int len = TrackLength(r, t);
  return len > 0 && TrackData(r, t, len) == 0;
}

// The caller's buffer needs n + 4 bytes, and the XOR includes the leading 'B'. Request 1 becomes
// 42 00 06 1B 30 00 00 01 00 6E, 10 bytes.
int CardFrame(uint8_t* out, const uint8_t* cmd, int n) {
  out[0] = 'B';
  // The length counts the command bytes (the frames the reader takes: 1B 30 .. is "00 06").
  out[1] = uint8_t(n >> 8);
  out[2] = uint8_t(n);
  memcpy(out + 3, cmd, size_t(n));
  uint8_t x = 0;
  for (int i = 0; i < n + 3; i++) x ^= out[i];
  out[n + 3] = x;
  return n + 4;
}

int CardSerialOpen(CardReader* r) {
  char dev[32], path[512];
  // Ports count from 1 and devices from 0, so port 3 opens /dev/ttyS2.
  snprintf(dev, sizeof dev, "/dev/ttyS%u", unsigned(r->port - 1));
  if (r->port < 1 || SysRootPath(dev, path, sizeof path) < 0) return CARD_ERR_OPEN;
  int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return CARD_ERR_OPEN;
  tcgetattr(fd, &r->saved);
  struct termios t;
  memset(&t, 0, sizeof t);
  t.c_cflag = CLOCAL | CREAD | CS8;
  cfsetispeed(&t, Speed(r->baud));
  cfsetospeed(&t, Speed(r->baud));
  t.c_iflag = IGNPAR;
  // With no minimum and a timer of 5 tenths, a read returns 0 after half a second of silence. The
  // thread relies on this to notice a stop and to do its quiet work.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  tcflush(fd, TCIFLUSH);
  tcsetattr(fd, TCSANOW, &t);
  r->fd = fd;
  CardWait(r, 250);
  return 0;
}

void CardSerialClose(CardReader* r) {
  if (r->fd < 0) return;
  tcsetattr(r->fd, TCSANOW, &r->saved);
  close(r->fd);
  // Marks the port closed, so a second close does nothing.
  r->fd = -1;
}

void SCRcardThread(CardReader* r) {
  RequestN(r, 1);
  if (!CardWait(r, 200)) return;
  RequestN(r, 3);
  if (!CardWait(r, 500)) return;
  RequestN(r, 4);
  RequestN(r, 5);
  Arming a;
  uint8_t frame[FRAME_LEN] = {};
  while (!r->stop) {
    if (r->error & CARD_E_FLUSH_INPUT) {
      tcflush(r->fd, TCIFLUSH);
      r->error &= ~CARD_E_FLUSH_INPUT;
    }
    ssize_t n = read(r->fd, frame, FRAME_LEN);
    // A read may return part of a frame, so the rest is collected before the bytes are judged.
    if (n > 0 && n < FRAME_LEN) n += ReadUpTo(r, frame + n, FRAME_LEN - int(n), FRAME_LEN);
    if (r->stop) break;
    if (n == 0) {
      Quiet(r, &a);
      continue;
    }
    if (n < 0) {
      // These errors end the thread; running then turns false, but the thread still has to be
      // joined by a close.
      if (errno == EBADF || errno == EISDIR || errno == EIO) break;
      if (!CardWait(r, 500)) break;
    }
    if (frame[FRAME_KIND_AT] != FRAME_KIND) continue;
    if (frame[FRAME_EVENT_AT] == FRAME_IN) CardIn(r);
    else if (frame[FRAME_EVENT_AT] == FRAME_OUT) CardOut(r, &a);
  }
  r->running = false;
}
