// A fresh audit store per test: its own root with the audit folder, clocks and cabinet mode the
// test sets, and recorded calls to the dispenser and the online requests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audits/audits.h"
#include "audits/aud_io.h"
#include "support/testroot.h"

namespace audtest {

struct World {
  int64_t utc = 1767225600;  // 2026-01-01 00:00:00 UTC
  uint32_t clockMs = 1000;
  int cabMode = 0;
  int boardConnected = 0;
  int dispenseResult = 0;
  std::vector<std::pair<int, int>> dispensed;       // (dispenser, n) on the USB board
  std::vector<std::vector<int>> jamma;              // {op, a, b}
  std::vector<std::vector<uint8_t>> setAdjustment;  // type 11 records
  std::vector<std::vector<uint8_t>> syncQueries;    // type 12 payloads
  std::vector<std::vector<uint8_t>> mirror;         // type 26 records
  const LocAdjDefault* region = nullptr;
  int difficulty = 0, topStack = 0, blocksGiven = 0;
};
World& W();

// Installs hooks that read and record the World.
void InstallWorld();

class AudTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override;
  void TearDown() override;
  std::string Dir() const { return root.path() + "/ordwynuser/aud/"; }
  std::string File(const std::string& name) const { return Dir() + name + ".aud"; }
  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  // Loads the store as a fresh program start would (the data in memory is forgotten first).
  int Restart();
};

// A whole audit file image: header, data, CRC of the data and the version word.
std::string FileImage(uint32_t index, const std::string& data, uint32_t version);
std::string Words(std::initializer_list<int32_t> words, size_t totalWords);
uint32_t Le32(const std::string& s, size_t at);

}  // namespace audtest
