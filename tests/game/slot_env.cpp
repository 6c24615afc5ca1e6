// Every game test runs with the gun shell's slot tables, as the process entry installs them
// before the game's init (the difficulty counters are made on them).
#include <gtest/gtest.h>

#include "gunshell/slot_table.h"

namespace {

class SlotTables : public ::testing::Environment {
 public:
  void SetUp() override { SlotOpsInstall(); }
};

const auto* const kSlotTables = ::testing::AddGlobalTestEnvironment(new SlotTables);

}  // namespace
