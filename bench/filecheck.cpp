// The start-up check of every data file of the built tree (each file found, sized, read for its
// CRC-32, read again for its SHA-1, with the board poll, the console lines and the pauses between
// files), against one bare pass that reads each file once and computes both values. The ratio of
// the two is the check's cost over the least any check must do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/crypt.h"
#include "core/sys.h"
#include "game/gcon.h"
#include "operator/operator.h"

namespace {

enum { kSha1 = 1 };

void Quiet(const char*) {}

void UseBuiltTree() {
  setenv("QUENDLE_ROOT", QUENDLE_BENCH_DATA_ROOT, 1);
  SysSetLogSink(Quiet);
  DiagSetFileTables(&kDiagBuiltFileTables);
}

int64_t TreeBytes() {
  int64_t n = 0;
  for (const DiagFileTable& g : kDiagBuiltFileTables.groups)
    for (int i = 0; i < g.count; i++) n += g.records[i].size;
  return n;
}

int TreeFiles() {
  int n = 0;
  for (const DiagFileTable& g : kDiagBuiltFileTables.groups) n += g.count;
  return n;
}

void BM_FullCheck(benchmark::State& state) {
  UseBuiltTree();
  for (auto _ : state) {
    GConInit();
    int failed = DiagCheckAllFiles(int(state.range(0)));
    if (failed != 0) state.SkipWithError("the built tree fails its own tables");
    benchmark::DoNotOptimize(failed);
  }
  state.counters["files"] = TreeFiles();
  state.SetBytesProcessed(state.iterations() * TreeBytes());
}
BENCHMARK(BM_FullCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every file read once into memory, CRC-32 and SHA-1 over the bytes, nothing else.
void BM_BarePass(benchmark::State& state) {
  UseBuiltTree();
  std::vector<std::string> paths;
  for (int g = 0; g < DIAG_FILE_GROUPS; g++) {
    char folder[256];
    DiagFileGroupFolder(g, folder, sizeof folder);
    for (int i = 0; i < kDiagBuiltFileTables.groups[g].count; i++)
      paths.push_back(std::string(QUENDLE_BENCH_DATA_ROOT) + folder + "/" + kDiagBuiltFileTables.groups[g].records[i].name);
  }
  std::vector<char> data;
  for (auto _ : state) {
    for (const std::string& p : paths) {
      FILE* f = fopen(p.c_str(), "rb");
      if (!f) {
        state.SkipWithError("a file of the tables is missing");
        break;
      }
      fseek(f, 0, SEEK_END);
      data.resize(size_t(ftell(f)));
      fseek(f, 0, SEEK_SET);
      size_t got = fread(data.data(), 1, data.size(), f);
      fclose(f);
      uint8_t md[20];
      int len = sizeof md;
      benchmark::DoNotOptimize(Crc32(data.data(), got));
      CryptDigestBuffer(kSha1, data.data(), int(got), md, &len);
      benchmark::DoNotOptimize(md);
    }
  }
  state.counters["files"] = double(paths.size());
  state.SetBytesProcessed(state.iterations() * TreeBytes());
}
BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond);

}  // namespace
