// The harness's "results" and "scores" views (results_view.cpp), and where their pieces stand in
// the window, shared with the test that reads them back.
#pragma once

#include "gunshell/harness/hud_view.h"

namespace gunharness {

// After the process's start: the pieces, fonts and sequences of the HUD and of the results
// screens, the HUD object; for "results" player 1 joined with its mission's figures. False when
// any fails.
bool ResultsStart();
bool ScoresStart();
// One frame: the script, the input layer's and the cabinet's loops, the processes, the objects'
// step, the drawing.
void ResultsFrame();

// Player 1's mission in the results view, and the names it is entered under (the second text's
// first character is a mark that the lists leave out).
constexpr int kResultKills = 12, kResultScore = 1200, kResultStreak = 6, kResultStreakBonus = 1200;
constexpr int kResultShots = 40, kResultHits = 30;
constexpr char kResultName[] = "HARNESS", kResultSecond[] = " ONE";

// The scores view's list when the store holds no more than its first entry: place i (0-based)
// has kFilledTop - kFilledStep i points, accuracy (tenths) and kills likewise; the second name is
// "P" and the place. The second name holds markup, shown as it is.
constexpr int kFilledTop = 10000, kFilledStep = 900, kFilledAccuracy = 900, kFilledAccuracyStep = 50;
constexpr int kFilledKills = 40, kFilledKillsStep = 3;
constexpr const char* kFilledNames[10] = {"ACE", "<f x>ZED", "CORA", "DEX", "EVE", "FINN", "GUS", "HAL", "IVY", "JO"};
// Place kWideRow (0-based) holds instead the longest names the list keeps, of wide letters: too
// wide for the name column even at the table's smallest scale, so they are cut.
constexpr int kWideRow = 3;
constexpr char kWideName[] = "WWWWWWWWWWWW", kWideSecond[] = "MWMWMWMWMWMWMW";

// The colours of player 2's join panel and of the closing shutters (the pieces
// of tests/gunshell/data/rackup.q7d and rackupo.q7d).
constexpr int kDnaRgb[3] = {20, 90, 70}, kShutterRgb[3] = {70, 70, 78};
// Player 1's panel and its total's box (rackup.q7d).
constexpr int kPanelRgb[3] = {40, 55, 90}, kBoxRgb[3] = {150, 30, 30};
// The texts stand in the HUD camera's units as the pieces do: the score table's first row at 0.725
// of the screen's 76.8 units (a hundredth up or down), the headings a row above, each row 0.0708
// of it below the last.
constexpr float kTableScreenH = 76.8f;
// Player 1's panel: x0 y0 x1 y1 in those units (its piece about the layout's point).
constexpr float kPanelP1[4] = {35.372f - 30.0f, 62.09f - 18.0f, 35.372f + 30.0f, 62.09f + 6.0f};
constexpr float kBoxP1[4] = {36.953f - 12.0f, 36.645f - 4.0f, 36.953f + 12.0f, 36.645f + 4.0f};
constexpr float kPromptTopY = 4.0f;  // the join prompt stands below this
constexpr float kTableFirstRowY = 0.725f * kTableScreenH, kTableRowStep = 0.0708f * kTableScreenH;

}  // namespace gunharness
