// 1,000 instances stepping a 20-instruction program of waits, calls, loops and comments, one
// 16 ms frame at a time: the time of one instance step.
#include <benchmark/benchmark.h>

#include <vector>

#include "objects/sm.h"

namespace {

// The program jumps back to its top, so the instances keep having work however long the benchmark
// runs. Its comment lines count towards the 20 instructions, ten of them inside the subroutine,
// and the check after compiling stops the benchmark if that number changes.
const char* kProgram =
    "LABEL top\n"
    "MSLEEP 32\n"
    "GOSUB work\n"
    "DO 3\n"
    "// loop body\n"
    "LOOP\n"
    "SLOOP 1\n"
    "GOTO top\n"
    "LABEL work\n"
    "// one\n// two\n// three\n// four\n// five\n// six\n// seven\n// eight\n// nine\n"
    "// ten\n"
    "RETURN\n";

void BM_InstanceStep(benchmark::State& state) {
  sm_init(nullptr, nullptr, nullptr);
  SM_Machine machine;
  sm_machine_init(&machine, "Bench", "", nullptr, nullptr, nullptr);
  sm_add_builtins(&machine);
  SM_Program program;
  sm_program_init(&program, "bench", nullptr, nullptr, nullptr);
  sm_compile(&program, &machine, kProgram);
  if (program.instructions.count != 20) state.SkipWithError("the program is not 20 instructions");
  const int kInstances = 1000;
  // The vector is sized once, so the instances keep their addresses.
  std::vector<SM_Instance> instances(kInstances);
  for (SM_Instance& in : instances) {
    sm_context_init(&in, &machine, nullptr, &program, nullptr, nullptr);
    sm_set_jump_limit(&in, SM_JUMP_LIMIT);
  }
  for (auto _ : state) {
    for (SM_Instance& in : instances) {
      // The elapsed time is passed by pointer, so each step gets a fresh 16.
      uns32 e = 16;
      benchmark::DoNotOptimize(sm_step(&in, &e));
    }
  }
  // The inverted rate is seconds per instance step: an iteration of 50 microseconds over 1,000
  // instances shows as 50 ns.
  state.counters["instance_step"] = benchmark::Counter(
      double(kInstances), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The contexts were set up with pointers to the program and the machine, so they are freed
  // first.
  for (SM_Instance& in : instances) sm_context_free(&in);
  sm_program_clear(&program);
  sm_machine_clear(&machine);
}
BENCHMARK(BM_InstanceStep)->Unit(benchmark::kMicrosecond);

}  // namespace
