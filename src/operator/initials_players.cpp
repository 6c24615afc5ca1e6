// The high-score initials of one or two players: each aims at a previous and a next arrow to
// choose a letter and at the enter mark to store it, three letters into the player's typed text
// (the form's buffer of that player). Nothing in the block game starts these processes.
#include <cstdio>
#include <cstring>

#include "cabinet/cab.h"
#include "cabinet/gun_aim.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/wnd.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "objects/util.h"
#include "operator/diag_local.h"
#include "operator/initials_form.h"
#include "operator/initials_local.h"

namespace {

// Button numbers are added to CAB_EV_PRESSED in the gun callback: the trigger acts on the mark
// aimed at, button 2 takes back a letter.
constexpr int kGunTrigger = 1, kGunButton2 = 2;
enum {
  kFrameTicks = 1,
  kLastLetter = INITIALS_KEY_CHARS - 1,
  kCommandSize = 96,
};
// Aim and rectangles share these units, so hit tests do not depend on the display size.
constexpr float kUnitsW = 76.8f, kUnitsH = 136.6f;
// The screen in the rectangles' units; player 2's marks are player 1's moved right by half.
constexpr float kHalfW = kUnitsW / 2;
// The letter's x is the centre of panel, ring and enter mark: 2 + 34/2, 14.5 + 9/2 and 13 + 12/2
// all give 19. Its y is a screen fraction from the bottom, matching the ring's centre: 1 -
// 98/136.6 is about 0.28.
constexpr float kLetterX = 19.0f, kLetterY = 0.28f, kTypedY = 0.20f;
// The panel and the ring round the letter, in the rectangles' units (player 1's).
const float kPanelRect[4] = {2.0f, 80.0f, 34.0f, 34.0f};
const float kCircleRect[4] = {14.5f, 93.5f, 9.0f, 9.0f};
const float kScreenRect[4] = {0.0f, 0.0f, kUnitsW, kUnitsH};
enum : uint32_t { kLetterColour = 0xFFFFFF };
const uint32_t kTypedColours[INITIALS_PLAYERS] = {0xFF009BC8, 0xFFFDB813};

// {x, y, w, h}, y from the top of the screen.
const float kRects[INITIALS_PLAYERS][INITIALS_RECTS][4] = {
    {{4.0f, 92.0f, 8.0f, 8.0f}, {26.0f, 92.0f, 8.0f, 8.0f}, {13.0f, 104.0f, 12.0f, 7.0f}},
    {{4.0f + kHalfW, 92.0f, 8.0f, 8.0f}, {26.0f + kHalfW, 92.0f, 8.0f, 8.0f}, {13.0f + kHalfW, 104.0f, 12.0f, 7.0f}},
};

// Each player's entry pieces; the background is shared.
enum { kPieceReticle, kPiecePanel, kPieceEnter, kPieceLeft, kPieceRight, kPieceLeftOutline, kPieceRightOutline,
       // The order must match the columns of kPieces.
       kPieceCircle, kPieceCount };
// Names differ between the players because pieces are killed by name; a shared name would let one
// player's cleanup remove the other's piece.
const char* const kPieces[INITIALS_PLAYERS][kPieceCount] = {
    {"p1_turret_ret", "HS_P1", "enter1", "L_red_arrow1", "R_red_arrow1", "L_Wht_arrow1", "R_Wht_arrow1", "circle1P"},
    {"p2_turret_ret", "HS_P2", "enter2", "L_red_arrow2", "R_red_arrow2", "L_Wht_arrow2", "R_Wht_arrow2", "circle2P"},
};
const char* const kBackground = "hiscbg";

// Shared between each entry process and the gun callback: the callback changes letter and count
// and sets finished, which ends the process's loop.
InitialsPlayer gPlayers[INITIALS_PLAYERS];
InitialsTextGroup gTexts[INITIALS_PLAYERS];

// The aim in the rectangles' units; false when the gun has none.
bool AimUnits(int player, float* x, float* y) {
  // Starting at -1 means an aim left unwritten is rejected below. On a 1920 by 1080 screen, pixel
  // (200, 760) becomes about (8.0, 96.1), inside player 1's previous mark.
  float px = -1, py = -1;
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (GunGetAimPixels(player, &px, &py) < 0 || px < 0 || py < 0 || w <= 0 || h <= 0) return false;
  *x = px * kUnitsW / float(w);
  *y = py * kUnitsH / float(h);
  return true;
}

// Also marks the player finished when the process ends before the third letter. The shared
// background goes only if the other player's finished flag is already set.
void Cleanup(int player) {
  gPlayers[player].finished = 1;
  for (const char* name : kPieces[player]) ObjKillDispByName(name);
  InitialsKillTexts(&gTexts[player]);
  GunOp(GUN_OP_CALLBACK, player, 0, 0);
  if (gPlayers[1 - player].finished) ObjKillDispByName(kBackground);
}

// A piece centred on a rectangle (a point, for a zero-size one), at cam3.
void Piece(const char* name, const float* rect) {
  respExecString("mark(cam3)");
  char command[kCommandSize];
  snprintf(command, sizeof command, "create(%s .f=d2 .v .lb)", name);
  Obj* made = nullptr;
  if (ObjExecString(command, nullptr, &made) < 0 || !made || !rect) return;
  if (auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(made))) {
    vel->translation[0] = (rect[0] + rect[2] / 2) / kUnitsW * kStrGrpScaleX;
    // Rectangles count y from the top, translations from the bottom, hence the flip. Player 1's
    // previous mark, centred on (8, 96), lands at fractions of about 0.104 and 0.297 before
    // scaling.
    vel->translation[1] = (1.0f - (rect[1] + rect[3] / 2) / kUnitsH) * kStrGrpScaleY;
  }
}

