// The Mitsubishi projector on the serial port "/dev/ttyD0" at 9600 8N1: short commands, each
// answered within 20 polls of 100 ms; a reply holding ":N\r" is a refusal.
#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cabinet/proj_local.h"
#include "core/root.h"

namespace {

// Drives the projector by writing a short text command to the port and polling for a reply that
// passes the test chosen for that command. MitsubishiOp maps an operation to Exchange, directly or
// through SetValue, Step or ColourMode; Exchange writes, gathers the pieces with ReadMore and lets
// Judge decide. They share the one descriptor in g_m, so MitsubishiOpen has to succeed first;
// without a descriptor an exchange fails at once.
const char* const kPorts[] = {"/dev/ttyD0"};

struct {
  int fd = -1;
  struct termios saved;
  char port[64];
  bool open;
} g_m;

enum { BRIGHT_MIN = 0, BRIGHT_MAX = 100, CONTRAST_MIN = -50, CONTRAST_MAX = 50, CMODE_TOGGLE = 4 };

bool Configure(int fd) {
  if (tcgetattr(fd, &g_m.saved) != 0) return false;
  struct termios t;
  // From a zeroed structure the line is raw: no echo, and no translation of the carriage return
  // that the reply tests look for. VMIN and VTIME are zero too, so a read does not wait.
  memset(&t, 0, sizeof t);
  t.c_cflag = CS8 | CREAD | CLOCAL;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  tcflush(fd, TCIOFLUSH);
  return true;
}

}  // namespace

int MitsubishiWrite(const char* text) {
  size_t n = strlen(text);
  return write(g_m.fd, text, n) == ssize_t(n) ? 0 : PROJ_FAIL;
}

int MitsubishiRead(char* buffer, int size) {
  if (!buffer || size < 1) return PROJ_FAIL;
  buffer[0] = 0;
  int room = size - 1 < PROJ_REPLY_MAX ? size - 1 : PROJ_REPLY_MAX;
  ssize_t got = read(g_m.fd, buffer, size_t(room));
  if (got < 0) return PROJ_FAIL;
  buffer[got] = 0;
  return int(got);
}

namespace {

// The reply so far, cut at 63 characters, one read further: a reply may come in pieces. -1 on a
// read error that ends the exchange; 0 when nothing came (or the error may pass).
int ReadMore(char* reply, int* len) {
  int got = MitsubishiRead(reply + *len, PROJ_REPLY_MAX - *len + 1);
  if (got < 0) return (errno == EBADF || errno == EISDIR || errno == EIO) ? -1 : 0;
  *len += got;
  return got;
}

// The order is fixed by the numbers 0 to 4 that MitsubishiJudgeReply takes and casts to this type.
enum Test { EQUALS, POWER, PROBE, NUMBER4, HOURS };

bool Number(const char* text, int* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (end == text) return false;
  *out = int(v);
  return true;
}

// Applies a command's success test to the reply: 1 with *value, 0 not yet, -1 failed.
int Judge(const char* cmd, const char* reply, Test test, int* value) {
  // Even a refusal proves that a projector is there, so the probe accepts it before the next line
  // turns it into a failure.
  if (test == PROBE && strstr(reply, ":N\r")) return *value = 0, 1;
  if (strstr(reply, ":N\r")) return -1;
  switch (test) {
    case EQUALS: return strcmp(reply, cmd) == 0 ? (*value = 0, 1) : 0;
    case POWER: case PROBE:
      if (!strcmp(reply, "00vP0\r")) return *value = 0, 1;
      // A probe gives 0 for on as well as off; only the power query tells them apart.
      if (!strcmp(reply, "00vP1\r")) return *value = test == PROBE ? 0 : 1, 1;
      return 0;
    case NUMBER4: {
      char key[5];
      memcpy(key, cmd, 4);
      key[4] = 0;
      // Without the wait for the carriage return, a partial 00QQ0 would be read as 0. Complete,
      // 00QQ030 with its carriage return gives 30 from offset 4.
      if (!strstr(reply, key) || !strchr(reply, '\r')) return 0;
      return Number(reply + 4, value) ? 1 : -1;
    }
    case HOURS: {
      int n = int(strlen(reply));
      if (n > PROJ_REPLY_MAX) return -1;  // replies are cut at 63 characters
      if (!strstr(reply, "00vLE") || n < 9 || reply[n - 1] != '\r') return 0;
      char digits[PROJ_REPLY_MAX + 1];
      // The five letters of the prefix and the last three characters are left out: 00vLE0123400
      // plus a carriage return has n = 13, so five digits, 01234, are copied and the result is
      // 1234.
      memcpy(digits, reply + 5, size_t(n - 8));
      digits[n - 8] = 0;
      return Number(digits, value) ? 1 : -1;
    }
  }
  return -1;
}

int Exchange(const char* cmd, Test test) {
  if (g_m.fd < 0 || MitsubishiWrite(cmd) < 0) return PROJ_FAIL;
  char reply[PROJ_REPLY_MAX + 1] = "";
  int len = 0;
  for (int pass = 0; pass < PROJ_POLLS; pass++) {
    int got = ReadMore(reply, &len);
    if (got < 0) return PROJ_FAIL;
    // Only an empty pass sleeps, so 20 silent passes take about two seconds; a pass that brings a
    // piece uses up a poll but is judged at once.
    if (got == 0) {
      ProjSleep(100);
      continue;
    }
    int value = 0;
    int j = Judge(cmd, reply, test, &value);
    if (j > 0) return value;
    if (j < 0) return PROJ_FAIL;
    if (len >= PROJ_REPLY_MAX) return PROJ_FAIL;
  }
  return PROJ_FAIL;
}

// Returns 0 when the projector echoes the command exactly. The width in the format is part of the
// command: 7 becomes 00QQ007 for brightness and 00PP+07 for contrast.
int SetValue(const char* format, int v, int lo, int hi) {
  if (v < lo || v > hi) return PROJ_FAIL;
  char cmd[32];
  snprintf(cmd, sizeof cmd, format, v);
  return Exchange(cmd, EQUALS);
}

int Step(const char* get, const char* setFormat, int lo, int hi, int dir) {
  int v = Exchange(get, NUMBER4);
  if (v == PROJ_FAIL) return PROJ_FAIL;
  // At the end of the range nothing is sent and the step still counts as done.
  if ((dir > 0 && v >= hi) || (dir < 0 && v <= lo)) return 0;
  return SetValue(setFormat, v + dir, lo, hi);
}

int ColourMode(int m) {
  // -1 asks for a toggle: a current 4 becomes 0, any other mode becomes 4.
  if (m == -1) {
    int now = Exchange("00CE\r", NUMBER4);
    if (now == PROJ_FAIL) return PROJ_FAIL;
    m = now == CMODE_TOGGLE ? 0 : CMODE_TOGGLE;
  }
  char cmd[32];
  snprintf(cmd, sizeof cmd, "00CE%d\r", m);
  return Exchange(cmd, EQUALS);
}

}  // namespace

