// The sound library: one mixer cycle of 16 busy tracks against a plain loop of the same
// arithmetic, and loading a bank of 1,000 playlists against a plain reader of the same file: its
// lines parsed into playlists of commands kept in an unordered_map by number, the constants in
// another, each sound file read once. BM_BankToPeer times both in turn; ratio = library / peer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/soundlib/kfx.h"
#include "media/soundlib/kfx_local.h"

namespace {

// Two groups of benchmarks share the library's global state g_kfx. The mixing pair feeds the same
// generated samples to kfx_mix and to a hand-written loop with matching gains. The bank group
// writes one temporary bank file on first use, then loads it with the library, reads its bare
// lines, or parses it with PeerLoad into ordinary containers. Benchmarks that load through the
// library install a silent log hook first and remove it at the end.
enum { TRACK_SAMPLES = 1 << 17, MIX_BYTES = KFX_PERIOD_FRAMES * 4 };

int Quiet(const char*, ...) { return 0; }

// The buffers are built once and live until exit, so the ring pointers handed to the tracks stay
// valid. Each track is a ramp with its own step, wrapped to -2000..2000: track 0 starts -2000,
// -1997, -1994.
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
    // Twice the sample count is the ring's size in bytes: 131,072 samples of 16 bits are 262,144
    // bytes.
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
  // The tracks set by BusyTracks sit in the global g_kfx, which outlives this benchmark, so the
  // tables are initialised again on the way out.
  kfx_init_tables();
}
BENCHMARK(BM_MixCycle16Tracks);

