// The JAMMA board's serial link: the two ports tried in order at 115200 8N1 raw, the probe that
// waits for steady version and status replies, and moving bytes between the port and the rings.
// The probe waits on poll() in short slices, so a silent port fails within about a second and
// never spins.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "cabinet/jamma_local.h"
#include "core/base/thread.h"
#include "core/root.h"
#include "core/sys.h"

namespace {

const char* const kPorts[] = {"/dev/ttyS0", "/dev/ttyF0"};

enum {
  PROBE_SLICE_MS = 10,     // one pass waits at most this long for bytes
  PROBE_PASSES = 100,      // about a second in all
  PROBE_REQUEUE = 10,      // the requests go out again every this many quiet passes
  PROBE_STEADY = 10,       // the same reply more than this many times in a row
  PROBE_BUFFER = 256,
  CLOSE_WRITE_TRIES = 10,
};

const char kProbeRequests[] = "\ns\r\n\r\nv\r\n\r";

int SetRaw(int fd, struct termios* saved) {
  if (tcgetattr(fd, saved) != 0) return -1;
  struct termios t = *saved;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return -1;
  tcflush(fd, TCIOFLUSH);
  return 0;
}

// Scans the probe's received text for complete 'v' and 's' lines.
struct ProbeState {
  char buf[PROBE_BUFFER];
  int len;
  int version, versionRun, dip, dipRun;
  bool gotV, gotS;
};

void ProbeLine(ProbeState* p, const char* line, int len) {
  uint8_t m[8];
  int n = JammaDecodeHex(line + 1, len - 1, m, 8);
  if (line[0] == 'v' && n == JAMMA_VERSION_LEN - 1) {
    int v = m[0] << 8 | m[1];
    p->versionRun = v == p->version ? p->versionRun + 1 : 1;
    p->version = v;
    p->gotV = true;
  } else if (line[0] == 's' && n == JAMMA_STATUS_LEN - 1) {
    int d = ~m[JAMMA_STATUS_DIP_BYTE - 1] & 0xFF;
    p->dipRun = d == p->dip ? p->dipRun + 1 : 1;
    p->dip = d;
    p->gotS = true;
  }
}

void ProbeScan(ProbeState* p) {
  int start = -1, keep = 0;
  for (int i = 0; i < p->len; i++) {
    if (p->buf[i] == '\n') start = i + 1, keep = i;
    else if (p->buf[i] == '\r' && start >= 0) {
      if (i > start) ProbeLine(p, p->buf + start, i - start);
      start = -1, keep = i + 1;
    }
  }
  if (start < 0 && keep < p->len) keep = p->len;  // bytes outside a line
  memmove(p->buf, p->buf + keep, size_t(p->len - keep));
  p->len -= keep;
  if (p->len >= PROBE_BUFFER - 1) p->len = 0;  // a line too long for a reply
}

}  // namespace

int JammaProbe(int fd, int* version, int* dip) {
  ProbeState p = {};
  p.version = p.dip = -1;
  int quiet = PROBE_REQUEUE;
  for (int pass = 0; pass < PROBE_PASSES; pass++) {
    if (quiet >= PROBE_REQUEUE || (p.gotV && p.gotS)) {
      if (write(fd, kProbeRequests, sizeof kProbeRequests - 1) < 0 && errno != EAGAIN) return -1;
      quiet = 0;
      p.gotV = p.gotS = false;
    }
    struct pollfd pfd = {fd, POLLIN, 0};
    int r = poll(&pfd, 1, PROBE_SLICE_MS);
    if (r <= 0 || !(pfd.revents & POLLIN)) {
      quiet++;
      if (r < 0 && errno != EINTR) return -1;
      continue;
    }
    ssize_t got = read(fd, p.buf + p.len, size_t(PROBE_BUFFER - 1 - p.len));
    if (got <= 0) {
      quiet++;
      continue;
    }
    p.len += int(got);
    ProbeScan(&p);
    if (p.versionRun > PROBE_STEADY && p.dipRun > PROBE_STEADY) {
      *version = p.version;
      *dip = p.dip;
      return 0;
    }
  }
  return -1;
}

int JammaSerialOpen(JammaBoard* b) {
  for (const char* port : kPorts) {
    char path[512];
    if (SysRootPath(port, path, sizeof path) < 0) continue;
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    struct termios saved;
    int version = 0, dip = 0;
    if (SetRaw(fd, &saved) == 0 && JammaProbe(fd, &version, &dip) == 0) {
      SysJammaLog("Found JAMMA (ver = 0x%04X, dip = 0x%02X)\n", unsigned(version), unsigned(dip));
      tcflush(fd, TCIFLUSH);
      b->fd = fd;
      b->saved = saved;
      b->haveSaved = true;
      return 0;
    }
    tcsetattr(fd, TCSANOW, &saved);
    close(fd);
  }
  return JAMMA_ERR_NO_PORT;
}

void JammaSerialClose(JammaBoard* b) {
  if (b->fd < 0) return;
  for (int i = 0; i < CLOSE_WRITE_TRIES && b->txFill > 0; i++) {
    if (JammaSerialWrite(b) < 0) break;
    if (b->txFill > 0) SleepMs(1);
  }
  if (b->haveSaved) tcsetattr(b->fd, TCSANOW, &b->saved);
  close(b->fd);
  b->fd = -1;
  b->haveSaved = false;
}

int JammaSerialWrite(JammaBoard* b) {
  if (b->fd < 0 || b->txFill == 0) return 0;
  ssize_t w = write(b->fd, b->tx, size_t(b->txFill));
  if (w < 0) {
    if (errno == EAGAIN || errno == EINTR) return 0;
    b->errors |= JAMMA_E_WRITE;
    return -1;
  }
  memmove(b->tx, b->tx + w, size_t(b->txFill - w));
  b->txFill -= int(w);
  return int(w);
}

int JammaSerialRead(JammaBoard* b) {
  int room = JAMMA_RX_RING - b->rxFill;
  if (room <= 0) {
    b->errors |= JAMMA_E_OVERFLOW;
    return 0;
  }
  if (b->fd < 0) return 0;
  if (room > JAMMA_READ_MAX) room = JAMMA_READ_MAX;
  ssize_t got = read(b->fd, b->rx + b->rxFill, size_t(room));
  if (got <= 0) return 0;
  b->rxFill += int(got);
  return int(got);
}

void JammaSerialFlush(JammaBoard* b) {
  if (b->fd >= 0) tcflush(b->fd, TCIOFLUSH);
}
