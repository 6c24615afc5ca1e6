// The gun status word, its diagnostic text, the tracker's shared settings and the seams of time,
// sleep and console every tracker thread goes through.
#include <sys/time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/base/thread.h"
#include "gunshell/tracker/irt_record.h"
#include "gunshell/tracker/tracker.h"

namespace {

// Null in any of these three means no replacement is set. They are atomic because any thread may
// call through them while another sets them.
std::atomic<TrkClockFn> g_clock{nullptr};
std::atomic<TrkSleepFn> g_sleep{nullptr};
std::atomic<TrkPrintSink> g_sink{nullptr};

std::atomic<uint32_t> g_status{0};
// Indexed by bit number, in calendar seconds; 0 means no time and is shown as ONGOING.
std::atomic<int64_t> g_raised[IRT_ST_BITS];
std::atomic<int64_t> g_cleared[IRT_ST_BITS];
std::mutex g_textLock;
char g_text[IRT_STATUS_TEXT_SIZE];

enum { REF_X = 400, REF_Y = 300, Z_COMPARED = 30, US_PER_S = 1000000, MS_PER_S = 1000 };
std::atomic<int32_t> g_refX{REF_X}, g_refY{REF_Y};

// Indexed by IrtStatusBit, so the order must follow that enum.
const char* const kFaultText[IRT_ST_TEXT_COUNT] = {
    "<c 0x8888FF>PLAYER 1: <c 0xFFFFFF>GUN IS NOT CONNECTED",
    "<c 0xFFF000>PLAYER 2: <c 0xFFFFFF>GUN IS NOT CONNECTED",
    "<c 0x8888FF>PLAYER 1: <c 0xFFFFFF>GUN HAS A DATA READ ERROR",
    "<c 0xFFF000>PLAYER 2: <c 0xFFFFFF>GUN HAS A DATA READ ERROR",
    "<c 0x8888FF>PLAYER 1: <c 0xFFFFFF>GUN HAS A DATA WRITE ERROR",
    "<c 0xFFF000>PLAYER 2: <c 0xFFFFFF>GUN HAS A DATA WRITE ERROR",
    "<c 0xFFFFFF>THERE IS NO GUN TABLE FILE",
    "<c 0xFFFFFF>THERE WAS AN ERROR OPENING A GUN PORT",
    "<c 0x8888FF>PLAYER 1: <c 0xFFFFFF>GUN CANNOT SEE CABINET LIGHTS",
    "<c 0xFFF000>PLAYER 2: <c 0xFFFFFF>GUN CANNOT SEE CABINET LIGHTS",
    "<c 0x8888FF>PLAYER 1: <c 0xFFFFFF>GUN HAS SENT A CORRUPTED MESSAGE",
    "<c 0xFFF000>PLAYER 2: <c 0xFFFFFF>GUN HAS SENT A CORRUPTED MESSAGE",
    "<c 0x8888FF>PLAYER 1: <c 0xFFFFFF>GUN REPORTS TOO MANY DOTS IN IMAGE",
    "<c 0xFFF000>PLAYER 2: <c 0xFFFFFF>GUN REPORTS TOO MANY DOTS IN IMAGE",
};

// The zero test is needed because __builtin_ctz(0) is undefined. Mask 0x0C gives 2; the 32
// returned for an empty mask is no valid index, and both callers turn that case away first.
int LowestBit(uint32_t mask) { return mask ? __builtin_ctz(mask) : IRT_ST_BITS; }

// The calendar text of a time as ctime gives it, without its line feed; "ONGOING" for 0.
void TimeText(int64_t t, char* out, size_t size) {
  if (t == 0) {
    snprintf(out, size, "ONGOING");
    return;
  }
  time_t tt = time_t(t);
  char buf[64];
  if (!ctime_r(&tt, buf)) {
    snprintf(out, size, "ONGOING");
    return;
  }
  // strcspn gives the full length when there is no line feed, so this then only rewrites the
  // terminator.
  buf[strcspn(buf, "\n")] = 0;
  snprintf(out, size, "%s", buf);
}


}  // namespace

void TrkSetClock(TrkClockFn fn) { g_clock = fn; }
static int64_t NowUs() {
  if (TrkClockFn fn = g_clock.load()) return fn();
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * US_PER_S + tv.tv_usec;
}
// Seconds and remainder are converted apart, then cut to the low 32 bits. At 5000000.25 s the sum
// is 5000000250 ms and the result 705032954. Compare two readings by unsigned subtraction, as the
// pattern loop does, so that a wrap does no harm.
int32_t TrkMsClock() {
  int64_t us = NowUs();
  uint64_t ms = uint64_t(us / US_PER_S) * MS_PER_S + uint64_t(us % US_PER_S) / MS_PER_S;
  return int32_t(uint32_t(ms));
}
int64_t TrkCalendarNow() { return NowUs() / US_PER_S; }
void TrkSetSleep(TrkSleepFn fn) { g_sleep = fn; }
int TrkSleep(int ms) {
  if (TrkSleepFn fn = g_sleep.load()) return fn(ms);
  return SleepMs(ms);
}
void TrkSetPrintSink(TrkPrintSink fn) { g_sink = fn; }
int TrkPrintf(const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  // Longer messages are cut to 511 characters.
  int n = vsnprintf(line, sizeof(line), format, ap);
  va_end(ap);
  // Every message is a line of its own on the console, whether or not its text ends one.
  size_t len = strlen(line);
  // The line feed needs a byte besides the terminator: a 510-character line still gets one, a
  // 511-character line goes out without.
  if (n >= 0 && len + 1 < sizeof(line) && (len == 0 || line[len - 1] != '\n')) line[len] = '\n', line[len + 1] = 0;
  if (TrkPrintSink sink = g_sink.load()) sink(line);
  // Passed through "%s" so that a percent sign in the finished text is not read as a format again.
  return ConsolePrintf("%s", line);
}

