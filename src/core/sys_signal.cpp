// Fault and trap handlers. They run on a broken or interrupted thread, so they only do what is
// async-signal-safe: format into a static buffer with the helpers below, write with write(2),
// leave a marker for the audit counts, and (fatal) _exit. The audit layer adds the counts from
// the markers at the next safe point (SysSignalSafePoint), at start-up or once a frame.
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/core.h"
#include "core/hooks.h"

#define SIG_MARK_NAME "signal_marks"

// Paths the handlers use, resolved ahead of time: resolving under the root is not safe inside a
// handler. Two slots, switched atomically, so a refresh never hands a handler half a path.
struct SigPaths {
  char log[1024];
  char mark[1024];
};
static SigPaths g_paths[2];
static std::atomic<int> g_pathSlot{-1};
static std::atomic<long> g_gmtOffset{0};  // local time offset for the handler's time prefix
// No counting layer: the markers stay until one is installed.
static const SysSignalHooks kSignalDefaults = {
    .countFatal = nullptr,
    .countTrap = nullptr,
};
static SysSignalHooks g_sigHooks = kSignalDefaults;
static volatile sig_atomic_t g_termRequested;
static char g_dump[1024];  // the register dump buffer, shared by both handlers

static void RefreshPaths() {
  int slot = g_pathSlot.load() == 0 ? 1 : 0;
  SigPaths* p = &g_paths[slot];
  if (SysLogPath(p->log, sizeof(p->log)) < 0) p->log[0] = 0;
  char dir[1024];
  snprintf(dir, sizeof(dir), "%s", p->log);
  char* slash = strrchr(dir, '/');
  if (slash) slash[1] = 0;
  else dir[0] = 0;
  if (snprintf(p->mark, sizeof(p->mark), "%s%s", dir, SIG_MARK_NAME) >= int(sizeof(p->mark)))
    p->mark[0] = 0;
  time_t now = time(nullptr);
  struct tm tm;
  if (localtime_r(&now, &tm)) g_gmtOffset = tm.tm_gmtoff;
  g_pathSlot = slot;
}

// ---- async-signal-safe text helpers ----

struct SigText {
  char* buf;
  size_t size;
  size_t len;
};

static void Put(SigText* t, const char* s) {
  while (*s && t->len + 1 < t->size) t->buf[t->len++] = *s++;
  t->buf[t->len] = 0;
}

static void PutHex(SigText* t, unsigned long long v, int digits) {
  char tmp[17];
  for (int i = digits - 1; i >= 0; i--, v >>= 4) tmp[i] = "0123456789ABCDEF"[v & 15];
  tmp[digits] = 0;
  Put(t, tmp);
}

static void PutDec(SigText* t, long long v, int width) {
  char tmp[24];
  int i = 23;
  tmp[i] = 0;
  unsigned long long u = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
  do {
    tmp[--i] = char('0' + u % 10);
    u /= 10;
  } while (u && i > 1);
  while (23 - i < width && i > 1) tmp[--i] = '0';
  if (v < 0) tmp[--i] = '-';
  Put(t, tmp + i);
}

// The asctime form of the local time and ": ", from the offset cached at the last safe point.
static void PutTimePrefix(SigText* t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) ts.tv_sec = 0;
  long long s = (long long)ts.tv_sec + g_gmtOffset.load();
  long long days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  long long rem = s - days * 86400;
  int wday = int(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  // Days to a civil date (Howard Hinnant's algorithm).
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int day = int(doy - (153 * mp + 2) / 5 + 1);
  int month = int(mp < 10 ? mp + 3 : mp - 9);
  long long year = yoe + era * 400 + (month <= 2);
  Put(t, kDays[wday]);
  Put(t, " ");
  Put(t, kMonths[month - 1]);
  Put(t, day < 10 ? "  " : " ");
  PutDec(t, day, 0);
  Put(t, " ");
  PutDec(t, rem / 3600, 2);
  Put(t, ":");
  PutDec(t, rem / 60 % 60, 2);
  Put(t, ":");
  PutDec(t, rem % 60, 2);
  Put(t, " ");
  PutDec(t, year, 0);
  Put(t, ": ");
}

