// The form's processes: the walker "InitialsGetProc" over the enabled rows, the sliding
// instruction above the first rows, the text entry of one field and the time-zone pick.
//
// The text entry's keys: each player has a cursor on the layout's keys; button 2 of the gun (or
// the player's second button) moves it back, button 3 forward (both wrap), and the trigger
// presses the key under the gun's aim or, when the aim is off every key, the key under the
// cursor; the start button presses the cursor's key too. A character key adds its character
// while the text is shorter than the row's maximum, SPACE adds a blank the same way, DELETE (DEL)
// removes the last character, OK accepts once the row's minimum is typed (the birth date also
// has to be a valid date). The field is done when every entering player has accepted it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cabinet/cab.h"
#include "cabinet/gun_aim.h"
#include "cabinet/inp.h"
#include "cmdlang/resp.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "core/wnd.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "objects/util.h"
#include "operator/diag_local.h"
#include "operator/initials_form.h"
#include "operator/initials_local.h"

namespace {

// kFrameTicks is the sleep of every drawing loop below, so each process redraws once a tick. The
// three login group sizes add up to the 10 digits that DrawLogin masks.
enum {
  kSlideTicks = 20,  // the instruction slides in before the entry starts (x 16 ms)
  kFrameTicks = 1,
  kMarkupSize = 256,
  kLoginGroupA = 3,
  kLoginGroupB = 3,
  kLoginGroupC = 4,
  kDateCheckFrom = 2,  // characters typed before the date is judged
};
// Button numbers as the gun callbacks receive them. A press arrives as CAB_EV_PRESSED plus the
// number, so these values are added to that base and not compared alone in the text entry.
constexpr int kGunButtonTrigger = 1, kGunButtonBack = 2, kGunButtonOn = 3;
constexpr int kSlideSteps = 6;

const char* const kFont20 = "sans20";
const char* const kFont24 = "sans24";
const char* const kFont36 = "sans36";
const char* const kFont48 = "sans48";
const char* const kFont48Bold = "sans48b";
// BuildKeys gives every key the same piece name, and the pattern below lets the cleanups kill the
// whole keyboard in one call without keeping a list of objects.
const char* const kKeyPiece = "initBox";
const char* const kKeyPattern = "initBox*";
const char* const kReticles[INITIALS_PLAYERS] = {"p1_turret_ret", "p2_turret_ret"};
const char* const kDialogPieces[] = {"diabox", "diabar", "diabttn"};

// Colours.
enum : uint32_t {
  kWhite = 0xFFFFFF,
  kTzSelected = 0xFFEC80,
  kTzService = 0xD8A761,
  kLoginColour = 0xFFFF00,
  kInvalidColour = 0xFF0000,
  kPlayer1Text = 0xFF009BC8,
  kPlayer2Text = 0xFFFDB813,
};
const uint32_t kPlayerColours[INITIALS_PLAYERS] = {kPlayer1Text, kPlayer2Text};

// Places, in screen fractions (y from the bottom) unless named units.
constexpr float kPromptX = 0.0625f, kPromptMenusY = 0.95417f, kPromptY = 0.91667f;
constexpr float kTzTitleX = 0.03125f, kTzTitleY = 0.95417f, kTzServiceX = 0.5f, kTzServiceY = 0.4167f;
constexpr float kTzRowX = 0.1875f, kTzRowTop = 40.0f, kTzRowStep = 2.5f;
constexpr float kCentreX = 0.5f;
constexpr float kSlideFromX = -0.4375f, kSlideToX = 0.5f, kSlideY = 0.8125f, kHintY = 0.75f;
constexpr float kTypedY = 0.70f, kTypedP1X = 0.3f, kTypedP2X = 0.7f;
constexpr float kNoteY = 0.875f, kFailedY = 0.62f, kDateLabelY = 0.765f, kMonthX = 0.4f, kDayX = 0.6f;
constexpr float kInvalidY = 0.62f;
// The dialog box: its piece is 40 x 20 units, drawn over the zone list.
constexpr float kBoxCx = 0.5f, kBoxCy = 0.68f, kBoxW = 0.92f, kBoxH = 0.42f, kBoxUnitsW = 40.0f, kBoxUnitsH = 20.0f;
// Pieces are scaled from their own units to screen fractions as the menus' buttons are.
constexpr float kPieceScaleX = 1.2f, kPieceScaleY = 2.845833333333333f;
// The same rectangle places the OK button and tests the shot in TzGunCallback, so the drawn box
// and the box that can be hit stay the same when it is moved.
const DiagButtonRect kOkRects[] = {{0.5f, 0.12f, 0.16f, 0.13f}};
const int kOkInputs[] = {INP_SW_TEST};

// Each group is one string object that a process kills and redraws as a whole. They are kept apart
// because their lifetimes differ: gTzTexts is rebuilt every tick while gTzDialog stays up until
// TzCleanup, and the instruction and the entry belong to two processes running side by side.
InitialsTextGroup gSlideTexts, gEntryTexts, gTzTexts, gTzDialog;
float gSlideX = kSlideFromX;
int gSlideStep = 0;
InitialsTextGroup gTzButton;  // the OK button's label and its input's name

InitialsFormState& S() { return *InitialsGetFormState(); }

// ---- Pieces ------------------------------------------------------------------------------------

// A piece at cam3 centred at (cx, cy), scaled from its own units to w x h screen fractions (as
// it is for units of 0).
Obj* MakePiece(const char* name, float cx, float cy, float w, float h, float unitsW, float unitsH) {
  respExecString("mark(cam3)");
  char command[kMarkupSize];
  snprintf(command, sizeof command, "create(%s .f=d2 .v .lb)", name);
  Obj* made = nullptr;
  if (ObjExecString(command, nullptr, &made) < 0 || !made) return nullptr;
  if (auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(made))) {
    // Units of 0 leave the piece at its own size, which is what PlaceReticles asks for, and also
    // keep the divisions below away from zero.
    if (unitsW > 0 && unitsH > 0) {
      vel->velFlags |= VELF_SCALE;
      vel->scale[0] = w / unitsW * kDiagUnitsX * kPieceScaleX;
      vel->scale[1] = h / unitsH * kDiagUnitsY * kPieceScaleY;
      vel->scale[2] = 1.0f;
    }
    vel->translation[0] = kStrGrpScaleX * cx;
    vel->translation[1] = kStrGrpScaleY * cy;
  }
  return made;
}

