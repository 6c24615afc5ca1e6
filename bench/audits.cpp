// One audit block save (three copies: each spare overwritten and synced side by side, exchanged
// with its copy, then one folder sync) against one synced write of the same bytes. The ratio
// benchmark reports save time / single write time, both measured in the same iterations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "audits/audits.h"

namespace {

struct Root {
  std::string dir;
  Root() {
    char tmpl[] = "/tmp/quendle-bench.XXXXXX";
    dir = mkdtemp(tmpl);
    setenv("QUENDLE_ROOT", dir.c_str(), 1);
    mkdir((dir + "/ordwynuser").c_str(), 0750);
    mkdir((dir + "/ordwynuser/aud").c_str(), 0750);
    AudResetState();
    AudInit();
    AudLoadAllData();
  }
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Root& TheRoot() {
  static Root r;
  return r;
}

// The audit block as one file image would be: header, 1344 data bytes, CRC and version.
const std::vector<char>& Image() {
  static std::vector<char> img(32 + 1344 + 8, 'a');
  return img;
}

void SingleSyncedWrite() {
  std::string path = TheRoot().dir + "/ordwynuser/aud/single.bin";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
  if (fd < 0) abort();
  if (write(fd, Image().data(), Image().size()) != (ssize_t)Image().size()) abort();
  fsync(fd);
  close(fd);
}

void BlockSave() {
  AudAuditWords()[AUD_GAMES_STARTED]++;
  if (AudTouch(AUD_BLK_AUDIT) != 0) abort();
}

void BM_AuditBlockSave(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) BlockSave();
}
BENCHMARK(BM_AuditBlockSave)->Unit(benchmark::kMicrosecond);

void BM_SingleSyncedWrite(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) SingleSyncedWrite();
}
BENCHMARK(BM_SingleSyncedWrite)->Unit(benchmark::kMicrosecond);

void BM_SaveToSingleWriteRatio(benchmark::State& state) {
  TheRoot();
  using Clock = std::chrono::steady_clock;
  double save = 0, single = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    BlockSave();
    auto t1 = Clock::now();
    SingleSyncedWrite();
    auto t2 = Clock::now();
    save += std::chrono::duration<double>(t1 - t0).count();
    single += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = single > 0 ? save / single : 0;
}
BENCHMARK(BM_SaveToSingleWriteRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
