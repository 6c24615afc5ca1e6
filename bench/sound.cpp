// The sound library: one mixer cycle of 16 busy tracks against a plain loop of the same
// arithmetic, and loading a bank of 1,000 playlists against only reading its lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/soundlib/kfx.h"
#include "media/soundlib/kfx_local.h"

namespace {

enum { TRACK_SAMPLES = 1 << 17, MIX_BYTES = KFX_PERIOD_FRAMES * 4 };

int Quiet(const char*, ...) { return 0; }

std::vector<int16_t>& Source(int t) {
  static std::vector<std::vector<int16_t>> src = [] {
    std::vector<std::vector<int16_t>> s(KFX_TRACKS, std::vector<int16_t>(TRACK_SAMPLES));
    for (int t = 0; t < KFX_TRACKS; t++)
      for (int i = 0; i < TRACK_SAMPLES; i++) s[size_t(t)][size_t(i)] = int16_t((i * (t + 3)) % 4001 - 2000);
    return s;
  }();
  return src[size_t(t)];
}

void BusyTracks() {
  kfx_init_tables();
  g_kfx.mixMultiplier = 10;
  for (int t = 0; t < KFX_TRACKS; t++) {
    kfx_track& k = g_kfx.tracks[t];
    k.ringStart = k.readPos = Source(t).data();
    k.ringEnd = k.ringStart + TRACK_SAMPLES;
    k.remaining = k.loopLen = TRACK_SAMPLES * 2;
    k.loop = 1;
    k.stereo = t % 4 != 0;  // a quarter of them mono
    kfx_set_track_volume(t, 150 + t);
  }
}

void BM_MixCycle16Tracks(benchmark::State& state) {
  BusyTracks();
  std::vector<int16_t> out(MIX_BYTES / 2);
  for (auto _ : state) {
    kfx_mix(out.data(), MIX_BYTES);
    benchmark::DoNotOptimize(out.data());
  }
  kfx_init_tables();
}
BENCHMARK(BM_MixCycle16Tracks);

// The same sums over the same samples: no tracks, no counts, no ring checks.
void BM_PlainMixLoop(benchmark::State& state) {
  std::vector<int16_t> out(MIX_BYTES / 2);
  float gains[KFX_TRACKS];
  for (int t = 0; t < KFX_TRACKS; t++) gains[t] = float(kfx_curve(150 + t)) / 65535.0f * 10.0f;
  size_t pos = 0;
  for (auto _ : state) {
    memset(out.data(), 0, MIX_BYTES);
    for (int t = 0; t < KFX_TRACKS; t++) {
      const int16_t* s = Source(t).data() + pos;
      bool stereo = t % 4 != 0;
      int n = stereo ? MIX_BYTES / 2 : MIX_BYTES / 4;
      for (int i = 0; i < n; i++) {
        float v = float(s[i]) * gains[t];
        for (int side = 0; side < (stereo ? 1 : 2); side++) {
          int16_t& o = out[size_t(stereo ? i : 2 * i + side)];
          float sum = float(o) + v;
          sum = sum > 32767.0f ? 32767.0f : sum < -32767.0f ? -32767.0f : sum;
          o = int16_t(sum);
        }
      }
    }
    pos = (pos + MIX_BYTES / 2) % (TRACK_SAMPLES - MIX_BYTES);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainMixLoop);

const std::string& BankFile() {
  static std::string path = [] {
    char tmpl[] = "/tmp/bench_soundbank.XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    FILE* w = fopen((dir + "/s.wav").c_str(), "wb");
    const unsigned char wav[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                 16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                                 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0};
    fwrite(wav, 1, sizeof(wav), w);
    fclose(w);
    std::string p = dir + "/bank.txt";
    FILE* f = fopen(p.c_str(), "w");
    fprintf(f, "CONSTANT PRIO 100\n");
    for (int i = 1; i <= 1000; i++)
      fprintf(f, "PLAYLIST %d,'list_%d',PRIO+%d,0xFFFF\nSETVOL 0,200,0.5\nPLAY 0,'s.wav',1\nWAITFOR 0\n[+0.25] STOP 0\nEND\n",
              i, i, i % 100);
    fclose(f);
    return p;
  }();
  return path;
}

void BM_LoadBank1000Playlists(benchmark::State& state) {
  const kfx_sys_hooks quiet = {.log = Quiet};
  kfx_set_sys_hooks(&quiet);
  kfx_init_tables();
  for (auto _ : state) {
    kfx_bank* b = kfx_bank_load(BankFile().c_str());
    benchmark::DoNotOptimize(b);
    kfx_bank_free(b);
  }
  kfx_set_sys_hooks(nullptr);
}
BENCHMARK(BM_LoadBank1000Playlists);

void BM_ReadBankLines(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = fopen(BankFile().c_str(), "r");
    char line[KFX_LINE_MAX];
    int n = 0;
    while (fgets(line, sizeof(line), f)) n++;
    fclose(f);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadBankLines);

}  // namespace