void KillPieces(const char* const* names, int n) {
  for (int i = 0; i < n; i++) ObjKillDispByName(names[i]);
}

bool InMenus() { return GameGetCabMode() == CAB_MODE_OPERATOR; }

// The players value is a bit mask: 1 is player 1 alone, 2 is player 2 alone, 3 is both. An empty
// mask counts as player 1, so a form run with nobody joined can still be filled in and AllAccepted
// still has someone to wait for.
int EnteringPlayers() { return S().players ? S().players : 1; }
bool Enters(int player) { return (EnteringPlayers() >> player) & 1; }

// The aim of a player in screen fractions (y from the bottom); false when the gun has none.
bool AimFraction(int player, float* fx, float* fy) {
  float px = -1, py = -1;
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (GunGetAimPixels(player, &px, &py) < 0 || GunIsAimInvalid(player) || px < 0 || py < 0 || w <= 0 || h <= 0)
    return false;
  *fx = px / float(w);
  *fy = 1.0f - py / float(h);
  return true;
}

void ShotMarker(int player) {
  float px = -1, py = -1;
  if (GunGetAimPixels(player, &px, &py) >= 0 && px >= 0 && py >= 0) GameShotMarker2D(int(px), int(py), player);
}

// ---- The text entry ----------------------------------------------------------------------------

const InitialsField& CurrentField() { return InitialsFields()[S().field]; }

// The key of the current layout under the point (screen fractions), -1 when none.
int KeyAt(float fx, float fy) {
  const InitialsKey* keys = nullptr;
  int n = InitialsKeyLayout(CurrentField().kind, &keys);
  for (int i = 0; i < n; i++) {
    const InitialsKey& k = keys[i];
    const float rect[4] = {(k.x - k.w / 2) / kDiagUnitsX, (k.y - k.h / 2) / kDiagUnitsY, k.w / kDiagUnitsX,
                           k.h / kDiagUnitsY};
    if (InitialsPointInRect(fx, fy, rect)) return i;
  }
  return -1;
}

