// Where the harness's status view puts its pieces, shared with the test that reads them back.
// The view is laid out in the units of the game's 2-D camera (the 768 x 1366 portrait screen,
// y upwards) and shown in the portrait window mode "384x683", half of it.
#pragma once

namespace gunharness {

constexpr char kWindowMode[] = "-r384x683";
constexpr int kWindowW = 384, kWindowH = 683;
constexpr float kScreenW = 768.0f, kScreenH = 1366.0f;
constexpr float kWindowScale = kWindowW / kScreenW;

// The status lines, from kTextX: the text of line i stands on LineBase(i) (its anchor, where the
// engine puts a text's first line) and reaches up less than kLineStep, its descenders a little
// below; a step apart, the lines do not overlap.
constexpr float kTextX = 20.0f, kTextBase = kScreenH - 40.0f, kLineStep = 34.0f;
constexpr float kDescent = 4.0f;
// The camera panels: each 640 x 480 image scaled by kPanelScale, side by side under the text.
constexpr float kPanelScale = 0.55f, kPanelX = 16.0f, kPanelGap = 32.0f, kPanelTop = 806.0f;
constexpr float kDotHalf = 6.0f;  // a spot's dot: 12 x 12 units, 6 x 6 pixels of the window

// Screen units to window pixels (y downwards).
constexpr float WindowX(float x) { return x * kWindowScale; }
constexpr float WindowY(float y) { return (kScreenH - y) * kWindowScale; }
// A spot of camera `cam`'s image (pixels, y downwards) in screen units.
constexpr float PanelLeft(int cam) { return kPanelX + float(cam) * (640.0f * kPanelScale + kPanelGap); }
constexpr float SpotX(int cam, float x) { return PanelLeft(cam) + x * kPanelScale; }
constexpr float SpotY(float y) { return kPanelTop - y * kPanelScale; }
// Where status line i stands, in screen units.
constexpr float LineBase(int i) { return kTextBase - float(i) * kLineStep; }

// The spots each camera sees: fixed, so that the window can be checked against them.
constexpr int kSpots[2][3][3] = {{{100, 100, 3}, {300, 200, 2}, {500, 400, 3}},
                                 {{200, 120, 3}, {420, 300, 2}, {600, 60, 2}}};

}  // namespace gunharness
