// Statements per second of the interpreter for a loop of set, cat and if.
#include <benchmark/benchmark.h>

#include <string>

#include "cmdlang/cmdlang.h"
#include "objects/obj.h"

namespace {

const char kBody[] = "set(v0 1) set(str1 abc) cat(cfg x) set(cfg y) if($0 set(v1 2)) if(0 set(v2 3)) ";
enum { kBodyStatements = 8, kRepeats = 64 };  // an if that runs counts its inner set

void BM_SetCatIf(benchmark::State& state) {
  ObjWorldReset(0);
  ResInit();
  ResTreeInit(0);
  std::string text;
  for (int i = 0; i < kRepeats; i++) text += kBody;
  RespCell params[4];
  RespBlockInit(params, 4);
  params[2] = 1;
  for (auto _ : state) {
    int r = respExecStringEx(nullptr, nullptr, params, text.c_str(), nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kRepeats * (kBodyStatements - 1));
  ResTreeClose();
}
BENCHMARK(BM_SetCatIf);

void BM_TokenScan(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < kRepeats; i++) text += kBody;
  int64_t tokens = 0;
  for (auto _ : state) {
    RespCtx ctx{};
    ctx.pos = text.c_str();
    while (respNextToken(&ctx, nullptr, nullptr, nullptr) >= 0) tokens++;
  }
  state.SetItemsProcessed(tokens);
}
BENCHMARK(BM_TokenScan);

}  // namespace
