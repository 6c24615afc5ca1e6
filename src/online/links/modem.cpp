// The modem's serial driver: the port at 115200 8N1 raw, the two rings and the poll that moves
// bytes between them and the port and hands out each complete reply.
#include "online/links/modem.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "core/root.h"
#include "online/online.h"

namespace {

constexpr char kVersion[] = "1a R";
const char* const kDevices[MODEM_DEVICE_COUNT] = {"/dev/sierra0", "/dev/sierra1", "/dev/sierra2"};
constexpr char kOk[] = "OK";
constexpr char kError[] = "ERROR";
constexpr int kPathMax = 512;
constexpr int kModeStart = 1;

struct Ring {
  char* buf;
  int size;
  int write;
  int held;
  int read;
};

struct ModemContext {
  uint32_t flags;
  uint32_t errorFlags;
  int32_t device;
  int32_t mode;
  int32_t baud;
  int32_t noDevice;
  int32_t overflow;
  int32_t overflowMore;  // cleared with the overflow flags
  char reply[MODEM_RX_SIZE];
  Ring rx;
  Ring tx;
  int32_t complete;
  int fd[2];
  struct termios saved[2];
  pthread_t worker;
  int workerSet;
  ModemResultFn callback;
  int retry;
};

ModemContext gContext;
ModemContext* gModem;  // null until ModemInit

bool PortOpen(const ModemContext* m) { return m->fd[0] >= 0; }

void ResetPositions(ModemContext* m) {
  m->rx.write = m->rx.held = m->rx.read = 0;
  m->tx.write = m->tx.held = m->tx.read = 0;
  m->complete = 0;
}

void CloseDevice(ModemContext* m) {
  if (m->noDevice) return;
  for (int i = 0; i < 2; i++) {
    if (m->fd[i] < 0) continue;
    // Leave the line up for whoever opens it next.
    m->saved[i].c_cflag &= ~tcflag_t(HUPCL);
    tcsetattr(m->fd[i], TCSANOW, &m->saved[i]);
    close(m->fd[i]);
    m->fd[i] = -1;
  }
}

int OpenDevice(ModemContext* m) {
  char path[kPathMax];
  if (SysRootPath(kDevices[m->device], path, sizeof path) < 0) return MODEM_FAIL;
  int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return MODEM_FAIL;
  struct termios t;
  if (tcgetattr(fd, &m->saved[0]) != 0) {
    close(fd);
    return MODEM_FAIL;
  }
  t = m->saved[0];
  t.c_iflag = 0;
  t.c_oflag = 0;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~tcflag_t(PARENB | CSTOPB | CSIZE | CRTSCTS | HUPCL);
  t.c_cflag |= CS8;
  t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ISIG);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    close(fd);
    return MODEM_FAIL;
  }
  tcflush(fd, TCIOFLUSH);
  m->fd[0] = fd;
  return MODEM_OK;
}

int PortOpenNow(ModemContext* m) {
  if (m->noDevice || m->device < 0 || m->device >= MODEM_DEVICE_COUNT) return MODEM_OK;
  if (OpenDevice(m) != MODEM_OK) {
    CloseDevice(m);
    return MODEM_FAIL;
  }
  ResetPositions(m);
  return MODEM_OK;
}

void CloseAfterFailure(ModemContext* m) {
  CloseDevice(m);
  m->retry = MODEM_RETRY_POLLS;
}

// Adds bytes to the receive ring. When they pass its size the oldest bytes make room: the ring
// always holds the newest ones, so a reply's ending is never lost to its overlong middle.
void RxAdd(ModemContext* m, const char* bytes, int n) {
  Ring& r = m->rx;
  if (n >= r.size) {
    bytes += n - r.size;
    n = r.size;
  }
  for (int i = 0; i < n; i++) {
    r.buf[r.write] = bytes[i];
    r.write = (r.write + 1) % r.size;
  }
  r.held += n;
  if (r.held > r.size) {
    r.held = r.size;
    m->overflow |= MODEM_OVERFLOW_RX;
  }
  r.read = (r.write - r.held + r.size) % r.size;
}