void PressCursorKey(int player) {
  const InitialsKey* keys = nullptr;
  int n = InitialsKeyLayout(CurrentField().kind, &keys);
  int c = S().cursor[player];
  // Only the key's id goes on. Whether the key counts is decided by InitialsApplyKey, which
  // refuses it for a player who has already accepted.
  if (c >= 0 && c < n) InitialsApplyKey(player, keys[c].id);
}

void MoveCursor(int player, int step) {
  int n = InitialsKeyLayout(CurrentField().kind, nullptr);
  if (n <= 0) return;
  // In C++ the remainder of a negative number is negative, so n is added before the second
  // remainder. On the 12 keys of the digit layout, one step back from key 0 gives -1, then 11,
  // which is the last key.
  S().cursor[player] = ((S().cursor[player] + step) % n + n) % n;
}

int EntryGunCallback(int code, CabPlayer* p, intptr_t, intptr_t) {
  // The callback stays registered until the entry's cleanup, so an event can come when there is no
  // field to type into or from a player who is not entering. Both are dropped here.
  if (!p || S().field < 0) return 0;
  int player = p->player;
  if (player >= INITIALS_PLAYERS || !Enters(player)) return 0;
  if (code == CAB_EV_PRESSED + kGunButtonTrigger) {
    float fx = 0, fy = 0;
    int at = AimFraction(player, &fx, &fy) ? KeyAt(fx, fy) : -1;
    // A hit moves the cursor to the key before pressing it, so the highlight follows the shot and
    // a later press off the keys repeats that same key.
    if (at >= 0) S().cursor[player] = at;
    PressCursorKey(player);
  } else if (code == CAB_EV_PRESSED + kGunButtonBack) {
    MoveCursor(player, -1);
  } else if (code == CAB_EV_PRESSED + kGunButtonOn) {
    MoveCursor(player, 1);
  }
  return 0;
}

int EntryStartButton(int sw, InpState* state) {
  int player = sw == INP_SW_START2 ? 1 : 0;
  // Several presses gathered since the last call count as one key here, unlike TzService, which
  // moves on once for each press.
  if (Enters(player) && DiagPresses(sw, state) > 0) PressCursorKey(player);
  return 0;
}

// The key boxes are made once per field, as they do not change while it runs. Their labels are
// drawn every tick by DrawKeys, since the cursor colours move.
void BuildKeys() {
  const InitialsKey* keys = nullptr;
  int n = InitialsKeyLayout(CurrentField().kind, &keys);
  for (int i = 0; i < n; i++) {
    const InitialsKey& k = keys[i];
    // Passing units of 1 x 1 makes the wanted size itself the scale, so one box piece serves the
    // letter, digit and word keys alike.
    MakePiece(kKeyPiece, k.x / kDiagUnitsX, k.y / kDiagUnitsY, k.w / kDiagUnitsX, k.h / kDiagUnitsY, 1.0f, 1.0f);
  }
}

void DrawKeys() {
  const InitialsKey* keys = nullptr;
  int n = InitialsKeyLayout(CurrentField().kind, &keys);
  for (int i = 0; i < n; i++) {
    const InitialsKey& k = keys[i];
    uint32_t colour = kWhite;
    // Counting down lets player 1's colour be written last, so it is the one shown when both
    // cursors stand on the same key.
    for (int p = INITIALS_PLAYERS - 1; p >= 0; p--)
      if (Enters(p) && S().cursor[p] == i) colour = kPlayerColours[p];
    InitialsText(&gEntryTexts, kFont48, colour, k.x / kDiagUnitsX, k.y / kDiagUnitsY, DIAG_ALIGN_CENTRE, "%s", k.label);
  }
}

// The reticles are killed and made again on every tick in place of being moved. A player whose aim
// is off the screen simply has none, and the coloured key label then shows what the trigger will
// press.
void PlaceReticles() {
  for (int p = 0; p < INITIALS_PLAYERS; p++) {
    ObjKillDispByName(kReticles[p]);
    float fx = 0, fy = 0;
    if (Enters(p) && AimFraction(p, &fx, &fy)) MakePiece(kReticles[p], fx, fy, 0, 0, 0, 0);
  }
}

