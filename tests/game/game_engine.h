// The engine under the game brought up as the process brings it up, without a window, for the
// tests that step whole game frames themselves (the game's flow, the menus' visits).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

namespace gametest {

// The processes, the engine's actions, the resources with their readers, the triggers and fresh
// audits, then the game's init and start and its scene player, its clock set to `nowMs`.
testing::AssertionResult StartGameEngine(uint64_t nowMs);
// Takes all of it down again, so the next test starts from nothing.
void StopGameEngine();

}  // namespace gametest
