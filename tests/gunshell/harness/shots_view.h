// The harness's "shots" view (shots_view.cpp).
#pragma once

namespace gunharness {

// After the process's start: the pieces, the cameras, player 1 joined. False when any fails.
bool ShotsStart();
// One frame: the gun's timers, the objects' step, the drawing.
void ShotsFrame();

}  // namespace gunharness
