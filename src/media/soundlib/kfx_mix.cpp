// The mixer's work on the tracks each cycle: refilling streams and restarting or releasing
// preloaded sounds, then mixing the 16 tracks into one period of stereo 16-bit samples. Both run
// under the channel lock.
#include <cstring>

#include "media/soundlib/kfx_local.h"

namespace {

constexpr float SAMPLE_MAX = 32767.0f;

// Adds and clamps as the mix stores it: the float sum cut to +-32767, truncated toward zero.
inline void AddSample(int16_t* out, float scaled) {
  float sum = float(*out) + scaled;
  if (sum > SAMPLE_MAX) sum = SAMPLE_MAX;
  if (sum < -SAMPLE_MAX) sum = -SAMPLE_MAX;
  *out = int16_t(sum);
}

void MixTrack(kfx_track& t, int16_t* out, int bytes, float master, int mult) {
  int want = t.stereo ? bytes : bytes / 2;
  int take;
  if (t.loop) {
    take = want;
    t.remaining = t.remaining > want ? t.remaining - want : t.loopLen + t.remaining - want;
    // A loop shorter than one take would go negative and sit out the next cycle: it wraps by
    // whole loop lengths instead, so it plays on without a gap.
    while (t.remaining <= 0 && t.loopLen > 0) t.remaining += t.loopLen;
  } else {
    take = t.remaining < want ? t.remaining : want;
    t.remaining -= take;
  }
  float gain = t.gain.load(std::memory_order_relaxed) * master * float(mult);
  const int16_t* r = t.readPos;
  int left = take / 2;
  // Runs up to the ring's end, so that the sample loop itself has no wrap test.
  while (left > 0 && t.ringEnd > t.ringStart) {
    if (r >= t.ringEnd) r = t.ringStart;
    int run = int(t.ringEnd - r) < left ? int(t.ringEnd - r) : left;
    if (t.stereo) {
      for (int i = 0; i < run; i++) AddSample(&out[i], float(r[i]) * gain);
      out += run;
    } else {
      for (int i = 0; i < run; i++) {
        float v = float(r[i]) * gain;
        AddSample(&out[2 * i], v);
        AddSample(&out[2 * i + 1], v);
      }
      out += 2 * run;
    }
    r += run;
    left -= run;
  }
  if (r >= t.ringEnd) r = t.ringStart;
  t.readPos = r;
}

}  // namespace

void kfx_refill_channels() {
  for (int i = 0; i < KFX_TRACKS; i++) {
    kfx_track& t = g_kfx.tracks[i];
    kfx_sound* s = t.sound;
    if (!s) continue;
    if (!t.readPos || (s->stream && s->track != i)) {
      // Silenced by a stop of another sound, or its stream (one ring, one file) moved on to
      // another track.
      kfx_channel_release_locked(i);
    } else if (s->stream) {
      if (kfx_fill_buffer(s) != 0) {
        KFX_LOG("stopping sound %08X b/c fill_buffer err\n", s->key);
        kfx_channel_release_locked(i);
      }
    } else if (t.remaining == 0) {
      if (t.loop) {
        t.readPos = t.ringStart;
        t.loopLen = t.remaining = int(s->ringSize);
      } else {
        kfx_channel_release_locked(i);
      }
    }
  }
}

void kfx_mix(int16_t* out, int bytes) {
  memset(out, 0, size_t(bytes));
  float master = g_kfx.masterGain.load(std::memory_order_relaxed);
  int mult = g_kfx.mixMultiplier;
  for (kfx_track& t : g_kfx.tracks) {
    if (!t.readPos || t.remaining == 0) continue;
    if (t.remaining < 0) {
      t.remaining = 0;
      continue;
    }
    MixTrack(t, out, bytes, master, mult);
  }
}
