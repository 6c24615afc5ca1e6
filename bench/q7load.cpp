// Loading a .q7 file of 10,000 records (header, chunk, every record through its fix-up into a
// native payload, the group registered) against reading the same file's bytes, in one run: the
// ratio of the two is the loader's cost per byte read. The load waits for its file jobs as a
// synchronous load does (a millisecond at a time); the load from memory is the parse alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "cmdlang/cmdlang.h"
#include "core/base/file.h"
#include "core/mem.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "q7write.h"
#include "render/render.h"

namespace {

enum { kRecords = 10000 };
const char kPath[] = "/q7/ordwyndata/hd_pc/bench.q7";

// A file of meshes, key animations and cameras, as a scene's resource file holds them.
std::vector<uint8_t> MakeFile() {
  q7::File f;
  q7::Chunk c;
  for (int i = 0; i < kRecords; i++) {
    std::string name = "r" + std::to_string(i);
    q7::Record r;
    r.name = name;
    r.hasPayload = true;
    if (i % 3 == 0) {
      q7::D2Spec s;
      s.tri.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
      s.tri.texCoords = {0, 0, 1, 0, 0, 1, 1, 1};
      s.text = "shader=shader1";
      r.type = RES_D2;
      r.payload = q7::D2Payload(s);
    } else if (i % 3 == 1) {
      r.type = RES_KAN;
      r.payload = q7::KanPayload({q7::KeySpec{}, q7::KeySpec{}, q7::KeySpec{}}, true, 300);
    } else {
      r.type = RES_CAMERA;
      r.payload = q7::CamPayload(q7::CamSpec{});
    }
    c.records.push_back(std::move(r));
  }
  f.chunks.push_back(std::move(c));
  return q7::Write(f);
}

struct World {
  std::vector<uint8_t> bytes;
  World() {
    char dir[] = "/tmp/quendle-bench-q7-XXXXXX";
    if (!mkdtemp(dir)) abort();
    root = dir;
    setenv("QUENDLE_ROOT", dir, 1);
    DirMakePath("/q7/ordwyndata/hd_pc", 1);  // under the root, as every absolute path
    bytes = MakeFile();
    size = bytes.size();
    if (FileWriteAll(kPath, bytes.data(), int(bytes.size())) != 0) abort();
    ProcInit();
    ObjWorldReset(0);
    ResInit();
    ResTreeInit(0);
    DrawInit();
    NBLoadInit();
  }
  std::string root;
  size_t size = 0;
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_ReadFileBytes(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    void* buffer = nullptr;
    int length = 0;
    if (FileReadAll(kPath, &buffer, &length, MemAlloc, MemFree, 0) != 0) state.SkipWithError("read");
    benchmark::DoNotOptimize(buffer);
    MemFree(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.size));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    if (ResLoad("bench") != 0) state.SkipWithError("load");
    state.PauseTiming();
    ResMarkUnload(ResFind(nullptr, "bench", RES_GROUP, nullptr));
    ResFlushUnloaded();
    NBLoadStep();  // frees the released request
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.size));
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

// The same bytes from memory: the parse alone, without the waits for the file jobs.
void BM_LoadBytes(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    uint32_t id = 0;
    NBLoadRequestBytes("bench", w.bytes.data(), w.bytes.size(), nullptr, &id);
    NBLoadWait(id);
    if (NBLoadStatus(id, nullptr) != NBLOAD_LOADED) state.SkipWithError("load");
    NBLoadRelease(id);
    state.PauseTiming();
    ResMarkUnload(ResFind(nullptr, "bench", RES_GROUP, nullptr));
    ResFlushUnloaded();
    NBLoadStep();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.size));
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_LoadBytes)->Unit(benchmark::kMillisecond);

}  // namespace
