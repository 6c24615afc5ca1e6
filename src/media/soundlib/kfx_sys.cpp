// The library's system services, its name key, the volume curve, the track and master volumes
// and the tables kfx_init clears.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/hooks.h"
#include "core/sys.h"
#include "media/soundlib/kfx_local.h"

// Holds the one shared library state and the routines that set it up, adjust it and report on it.
// kfx_init shuts the driver down, resets the tables and only then starts the driver again. Text
// names become 32-bit keys, by which the sound loader finds a sound its bank already has. A
// track's volume step goes through a precomputed curve to a gain, while the master level scales
// linearly.
kfx_state g_kfx;

namespace {

uint64_t RealClockMs() { return SysTimeMsRealtime(); }
int CRandom() { return rand(); }
void PrintStdout(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

const kfx_sys_hooks kDefaults = {
    .log = SysKfxLog,
    .alloc = SysKfxAlloc,
    .free = SysKfxFree,
    .clockMs = RealClockMs,
    .random = CRandom,
    .print = PrintStdout,
    .damaged = SysLogDamaged,
};

// Entry i is 65536 x 10^((i - 255) / 60) rounded, 1/3 dB a step; the top entry is 65535 so that
// full volume is a gain of exactly 1.
struct Curve {
  int v[KFX_CURVE_STEPS];
  Curve() {
    for (int i = 0; i < KFX_CURVE_STEPS - 1; i++)
      v[i] = int(std::lround(65536.0 * std::pow(10.0, (i - 255) / 60.0)));
    v[KFX_CURVE_STEPS - 1] = 65535;
  }
};
const Curve kCurve;

void TrackClear(kfx_track* t) {
  t->owner = nullptr;
  t->priority = t->duck = t->saved = 0;
  t->curve = 0;
  t->step = 0;
  t->gain = 0.0f;
  t->sound = nullptr;
  t->readPos = t->ringStart = t->ringEnd = nullptr;
  t->remaining = t->loopLen = 0;
  t->loop = t->stereo = 0;
}

}  // namespace

kfx_sys_hooks g_kfxSys = kDefaults;

void kfx_set_sys_hooks(const kfx_sys_hooks* h) {
  HookInstall(g_kfxSys, kDefaults, h, &kfx_sys_hooks::log, &kfx_sys_hooks::alloc,
              &kfx_sys_hooks::free, &kfx_sys_hooks::clockMs, &kfx_sys_hooks::random,
              &kfx_sys_hooks::print, &kfx_sys_hooks::damaged);
}

// Each byte is mixed in at a shift s that depends on the bytes so far. Bytes count as signed on
// every platform, so keys agree for those above 0x7F. For "a" (0x61) s is 6, giving 0x1840 +
// 0x01840000, then XOR 0x61616161: 0x60E57921. Null and empty text both give 0.
uint32_t kfx_name_key(const char* text) {
  if (!text) return 0;
  uint32_t h = 0;
  int s = 0;
  for (const char* p = text; *p; p++) {
    int c = static_cast<signed char>(*p);
    uint32_t uc = static_cast<uint32_t>(c);
    s += ((c + 1) & 7) * 3;
    while (s > 23) s -= 24;
    h = ((h ^ (uc << s)) + ((uc << 24) >> s)) ^ (uc * 0x01010101u);
  }
  return h;
}

// Step 195 gives 65536 x 10^-1, so 6554. Step 0 gives 4, not 0.
int kfx_curve(int step) {
  if (step < 0) step = 0;
  if (step > 255) step = 255;
  return kCurve.v[step];
}

void kfx_init_tables() {
  {
    // playerLock is taken before channelLock. The block ends before the calls below, because a
    // std::mutex must not be locked again by the thread holding it.
    std::lock_guard<std::mutex> pl(g_kfx.playerLock);
    std::lock_guard<std::mutex> cl(g_kfx.channelLock);
    for (kfx_track& t : g_kfx.tracks) TrackClear(&t);
    for (kfx_player& p : g_kfx.players) {
      memset(&p, 0, sizeof(p));
      // The memset left 0 here, which is a real track index, so -1 marks an empty entry.
      for (int& t : p.tracks) t = -1;
    }
  }
  // Banks left from an earlier start are freed rather than forgotten.
  kfx_bank_free_all();
  kfx_events_clear();
  kfx_set_master_volume(255);
}

int kfx_init(int sampleRate, int mixMultiplier) {
  kfxdrvr_shutdown();
  kfx_init_tables();
  if (kfxdrvr_init(sampleRate, mixMultiplier) != 0) {
    KFX_LOG("kfx_init(): ERROR! Could not init sound hardware!\n");
    return -1;
  }
  return 0;
}

int kfx_set_track_volume(int track, int step) {
  if (!kfx_track_ok(track)) return -1;
  if (step < 0) step = 0;
  if (step > 255) step = 255;
  kfx_track& t = g_kfx.tracks[track];
  int c = kCurve.v[step];
  t.curve = c;
  t.gain = float(c) / 65535.0f;
  t.step = step;
  return 0;
}

// Linear, unlike the track curve: level 51 gives a gain of 0.2.
void kfx_set_master_volume(int level) {
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  g_kfx.masterLevel = level;
  g_kfx.masterGain = float(level) / 255.0f;
}

int kfx_get_master_volume() { return g_kfx.masterLevel; }

int kfx_channel_busy(int track) {
  if (!kfx_track_ok(track)) return -1;
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  return g_kfx.tracks[track].readPos ? 1 : 0;
}

void kfx_get_version(int* major, int* minor, int* patch) {
  if (major) *major = KFX_VERSION_MAJOR;
  if (minor) *minor = KFX_VERSION_MINOR;
  if (patch) *patch = KFX_VERSION_PATCH;
}

const char* kfx_track_status() {
  static char text[1024];
  text[0] = 0;
  size_t used = 0;
  std::lock_guard<std::mutex> cl(g_kfx.channelLock);
  for (int i = 0; i < KFX_TRACKS && used < sizeof(text); i++) {
    const kfx_track& t = g_kfx.tracks[i];
    char what[300] = "";
    if (t.readPos && t.sound) {
      const char* slash = strrchr(t.sound->path, '/');
      const char* back = strrchr(t.sound->path, '\\');
      const char* name = slash > back ? slash : back;
      snprintf(what, sizeof(what), "%03i %s", t.step.load(), name ? name + 1 : t.sound->path);
    }
    int n = snprintf(text + used, sizeof(text) - used, "%02i : %s\n", i, what);
    if (n < 0) break;
    // snprintf returns the length it wanted, so a cut line takes used past the buffer size and the
    // loop condition ends the listing; the text stays terminated.
    used += size_t(n);
  }
  return text;
}