static void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// One log line: the time prefix and the text, appended with a single write.
static void SigLogLine(const char* text) {
  int slot = g_pathSlot.load();
  char line[1200];
  SigText t = {line, sizeof(line), 0};
  PutTimePrefix(&t);
  Put(&t, text);
  if (slot >= 0 && g_paths[slot].log[0]) {
    int fd = open(g_paths[slot].log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd >= 0) {
      WriteAll(fd, line, t.len);
      close(fd);
    }
  }
}

static void SigMark(char kind) {
  int slot = g_pathSlot.load();
  if (slot < 0 || !g_paths[slot].mark[0]) return;
  int fd = open(g_paths[slot].mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) return;
  WriteAll(fd, &kind, 1);
  close(fd);
}

const char* SysSignalName(int sig) {
  switch (sig) {
    case 3: return "SIGQUIT";
    case 4: return "SIGILL";
    case 6: return "SIGABRT";
    case 7: return "SIGBUS";
    case 8: return "SIGFPE";
    case 11: return "SIGSEGV";
    case 31: return "SIGSYS";
    default: return "<unknown>";
  }
}

// The x86-64 register set of the interrupted context, seven lines.
static void SigDumpRegisters(const ucontext_t* uc) {
  const greg_t* g = uc ? uc->uc_mcontext.gregs : nullptr;
  auto R = [g](int r) -> unsigned long long { return g ? (unsigned long long)g[r] : 0ull; };
  unsigned long long seg = R(REG_CSGSFS);
  unsigned cs = unsigned(seg & 0xffff), gs = unsigned((seg >> 16) & 0xffff);
  unsigned fs = unsigned((seg >> 32) & 0xffff), ss = unsigned((seg >> 48) & 0xffff);
  struct Quad {
    const char* names[4];
    int regs[4];
  };
  static const Quad kQuads[] = {
      {{"rdi", "rsi", "rbp", "rsp"}, {REG_RDI, REG_RSI, REG_RBP, REG_RSP}},
      {{"rbx", "rdx", "rcx", "rax"}, {REG_RBX, REG_RDX, REG_RCX, REG_RAX}},
      {{"r8", "r9", "r10", "r11"}, {REG_R8, REG_R9, REG_R10, REG_R11}},
      {{"r12", "r13", "r14", "r15"}, {REG_R12, REG_R13, REG_R14, REG_R15}},
  };
  SigText t = {g_dump, sizeof(g_dump), 0};
  Put(&t, "gs: "); PutHex(&t, gs, 4); Put(&t, " fs: "); PutHex(&t, fs, 4);
  Put(&t, " cs: "); PutHex(&t, cs, 4); Put(&t, " ss: "); PutHex(&t, ss, 4); Put(&t, "\n");
  SigLogLine(g_dump);
  for (const Quad& q : kQuads) {
    t.len = 0;
    for (int i = 0; i < 4; i++) {
      Put(&t, i ? " " : "");
      Put(&t, q.names[i]);
      Put(&t, ": ");
      PutHex(&t, R(q.regs[i]), 16);
    }
    Put(&t, "\n");
    SigLogLine(g_dump);
  }
  t.len = 0;
  Put(&t, "trap: "); PutDec(&t, (long long)R(REG_TRAPNO), 0);
  Put(&t, " err: "); PutDec(&t, (long long)R(REG_ERR), 0);
  Put(&t, " rip: "); PutHex(&t, R(REG_RIP), 16);
  Put(&t, " cs: "); PutHex(&t, cs, 4); Put(&t, "\n");
  SigLogLine(g_dump);
  t.len = 0;
  Put(&t, "flag: "); PutHex(&t, R(REG_EFL), 8);
  Put(&t, " SP: "); PutHex(&t, R(REG_RSP), 16);
  Put(&t, " ss: "); PutHex(&t, ss, 4);
  Put(&t, " cr2: "); PutHex(&t, R(REG_CR2), 16); Put(&t, "\n");
  SigLogLine(g_dump);
}

