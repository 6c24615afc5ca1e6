// The harness's "shots" view (shots_view.cpp).
#pragma once

namespace gunharness {

// Before the process's start: the simulated JAMMA board on the root's serial port, so that the
// input layer finds it. False when it cannot be made.
bool ShotsBoard(const char* root);
// After the process's end: the board's simulator gone.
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
