// The output driver: the PCM set-up, the mixer cycle and the thread that loops over it, and
// shutdown. A device that takes periods faster than it plays them (ALSA's null and file devices
// hold nothing after a write) is paced by the monotonic clock, so the thread never spins and a
// captured file grows in real time.
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstring>

#include "media/soundlib/kfx_drvr.h"
#include "media/soundlib/kfx_local.h"

namespace {

// Opens the default ALSA device, agrees on a stereo 16-bit format with it and keeps it fed from
// one mixer thread. Each cycle advances the players, refills and mixes the tracks into one period,
// and writes it with no lock held; kfxdrvr_pace then decides whether the thread must sleep. The
// thread switch and the grant function are read during kfxdrvr_init, so they have to be set before
// it. A set-up step that fails ends in kfxdrvr_shutdown, which therefore copes with a driver at
// any stage. The atomic g_stop ends the write loop, the sleep and the thread.
struct Driver {
  snd_pcm_t* pcm = nullptr;
  int16_t* mix = nullptr;
  int mixBytes = 0;
  unsigned rate = 0;
  pthread_t thread{};
  bool threadRunning = false;
  bool threadOn = true;
  void (*grant)(unsigned long*, unsigned long*) = nullptr;
  std::mutex waitLock;
  std::condition_variable wake;
};
Driver g_d;
// Starts at 1, so WritePeriod writes nothing until kfxdrvr_init has finished the device set-up.
std::atomic<int> g_stop{1};

// Needed only while kfxdrvr_init runs; freed at its end or by Bail.
snd_pcm_hw_params_t* g_hw;
snd_pcm_sw_params_t* g_sw;

void FreeParams() {
  if (g_hw) snd_pcm_hw_params_free(g_hw);
  if (g_sw) snd_pcm_sw_params_free(g_sw);
  g_hw = nullptr;
  g_sw = nullptr;
}

// Undoes whatever set-up got done. Since it goes through kfxdrvr_shutdown, a failed init also
// frees every loaded bank.
int Bail() {
  KFX_LOG("kfxdrvr_init: bailing...\n");
  FreeParams();
  kfxdrvr_shutdown();
  return -1;
}

// The format must hold exactly one %s, which receives ALSA's text for rc.
int Fails(const char* format, int rc) {
  KFX_LOG(format, snd_strerror(rc));
  return Bail();
}

void Print(const char* format, const char* detail) {
  char line[256];
  snprintf(line, sizeof(line), format, detail);
  g_kfxSys.print(line);
}

// WaitUntil reads these values as steady_clock times, so both must count on the same clock.
int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int SetHardware(int sampleRate) {
  snd_pcm_t* p = g_d.pcm;
  int rc;
  if ((rc = snd_pcm_hw_params_malloc(&g_hw)) < 0)
    return Fails("kfxdrvr_init: cannot allocate hardware parameter structure (%s)\n", rc);
  if ((rc = snd_pcm_hw_params_any(p, g_hw)) < 0)
    return Fails("kfxdrvr_init: cannot initialize hardware parameter structure (%s)\n", rc);
  if ((rc = snd_pcm_hw_params_set_access(p, g_hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return Fails("kfxdrvr_init: cannot set access type (%s)\n", rc);
  if ((rc = snd_pcm_hw_params_set_format(p, g_hw, SND_PCM_FORMAT_S16_LE)) < 0)
    return Fails("kfxdrvr_init: cannot set sample format (%s)\n", rc);
  if ((rc = snd_pcm_hw_params_set_channels(p, g_hw, 2)) < 0)
    return Fails("kfxdrvr_init: cannot set channel count (%s)\n", rc);
  unsigned rate = unsigned(sampleRate);
  // The device may settle on a neighbouring rate; the one it chose is kept, since the pacer has to
  // count real playing time.
  if ((rc = snd_pcm_hw_params_set_rate_near(p, g_hw, &rate, nullptr)) < 0)
    return Fails("kfxdrvr_init: cannot set sample rate (%s)\n", rc);
  g_d.rate = rate;
  snd_pcm_uframes_t period = KFX_PERIOD_FRAMES;
  int dir = 0;
  if ((rc = snd_pcm_hw_params_set_period_size_near(p, g_hw, &period, &dir)) < 0) {
    KFX_LOG("kfxdrvr_init: cannot set period size to %d (%s)\n", KFX_PERIOD_FRAMES, snd_strerror(rc));
    return Bail();
  }
  unsigned periods = KFX_PERIODS;
  if ((rc = snd_pcm_hw_params_set_periods_near(p, g_hw, &periods, nullptr)) < 0)
    return Fails("kfxdrvr_init: cannot set period num (%s)\n", rc);
  snd_pcm_uframes_t buffer = KFX_BUFFER_FRAMES;
  if ((rc = snd_pcm_hw_params_set_buffer_size_near(p, g_hw, &buffer)) < 0)
    return Fails("kfxdrvr_init: cannot set buffer size (%s)\n", rc);
  if ((rc = snd_pcm_hw_params(p, g_hw)) < 0) return Fails("kfxdrvr_init: cannot set parameters (%s)\n", rc);
  if ((rc = snd_pcm_hw_params_get_buffer_size(g_hw, &buffer)) < 0)
    return Fails("kfxdrvr_init: cannot get buffer size (%s)\n", rc);
  snd_pcm_hw_params_get_period_size(g_hw, &period, &dir);
  unsigned long grantedPeriod = period, grantedBuffer = buffer;
  // Changes made here reach only the check and the mix size below, not the device.
  if (g_d.grant) g_d.grant(&grantedPeriod, &grantedBuffer);
  if (grantedBuffer != 2 * grantedPeriod || grantedBuffer == 0) {
    KFX_LOG("kfxdrvr_init: buffer size incorrect!\n");
    return Bail();
  }
  // One period in bytes: the buffer is two periods and a stereo frame takes 4 bytes, so 8192
  // buffer frames give 16384 bytes, or 4096 frames.
  g_d.mixBytes = int(grantedBuffer * 2);
  return 0;
}

int SetSoftware() {
  snd_pcm_t* p = g_d.pcm;
  int rc;
  if ((rc = snd_pcm_sw_params_malloc(&g_sw)) < 0)
    return Fails("kfxdrvr_init: cannot allocate software parameter structure (%s)\n", rc);
  if ((rc = snd_pcm_sw_params_current(p, g_sw)) < 0)
    return Fails("kfxdrvr_init: Unable to determine current swparams for playback: %s\n", rc);
  // Playback starts with the first frame written instead of waiting for a fuller buffer.
  if ((rc = snd_pcm_sw_params_set_start_threshold(p, g_sw, 1)) < 0)
    return Fails("kfxdrvr_init: Unable to set start threshold mode for playback: %s\n", rc);
  if ((rc = snd_pcm_sw_params(p, g_sw)) < 0)
    return Fails("kfxdrvr_init: Unable to set sw params for playback: %s\n", rc);
  return 0;
}

// Sleeps until the monotonic time, or until shutdown wakes it.
void WaitUntil(int64_t ns) {
  auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
  std::unique_lock<std::mutex> lk(g_d.waitLock);
  // The predicate covers a stop set before the wait began as well as spurious wake-ups.
  g_d.wake.wait_until(lk, until, [] { return g_stop.load() != 0; });
}

void* kfxdrvr_thread(void*) {
  kfx_pacer pacer = {};
  pacer.rate = int(g_d.rate);
  pacer.periodFrames = g_d.mixBytes / 4;
  while (!g_stop) {
    kfxdrvr_cycle();
    snd_pcm_sframes_t delay = 0;
    // An unknown delay counts as an empty device, so the clock paces the thread.
    if (snd_pcm_delay(g_d.pcm, &delay) < 0) delay = 0;
    int64_t until = kfxdrvr_pace(&pacer, long(delay), MonotonicNs());
    if (until > 0) WaitUntil(until);
  }
  return nullptr;
}

// Repeats until the whole period is taken, because a write may accept only part of it. A stop
// request abandons the rest.
void WritePeriod() {
  const int16_t* buf = g_d.mix;
  snd_pcm_sframes_t frames = g_d.mixBytes / 4;
  while (frames > 0 && !g_stop) {
    snd_pcm_sframes_t n = snd_pcm_writei(g_d.pcm, buf, snd_pcm_uframes_t(frames));
    if (n >= 0) {
      // n counts frames, buf steps in samples: two per frame.
      buf += n * 2;
      frames -= n;
      continue;
    }
    if (n == -EAGAIN) {
      struct timespec ms = {0, 1000000};
      nanosleep(&ms, nullptr);
      continue;
    }
    if (n == -EPIPE) g_kfxSys.print("kfx: underrun occurred");
    // Other errors get the same recovery: retrying a device that keeps failing would spin.
    int rc = snd_pcm_recover(g_d.pcm, int(n), 1);
    // After a successful recovery the loop writes the remaining frames again; if recovery fails,
    // the rest of this period is dropped and the next cycle tries anew.
    if (rc < 0) {
      Print("kfx: snd_pcm_writei() failed: %s\n", snd_strerror(rc));
      return;
    }
  }
}

}  // namespace

// Due times come from the total frame count, so rounding does not add up. At 48000 Hz with
// 4096-frame periods the first call returns now + 85333333 ns, and the second aims at 170666666 ns
// after the same base.
int64_t kfxdrvr_pace(kfx_pacer* p, long delayFrames, int64_t nowNs) {
  if (delayFrames > 0) {
    p->on = 0;  // the device queues what it is given: its blocking write paces the thread
    return 0;
  }
  if (!p->on) {
    p->on = 1;
    p->baseNs = nowNs;
    p->frames = 0;
  }
  // A period takes its time whether or not the device accepted it.
  p->frames += p->periodFrames;
  int64_t due = p->baseNs + p->frames * 1000000000 / (p->rate > 0 ? p->rate : 1);
  int64_t periodNs = int64_t(p->periodFrames) * 1000000000 / (p->rate > 0 ? p->rate : 1);
  // Up to one period late, the base stays and the following cycles catch up without sleeping;
  // beyond that the lost time is given up.
  if (nowNs > due + periodNs) {
    p->baseNs = nowNs;  // fell behind (a stall): count again from now
    p->frames = 0;
    return 0;
  }
  return due > nowNs ? due : 0;
}

void kfxdrvr_set_thread(int on) { g_d.threadOn = on != 0; }

void kfxdrvr_set_grant_seam(void (*fn)(unsigned long*, unsigned long*)) { g_d.grant = fn; }

int kfxdrvr_init(int sampleRate, int mixMultiplier) {
  // Cleared first, so that a Bail from an early step finds no old thread to join or buffer to
  // free.
  g_d.thread = pthread_t();
  g_d.threadRunning = false;
  g_d.mix = nullptr;
  {
    std::lock_guard<std::mutex> cl(g_kfx.channelLock);
    for (kfx_track& t : g_kfx.tracks) {
      t.readPos = nullptr;
      t.loop = 0;
    }
  }
  g_kfx.mixMultiplier = mixMultiplier;
  // Non-blocking for the open, so a busy device gives an error instead of a wait; blocking mode is
  // switched on below, because the writes are meant to pace the thread.
  int rc = snd_pcm_open(&g_d.pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc < 0) {
    g_d.pcm = nullptr;
    KFX_LOG("kfxdrvr_init: cannot open audio device 'default' (%s)\n", snd_strerror(rc));
    return Bail();
  }
  // Both have already bailed out when they fail.
  if (SetHardware(sampleRate) != 0 || SetSoftware() != 0) return -1;
  if ((rc = snd_pcm_prepare(g_d.pcm)) < 0) return Fails("kfxdrvr_init: could not prepare (%s)\n", rc);
  KFX_LOG("kfxdrvr_init: PCM name: '%s'\n", snd_pcm_name(g_d.pcm));
  KFX_LOG("kfxdrvr_init: PCM state: %s\n", snd_pcm_state_name(snd_pcm_state(g_d.pcm)));
  if ((rc = snd_pcm_nonblock(g_d.pcm, 0)) < 0)
    return Fails("kfxdrvr_init: Unable to switch to blocking mode (%s)\n", rc);
  g_d.mix = static_cast<int16_t*>(g_kfxSys.alloc(size_t(g_d.mixBytes)));
  if (!g_d.mix) return Bail();
  memset(g_d.mix, 0, size_t(g_d.mixBytes));
  // Has to precede the thread, whose loop would otherwise end at once.
  g_stop = 0;
  if (g_d.threadOn) {
    if (pthread_create(&g_d.thread, nullptr, kfxdrvr_thread, nullptr) != 0) {
      KFX_LOG("kfxdrvr_init(): Error creating thread: kfxdrvr_thread\n");
      return Bail();
    }
    // Set only once a thread exists, as shutdown joins on this flag.
    g_d.threadRunning = true;
  }
  FreeParams();
  return 0;
}

// Can be called again or after a partial init: each handle is tested, then cleared.
void kfxdrvr_shutdown() {
  kfx_bank_free_all();
  {
    // Holding waitLock keeps the stop from falling between WaitUntil's test and its sleep, where
    // the wake-up would be lost.
    std::lock_guard<std::mutex> lk(g_d.waitLock);
    g_stop = 1;
  }
  g_d.wake.notify_all();
  // The thread uses the device and the mix buffer, so it must be gone before either is released.
  if (g_d.threadRunning) pthread_join(g_d.thread, nullptr);
  g_d.threadRunning = false;
  if (g_d.pcm) {
    snd_pcm_drain(g_d.pcm);
    snd_pcm_close(g_d.pcm);
    g_d.pcm = nullptr;
  }
  if (g_d.mix) g_kfxSys.free(g_d.mix);
  g_d.mix = nullptr;
  g_d.mixBytes = 0;
}

// Players go first, so that what they start can be heard in the period mixed right after.
void kfxdrvr_cycle() {
  {
    std::lock_guard<std::mutex> pl(g_kfx.playerLock);
    kfx_players_update();
  }
  {
    std::lock_guard<std::mutex> cl(g_kfx.channelLock);
    kfx_refill_channels();
    if (g_d.mix) kfx_mix(g_d.mix, g_d.mixBytes);
  }
  // The write can block until the device has room; holding a lock here would stall the main
  // thread's play and stop calls.
  if (g_d.pcm && g_d.mix) WritePeriod();
}
