// One executor frame over 1,000 execution contexts, each in a MOVE (of its owner's vel, towards a
// target it never reaches) or a WAITFOR_TRIGGER (on a trigger that never fires), against its
// peer: the same frame with every context waiting in the built-in MSLEEP 0, so the ratio is what
// the two actions add to a context's step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/cryptstream.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "scene/trig.h"

namespace {

constexpr int kContexts = 1000;

// A private root with the engine's type header and the programs, and the engine set up over it.
bool SetUp() {
  static bool done = [] {
    char dir[] = "/tmp/quendle-bench-XXXXXX";
    if (!mkdtemp(dir)) return false;
    static std::string made = dir;
    atexit([] { std::filesystem::remove_all(made); });
    setenv("QUENDLE_ROOT", dir, 1);
    std::filesystem::create_directories(std::string(dir) + "/q7/ordwyndata/eheaders");
    std::filesystem::create_directories(std::string(dir) + "/q7/ordwyndata/eprograms");
    std::ifstream in(std::string(QUENDLE_SOURCE_DIR) + "/data/ordwyndata/eheaders/core_statemachines_datatypes.h");
    std::ostringstream h;
    h << in.rdbuf();
    std::string text = h.str();
    if (FsWriteCipherFile(SM_HEADER_PATH, text.data(), int(text.size())) != 0) return false;
    const char* programs[][2] = {{"mover", "STATEMACHINE GeneralPurpose\nMOVE 0,0,100000000,0.001,1\n"},
                                 {"waiter", "STATEMACHINE GeneralPurpose\nWAITFOR_TRIGGER go,0,0\n"},
                                 {"sleeper", "STATEMACHINE GeneralPurpose\nMSLEEP 0\n"}};
    for (auto& p : programs) {
      std::string path = std::string(SM_PROGRAM_DIR) + "/" + p[0] + ".txt";
      if (FsWriteCipherFile(path.c_str(), p[1], int(strlen(p[1]))) != 0) return false;
    }
    ObjWorldReset(0);
    TriggersInit();
    SmInstallEngineActions();
    return SmInit() == 0 && ObjWorldSetup() == 0;
  }();
  return done;
}

// kContexts owners in the root list, each with a vel and one context of the program.
void MakeWorld(const char* even, const char* odd) {
  ObjWorldReset(0);
  ObjWorldSetup();
  for (int i = 0; i < kContexts; i++) {
    Obj* owner = nullptr;
    ObjAlloc(&owner, OBJ_GRP, sizeof(ObjGrp), OBJA_ROOT | OBJA_KIDS);
    ObjVel* vel = nullptr;
    ObjAllocT(&vel, OBJ_VEL, OBJA_UNLINKED);
    vel->scale[0] = vel->scale[1] = vel->scale[2] = 1;
    NodeListAppend(ObjKids(owner), &vel->h.o.lnk);
    ObjRunProgram(nullptr, owner, i % 2 ? odd : even, nullptr, nullptr);
  }
}

void RunFrames(benchmark::State& state, const char* even, const char* odd) {
  if (!SetUp()) {
    state.SkipWithError("the engine could not be set up");
    return;
  }
  MakeWorld(even, odd);
  uint32_t clock = 0;
  for (auto _ : state) {
    clock += 16;
    ObjSetFrameClock(16, clock);
    ObjExecAll();
  }
  state.counters["contexts"] = kContexts;
}

void BM_FrameMoveAndWaitForTrigger(benchmark::State& state) { RunFrames(state, "mover", "waiter"); }
BENCHMARK(BM_FrameMoveAndWaitForTrigger)->Unit(benchmark::kMicrosecond);

void BM_FramePeerMSleep(benchmark::State& state) { RunFrames(state, "sleeper", "sleeper"); }
BENCHMARK(BM_FramePeerMSleep)->Unit(benchmark::kMicrosecond);

}  // namespace