int MitsubishiJudgeReply(const char* cmd, int test, const char* reply, int* value) {
  if (test < EQUALS || test > HOURS) return -1;
  return Judge(cmd, reply, Test(test), value);
}

int MitsubishiOpen() {
  MitsubishiClose();
  for (const char* port : kPorts) {
    char path[512];
    if (SysRootPath(port, path, sizeof path) < 0) continue;
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;
    printf("Found serial port %s!\n", port);
    if (!Configure(fd)) {
      close(fd);
      continue;
    }
    // Exchange works on g_m.fd, so the descriptor is stored before the probe; from here
    // MitsubishiClose, not a bare close, undoes the set-up and restores the saved settings.
    g_m.fd = fd;
    if (Exchange("00vP\r", PROBE) != PROJ_FAIL) {
      printf("Found Mitsubishi projector on serial port %s!\n", port);
      snprintf(g_m.port, sizeof g_m.port, "%s", port);
      g_m.open = true;
      return 0;
    }
    MitsubishiClose();
  }
  printf("Could not find Mitsubishi RS232 projector!\n");
  return PROJ_FAIL;
}

int MitsubishiClose() {
  if (g_m.fd >= 0) {
    tcsetattr(g_m.fd, TCSANOW, &g_m.saved);
    close(g_m.fd);
  }
  g_m.fd = -1;
  g_m.open = false;
  g_m.port[0] = 0;
  return 0;
}

int MitsubishiOp(int op, int v) {
  switch (op) {
    case PO_PROBE: return Exchange("00vP\r", PROBE);
    case PO_GET_POWER: return Exchange("00vP\r", POWER);
    case PO_POWER_ON: return Exchange("00!\r", EQUALS);
    case PO_POWER_OFF: return Exchange("00\"\r", EQUALS);
    case PO_GET_BRIGHT: return Exchange("00QQ\r", NUMBER4);
    case PO_SET_BRIGHT: return SetValue("00QQ%03d\r", v, BRIGHT_MIN, BRIGHT_MAX);
    case PO_BRIGHT_UP: return Step("00QQ\r", "00QQ%03d\r", BRIGHT_MIN, BRIGHT_MAX, 1);
    case PO_BRIGHT_DOWN: return Step("00QQ\r", "00QQ%03d\r", BRIGHT_MIN, BRIGHT_MAX, -1);
    case PO_BRIGHT_MIN: return BRIGHT_MIN;
    case PO_BRIGHT_MAX: return BRIGHT_MAX;
    case PO_GET_CONTRAST: return Exchange("00PP\r", NUMBER4);
    case PO_SET_CONTRAST: return SetValue("00PP%+03d\r", v, CONTRAST_MIN, CONTRAST_MAX);
    case PO_CONTRAST_UP: return Step("00PP\r", "00PP%+03d\r", CONTRAST_MIN, CONTRAST_MAX, 1);
    case PO_CONTRAST_DOWN: return Step("00PP\r", "00PP%+03d\r", CONTRAST_MIN, CONTRAST_MAX, -1);
    case PO_CONTRAST_MIN: return CONTRAST_MIN;
    case PO_CONTRAST_MAX: return CONTRAST_MAX;
    case PO_KEY_MIN: case PO_KEY_MAX: return PROJ_FAIL;  // no keystone: the link closes
    case PO_LAMP_NORMAL: return Exchange("00LM0\r", EQUALS);
    case PO_LAMP_LOW: return Exchange("00LM1\r", EQUALS);
    case PO_GET_LAMP_MODE: return Exchange("00LM\r", NUMBER4);
    case PO_GET_LAMP_HOURS: return Exchange("00vLE\r", HOURS);
    case PO_SET_CMODE: return ColourMode(v);
    case PO_GET_CMODE: return Exchange("00CE\r", NUMBER4);
    default: return 0;  // keystone, automatic keystone and the error code: nothing to ask
  }
}