// The login number masked in its three groups: "*" a typed digit, "_" a missing one.
void DrawLogin() {
  const char* t = S().text[0];
  size_t n = strnlen(t, INITIALS_TEXT_SIZE);
  // One char more than the longest group, all zero, so each group is already a terminated string
  // whatever its length.
  char groups[3][kLoginGroupC + 1] = {};
  const int sizes[3] = {kLoginGroupA, kLoginGroupB, kLoginGroupC};
  size_t at = 0;
  for (int g = 0; g < 3; g++)
    for (int i = 0; i < sizes[g]; i++, at++) groups[g][i] = at < n ? '*' : '_';
  InitialsText(&gEntryTexts, kFont48Bold, kLoginColour, kCentreX, kTypedY, DIAG_ALIGN_CENTRE, "%s %s %s", groups[0],
               groups[1], groups[2]);
  const char* note = S().field == INITIALS_F_LOGIN ? "FOR LOGIN IDENTIFICATION ONLY" : "THIS WILL BE YOUR PERMANENT LOGIN PIN";
  InitialsText(&gEntryTexts, kFont24, kWhite, kCentreX, kNoteY, DIAG_ALIGN_CENTRE, "%s", note);
  // The flag is set by a failed confirmation and survives StartField, so the message is still up
  // when the walker has gone back to the create field. The first key that types or deletes clears
  // it.
  if (S().confirmFailed)
    InitialsText(&gEntryTexts, kFont48, kInvalidColour, kCentreX, kFailedY, DIAG_ALIGN_CENTRE, "%s",
                 "CONFIRMIRMATION FAILED\nRE-ENTER PIN");
}

// Missing digits are shown as blanks to fill: "02" and then "3" reads "02 - 3_".
void DrawBirthDate() {
  const char* t = S().text[0];
  size_t n = strnlen(t, INITIALS_TEXT_SIZE);
  char d[4];
  for (size_t i = 0; i < 4; i++) d[i] = i < n ? t[i] : '_';
  InitialsText(&gEntryTexts, kFont24, kWhite, kMonthX, kDateLabelY, DIAG_ALIGN_CENTRE, "%s", "MONTH");
  InitialsText(&gEntryTexts, kFont24, kWhite, kDayX, kDateLabelY, DIAG_ALIGN_CENTRE, "%s", "DAY");
  InitialsText(&gEntryTexts, kFont48, kPlayer1Text, kCentreX, kTypedY, DIAG_ALIGN_CENTRE, "%c%c - %c%c", d[0], d[1], d[2],
               d[3]);
  if (n < kDateCheckFrom) return;
  // The verdict is used as an index, so the order of these texts has to follow the values of the
  // INITIALS_DATE_ constants. Verdict 0 has no text and is never printed.
  static const char* const kVerdicts[] = {nullptr, "INVALID MONTH", "INVALID DAY", "INVALID DATE"};
  int v = InitialsCheckBirthDate(t);
  if (v > INITIALS_DATE_OK && v <= INITIALS_DATE_BOTH)
    InitialsText(&gEntryTexts, kFont48, kInvalidColour, kCentreX, kInvalidY, DIAG_ALIGN_CENTRE, "%s", kVerdicts[v]);
}

void DrawTyped() {
  for (int p = 0; p < INITIALS_PLAYERS; p++) {
    if (!Enters(p)) continue;
    // Two players share the line at 0.3 and 0.7 of the width. A single player, whichever it is,
    // gets the centre.
    float x = EnteringPlayers() == 3 ? (p ? kTypedP2X : kTypedP1X) : kCentreX;
    const char* t = S().text[p];
    if (S().field == INITIALS_F_INITIALS) {
      size_t n = strnlen(t, INITIALS_TEXT_SIZE);
      char c[INITIALS_LETTERS];
      for (size_t i = 0; i < INITIALS_LETTERS; i++) c[i] = i < n ? t[i] : '_';
      InitialsText(&gEntryTexts, kFont48, kPlayerColours[p], x, kTypedY, DIAG_ALIGN_CENTRE, "%c %c %c", c[0], c[1], c[2]);
    } else {
      InitialsText(&gEntryTexts, kFont48, kPlayerColours[p], x, kTypedY, DIAG_ALIGN_CENTRE, "%s", t);
    }
  }
}

void DrawEntry() {
  // All texts of the entry share one group, so the old group has to go first or each tick would
  // add its lines on top of the last.
  InitialsKillTexts(&gEntryTexts);
  const InitialsField& f = CurrentField();
  InitialsText(&gEntryTexts, kFont24, kWhite, kPromptX, InMenus() ? kPromptMenusY : kPromptY, DIAG_ALIGN_LEFT, "%s",
               f.prompt);
  int field = S().field;
  if (field >= INITIALS_F_LOGIN_CREATE && field <= INITIALS_F_LOGIN) DrawLogin();
  else if (field == INITIALS_F_BIRTH_DATE) DrawBirthDate();
  else DrawTyped();
  DrawKeys();
  PlaceReticles();
}