// A carriage return and line feed followed by "OK" or "ERROR", all within this read.
bool ReadEndsReply(const char* bytes, int n) {
  const int ok = int(sizeof kOk) - 1, err = int(sizeof kError) - 1;
  for (int i = 0; i + 1 < n; i++) {
    if (bytes[i] != '\r' || bytes[i + 1] != '\n') continue;
    const char* at = bytes + i + 2;
    int left = n - i - 2;
    if ((left >= ok && !memcmp(at, kOk, size_t(ok))) || (left >= err && !memcmp(at, kError, size_t(err))))
      return true;
  }
  return false;
}

void WriteStep(ModemContext* m) {
  Ring& t = m->tx;
  if (t.held == 0 || !PortOpen(m)) return;
  int run = t.size - t.read;
  if (run > t.held) run = t.held;
  ssize_t w = write(m->fd[0], t.buf + t.read, size_t(run));
  if (w > 0) {
    t.read = (t.read + int(w)) % t.size;
    t.held -= int(w);
  } else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    m->errorFlags |= MODEM_ERR_WRITE;
  }
}

void ReadStep(ModemContext* m) {
  if (m->retry > 0) {
    m->retry--;
    return;
  }
  if (!PortOpen(m) && !m->noDevice && PortOpenNow(m) != MODEM_OK) {
    CloseAfterFailure(m);
    return;
  }
  if (!PortOpen(m)) return;
  char bytes[MODEM_READ_CHUNK];
  ssize_t got = read(m->fd[0], bytes, sizeof bytes);
  if (got > 0) {
    RxAdd(m, bytes, int(got));
    if (ReadEndsReply(bytes, int(got))) m->complete++;
  } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    CloseAfterFailure(m);
  }
}

void HandOutReply(ModemContext* m) {
  Ring& r = m->rx;
  // Past 4095 characters the oldest go, as in the ring: the reply keeps its ending.
  int skip = r.held > MODEM_REPLY_MAX ? r.held - MODEM_REPLY_MAX : 0;
  r.read = (r.read + skip) % r.size;
  r.held -= skip;
  int n = 0;
  for (; r.held > 0; r.held--) {
    m->reply[n++] = r.buf[r.read];
    r.read = (r.read + 1) % r.size;
  }
  m->reply[n] = 0;
  m->complete = 0;
  // The text may hold a zero byte from the line: the kinds look at what a reader of it sees.
  int kind = strstr(m->reply, kOk) ? MODEM_KIND_OK : strstr(m->reply, kError) ? MODEM_KIND_ERROR : MODEM_KIND_OTHER;
  if (m->callback) m->callback(kind, m->reply, n);
  printf("%s \n", m->reply);
}

}  // namespace

int ModemInit() {
  ModemContext* m = &gContext;
  if (gModem) {
    MemFree(gModem->rx.buf);
    MemFree(gModem->tx.buf);
  }
  gModem = nullptr;
  memset(m, 0, sizeof *m);
  m->fd[0] = m->fd[1] = -1;
  m->rx.buf = static_cast<char*>(MemAlloc(MODEM_RX_SIZE));
  if (!m->rx.buf) return MODEM_NO_MEMORY;
  m->tx.buf = static_cast<char*>(MemAlloc(MODEM_TX_SIZE));
  if (!m->tx.buf) {
    MemFree(m->rx.buf);
    m->rx.buf = nullptr;
    return MODEM_NO_MEMORY;
  }
  m->rx.size = MODEM_RX_SIZE;
  m->tx.size = MODEM_TX_SIZE;
  m->device = MODEM_DEFAULT_DEVICE;
  m->mode = kModeStart;
  m->baud = MODEM_BAUD;
  gModem = m;
  return MODEM_OK;
}

// A port that cannot be opened now is retried by the poll.
int ModemOpen() {
  if (!gModem) return MODEM_FAIL;
  gModem->flags = gModem->errorFlags = 0;
  gModem->overflow = gModem->overflowMore = 0;
  PortOpenNow(gModem);
  return MODEM_OK;
}

