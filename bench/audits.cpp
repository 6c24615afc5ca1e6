// Audit saves. The floor of a save is one existing file of the same size overwritten in place and
// made durable with fdatasync: what any crash-safe save must at least do.
//
// BM_BlockSaveToFloor: one block saved (its three copies: each spare written over, all made
// durable together, exchanged with its copy, one folder sync) against the floor, timed in turn in
// the same iterations; ratio = save / floor.
// BM_HandOverTwelveBlocks: the main thread's part of saving every block: marking the twelve dirty
// and handing them over; the round itself is waited for outside the time.
// BM_TwelveBlocksToOne: a flush of twelve dirty blocks, waited for, against one block's save,
// in turn; ratio = twelve / one.
// BM_TwelveBlocksToFloor: the same flush against its floor, the same 36 files done bare in one
// round (TwelveFloor below); ratio = twelve / floor.
// BM_RoundSteps: the same two in turn with every file operation of the rounds timed, to show where
// a round's time goes: per round, the microseconds of writing the spares (the checks that the
// kept files are still what their names hold, the writes, any open or close), of
// writing them out (to the device, no flush), of the flush, of the exchanges and of the folder
// sync, for the twelve ("twelve_*_us") and for the one ("one_*_us").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audits/aud_io.h"
#include "audits/audits.h"

#if __has_include("audits/aud_saver.h")
#define BENCH_HAND_OVER 1  // the store hands blocks over to a saver thread
#endif

namespace {

using Clock = std::chrono::steady_clock;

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
    // Every spare and copy exists from here on, as on a cabinet that has run a while.
    for (int i = 0; i < 3; i++) SaveTwelve();
    // The floor's file, of an audit copy's size.
    int fd = open(FloorPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
    if (fd < 0 || write(fd, Image().data(), Image().size()) != (ssize_t)Image().size()) abort();
    fsync(fd);
    close(fd);
  }
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string FloorPath() const { return dir + "/ordwynuser/aud/floor.bin"; }
  // The audit block as one file image would be: header, 1344 data bytes, CRC and version.
  static const std::vector<char>& Image() {
    static std::vector<char> img(32 + 1344 + 8, 'a');
    return img;
  }
  static int SaveTwelve() {
    for (int b = 0; b < AUD_BLOCK_COUNT; b++) AudSetDirty(b);
    return AudFlushAll();
  }
};

Root& TheRoot() {
  static Root r;
  return r;
}

void InPlaceDataSync() {
  int fd = open(TheRoot().FloorPath().c_str(), O_WRONLY);
  if (fd < 0) abort();
  const std::vector<char>& img = Root::Image();
  if (pwrite(fd, img.data(), img.size(), 0) != (ssize_t)img.size()) abort();
  fdatasync(fd);
  close(fd);
}

void BlockSave() {
  AudAuditWords()[AUD_GAMES_STARTED]++;
  if (AudTouch(AUD_BLK_AUDIT) != 0) abort();
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_BlockSave(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) BlockSave();
}
BENCHMARK(BM_BlockSave)->Unit(benchmark::kMicrosecond);

void BM_InPlaceDataSync(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) InPlaceDataSync();
}
BENCHMARK(BM_InPlaceDataSync)->Unit(benchmark::kMicrosecond);

// a() and b() in turn each iteration; ratio = a's time / b's, and each one's mean time.
template <typename A, typename B>
void InTurn(benchmark::State& state, A a, B b, const char* aName, const char* bName) {
  TheRoot();
  double ta = 0, tb = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    a();
    auto t1 = Clock::now();
    b();
    ta += Seconds(t0, t1);
    tb += Seconds(t1, Clock::now());
  }
  state.counters["ratio"] = tb > 0 ? ta / tb : 0;
  state.counters[aName] = 1e6 * ta / double(state.iterations());
  state.counters[bName] = 1e6 * tb / double(state.iterations());
}

void BM_BlockSaveToFloor(benchmark::State& state) {
  InTurn(state, BlockSave, InPlaceDataSync, "save_us", "floor_us");
}
BENCHMARK(BM_BlockSaveToFloor)->Unit(benchmark::kMicrosecond);

void BM_HandOverTwelveBlocks(benchmark::State& state) {
  TheRoot();
  for (auto _ : state) {
    AudAuditWords()[AUD_GAMES_STARTED]++;
    for (int b = 0; b < AUD_BLOCK_COUNT; b++) AudSetDirty(b);
#ifdef BENCH_HAND_OVER
    if (AudQueueDirty() != 0) abort();
    state.PauseTiming();
    if (AudSaveWait() != 0) abort();
    state.ResumeTiming();
#else
    if (AudFlushAll() != 0) abort();  // the main thread did the whole save
#endif
  }
}
// A fixed count: the time is the hand-over alone, the round waited for outside it, so a minimum
// time would take thousands of rounds.
BENCHMARK(BM_HandOverTwelveBlocks)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_TwelveBlocksToOne(benchmark::State& state) {
  auto twelve = [] {
    AudAuditWords()[AUD_GAMES_STARTED]++;
    if (Root::SaveTwelve() != 0) abort();
  };
  InTurn(state, twelve, BlockSave, "twelve_us", "one_us");
}
BENCHMARK(BM_TwelveBlocksToOne)->Unit(benchmark::kMicrosecond);