bool AllAccepted() {
  for (int p = 0; p < INITIALS_PLAYERS; p++)
    if (Enters(p) && !S().playerDone[p]) return false;
  return true;
}

// Undoes what InitialsProc set up. The zero callbacks matter as much as the objects: a handler
// left registered would go on pressing keys in the next field, or with no field at all.
void EntryCleanup(Proc*) {
  for (int p = 0; p < INITIALS_PLAYERS; p++) GunOp(GUN_OP_CALLBACK, p, 0, 0);
  InpOp(nullptr, INP_OP_WATCH, 0, INP_SW_START1);
  InpOp(nullptr, INP_OP_WATCH, 0, INP_SW_START2);
  ObjKillDispByName(kKeyPattern);
  KillPieces(kReticles, INITIALS_PLAYERS);
  InitialsKillTexts(&gEntryTexts);
}

// ---- The time-zone pick ------------------------------------------------------------------------

void TzAdvance() { S().tzSelection = (S().tzSelection + 1) % SYS_TIME_ZONE_COUNT; }

// Copies the chosen row into the form's state and raises accepted. It does not end the field
// itself: InitialsTZProc sees the flag on its next pass and sets fieldDone.
void TzAccept() {
  InitialsFormState& s = S();
  const SysTimeZoneRow& row = SysTimeZoneTable()[s.tzSelection];
  s.accepted = 1;
  s.tzOffset = row.offset;
  s.tzDst = row.dst;
}

int TzService(int sw, InpState* state) {
  for (int n = DiagPresses(sw, state); n > 0; n--) TzAdvance();
  return 0;
}

int TzOk(int sw, InpState* state) {
  if (DiagPresses(sw, state) > 0) TzAccept();
  return 0;
}

int TzGunCallback(int code, CabPlayer* p, intptr_t, intptr_t) {
  // Between the accepting shot and the process's next pass more events can arrive. They are
  // dropped so that the selection cannot move after its offset was copied.
  if (!p || S().accepted) return 0;
  if (code == CAB_EV_PRESSED + kGunButtonTrigger) {
    DiagH().sndPlay("P0_GunShot");
    ShotMarker(p->player);
    float px = -1, py = -1;
    // Only a valid aim inside the OK box accepts. A trigger shot elsewhere leaves its sound and
    // marker but does not change the zone.
    if (GunGetAimPixels(p->player, &px, &py) >= 0 && !GunIsAimInvalid(p->player) && DiagHitTest(px, py, &kOkRects[0]))
      TzAccept();
  } else if (code >= kGunButtonTrigger && code <= kGunButtonOn) {
    DiagH().sndPlay("P0_ReloadIn");
    TzAdvance();
  }
  return 0;
}

void TzDialog() {
  if (!InMenus()) respExecString("load(diag)");
  InitialsText(&gTzDialog, kFont20, kWhite, kTzTitleX, kTzTitleY, DIAG_ALIGN_LEFT, "%s", "SELECT TIME ZONE");
  MakePiece("diabox", kBoxCx, kBoxCy, kBoxW, kBoxH, kBoxUnitsW, kBoxUnitsH);
  InitialsText(&gTzDialog, kFont20, kTzService, kTzServiceX, kTzServiceY, DIAG_ALIGN_CENTRE, "%s",
               "SERVICE to Change Time Zones");
  wchar_t label[DIAG_MESSAGE_SIZE] = L"";
  // The copy replaces whatever the label holds, so the button reads OK when the message text
  // cannot be had.
  if (!DiagAppendTextW(label, DIAG_MESSAGE_SIZE, "STATUS_OK")) wcscpy(label, L"OK");
  ObjGrp* button = nullptr;
  DiagMakeInputButtonW(label, 1, kOkRects, 0, &button, kOkInputs, TzOk);
  // The button is not a text, but keeping its object id in a text group lets TzCleanup remove it
  // through InitialsKillTexts. An id of 0 means there is nothing to remove.
  gTzButton.id = button ? button->h.o.oid : 0;
}