void ModemClose() {
  if (!gModem) return;
  CloseDevice(gModem);
  if (gModem->workerSet) {
    pthread_cancel(gModem->worker);
    gModem->workerSet = 0;
  }
}

// The port always runs at 115200; the rate asked for is only kept.
int ModemReopen(int device, int baud) {
  if (!gModem) return MODEM_NO_CONTEXT;
  gModem->device = device;
  gModem->baud = baud;
  if (!PortOpen(gModem)) return MODEM_OK;
  CloseDevice(gModem);
  return PortOpenNow(gModem);
}

void ModemSetFlag(int on) {
  if (!gModem) return;
  if (on) gModem->flags |= 1u;
  else gModem->flags &= ~1u;
}

void ModemSetNoDevice(int on) {
  if (gModem) gModem->noDevice = on;
}

int ModemQueueBytes(const void* bytes, int length) {
  if (!gModem) return MODEM_NO_CONTEXT;
  Ring& t = gModem->tx;
  if (length < 0 || (length > 0 && !bytes)) return MODEM_FAIL;
  if (length > t.size - t.held) return MODEM_SEND_FULL;
  const char* b = static_cast<const char*>(bytes);
  for (int i = 0; i < length; i++) {
    t.buf[t.write] = b[i];
    t.write = (t.write + 1) % t.size;
  }
  t.held += length;
  return MODEM_OK;
}

int ModemLoop() {
  if (!gModem) return MODEM_NO_CONTEXT;
  WriteStep(gModem);
  ReadStep(gModem);
  if (gModem->complete > 0) HandOutReply(gModem);
  return MODEM_OK;
}

ModemResultFn ModemHandler() { return gModem ? gModem->callback : nullptr; }

int ModemOp(ModemRequest* request) {
  if (!request) return MODEM_BAD_OP;
  switch (request->op) {
    case MODEMOP_VERSION: {
      // The caller hands a writable buffer through the request's pointer.
      char* out = static_cast<char*>(const_cast<void*>(request->data));
      if (!out || request->length <= 0) return MODEM_OK;
      snprintf(out, size_t(request->length), "%s", kVersion);
      return MODEM_OK;
    }
    case MODEMOP_SETHANDLER: {
      if (!gModem) return MODEM_NO_CONTEXT;
      // Null: the reply list's own callback.
      ModemResultFn fn = reinterpret_cast<ModemResultFn>(const_cast<void*>(request->data));
      gModem->callback = fn ? fn : ModemResultCallback;
      return MODEM_OK;
    }
    case MODEMOP_SEND: return ModemQueueBytes(request->data, request->length);
    case MODEMOP_ISOPEN:
      if (!gModem) return MODEM_NO_CONTEXT;
      return PortOpen(gModem) ? MODEM_OK : MODEM_NOT_OPEN;
    default: return MODEM_BAD_OP;
  }
}

ModemStatus ModemGetStatus() {
  ModemStatus s{};
  if (!gModem) return s;
  s.hasContext = 1;
  s.open = PortOpen(gModem) ? 1 : 0;
  s.errorFlags = gModem->errorFlags;
  s.overflowFlags = uint32_t(gModem->overflow);
  s.rxHeld = gModem->rx.held;
  s.txHeld = gModem->tx.held;
  s.retryCountdown = gModem->retry;
  return s;
}

int ModemPeekReceived(char* out, int size) {
  if (!gModem || !out || size <= 0) return 0;
  const Ring& r = gModem->rx;
  int n = r.held < size ? r.held : size;
  for (int i = 0; i < n; i++) out[i] = r.buf[(r.read + i) % r.size];
  return n;
}

// Forgets the context after the client layer has closed the port.
void ModemFree() {
  if (!gModem) return;
  ModemClose();
  MemFree(gModem->rx.buf);
  MemFree(gModem->tx.buf);
  gModem->rx.buf = gModem->tx.buf = nullptr;
  gModem = nullptr;
}