static void FatalHandler(int sig, siginfo_t*, void* context) {
  int saved = errno;
  SigMark('F');
  SigLogLine("********************************\n");
  char line[96];
  SigText t = {line, sizeof(line), 0};
  Put(&t, "  Received FATAL signal ");
  Put(&t, SysSignalName(sig));
  Put(&t, " (");
  PutDec(&t, sig, 0);
  Put(&t, ")\n");
  SigLogLine(line);
  SigLogLine("********************************\n");
  SigDumpRegisters(static_cast<const ucontext_t*>(context));
  SigLogLine("Program exiting...\n");
  errno = saved;
  _exit(255);
}

static void TrapHandler(int sig, siginfo_t*, void* context) {
  int saved = errno;
  SigMark('T');
  SigLogLine("*******************************\n");
  char line[96];
  SigText t = {line, sizeof(line), 0};
  Put(&t, "  Received TRAP signal SIGTRAP (");
  PutDec(&t, sig, 0);
  Put(&t, ") ***\n");
  SigLogLine(line);
  SigLogLine("*******************************\n");
  SigDumpRegisters(static_cast<const ucontext_t*>(context));
  SigLogLine("Program continuing...\n");
  errno = saved;
}

static void TermHandler(int) { g_termRequested = 1; }

static int Install(int sig, void (*fn)(int, siginfo_t*, void*), const char* name) {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sigemptyset(&sa.sa_mask);
  sa.sa_sigaction = fn;
  // On the alternate stack when one is set, so that an overflowed process stack is reported too.
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  if (sigaction(sig, &sa, nullptr) == 0) return 0;
  SysLog("xSysInit(): cannot install %s handler\n", name);
  return 1;
}

int SysInstallSignalHandlers() {
  RefreshPaths();
  static const struct {
    int sig;
    const char* name;
  } kFatal[] = {{SIGSEGV, "SIGSEGV"}, {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"}, {SIGBUS, "SIGBUS"},
                {SIGABRT, "SIGABRT"}, {SIGSYS, "SIGSYS"}, {SIGQUIT, "SIGQUIT"}};
  int failed = 0;
  for (const auto& f : kFatal) failed += Install(f.sig, FatalHandler, f.name);
  failed += Install(SIGTRAP, TrapHandler, "SIGTRAP");
  return failed;
}

int SysInstallTermHandlers() {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = TermHandler;
  // Any thread may take the signal: its blocking calls go on instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  int failed = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) failed += sigaction(sig, &sa, nullptr) != 0;
  return failed;
}

int SysTermRequested() { return g_termRequested != 0; }

void SysSetSignalHooks(const SysSignalHooks* hooks) {
  HookInstall(g_sigHooks, kSignalDefaults, hooks, &SysSignalHooks::countFatal,
              &SysSignalHooks::countTrap);
}

int SysSignalSafePoint() {
  RefreshPaths();
  if (!g_sigHooks.countFatal || !g_sigHooks.countTrap) return 0;  // keep them until counted
  const char* mark = g_paths[g_pathSlot.load()].mark;
  if (!mark[0] || access(mark, F_OK) != 0) return 0;
  // Take the file away first: a marker a handler writes meanwhile starts a new file.
  char taken[1100];
  snprintf(taken, sizeof(taken), "%s.taken", mark);
  if (rename(mark, taken) != 0) return 0;
  int added = 0;
  int fd = open(taken, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) {
      for (ssize_t i = 0; i < n; i++) {
        if (buf[i] == 'F') {
          g_sigHooks.countFatal();
          added++;
        } else if (buf[i] == 'T') {
          g_sigHooks.countTrap();
          added++;
        }
      }
    }
    close(fd);
  }
  unlink(taken);
  return added;
}
