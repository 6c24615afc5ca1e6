// What the fuzz targets' set-ups share: a private root for the engine's files, made once per
// process in the temporary folder and removed with everything under it when the process ends,
// the engine's counters put back before each input, and an engine that keeps its log lines to
// itself (a target runs it millions of times; the log
// file would be rewritten on every line and grow without end).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/rand.h"
#include "core/sys.h"
#include "objects/obj.h"

// A set-up's own bookkeeping (comparing a world with its start, an in-memory folder) is no
// coverage of the engine: left uninstrumented it costs less on every input, and its branches and
// comparisons never steer the fuzzer.
#define FUZZ_BOOKKEEPING __attribute__((no_sanitize("coverage")))

namespace fuzzsup {

inline std::string& RootSlot() {
  static std::string root;
  return root;
}

// The root, made on the first call and set as QUENDLE_ROOT; "" when none can be made. `name`
// tells whose it is to anyone who looks in the temporary folder meanwhile.
inline const std::string& PrivateRoot(const char* name) {
  std::string& root = RootSlot();
  if (!root.empty()) return root;
  const char* tmp = getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quendle-fuzz-" + name + "-XXXXXX";
  if (!mkdtemp(path.data())) return root;
  root = path;
  setenv("QUENDLE_ROOT", root.c_str(), 1);
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(RootSlot(), ec);
  });
  return root;
}

// What the engine keeps from one input to the next outside its lists: the object allocator's
// counters, the random draws, the damaged-data reports told once. Put back before every input, so
// that each starts from the same engine and a finding replays from its input alone.
struct EngineStart {
  uint32_t idCounter;
  int createLevel;
  uint8_t dispTag;
};
constexpr int kRandSeed = 1;

inline EngineStart TakeEngineStart() {
  return {ObjGetIdCounter(), ObjGetCreateLevel(), ObjGetDefaultDispTag()};
}

inline void ResetEngine(const EngineStart& start) {
  ObjSetIdCounter(start.idCounter);
  ObjSetCreateLevel(start.createLevel);
  ObjSetDefaultDispTag(start.dispTag);
  RandSeed(kRandSeed);
  SysDamagedReset();
}

inline void DropLine(const char*) {}

// The log's lines are formatted (their formatting is under test too) and dropped.
inline void QuietLog() { SysSetLogSink(DropLine); }

}  // namespace fuzzsup
