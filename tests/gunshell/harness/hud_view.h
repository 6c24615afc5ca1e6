// The harness's "hud" view (hud_view.cpp), and where its pieces stand in the window, shared with
// the test that reads them back.
#pragma once

#include <cstdint>
#include <vector>

#include "gunshell/harness/harness_layout.h"

namespace gunharness {

// Shared with the results views: a font file made by the font tool loaded as the chunk (its bytes
// kept by the caller), a file of "seq" commands run, the HUD's camera "hudcam" with the mark "cam3"
// after it (from the loaded HUD pieces), the HUD object made at the mark. False when any fails.
bool HudLoadFonts(const char* path, const char* chunk, std::vector<uint8_t>* bytes);
bool HudLoadSequences(const char* path);
bool HudAddCamera();
bool HudMake();

// After the process's start: the pieces, the HUD object, both players joined. False when any fails.
bool HudStart();
// One frame: the script, the gun's timers, the objects' step, the drawing.
void HudFrame();

// The HUD's camera shows the landscape design screen's 136.6 units across the window, its middle
// (38.4 up) at the window's middle.
constexpr float kHudUnits = 136.6f, kHudMiddleY = 38.4f;
constexpr float kHudPx = kWindowW / kHudUnits;
constexpr float HudWindowX(float x) { return x * kHudPx; }
constexpr float HudWindowY(float y) { return kWindowH / 2.0f - (y - kHudMiddleY) * kHudPx; }
// Player 1's gun strip (the AR's, 14.49 units about x 13.3265 at y 3.073, 3 units high) and its
// colour; player 2's mirrors it.
constexpr float kStripLeft = 6.0815f, kStripRight = 20.5715f, kStripY = 3.073f, kStripHalfH = 1.5f;
constexpr int kStripRgb[3] = {255, 200, 0};
// The health bars (28 units long at full health, about y 73.685) and the tug meter's bars.
constexpr int kHealthRgb[3] = {230, 30, 30}, kPulseRgb[3] = {255, 110, 110};
constexpr float kHealthY = 73.685f;
constexpr int kTugBlueRgb[3] = {40, 90, 255}, kTugYellowRgb[3] = {255, 230, 0};
constexpr float kTugY = 61.0f;
// The reload prompt's colour.
constexpr int kReloadRgb[3] = {255, 60, 200};

}  // namespace gunharness
