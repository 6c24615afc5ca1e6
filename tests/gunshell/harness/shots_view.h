// The harness's "shots" view (shots_view.cpp).
#pragma once
#include <cstdint>
#include <vector>

struct JamSim;

namespace gunharness {

// The views' test data: a chunk's bytes loaded as the game loads its files (kept by the caller
// for the life of the process), a q7 description written first as q7tool writes it, and the gun's
// settings from "key=value" lines as gameconf.txt gives them. False when any fails.
bool LoadChunkBytes(const char* chunk, std::vector<uint8_t>* bytes);
bool LoadDescription(const char* path, const char* chunk, std::vector<uint8_t>* bytes);
bool LoadWeaponSettings(const char* text);

// Before the process's start: the simulated JAMMA board on the root's serial port, so that the
// input layer finds it. False when it cannot be made.
bool ShotsBoard(const char* root);
// The board made by ShotsBoard (null before), for a view that presses its keys.
JamSim* HarnessBoard();
// After the process's end: the board's simulator and the effects groups gone.
void ShotsBoardEnd();
// After the process's start: the pieces, the cameras, player 1 joined. False when any fails.
bool ShotsStart();
// One frame: the input layer's and the cabinet's loops, the gun's timers, the objects' step,
// the drawing.
void ShotsFrame();

// The two simulated cameras seeing the cabinet's LED bar as guns aiming at aims (tracker units,
// player 1's first) see it, under the whole tracker (gunharness.cpp).
bool StartTrackerAt(const float aims[2][2]);

}  // namespace gunharness
