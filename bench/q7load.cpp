// Loading a .q7 file of 2,500 to 20,000 records (header, chunk, every record through its fix-up
// into a native payload, the group registered, the vertex buffers of its meshes built) against
// the floor of the same file: its bytes read and every record parsed through its fix-up, with no
// tree, tables or buffers. The load runs as a synchronous load does (its file jobs waited for a
// millisecond at a time); BM_LoadBytes is the same load from memory, without the file jobs.
//
// There is no GL here: the buffers go to a stand-in that copies their bytes, as a driver does.
//
// BM_LoadToFloor/n times both in turn on the same file per iteration and reports ratio = the sum
// of the loads / the sum of the floors, and us_per_record of the load: flat over the sizes when
// the load is linear in the file's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cmdlang/cmdlang.h"
#include "cmdlang/res_load.h"
#include "core/base/file.h"
#include "core/mem.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "q7write.h"
#include "render/render.h"

namespace {

const int kSizes[] = {2500, 5000, 10000, 20000};

std::string FileName(int records) { return "bench" + std::to_string(records); }
std::string PathOf(int records) { return "/q7/ordwyndata/hd_pc/" + FileName(records) + ".q7"; }

// A file of meshes, key animations and cameras, as a scene's resource file holds them.
std::vector<uint8_t> MakeFile(int records) {
  q7::File f;
  q7::Chunk c;
  for (int i = 0; i < records; i++) {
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

// The vertex and element buffers, as the driver's copies of them; a name is its index + 1.
std::vector<std::vector<uint8_t>> gBuffers;

int BufferUpload(int, const void* data, size_t size, uint32_t* name) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  gBuffers.emplace_back(p, p + size);
  *name = uint32_t(gBuffers.size());
  return 0;
}
void BufferDelete(uint32_t name) {
  if (name >= 1 && name <= gBuffers.size()) std::vector<uint8_t>().swap(gBuffers[name - 1]);
}
int NoGlError(const char*) { return 0; }

struct World {
  std::vector<uint8_t> bytes[4];
  World() {
    char dir[] = "/tmp/quendle-bench-q7-XXXXXX";
    if (!mkdtemp(dir)) abort();
    root = dir;
    setenv("QUENDLE_ROOT", dir, 1);
    DirMakePath("/q7/ordwyndata/hd_pc", 1);  // under the root, as every absolute path
    for (int k = 0; k < 4; k++) {
      bytes[k] = MakeFile(kSizes[k]);
      if (FileWriteAll(PathOf(kSizes[k]).c_str(), bytes[k].data(), int(bytes[k].size())) != 0) abort();
    }
    ProcInit();
    ObjWorldReset(0);
    ResInit();
    ResTreeInit(0);
    DrawInit();
    RespHooks gl = {};
    gl.checkGlError = NoGlError;
    gl.bufferUpload = BufferUpload;
    gl.bufferDelete = BufferDelete;
    respSetHooks(&gl);
    NBLoadInit();
  }
  ~World() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
  const std::vector<uint8_t>& Bytes(int records) {
    for (int k = 0; k < 4; k++)
      if (kSizes[k] == records) return bytes[k];
    abort();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void Unload(int records) {
  ResMarkUnload(ResFind(nullptr, FileName(records).c_str(), RES_GROUP, nullptr));
  ResFlushUnloaded();
  NBLoadStep();  // frees the released request
}

bool Load(int records) { return ResLoad(FileName(records).c_str()) == 0; }

// The floor: the file's bytes read, and each chunk's records parsed into a list of their own.
// The records are freed afterwards by the caller, outside the time.
bool ParseFloor(int records, N2* list) {
  void* buffer = nullptr;
  int length = 0;
  if (FileReadAll(PathOf(records).c_str(), &buffer, &length, MemAlloc, MemFree, 0) != 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  size_t at = Q7_HEADER_SIZE;
  while (at + Q7_CHUNK_HEADER_SIZE <= size_t(length)) {
    uint32_t size = Q7Get32(p + at + Q7_CHUNK_SIZE);
    ResParseCtx ctx;
    ResParseBegin(&ctx, p + at + Q7_CHUNK_HEADER_SIZE, size, list, 1, 0, 0);
    ResParseImage(&ctx);
    at += Q7_CHUNK_HEADER_SIZE + size + Q7_TRAILER_SIZE;
  }
  MemFree(buffer);
  return true;
}

void FreeFloor(N2* list) { ResFreeList(list); }

void BM_LoadFile(benchmark::State& state) {
  TheWorld();
  int records = int(state.range(0));
  for (auto _ : state) {
    if (!Load(records)) state.SkipWithError("load");
    state.PauseTiming();
    Unload(records);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * records);
}
BENCHMARK(BM_LoadFile)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same bytes from memory: the load without the waits for the file jobs.
void BM_LoadBytes(benchmark::State& state) {
  World& w = TheWorld();
  int records = int(state.range(0));
  const std::vector<uint8_t>& bytes = w.Bytes(records);
  for (auto _ : state) {
    uint32_t id = 0;
    NBLoadRequestBytes(FileName(records).c_str(), bytes.data(), bytes.size(), nullptr, &id);
    NBLoadWait(id);
    if (NBLoadStatus(id, nullptr) != NBLOAD_LOADED) state.SkipWithError("load");
    NBLoadRelease(id);
    state.PauseTiming();
    Unload(records);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * records);
}
BENCHMARK(BM_LoadBytes)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ParseFloor(benchmark::State& state) {
  TheWorld();
  int records = int(state.range(0));
  N2 list;
  NodeListInit(&list);
  for (auto _ : state) {
    if (!ParseFloor(records, &list)) state.SkipWithError("read");
    state.PauseTiming();
    FreeFloor(&list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * records);
  ParseFloor(records, &list);
  int parsed = 0;
  for (N2* n = list.next; n != &list; n = n->next) parsed++;
  state.counters["parsed"] = parsed;
  FreeFloor(&list);
}
BENCHMARK(BM_ParseFloor)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LoadToFloor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TheWorld();
  int records = int(state.range(0));
  N2 list;
  NodeListInit(&list);
  double load = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!Load(records)) state.SkipWithError("load");
    auto t1 = Clock::now();
    if (!ParseFloor(records, &list)) state.SkipWithError("read");
    auto t2 = Clock::now();
    load += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    Unload(records);
    FreeFloor(&list);
    state.ResumeTiming();
  }
  state.counters["ratio"] = floor > 0 ? load / floor : 0;
  state.counters["us_per_record"] = 1e6 * load / double(state.iterations()) / records;
}
BENCHMARK(BM_LoadToFloor)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
