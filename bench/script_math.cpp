// The game's integer arithmetic of the scripts through fc and the "sys" table, against the
// command language's own set of a variable as the peer: statements per second of each, in the
// same run (the ratio is what to read).
#include <benchmark/benchmark.h>

#include <string>

#include "cmdlang/cmdlang.h"
#include "cmdlang/res_load.h"
#include "game/game.h"
#include "objects/obj.h"

namespace {

enum { kRepeats = 64 };

void Run(benchmark::State& state, const char* statement) {
  ObjWorldReset(0);
  ResInit();
  ResTreeInit(0);
  GameInstallScriptCommands();
  ResLoad("compiled");
  std::string text;
  for (int i = 0; i < kRepeats; i++) text += statement;
  RespCell params[6];
  RespBlockInit(params, 6);
  params[2] = 7, params[3] = 3;
  for (auto _ : state) {
    int r = respExecStringEx(nullptr, nullptr, params, text.c_str(), nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kRepeats);
  ResTreeClose();
}

void BM_FcIMath(benchmark::State& state) { Run(state, "fc(fciMath 1 $2 $0 $1) "); }
BENCHMARK(BM_FcIMath);

// The peer: the command language's own store of a value into a variable.
void BM_SetPeer(benchmark::State& state) { Run(state, "set(v0 1) "); }
BENCHMARK(BM_SetPeer);

}  // namespace
