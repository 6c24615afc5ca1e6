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

// ---- The aim view ----
// Each camera sees the cabinet's LED bar (type 3) as a gun aiming at its player's point would;
// the guns aim through the camera's centre (aim offset (0, 0)).
constexpr float kAims[2][2] = {{200, 150}, {600, 450}};
constexpr double kBarScale = 0.45;  // screen units to the camera's: the bar stays in view
constexpr double kBarSpotStep = 8, kBarSpotRadius = 1.7;
// The screen's 800 x 600 tracker units, scaled by kAimScale, under the two text lines; the
// crosshairs are drawn in it.
constexpr float kAimScale = 0.9f, kAimLeft = 24.0f, kAimTop = 1236.0f;
constexpr float kCrossArm = 20.0f, kCrossHalf = 2.0f;  // units of the 2-D camera
constexpr float AimX(float x) { return kAimLeft + x * kAimScale; }
constexpr float AimY(float y) { return kAimTop - y * kAimScale; }
// The cameras' images in tracker units (800 x 600), side by side under the screen.
constexpr float kCamScale = 0.44f, kCamLeft = 24.0f, kCamGap = 16.0f, kCamTop = 660.0f;
constexpr float CamLeft(int cam) { return kCamLeft + float(cam) * (800.0f * kCamScale + kCamGap); }
constexpr float CamX(int cam, float x) { return CamLeft(cam) + x * kCamScale; }
constexpr float CamY(float y) { return kCamTop - y * kCamScale; }
// After SIGUSR1 the first camera sees two spots alone (camera pixels) and the tracker restarts.
constexpr int kLoneSpots[2][3] = {{300, 200, 3}, {340, 200, 3}};

// ---- The shots view ----
// The world camera's eye and where it looks, the targets' feet, and the shaders they draw with:
// the crate lit (the scene has no standing light, so only the shot lights show it), the drum in
// its own vertex colours, unlit. The window shows 2 world units as about 88 pixels at the
// targets' depth.
constexpr float kEye[3] = {0, 2, 20}, kLookAt[3] = {0, 1, 0};
constexpr float kCratePos[3] = {-2.2f, 0, 0}, kDrumPos[3] = {2.2f, 0, 0};
// The skinned barrel player 2's seeker aims at: above the two, in its own texture's colour.
constexpr float kBarrelPos[3] = {0, 3.0f, 0};
constexpr char kTargetShader[] = "shader108b";
constexpr char kLitShader[] = "shader4";
constexpr char kSkinnedShader[] = "shader0";
constexpr int kCreateText = 160;
// The drum's colour as the window shows it, and the window's columns each target stands in.
constexpr int kDrumRgb[3] = {77, 77, 89};
constexpr int kCrateColumns[2] = {0, kWindowW / 2}, kDrumColumns[2] = {kWindowW / 2, kWindowW};

}  // namespace gunharness
