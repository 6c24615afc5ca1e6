// Statements per second of the interpreter for a loop of set, cat and if, against scanning the
// tokens of the same text. BM_StatementsToScan runs both in turn over the text and reports
// ratio = interpreter / scan (a disturbance of the machine falls on both alike).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "cmdlang/cmdlang.h"
#include "objects/obj.h"

namespace {

const char kBody[] = "set(v0 1) set(str1 abc) cat(cfg x) set(cfg y) if($0 set(v1 2)) if(0 set(v2 3)) ";
enum { kBodyStatements = 8, kRepeats = 64 };  // an if that runs counts its inner set

std::string Text() {
  std::string text;
  for (int i = 0; i < kRepeats; i++) text += kBody;
  return text;
}

// The engine the interpreter runs against, and the parameters of the text.
struct Interpreter {
  RespCell params[4];
  Interpreter() {
    ObjWorldReset(0);
    ResInit();
    ResTreeInit(0);
    RespBlockInit(params, 4);
    params[2] = 1;
  }
  ~Interpreter() { ResTreeClose(); }
  void Run(const std::string& text) {
    benchmark::DoNotOptimize(respExecStringEx(nullptr, nullptr, params, text.c_str(), nullptr));
  }
};

int64_t Scan(const std::string& text) {
  int64_t tokens = 0;
  RespCtx ctx{};
  ctx.pos = text.c_str();
  while (respNextToken(&ctx, nullptr, nullptr, nullptr) >= 0) tokens++;
  benchmark::DoNotOptimize(tokens);
  return tokens;
}

void BM_SetCatIf(benchmark::State& state) {
  Interpreter in;
  std::string text = Text();
  for (auto _ : state) in.Run(text);
  state.SetItemsProcessed(state.iterations() * kRepeats * (kBodyStatements - 1));
}
BENCHMARK(BM_SetCatIf);

void BM_TokenScan(benchmark::State& state) {
  std::string text = Text();
  int64_t tokens = 0;
  for (auto _ : state) tokens += Scan(text);
  state.SetItemsProcessed(tokens);
}
BENCHMARK(BM_TokenScan);

void BM_StatementsToScan(benchmark::State& state) {
  using C = std::chrono::steady_clock;
  Interpreter in;
  std::string text = Text();
  double ours = 0, scan = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    in.Run(text);
    auto t1 = C::now();
    Scan(text);
    ours += std::chrono::duration<double>(t1 - t0).count();
    scan += std::chrono::duration<double>(C::now() - t1).count();
  }
  state.counters["ratio"] = scan > 0 ? ours / scan : 0;
}
BENCHMARK(BM_StatementsToScan);

}  // namespace