int irt_statusClear() {
  g_status = 0;
  for (int i = 0; i < IRT_ST_BITS; i++) g_raised[i] = 0, g_cleared[i] = 0;
  return 0;
}

// fetch_or returns the word as it was, so repeating a raise keeps the first time. Only the lowest
// bit of the mask gets a time: raising 0x0C from 0 sets bits 2 and 3 but stamps bit 2.
int irt_statusRaise(uint32_t mask) {
  if (mask == 0) return 0;
  uint32_t before = g_status.fetch_or(mask);
  if ((before & mask) == 0) {
    int i = LowestBit(mask);
    g_raised[i] = TrkCalendarNow();
    // Drops the end of an earlier occurrence, so the text shows this one as ONGOING.
    g_cleared[i] = 0;
  }
  return 0;
}

int irt_statusLower(uint32_t mask) {
  uint32_t before = g_status.fetch_and(~mask);
  // Nothing was set, so the time of the last clearing stays as it is. A zero mask also ends here.
  if ((before & mask) == 0) return -1;
  g_cleared[LowestBit(mask)] = TrkCalendarNow();
  return 0;
}

int irt_statusGet(uint32_t* out) {
  if (out) *out = g_status.load();
  return 0;
}

const char* irt_statusFaultText(int bit) {
  return bit >= 0 && bit < IRT_ST_TEXT_COUNT ? kFaultText[bit] : nullptr;
}
int64_t irt_statusRaisedTime(int bit) { return bit >= 0 && bit < IRT_ST_BITS ? g_raised[bit].load() : 0; }
int64_t irt_statusClearedTime(int bit) {
  return bit >= 0 && bit < IRT_ST_BITS ? g_cleared[bit].load() : 0;
}

int irt_statusText(const char** out) {
  std::lock_guard<std::mutex> lock(g_textLock);
  // Read once, so all the lines describe the same word even if bits change meanwhile.
  uint32_t word = g_status.load();
  size_t used = 0;
  g_text[0] = 0;
  for (int i = 0; i < IRT_ST_TEXT_COUNT; i++) {
    int n;
    if (!(word & (1u << i))) {
      n = snprintf(g_text + used, sizeof(g_text) - used, "<c 0xFFFFFF>%02i : <c 0x00FF00>OK\n", i);
    } else {
      char raised[64], cleared[64];
      TimeText(g_raised[i], raised, sizeof(raised));
      TimeText(g_cleared[i], cleared, sizeof(cleared));
      n = snprintf(g_text + used, sizeof(g_text) - used, "<c 0xFFFFFF>%02i : %s <c 0xFFFFFF>(%s - %s)\n",
                   i, kFaultText[i], raised, cleared);
    }
    // snprintf returns the length it wanted, not what it wrote. Stopping before adding it keeps
    // used below the buffer size, so the subtraction cannot wrap.
    if (n < 0 || size_t(n) >= sizeof(g_text) - used) break;
    used += size_t(n);
  }
  // This is the shared buffer, not a copy: the next call rewrites it, and the caller must not free
  // it.
  if (out) *out = g_text;
  return 0;
}

// The fraction is dropped towards zero: 400.9 is read back as 400.
int irt_setReferencePoint(float x, float y) {
  g_refX = int32_t(x);
  g_refY = int32_t(y);
  return 0;
}
int irt_getReferencePoint(float* x, float* y) {
  if (x) *x = float(g_refX.load());
  if (y) *y = float(g_refY.load());
  return 0;
}
int irt_setAimMode(int p, int mode) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  r->aimMode = mode;
  return 0;
}
// A bad player gives 0, which cannot be told from a stored mode 0.
int irt_getAimMode(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  return r ? r->aimMode.load() : 0;
}

int irt_setGunFirmwareVersion(int value, int p) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  r->firmwareVersion = value;
  return 0;
}
int irt_getGunFirmwareVersion(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  return r ? r->firmwareVersion.load() : 0;
}
// Both buffers must hold at least 30 bytes, as only that many are compared. TrackingThread sets
// the result back to 0 after a silence, so it has to be reported again.
int irt_setZReportMatch(const uint8_t* first, const uint8_t* second, int p) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !first || !second) return -1;
  r->zReportMatch = memcmp(first, second, Z_COMPARED) == 0 ? 1 : 0;
  return 0;
}
int irt_getZReportMatch(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  return r ? r->zReportMatch.load() : 0;
}

// The status word and its times are not cleared here; irt_statusClear does that.
void irt_recordReset() {
  g_refX = REF_X;
  g_refY = REF_Y;
  IrtStateReset();
}