void TzDrawRows() {
  InitialsKillTexts(&gTzTexts);
  const SysTimeZoneRow* rows = SysTimeZoneTable();
  enum { kShown = 7, kAbove = 3 };
  for (int n = 0; n < kShown; n++) {
    // The count is added before the second remainder because the selection less 3 is negative for
    // the first three zones.
    int r = ((S().tzSelection - kAbove + n) % SYS_TIME_ZONE_COUNT + SYS_TIME_ZONE_COUNT) % SYS_TIME_ZONE_COUNT;
    uint32_t colour = n == kAbove ? kTzSelected : kWhite;
    InitialsText(&gTzTexts, kFont20, colour, kTzRowX, (kTzRowTop - kTzRowStep * float(n)) / kDiagUnitsY, DIAG_ALIGN_LEFT,
                 "%s", rows[r].name);
  }
}

void TzCleanup(Proc*) {
  ObjKillDispByName(kKeyPattern);
  KillPieces(kDialogPieces, int(sizeof kDialogPieces / sizeof kDialogPieces[0]));
  InitialsKillTexts(&gTzTexts);
  InitialsKillTexts(&gTzDialog);
  InitialsKillTexts(&gTzButton);
  for (int p = 0; p < INITIALS_PLAYERS; p++) GunOp(GUN_OP_CALLBACK, p, 0, 0);
  InpOp(nullptr, INP_OP_WATCH, 0, INP_SW_SERVICE);
  // This switch is not watched by a call in InitialsTZProc: it belongs to the OK button, which was
  // given kOkInputs and TzOk in TzDialog.
  InpOp(nullptr, INP_OP_WATCH, 0, INP_SW_TEST);
}

// ---- The walker ----------------------------------------------------------------------------------

void KillId(int id) {
  const int32_t mv[2] = {-1, id};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(mv));
}

int Start(const char* name, int id, ProcEntryFn entry) {
  int rc = ProcCreate(nullptr, name, INITIALS_PROC_STACK, 0, id, entry);
  if (rc < 0) SysLog("InitialsGetProc(): %s could not start (%d)\n", name, rc);
  return rc;
}

// Puts the shared state in order and then starts the processes that read it. The field index, the
// cleared flags and the wiped text have to be in place first, because the entry draws and judges
// from them as soon as it runs.
void StartField(Proc* self, int index) {
  InitialsFormState& s = S();
  const InitialsField& f = InitialsFields()[index];
  s.field = index;
  s.fieldDone = 0;
  s.accepted = 0;
  s.maxLength = f.maxLength;
  // Without this the result of an earlier confirmation would still stand, and the walker would
  // take it for the new one.
  if (index == INITIALS_F_LOGIN_CONFIRM) s.confirmMatched = 0;
  // All fields type into the same text, so the previous answer must be gone, and a login number
  // should not linger there.
  InitialsWipe(s.text, sizeof s.text);
  s.typed = 0;
  for (int p = 0; p < INITIALS_PLAYERS; p++) s.playerDone[p] = 0, s.cursor[p] = 0;
  int rc = 0;
  if (index <= INITIALS_F_SLIDE_LAST) {
    // Set before the process starts, since its loop runs only while slide is set.
    s.slide = 1;
    // A missing instruction is not fatal: only the pause is skipped. The return code that can end
    // the form comes from the entry process.
    if (Start("InitialsSlideInstrProc", INITIALS_SLIDE_ID, InitialsSlideInstrProc) >= 0)
      ProcControl(self, PROC_OP_SLEEP_MS, kSlideTicks);
    rc = Start("InitialsProc", INITIALS_ENTRY_ID, InitialsProc);
  } else {
    s.slide = 0;
    rc = index == INITIALS_TZ_FIELD ? Start("InitialsTZProc", INITIALS_ENTRY_ID, InitialsTZProc)
                                     : Start("InitialsProc", INITIALS_ENTRY_ID, InitialsProc);
  }
  if (rc < 0) s.cancelled = 1;  // a field that cannot be entered ends the form
}

// Registered as the walker's cleanup, so the helpers are stopped as well when the walker is killed
// half way. The finished flag goes up last, when both have been told to stop and the guns are off.
void WalkerCleanup(Proc*) {
  KillId(INITIALS_ENTRY_ID);
  KillId(INITIALS_SLIDE_ID);
  GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
  S().slide = 0;
  S().finished = 1;
}

}  // namespace