// The same sums over the same samples: no tracks, no counts, no ring checks.
void BM_PlainMixLoop(benchmark::State& state) {
  std::vector<int16_t> out(MIX_BYTES / 2);
  float gains[KFX_TRACKS];
  // The gain uses the same volumes, 150 + t, and the same multiplier of 10 that BusyTracks gives
  // the library. Changing one side without the other would break the comparison.
  for (int t = 0; t < KFX_TRACKS; t++) gains[t] = float(kfx_curve(150 + t)) / 65535.0f * 10.0f;
  size_t pos = 0;
  for (auto _ : state) {
    memset(out.data(), 0, MIX_BYTES);
    for (int t = 0; t < KFX_TRACKS; t++) {
      const int16_t* s = Source(t).data() + pos;
      bool stereo = t % 4 != 0;
      // MIX_BYTES / 2 is the number of 16-bit output slots. A stereo track supplies a sample for
      // each slot; a mono track supplies one per frame, half as many, and the inner loop writes it
      // to both sides at 2 * i and 2 * i + 1.
      int n = stereo ? MIX_BYTES / 2 : MIX_BYTES / 4;
      for (int i = 0; i < n; i++) {
        float v = float(s[i]) * gains[t];
        for (int side = 0; side < (stereo ? 1 : 2); side++) {
          int16_t& o = out[size_t(stereo ? i : 2 * i + side)];
          float sum = float(o) + v;
          // The clamp follows each addition, so a later track adds to a sum that is already
          // limited: 32000 + 2000 becomes 32767, and a following -1000 gives 31767.
          sum = sum > 32767.0f ? 32767.0f : sum < -32767.0f ? -32767.0f : sum;
          o = int16_t(sum);
        }
      }
    }
    // Wrapping at TRACK_SAMPLES - MIX_BYTES leaves room for a whole stereo read of MIX_BYTES / 2
    // samples after pos, so the loop needs no ring check.
    pos = (pos + MIX_BYTES / 2) % (TRACK_SAMPLES - MIX_BYTES);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainMixLoop);

const std::string& BankFile() {
  static std::string path = [] {
    // mkdtemp writes the final name into this array, so it has to be a writable buffer and not a
    // string literal.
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
    // The constant comes ahead of the playlists because PeerLoad resolves PRIO while reading their
    // lines. Playlist 5 then gets priority 105, and playlist 100 gets 100 again through i % 100.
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
  // The hook table is a local variable, so it is uninstalled before it goes out of scope.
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

// The peer's bank: playlists by number, each a list of commands with their arguments.
struct PeerCommand {
  std::string op;
  float delay = 0;
  std::vector<std::string> args;
};
struct PeerPlaylist {
  std::string name;
  int prio = 0;
  unsigned flags = 0;
  std::vector<PeerCommand> commands;
};
struct PeerBank {
  std::unordered_map<int, PeerPlaylist> playlists;
  std::unordered_map<std::string, int> constants;
  std::unordered_map<std::string, std::vector<char>> sounds;
};

// "a,'b',c" into its fields, quotes taken off.
std::vector<std::string> Fields(const char* p) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (; *p && *p != '\n' && *p != '\r'; p++) {
    if (*p == '\'') quoted = !quoted;
    else if (*p == ',' && !quoted) out.push_back(std::move(cur)), cur.clear();
    else if (*p != ' ' || quoted) cur.push_back(*p);
  }
  out.push_back(std::move(cur));
  return out;
}

// A number, or a constant plus a number ("PRIO+3").
int Value(const PeerBank& b, const std::string& text) {
  size_t plus = text.find('+');
  // Base 0 lets strtol accept hexadecimal as well as decimal. Text that starts with a digit is
  // read as a plain number even if it contains a plus.
  if (plus == std::string::npos || !isalpha((unsigned char)text[0])) return int(strtol(text.c_str(), nullptr, 0));
  auto c = b.constants.find(text.substr(0, plus));
  // With PRIO at 100, "PRIO+3" gives 103. An unknown constant counts as 0.
  return (c == b.constants.end() ? 0 : c->second) + int(strtol(text.c_str() + plus + 1, nullptr, 0));
}

void PeerLoad(const std::string& path, PeerBank* b) {
  std::string folder = path.substr(0, path.rfind('/') + 1);
  FILE* f = fopen(path.c_str(), "r");
  char line[KFX_LINE_MAX];
  PeerPlaylist* open = nullptr;
  while (fgets(line, sizeof line, f)) {
    const char* p = line;
    float delay = 0;
    if (*p == '[') {
      // For "[+0.25] STOP 0" strtof reads 0.25 and stops at the bracket; p then moves on to
      // "STOP".
      delay = strtof(p + 1, nullptr);
      p = strchr(p, ']') + 1;
      while (*p == ' ') p++;
    }
    const char* end = p;
    while (isalpha((unsigned char)*end)) end++;
    std::string op(p, end);
    if (op == "CONSTANT") {
      char name[64];
      int v = 0;
      if (sscanf(end, " %63s %d", name, &v) == 2) b->constants[name] = v;
    } else if (op == "PLAYLIST") {
      std::vector<std::string> f4 = Fields(end);
      int id = int(strtol(f4[0].c_str(), nullptr, 0));
      // A number seen again reopens the same entry: its name, priority and flags are replaced and
      // further commands are appended. References to unordered_map elements survive rehashing, so
      // the pointer holds while the map grows.
      open = &b->playlists[id];
      open->name = f4.size() > 1 ? f4[1] : "";
      open->prio = f4.size() > 2 ? Value(*b, f4[2]) : 0;
      open->flags = f4.size() > 3 ? unsigned(strtoul(f4[3].c_str(), nullptr, 0)) : 0;
    } else if (op == "END") {
      open = nullptr;
    } else if (open && !op.empty()) {
      PeerCommand c{op, delay, Fields(end)};
      // A sound already in the map is not read again, so the 1,000 PLAY lines naming one file cost
      // a single read.
      if (op == "PLAY" && c.args.size() > 1 && !b->sounds.count(c.args[1])) {
        std::ifstream in(folder + c.args[1], std::ios::binary);
        b->sounds[c.args[1]].assign(std::istreambuf_iterator<char>(in), {});
      }
      open->commands.push_back(std::move(c));
    }
  }
  fclose(f);
}

void BM_PeerBank1000Playlists(benchmark::State& state) {
  for (auto _ : state) {
    PeerBank b;
    PeerLoad(BankFile(), &b);
    benchmark::DoNotOptimize(b.playlists.size());
  }
}
BENCHMARK(BM_PeerBank1000Playlists);

void BM_BankToPeer(benchmark::State& state) {
  using C = std::chrono::steady_clock;
  const kfx_sys_hooks quiet = {.log = Quiet};
  kfx_set_sys_hooks(&quiet);
  kfx_init_tables();
  double ours = 0, peer = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    kfx_bank* k = kfx_bank_load(BankFile().c_str());
    benchmark::DoNotOptimize(k);
    auto t1 = C::now();
    {
      // The peer bank is destroyed at the end of this block, before t2, so its teardown counts in
      // the peer's time. The library's bank is freed after t2, outside both sums.
      PeerBank b;
      PeerLoad(BankFile(), &b);
      // The count confirms that the peer parsed the whole file.
      if (b.playlists.size() != 1000) state.SkipWithError("peer");
    }
    auto t2 = C::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    peer += std::chrono::duration<double>(t2 - t1).count();
    kfx_bank_free(k);
  }
  kfx_set_sys_hooks(nullptr);
  // The ratio is taken over the summed times: 2 ms against 4 ms gives 0.5.
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_BankToPeer);

}  // namespace