// Rebuilds the texts and the reticle each frame, killing the old ones first so they do not pile
// up. Without a valid aim no reticle is shown.
void Draw(int player) {
  InitialsPlayer& p = gPlayers[player];
  InitialsKillTexts(&gTexts[player]);
  float x = (kLetterX + kHalfW * float(player)) / kUnitsW;
  InitialsText(&gTexts[player], "sans48", kLetterColour, x, kLetterY, DIAG_ALIGN_CENTRE, "%c", InitialsKeyChar(p.letter));
  const char* typed = InitialsGetFormState()->text[player];
  InitialsText(&gTexts[player], "sans48", kTypedColours[player], x, kTypedY, DIAG_ALIGN_CENTRE, "%.3s", typed);
  ObjKillDispByName(kPieces[player][kPieceReticle]);
  float ax = 0, ay = 0;
  if (AimUnits(player, &ax, &ay)) {
    // With zero size, the rectangle's centre is the aim point itself.
    const float at[4] = {ax, ay, 0, 0};
    Piece(kPieces[player][kPieceReticle], at);
  }
}

void Run(Proc* self, int player) {
  InitialsPlayer& p = gPlayers[player];
  // Reset before the callback is installed: a finished flag left from an earlier entry would end
  // the loop at once. The wiped text also supplies the terminator after the typed letters.
  p = InitialsPlayer{};
  InitialsWipe(InitialsGetFormState()->text[player], INITIALS_TEXT_SIZE);
  // Whichever player starts first makes the background; the second finds it and leaves it.
  if (!ObjFindDispByName("%s", kBackground)) Piece(kBackground, kScreenRect);
  const float shift = kHalfW * float(player);
  const float panel[4] = {kPanelRect[0] + shift, kPanelRect[1], kPanelRect[2], kPanelRect[3]};
  const float circle[4] = {kCircleRect[0] + shift, kCircleRect[1], kCircleRect[2], kCircleRect[3]};
  const char* const* names = kPieces[player];
  const float(*rects)[4] = kRects[player];
  Piece(names[kPiecePanel], panel);
  Piece(names[kPieceLeftOutline], rects[INITIALS_RECT_PREVIOUS]);
  Piece(names[kPieceRightOutline], rects[INITIALS_RECT_NEXT]);
  Piece(names[kPieceLeft], rects[INITIALS_RECT_PREVIOUS]);
  Piece(names[kPieceRight], rects[INITIALS_RECT_NEXT]);
  Piece(names[kPieceEnter], rects[INITIALS_RECT_ENTER]);
  Piece(names[kPieceCircle], circle);
  GunOp(GUN_OP_CALLBACK, player, reinterpret_cast<intptr_t>(InitialsGunCallback), 0);
  GunOp(GUN_OP_ENABLE, player, 0, 0);
  while (!p.finished) {
    Draw(player);
    ProcControl(self, PROC_OP_SLEEP, kFrameTicks);
  }
}

}  // namespace

InitialsPlayer* InitialsPlayerState(int player) {
  return player >= 0 && player < INITIALS_PLAYERS ? &gPlayers[player] : nullptr;
}

const float (*InitialsPlayerRects(int player))[4] {
  return player >= 0 && player < INITIALS_PLAYERS ? kRects[player] : nullptr;
}

int InitialsGunCallback(int code, CabPlayer* cab, intptr_t, intptr_t) {
  if (!cab || cab->player >= INITIALS_PLAYERS) return 0;
  int player = cab->player;
  InitialsPlayer& p = gPlayers[player];
  // A finished entry ignores further presses, so the third letter cannot be taken back.
  if (p.finished) return 0;
  char* typed = InitialsGetFormState()->text[player];
  if (code == CAB_EV_PRESSED + kGunButton2) {
    // The removed place becomes a blank, and the next stored letter overwrites it.
    if (p.count > 0) typed[--p.count] = ' ';
    return 0;
  }
  if (code != CAB_EV_PRESSED + kGunTrigger) return 0;
  float x = 0, y = 0;
  if (!AimUnits(player, &x, &y)) return 0;
  const float(*rects)[4] = kRects[player];
  if (InitialsPointInRect(x, y, rects[INITIALS_RECT_NEXT])) {
    // The choice wraps both ways: next from 36 (blank) gives 0 ('A'), previous from 0 gives 36.
    p.letter = p.letter >= kLastLetter ? 0 : p.letter + 1;
  } else if (InitialsPointInRect(x, y, rects[INITIALS_RECT_PREVIOUS])) {
    p.letter = p.letter <= 0 ? kLastLetter : p.letter - 1;
  } else if (InitialsPointInRect(x, y, rects[INITIALS_RECT_ENTER]) && p.count < INITIALS_LETTERS) {
    typed[p.count++] = InitialsKeyChar(p.letter);
    if (p.count == INITIALS_LETTERS) {
      DiagH().sndPlay("metalAccent1");
      p.finished = 1;
    } else {
      DiagH().sndPlay("metalAccent2");
    }
  }
  return 0;
}

void InitialsSmP1Cleanup(Proc*) { Cleanup(0); }
void InitialsSmP2Cleanup(Proc*) { Cleanup(1); }

void InitialsSmP1Proc(Proc* self) {
  // Set before Run makes any piece or installs the callback, so an entry ended midway is still
  // cleared up.
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(InitialsSmP1Cleanup));
  Run(self, 0);
}

void InitialsSmP2Proc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(InitialsSmP2Cleanup));
  Run(self, 1);
}