void InitialsKillTexts(InitialsTextGroup* group) {
  if (!group) return;
  // The object is looked up by id because it may have been killed elsewhere since. One that is
  // already marked killed is not killed twice, and the id is cleared in every case so the group
  // can be filled again.
  if (Obj* o = group->id ? ObjFindById(group->id) : nullptr)
    if (!(o->lnk.flags & OBJF_KILLED)) ObjKill(o);
  group->id = 0;
}

// Adds one line to a group, starting the group if it has none. Several calls in a row build one
// object, and the caller clears it with InitialsKillTexts before a redraw. A text that cannot be
// formatted is left out and the group stays as it was.
void InitialsText(InitialsTextGroup* group, const char* font, uint32_t colour, float x, float y, int align,
                  const char* format, ...) {
  char text[kMarkupSize];
  va_list ap;
  va_start(ap, format);
  int ok = DiagFormatMarkup(text, sizeof text, font, colour, format, ap);
  va_end(ap);
  if (!ok) return;
  DiagTrace(text, 0, colour, x, y, align);
  Obj* o = group->id ? ObjFindById(group->id) : nullptr;
  // The id is trusted as a group only if the object found is still a string group and not on its
  // way out. Otherwise g is null and the text starts a new one.
  ObjGrp* g = o && o->lnk.sub == OBJ_GRP && !(o->lnk.flags & OBJF_KILLED) ? reinterpret_cast<ObjGrp*>(o) : nullptr;
  // The top layer: the texts stand in front of the dialog box and the keys.
  StrGrpTopAddText(text, x, y, FONT_CREATE | uint32_t(align), &g);
  group->id = g ? g->h.o.oid : 0;
}

int InitialsStartForm() {
  // A second form while one runs is refused quietly (the process layer would report a lockup).
  const Proc* running = ProcFindByName("InitialsGetProc");
  // A walker marked dead may still be found by name, and it does not block a new form.
  if (running && !(running->flags & PROC_DEAD)) return PROC_ERR_DUP_NAME;
  InitialsFormState& s = S();
  s.finished = 0;
  s.cancelled = 0;
  s.completion[0] = s.completion[1] = 0;
  return ProcCreate(nullptr, "InitialsGetProc", INITIALS_PROC_STACK, 0, INITIALS_WALKER_ID, InitialsGetProc);
}

// Runs the enabled rows in table order. For each it starts the entry, sleeps until fieldDone or
// cancelled is set, and stops the helpers before the next row. It never reads a key itself.
void InitialsGetProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(WalkerCleanup));
  InitialsFormState& s = S();
  s.players = 0;
  for (int p = 0; p < INITIALS_PLAYERS; p++) {
    const GamePlayerSlotRec* slot = GamePlayerSlot(p);
    // Joined slots 0 and 1 give the mask 1, 2 or 3 that Enters and EnteringPlayers read.
    if (slot && (slot->flags & GAME_SLOT_JOINED)) s.players |= 1 << p;
  }
  InitialsField* fields = InitialsFields();
  for (int i = 0; i < INITIALS_FIELD_COUNT; i++) {
    if (s.cancelled) break;
    if (!fields[i].enabled) continue;
    StartField(self, i);
    while (!s.fieldDone && !s.cancelled) ProcControl(self, PROC_OP_SLEEP, kFrameTicks);
    // The entry's cleanup runs before the next field's entry makes its objects.
    KillId(INITIALS_ENTRY_ID);
    KillId(INITIALS_SLIDE_ID);
    s.slide = 0;
    // One tick for the killed helpers to go before the same process ids and names are used again.
    ProcControl(self, PROC_OP_SLEEP, kFrameTicks);
    if (s.cancelled) break;
    if (i == INITIALS_F_LOGIN_CONFIRM && !s.confirmMatched) {
      // One less than the wanted row, because the loop's own step adds one after the continue.
      i = INITIALS_F_LOGIN_CREATE - 1;  // create the number again, then confirm it
      continue;
    }
    // InitialsFilterNames marks a player complete when it has stored that player's name. When both
    // are marked the remaining rows are skipped.
    if (s.completion[0] == 1 && s.completion[1] == 1) break;
  }
  // From here CurrentField has no row, and InitialsApplyKey refuses every key.
  s.field = -1;
  GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
}

