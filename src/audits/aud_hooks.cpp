// The least defaults of the hooks to the layers above, and the time helpers built on them.
#include <cstdio>
#include <ctime>

#include "audits/aud_local.h"
#include "audits/money.h"
#include "core/hooks.h"

// Keeps one live table of function pointers through which the audits reach the game, the hardware
// and the online client. The table starts as a copy of the defaults, so a hook can be called
// before its layer has installed anything. The clock helpers call through the table, while the two
// text conversions work on their arguments alone.
static int DefCabMode() { return 0; }

// Monotonic, so setting the wall clock does not move it: 5 s and 250000000 ns give 5250. The
// 32-bit result wraps after about 49.7 days, so intervals must be taken as unsigned differences.
static uint32_t DefGameClock() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

static int64_t DefTimeUtc() {
  time_t t = time(nullptr);
  return t == (time_t)-1 ? -1 : (int64_t)t;
}

static int DefZero0() { return 0; }
static int DefZero2(int, int) { return 0; }
static int DefJamma(int, int, int) { return 0; }
static int DefPlaying(int) { return 0; }

// Zones 1 and 2 have their own prize, 3 and above share the third, and 0 or less is worth nothing.
static uint32_t DefZoneValue(int zone) {
  if (zone <= 0) return 0;
  int id = zone == 1 ? ADJ_ZONEONE_PRIZE : zone == 2 ? ADJ_ZONETWO_PRIZE : ADJ_ZONETHREE_PRIZE;
  return (uint32_t)AdjGet(id);
}

static void DefRecordInfo(int* difficulty, int* topStack, int* blocksGiven) {
  *difficulty = *topStack = *blocksGiven = 0;
}

static int DefSetAdj(const uint8_t*, int) { return 0; }
static int DefSyncAdj(int, const uint8_t*) { return 0; }
static int DefMirror(const uint8_t*) { return 0; }

static const AudHooks kDefaults = {
    .cabMode = DefCabMode,
    .gameClockMs = DefGameClock,
    .timeUtc = DefTimeUtc,
    .ioIsConnected = DefZero0,
    .ioDispenseTickets = DefZero2,
    .ioAddCoinMeter = DefZero2,
    .jammaOp = DefJamma,
    .gamePlayerIsPlaying = DefPlaying,
    .gameZoneTicketValue = DefZoneValue,
    .gameRecordInfo = DefRecordInfo,
    .adjRecalcPrizeValues = AudDefaultRecalcPrizeValues,
    .regionAdjDefaults = localizationGetAdjDefaults,
    .netReqSetAdjustment = DefSetAdj,
    .netReqSyncAdjustments = DefSyncAdj,
    .netReqSubmitMirrorAudit = DefMirror,
};

static AudHooks gHooks = kDefaults;

void AudSetHooks(const AudHooks* hooks) {
  // A hook added to AudHooks must be named here and in kDefaults too, or its default stays null.
  HookInstall(gHooks, kDefaults, hooks, &AudHooks::cabMode, &AudHooks::gameClockMs,
              &AudHooks::timeUtc, &AudHooks::ioIsConnected, &AudHooks::ioDispenseTickets,
              &AudHooks::ioAddCoinMeter, &AudHooks::jammaOp, &AudHooks::gamePlayerIsPlaying,
              &AudHooks::gameZoneTicketValue, &AudHooks::gameRecordInfo,
              &AudHooks::adjRecalcPrizeValues, &AudHooks::regionAdjDefaults,
              &AudHooks::netReqSetAdjustment, &AudHooks::netReqSyncAdjustments,
              &AudHooks::netReqSubmitMirrorAudit);
}

const AudHooks* AudGetHooks() { return &gHooks; }

int64_t AudUtcNow() { return gHooks.timeUtc(); }
uint32_t AudGameClock() { return gHooks.gameClockMs(); }

// out gets a text in either case: a negative time, such as the -1 of a failed clock, gives the
// zero text and -1. The full text needs 20 bytes with its terminating zero.
int AudFormatUtc(int64_t seconds, char* out, int size) {
  time_t t = (time_t)seconds;
  struct tm tm;
  if (seconds < 0 || !gmtime_r(&t, &tm) || strftime(out, (size_t)size, "%Y-%m-%d %H:%M:%S", &tm) == 0) {
    snprintf(out, (size_t)size, "0000-00-00 00:00:00");
    return -1;
  }
  return 0;
}

static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Returns 0 for null or for text without six numbers. Fields out of range are clamped, so the zero
// text of AudFormatUtc becomes the start of 1970 and also gives 0.
int64_t AudParseUtc(const char* text) {
  int y, mo, d, h, mi, s;
  if (!text || sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  struct tm tm = {};
  tm.tm_year = Clamp(y, 1970, 2105) - 1900;
  tm.tm_mon = Clamp(mo, 1, 12) - 1;
  // Not matched to the month: timegm carries the excess over, so February 31, 2023 becomes March
  // 3.
  tm.tm_mday = Clamp(d, 1, 31);
  tm.tm_hour = Clamp(h, 0, 23);
  tm.tm_min = Clamp(mi, 0, 59);
  tm.tm_sec = Clamp(s, 0, 59);
  time_t t = timegm(&tm);
  return t == (time_t)-1 ? 0 : (int64_t)t;
}
