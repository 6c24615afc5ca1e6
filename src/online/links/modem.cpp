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
#include "core/sys.h"
#include "online/online.h"

namespace {

constexpr char kVersion[] = "1a R";
const char* const kDevices[MODEM_DEVICE_COUNT] = {"/dev/sierra0", "/dev/sierra1", "/dev/sierra2"};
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
  // The unfinished reply, from its first byte (read stays 0).
  Ring rx;
  Ring tx;
  int32_t lineStart;  // where the line being read starts in rx
  int32_t dropping;   // the unfinished reply passed the buffer: dropped up to its final line
  int32_t skipLine;   // the line being read passed the buffer: dropped up to its line feed
  char sent[MODEM_TX_SIZE];
  int32_t sentHeld;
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
  m->lineStart = m->dropping = m->skipLine = m->sentHeld = 0;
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

// The modem's final result codes: a reply ends with the line that holds one. The kind of the
// reply is the kind of its final line.
struct FinalCode {
  const char* text;
  bool prefix;  // the line starts with the text; else it is the text
  int kind;     // ModemReplyKind
};
const FinalCode kFinalCodes[] = {
    {"OK", false, MODEM_KIND_OK},          {"ERROR", false, MODEM_KIND_ERROR},
    {"+CME ERROR:", true, MODEM_KIND_ERROR}, {"+CMS ERROR:", true, MODEM_KIND_ERROR},
    {"NO CARRIER", false, MODEM_KIND_OTHER}, {"CONNECT", false, MODEM_KIND_OTHER},
    {"CONNECT ", true, MODEM_KIND_OTHER},    {"BUSY", false, MODEM_KIND_OTHER},
    {"NO ANSWER", false, MODEM_KIND_OTHER},  {"NO DIALTONE", false, MODEM_KIND_OTHER},
};
constexpr int kNotFinal = 0;

// The kind of a line (without its line feed) that ends a reply, or kNotFinal.
int FinalKind(const char* line, int n) {
  while (n > 0 && line[n - 1] == '\r') n--;
  for (const FinalCode& c : kFinalCodes) {
    int len = int(strlen(c.text));
    if ((c.prefix ? n >= len : n == len) && !memcmp(line, c.text, size_t(len))) return c.kind;
  }
  return kNotFinal;
}

// The questions written and not yet answered, each ending in its carriage return. When they pass
// the buffer the oldest go: a modem that stays silent must not stop the newest being matched.
void SentAdd(ModemContext* m, const char* bytes, int n) {
  if (n > MODEM_TX_SIZE) {
    bytes += n - MODEM_TX_SIZE;
    n = MODEM_TX_SIZE;
  }
  while (m->sentHeld + n > MODEM_TX_SIZE) {
    const char* cr = static_cast<const char*>(memchr(m->sent, '\r', size_t(m->sentHeld)));
    int drop = cr ? int(cr - m->sent) + 1 : m->sentHeld + n - MODEM_TX_SIZE;
    memmove(m->sent, m->sent + drop, size_t(m->sentHeld - drop));
    m->sentHeld -= drop;
  }
  memcpy(m->sent + m->sentHeld, bytes, size_t(n));
  m->sentHeld += n;
}

void SentDrop(ModemContext* m, int n) {
  memmove(m->sent, m->sent + n, size_t(m->sentHeld - n));
  m->sentHeld -= n;
}

// Where the answer in text starts: at the echo of the oldest question it answers. Bytes before
// the echo (line noise, a stray line) belong to no question and are left out; questions older
// than the one answered went unanswered and are forgotten. Without an echo (echo off) the text
// is kept whole and the oldest question counts as answered.
int AnswerStart(ModemContext* m, const char* text, int n) {
  int from = 0;
  for (;;) {
    const char* cr = static_cast<const char*>(memchr(m->sent + from, '\r', size_t(m->sentHeld - from)));
    if (!cr) break;
    int end = int(cr - m->sent) + 1;
    const void* at = end - from > 1 ? memmem(text, size_t(n), m->sent + from, size_t(end - from)) : nullptr;
    if (at) {
      SentDrop(m, end);
      int start = int(static_cast<const char*>(at) - text);
      if (start > 0) SysLog("Modem: %d stray bytes before an answer dropped\n", start);
      return start;
    }
    from = end;
  }
  const char* cr = static_cast<const char*>(memchr(m->sent, '\r', size_t(m->sentHeld)));
  if (cr) SentDrop(m, int(cr - m->sent) + 1);
  return 0;
}

void HandOutReply(ModemContext* m, int kind) {
  Ring& r = m->rx;
  int start = AnswerStart(m, r.buf, r.held);
  int n = r.held - start;
  memcpy(m->reply, r.buf + start, size_t(n));
  m->reply[n] = 0;
  r.held = r.write = m->lineStart = 0;
  if (m->callback) m->callback(kind, m->reply, n);
  printf("%s \n", m->reply);
}

// The unfinished reply has no room left: it is dropped whole, with what is left of it up to its
// final line; the line being read stays, as it may be that final line, unless it alone fills
// the buffer.
void DropOverlong(ModemContext* m) {
  Ring& r = m->rx;
  if (!m->dropping) SysLog("Modem: a reply over %d bytes dropped\n", MODEM_REPLY_MAX);
  m->dropping = 1;
  m->overflow |= MODEM_OVERFLOW_RX;
  if (m->lineStart == 0) {
    m->skipLine = 1;
    r.held = 0;
  } else {
    r.held -= m->lineStart;
    memmove(r.buf, r.buf + m->lineStart, size_t(r.held));
  }
  r.write = r.held;
  m->lineStart = 0;
}

// Takes the bytes of one read: they are split into replies at their final lines, and each whole
// reply goes to the taker of that moment, oldest first. The bytes of an unfinished reply stay
// for the next read. Zero bytes are left out: every reader of a reply stops at one.
void RxTake(ModemContext* m, const char* bytes, int n) {
  Ring& r = m->rx;
  for (int i = 0; i < n && gModem == m; i++) {
    char c = bytes[i];
    if (c == 0) continue;
    if (m->skipLine) {
      if (c == '\n') m->skipLine = 0;
      continue;
    }
    if (r.held >= MODEM_REPLY_MAX) DropOverlong(m);
    if (m->skipLine) {
      if (c == '\n') m->skipLine = 0;
      continue;
    }
    r.buf[r.held++] = c;
    r.write = r.held;
    if (c != '\n') continue;
    int kind = FinalKind(r.buf + m->lineStart, r.held - m->lineStart - 1);
    if (kind == kNotFinal) {
      // A reply being dropped keeps only its line being read.
      if (m->dropping) r.held = r.write = 0;
      m->lineStart = r.held;
    } else if (m->dropping) {
      m->dropping = 0;
      r.held = r.write = m->lineStart = 0;
      AnswerStart(m, "", 0);
    } else {
      HandOutReply(m, kind);
    }
  }
}

void WriteStep(ModemContext* m) {
  Ring& t = m->tx;
  if (t.held == 0 || !PortOpen(m)) return;
  int run = t.size - t.read;
  if (run > t.held) run = t.held;
  ssize_t w = write(m->fd[0], t.buf + t.read, size_t(run));
  if (w > 0) {
    SentAdd(m, t.buf + t.read, int(w));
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
    RxTake(m, bytes, int(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    CloseAfterFailure(m);
  }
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