// The floor of a twelve-block round: the same 36 files, each with a spare of its size, done bare
// by the least a safe scheme must do. Every descriptor is kept open; a round writes each spare over
// in place, starts all their write-outs, waits for each, flushes the device once (one fdatasync),
// exchanges each spare with its copy relative to the folder and syncs the folder once.
class TwelveFloor {
 public:
  TwelveFloor() {
    std::string dir = TheRoot().dir + "/ordwynuser/floor12";
    mkdir(dir.c_str(), 0750);
    dirFd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) abort();
    for (int b = 0; b < AUD_BLOCK_COUNT; b++)
      for (int c = 0; c < kCopies; c++) {
        File f;
        f.image.assign(AUD_HEADER_SIZE + AudGetBlock(b)->blockSize + AUD_TAIL_SIZE, 'f');
        f.name = "f" + std::to_string(b) + "." + std::to_string(c);
        f.tmp = f.name + ".tmp";
        f.copy = Create(f.name, f.image);
        f.spare = Create(f.tmp, f.image);
        files_.push_back(f);
      }
    if (fsync(dirFd_) != 0) abort();
  }
  void Round() {
    const unsigned wait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    for (File& f : files_) {
      f.image[AUD_HEADER_SIZE]++;
      if (pwrite(f.spare, f.image.data(), f.image.size(), 0) != (ssize_t)f.image.size()) abort();
    }
    for (File& f : files_) sync_file_range(f.spare, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (File& f : files_)
      if (sync_file_range(f.spare, 0, 0, wait) != 0) abort();
    if (fdatasync(files_.back().spare) != 0) abort();
    for (File& f : files_) {
      if (renameat2(dirFd_, f.tmp.c_str(), dirFd_, f.name.c_str(), RENAME_EXCHANGE) != 0) abort();
      std::swap(f.spare, f.copy);
    }
    if (fsync(dirFd_) != 0) abort();
  }

 private:
  enum { kCopies = 3 };
  struct File {
    std::string name, tmp;
    std::vector<char> image;
    int spare, copy;
  };
  int Create(const std::string& name, const std::vector<char>& image) {
    int fd = openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
    if (fd < 0 || write(fd, image.data(), image.size()) != (ssize_t)image.size() || fsync(fd) != 0)
      abort();
    return fd;
  }
  int dirFd_;
  std::vector<File> files_;
};

void BM_TwelveBlocksToFloor(benchmark::State& state) {
  static TwelveFloor floor;
  auto twelve = [] {
    AudAuditWords()[AUD_GAMES_STARTED]++;
    if (Root::SaveTwelve() != 0) abort();
  };
  InTurn(state, twelve, [] { floor.Round(); }, "twelve_us", "floor_us");
}
BENCHMARK(BM_TwelveBlocksToFloor)->Unit(benchmark::kMicrosecond);

// ---- The steps of a round ----

enum Step { kWrite, kWriteOut, kFlush, kExchange, kFolderSync, kSteps };
const char* const kStepNames[kSteps] = {"write", "writeout", "flush", "exchange", "dirsync"};
double gStepSeconds[kSteps];

struct Timed {
  Step step;
  Clock::time_point start = Clock::now();
  explicit Timed(Step s) : step(s) {}
  ~Timed() { gStepSeconds[step] += Seconds(start, Clock::now()); }
};

const AudIo& Posix() { return *AudPosixIo(); }

AudIo TimedIo() {
  AudIo io = Posix();
  io.openFolder = [](const char* d) { Timed t(kWrite); return Posix().openFolder(d); };
  io.folderIs = [](void* d, const char* p) { Timed t(kWrite); return Posix().folderIs(d, p); };
  io.fileIs = [](void* d, const char* n, void* f) { Timed t(kWrite); return Posix().fileIs(d, n, f); };
  io.openWrite = [](void* d, const char* n) { Timed t(kWrite); return Posix().openWrite(d, n); };
  io.write = [](void* f, const void* b, size_t n) { Timed t(kWrite); return Posix().write(f, b, n); };
  io.setLength = [](void* f, size_t n) { Timed t(kWrite); return Posix().setLength(f, n); };
  io.holdsInPlace = [](void* f, size_t n) { Timed t(kWrite); return Posix().holdsInPlace(f, n); };
  io.close = [](void* f) { Timed t(kWrite); return Posix().close(f); };
  io.remove = [](void* d, const char* n) { Timed t(kWrite); return Posix().remove(d, n); };
  io.startSync = [](void* f) { Timed t(kWriteOut); Posix().startSync(f); };
  io.writeOut = [](void* f) { Timed t(kWriteOut); return Posix().writeOut(f); };
  io.sync = [](void* f) { Timed t(kFlush); return Posix().sync(f); };
  io.exchange = [](void* d, const char* a, const char* b) {
    Timed t(kExchange);
    return Posix().exchange(d, a, b);
  };
  io.rename = [](void* d, const char* a, const char* b) {
    Timed t(kExchange);
    return Posix().rename(d, a, b);
  };
  io.syncFolder = [](void* d) { Timed t(kFolderSync); return Posix().syncFolder(d); };
  return io;
}

// Runs f and adds the time of each step it took to sums.
template <typename F>
void Steps(F f, double* sums) {
  for (double& s : gStepSeconds) s = 0;
  f();
  for (int i = 0; i < kSteps; i++) sums[i] += gStepSeconds[i];
}

void BM_RoundSteps(benchmark::State& state) {
  TheRoot();
  static const AudIo io = TimedIo();
  AudSetIo(&io);
  double twelve[kSteps] = {}, one[kSteps] = {};
  for (auto _ : state) {
    Steps(
        [] {
          AudAuditWords()[AUD_GAMES_STARTED]++;
          if (Root::SaveTwelve() != 0) abort();
        },
        twelve);
    Steps(BlockSave, one);
  }
  AudSetIo(nullptr);
  double n = double(state.iterations());
  for (int i = 0; i < kSteps; i++) {
    state.counters[std::string("twelve_") + kStepNames[i] + "_us"] = 1e6 * twelve[i] / n;
    state.counters[std::string("one_") + kStepNames[i] + "_us"] = 1e6 * one[i] / n;
  }
}
BENCHMARK(BM_RoundSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
