// What fuzz_audit_load and its seed program share: the files the input's pieces become, in their
// order, and one run of the whole store at a fixed time (so that what it writes is the same on
// every run).
#pragma once
#include <cstdint>
#include <iterator>

#include "audits/aud_hooks.h"
#include "audits/aud_io.h"
#include "audits/audits.h"

namespace fuzzaud {

constexpr char kPieceSeparator[] = "|#|";
constexpr const char* kPieces[] = {"coin.000.aud",      "coin.001.aud",     "adjustman.000.aud",
                                   "adjustman.002.aud", "gamerec.000.aud",  "GameUnit.001.aud",
                                   "op.aud",            "calibration.000.aud"};
constexpr size_t kPieceCount = std::size(kPieces);
constexpr int kGameLevel = 5;  // the game record every run adds

inline int64_t FixedUtc() { return 1767225600; }
inline uint32_t FixedClock() { return 1000; }

// Loads every store from the folder "/aud" under the root through `io` (null: the real files),
// adds a game record and runs the store's loop once.
inline void RunStore(const AudIo* io) {
  AudHooks hooks = {};
  hooks.timeUtc = FixedUtc;
  hooks.gameClockMs = FixedClock;
  AudSetHooks(&hooks);
  AudSetIo(io);
  AudSetDirList("/aud");
  AudResetState();
  AudInit();
  AudLoadAllData();
  AudLoadUnitRecord();
  AudLoadOperatorRecord();
  AudAddGameRecord(kGameLevel);
  AudLoop();
}

}  // namespace fuzzaud