void InitialsSlideInstrProc(Proc* self) {
  // The plus sign turns the lambda into a plain function pointer, which the cast needs. It works
  // only because the lambda captures nothing.
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(+[](Proc*) { InitialsKillTexts(&gSlideTexts); }));
  InitialsFormState& s = S();
  const int field = s.field;
  const char* subject = "";
  switch (field) {
    case INITIALS_F_FIRST_NAME: subject = "FIRST NAME"; break;
    case INITIALS_F_LAST_NAME: subject = "LAST NAME"; break;
    case INITIALS_F_LOGIN_CREATE: case INITIALS_F_LOGIN: subject = "10 DIGIT LOGIN ID"; break;
    case INITIALS_F_LOGIN_CONFIRM: subject = "CONFIRM LOGIN ID"; break;
    case INITIALS_F_BIRTH_DATE: subject = "BIRTHDAY"; break;
    default: break;
  }
  gSlideX = kSlideFromX;
  gSlideStep = 0;
  while (!s.fieldDone && s.slide && !s.cancelled) {
    InitialsKillTexts(&gSlideTexts);
    if (EnteringPlayers() == 3)
      InitialsText(&gSlideTexts, kFont36, kWhite, gSlideX, kSlideY, DIAG_ALIGN_CENTRE, "PLAYER 1 & 2 - %s", subject);
    else
      InitialsText(&gSlideTexts, kFont36, kWhite, gSlideX, kSlideY, DIAG_ALIGN_CENTRE, "PLAYER %d - %s",
                   Enters(1) && !Enters(0) ? 2 : 1, subject);
    if (field == INITIALS_F_LOGIN_CREATE)
      InitialsText(&gSlideTexts, kFont24, kWhite, kCentreX, kHintY, DIAG_ALIGN_CENTRE, "%s", "(HINT: USE CELL PHONE)");
    if (gSlideStep < kSlideSteps) {
      gSlideStep++;
      // The place is worked out from the step and not added up, so it ends exactly at 0.5. The way
      // is 0.9375 long, each of the 6 steps covers 0.15625, and the first one leads from -0.4375
      // to -0.28125.
      gSlideX = kSlideFromX + (kSlideToX - kSlideFromX) * float(gSlideStep) / kSlideSteps;
    }
    ProcControl(self, PROC_OP_SLEEP, kFrameTicks);
  }
}

void InitialsProc(Proc* self) {
  // The cleanup is registered before anything is made, so a kill at any later point still takes
  // down the keys and the handlers.
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(EntryCleanup));
  InitialsFormState& s = S();
  if (s.field < 0 || s.field >= INITIALS_FIELD_COUNT) return;
  BuildKeys();
  for (int p = 0; p < INITIALS_PLAYERS; p++) GunOp(GUN_OP_CALLBACK, p, reinterpret_cast<intptr_t>(EntryGunCallback), 0);
  GunOp(GUN_OP_ENABLE_BOTH, 0, 0, 0);
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(EntryStartButton), INP_SW_START1);
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(EntryStartButton), INP_SW_START2);
  // Keys are not read here. The gun and start handlers change the state between ticks, and this
  // loop redraws it and looks for the end. On a cancel it leaves without fieldDone, as the walker
  // watches both flags.
  while (!s.cancelled) {
    if (AllAccepted()) {
      s.accepted = 1;
      s.fieldDone = 1;
      return;
    }
    DrawEntry();
    ProcControl(self, PROC_OP_SLEEP, kFrameTicks);
  }
}

void InitialsTZProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(TzCleanup));
  InitialsFormState& s = S();
  for (int p = 0; p < INITIALS_PLAYERS; p++) GunOp(GUN_OP_CALLBACK, p, reinterpret_cast<intptr_t>(TzGunCallback), 0);
  GunOp(GUN_OP_ENABLE_BOTH, 0, 0, 0);
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(TzService), INP_SW_SERVICE);
  s.tzSelection = 0;
  TzDialog();
  while (!s.cancelled) {
    if (s.accepted) {
      // The walker waits for fieldDone, not accepted, so it moves on only after this process has
      // seen the choice.
      s.fieldDone = 1;
      return;
    }
    TzDrawRows();
    ProcControl(self, PROC_OP_SLEEP, kFrameTicks);
  }
}
