// WIFI_SETUP: the dialog that sets the cabinet's wireless network. The operator scans for networks
// or enters one by hand, picks the encryption, types the key on the on-screen keyboard (masked),
// picks the channel and confirms; the settings file is written and the cabinet restarts (exit
// status 222) so that its network start-up reads it. Each dialog is a process that draws itself,
// binds its buttons to the test and volume switches (and the guns) and sleeps until one is
// pressed; they hand over through the setup's flags. A scanned name is outside text: it is drawn
// literally, and one with control characters is typed again on the keyboard; a scanned channel
// that is not one of the channel list's is picked from the list. The key is never logged or shown.
#include <cstdio>
#include <cstring>

#include "cabinet/cab.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "objects/util.h"
#include "operator/diag_local.h"
#include "operator/diag_wifi.h"
#include "operator/text_input.h"

namespace {

// The values ending in Frames are sleep lengths handed to Wait. kListRows and kRowsAround belong
// together: nine rows are the selected one with four before it and four after, so changing one
// means changing the other.
enum {
  kRows = 3,
  kTrigger = 1,
  kLastGunButton = 3,
  kListRows = 9,
  kRowsAround = 4,
  kTextSize = 256,
  kUnsupportedFrames = 400,
  kScanFirstFrames = 45,
  kScanAfterFrames = 4,
  kLookFrames = 4,
  kMessageDelayFrames = 60,
  kFailureFrames = 180,
  kSavingFrames = 120,
  kRebootFrames = 400,
  kRebootWatchdog = 120,
  kSmallStack = 8192,
  kEntryStack = 24576,
};
// The start dialog sleeps for as long as the state is zero, so each choice has to be a non-zero
// value.
enum { kStateExit = -1, kStateUndecided = 0, kStateScan = 1, kStateManual = 2 };
enum { kConfirmOver = -1, kConfirmPending = 0, kConfirmSave = 2 };
// The list the service switch and the gun's buttons scroll.
enum { kListNone = 0, kListNetworks = 1, kListEncryptions = 2, kListChannels = 3 };

constexpr uint32_t kGreen = 0x00FF00, kSelected = 0xFF8800, kLabel = 0xD8A761;
constexpr float kWeight = 72.192f;
constexpr const char* kTitleFont = "sans20";
constexpr const char* kNameFont = "sans48";
constexpr float kNameScaleX = 0.34f, kNameScaleY = 0.36f;
constexpr float kRowTop = 35.833f, kRowStep = 2.5f;
// Where the list's signal icon stands in the 2-D camera: left of the signal text.
constexpr float kListIconX = 41.0f, kListIconY = 48.5f;
// The list panels: 30 x 64.03 units of the 2-D camera from their top-left corners; the box piece is
// 40 x 20 units about its centre.
constexpr float kPanelW = 30.0f, kPanelH = 64.03f, kPanelTop = 99.6f, kBoxW = 40.0f, kBoxH = 20.0f;
// With these left edges the panel centres fall at x 20.4 and 53.4, and both at y 99.6 - 32.015 =
// 67.585.
constexpr float kPanelLeft[2] = {5.4f, 38.4f};

// The same rectangles place the drawn buttons and test the gun shots, so a button and its target
// move together. They are indexed by row, like kInputs, kRowCallbacks and Setup::row.
const DiagButtonRect kRects[kRows] = {
    {0.25f, 0.12f, 0.16f, 0.13f}, {0.5f, 0.12f, 0.16f, 0.13f}, {0.75f, 0.12f, 0.16f, 0.13f}};
const int kInputs[kRows] = {INP_SW_TEST, INP_SW_VOL_DOWN, INP_SW_VOL_UP};
// Every switch a dialog here may bind, the scroll switch included. WifiClearSwitchCallbacks goes
// through this list, so a newly used switch has to be added to it.
const int kSwitches[] = {INP_SW_TEST, INP_SW_VOL_DOWN, INP_SW_VOL_UP, INP_SW_SERVICE};

const char* const kEditName = "EditWiFiSettingsProc";
const char* const kNetworksName = "DisplayAvailableWiFiNetworksProc";
const char* const kEntryName = "WiFiEnterNetworkInfoProc";
const char* const kEncryptionName = "DisplayEncryptionTypesProc";
const char* const kChannelName = "DisplayWiFiChannelsProc";
const char* const kConfirmName = "ConfirmSaveWiFiSettingsProc";

typedef void (*Action)();

// The one state all the dialog processes share. A press sets handled; alone it means the selected
// row is taken, with refresh it means scan again, and with done it means the whole setup ends. The
// process that waits clears handled before the next question, or the old press would answer it.
struct Setup {
  int state, handled, done, refresh, confirm, selection;
  int nameEntered, encryptionChosen;
  int left;  // WifiLeave has run for this setup
  int list;
  // Ids are kept rather than pointers, and 0 stands for no group. Group and KillGroup work on the
  // id itself.
  uint32_t textA, textB, buttons;  // string groups (object ids)
  Action row[kRows];
  const char* shotSound;
  DiagWifiNetwork scan[DIAG_WIFI_SCAN_MAX];
  int count;
};
Setup gS;
// The settings being gathered, filled in step by step by the list and entry processes and passed
// to DiagWifiSave at the end. It lies outside gS, so resetting gS does not clear it.
WifiNetworkSettings gNet;

// ---- Texts and pieces --------------------------------------------------------------------------

ObjGrp* Group(uint32_t* id) { return DiagTextGroup(id); }

void KillGroup(uint32_t* id) { DiagKillTextGroup(id); }

// The text goes to DiagTrace even when no group can be had; in that case it is just not drawn.
void Add(uint32_t* group, const char* text, uint32_t colour, float x, float y, int align) {
  DiagTrace(text, 0, colour, x, y, align);
  if (ObjGrp* g = Group(group)) StrGrpAddText(text, x, y, FONT_CREATE | uint32_t(align), &g);
}

// A line in the game's own font at size 36 (or 24), centred at x 0.5.
void GameLine(uint32_t* group, int size, uint32_t colour, float y, const char* words) {
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s%d><c 0x%x><b %f>%s", GameInternalName(), size, unsigned(colour), kWeight, words);
  Add(group, text, colour, 0.5f, y / kDiagUnitsY, DIAG_ALIGN_CENTRE);
}

// A text of the lists in a font and colour at x, y in 1/64 and 1/48 units.
void Line(uint32_t* group, const char* font, uint32_t colour, float x, float y, int align, const char* words) {
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s><c 0x%x>%s", font, unsigned(colour), words);
  Add(group, text, colour, x / kDiagUnitsX, y / kDiagUnitsY, align);
}

void KillIcons() { DiagWifiKillIcons(); }
void Name(uint32_t colour, const char* text, float x, float y, int align) { DiagWifiNameText(colour, text, x, y, align); }

// Takes down what is drawn, apart from the signal icon. Gun callbacks, switch callbacks and the
// actions in gS.row stay as they are, so a dialog that stops listening must also call Guns(false)
// and WifiClearSwitchCallbacks.
void KillDialog() {
  KillGroup(&gS.textA);
  KillGroup(&gS.textB);
  KillGroup(&gS.buttons);
  DiagKillMenuTexts();
  DiagKillBoxes();
  ObjKillAllByName("diabttn", OBJ_DISP);
}

// The two panels behind a list and its details: made among the menu's own pieces, which are drawn
// before the texts.
void Panels() {
  respExecString("mark(cam2)");
  for (float left : kPanelLeft) {
    // The box is scaled about its centre, so the placement is the corner moved by half the panel's
    // size. The scales are 30 / 40 = 0.75 across and 64.03 / 20 = 3.2015 up.
    ObjPlacement place = {{left + kPanelW / 2, kPanelTop - kPanelH / 2, 0}, {0, 0, 0}, {kPanelW / kBoxW, kPanelH / kBoxH, 1}};
    ObjExecStringSetVel("create(diabox .f=d2 .v .lb)", &place, nullptr, nullptr);
  }
}

// ---- Buttons, switches and guns -------------------------------------------------------------------

void Press(int row) {
  // Rows without a button have a null action, and a press on them is ignored.
  if (row >= 0 && row < kRows && gS.row[row]) gS.row[row]();
}
// A switch callback is told the switch but not the row, so each row gets a function of its own
// with the number built in.
template <int R>
int OnRow(int sw, InpState* state) {
  // Several presses reported in one call count as one, since an action is a single decision.
  // OnScroll differs: there each press moves the list one row.
  if (DiagPresses(sw, state) > 0) Press(R);
  return 0;
}
int (*const kRowCallbacks[kRows])(int, InpState*) = {OnRow<0>, OnRow<1>, OnRow<2>};

void Scroll();
int OnScroll(int sw, InpState* state) {
  for (int n = DiagPresses(sw, state); n > 0; n--) Scroll();
  return 0;
}

// One callback serves both guns. A trigger press is a shot at the buttons; the bare codes 1 to 3
// scroll, and they do so only while a list is up.
int WifiGun(int code, CabPlayer* player, intptr_t, intptr_t) {
  if (!player) return 0;
  if (code == int(CAB_EV_PRESSED) + int(kTrigger)) {
    DiagH().sndPlay(gS.shotSound ? gS.shotSound : "diag_GunShot");
    GameShotMarker2D(int(player->aim[0][0]), int(player->aim[0][1]), player->player);
    // The first button hit ends the search, so one shot presses at most one button. Rows without
    // an action are passed over before the hit test.
    for (int r = 0; r < kRows; r++)
      if (gS.row[r] && DiagHitTest(player->aim[0][0], player->aim[0][1], &kRects[r])) {
        Press(r);
        break;
      }
  } else if (code >= kTrigger && code <= kLastGunButton && gS.list != kListNone) {
    Scroll();
  }
  return 0;
}

// Switching off removes the callbacks of both players and nothing else; the enabling done by an
// earlier Guns(true) is not undone here.
void Guns(bool on) {
  for (int p = 0; p < 2; p++) GunOp(GUN_OP_CALLBACK, p, on ? reinterpret_cast<intptr_t>(WifiGun) : 0, 0);
  if (on) GunOp(GUN_OP_ENABLE_BOTH, 0, 0, 0);
}

// Buttons of the rows whose label is given, each pressing its action. Their labels go into a group
// of their own over the buttons' pictures.
void Buttons(const char* const labels[kRows], const Action actions[kRows]) {
  // The old label group goes first, because its id is overwritten below and the group could no
  // longer be found through gS.
  KillGroup(&gS.buttons);
  ObjGrp* g = nullptr;
  for (int r = 0; r < kRows; r++) {
    // An unlabelled row gets a null action even if the previous dialog used it, so neither a
    // switch nor a gun can set off a leftover choice.
    gS.row[r] = labels[r] ? actions[r] : nullptr;
    if (!labels[r]) continue;
    // A label has one line more than it has line breaks: "Scan\nNetworks" counts as 2.
    int lines = 1;
    for (const char* p = labels[r]; *p; p++) lines += *p == '\n';
    DiagMakeInputButton(labels[r], lines, kRects, r, &g, kInputs, kRowCallbacks[r]);
  }
  // The group pointer is local to this call and only the id is kept, or 0 when no button made a
  // group.
  gS.buttons = g ? g->h.o.oid : 0;
}

void Handled() { gS.handled = 1; }
void HandledDone() { gS.handled = gS.done = 1; }

// The menu's own screen and switches taken away: the dialogs draw and poll by themselves.
void TakeScreen() {
  DiagKillBoxes();
  DiagKillMenuTexts();
  DiagClearInputCallbacks();
  DiagSetDrawFunction(nullptr);
  DiagSetUpdateFunction(nullptr);
}

// The name is cut to what Proc::name can hold, with its last byte left for the terminator, so that
// a long process name is looked up in the length a process can store.
bool Live(const char* name) {
  char stored[sizeof(Proc::name)] = {};
  strncpy(stored, name, sizeof stored - 1);
  return ProcFindByName(stored) != nullptr;
}

// A process already running under the name is left alone and 0 is returned, so repeated calls do
// not start a second one. Only a negative result means failure.
int Start(const char* name, int stack, ProcEntryFn fn) {
  if (Live(name)) return 0;
  int rc = ProcCreate(nullptr, name, uint32_t(stack), 0, 0, fn);
  if (rc < 0) SysLog("%s could not start (%d)\n", name, rc);
  return rc;
}

void Wait(Proc* self, int frames) { ProcControl(self, PROC_OP_SLEEP, frames); }
// The caller clears gS.handled beforehand; a press left over from the last dialog would end this
// wait at once.
void WaitHandled(Proc* self) {
  while (!gS.handled) Wait(self, kLookFrames);
}

void Unsupported(uint32_t* group) {
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kTitleFont, unsigned(DIAG_RED), "Operating system does not support Wi-Fi!");
  Add(group, text, DIAG_RED, 0.5f, 32 / kDiagUnitsY, DIAG_ALIGN_CENTRE);
  static const char* const kLines[] = {"Please call customer service", "for a system restore disc", "with Wi-Fi support."};
  const float ys[] = {24, 20, 16};
  for (int i = 0; i < 3; i++) {
    snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kDiagFont, 0xFFFF00u, kLines[i]);
    Add(group, text, 0xFFFF00, 0.5f, ys[i] / kDiagUnitsY, DIAG_ALIGN_CENTRE);
  }
}

// Only printable text names a network in the file: a name the scan gave with control characters
// is typed again.
bool PlainName(const char* s) {
  // The bytes are read as unsigned so that those from 0x80 up, as in UTF-8 names, pass; read as
  // signed they could be negative and fail the test against 0x20. An empty string passes too, so
  // callers test for that themselves.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++)
    if (*p < 0x20 || *p == 0x7F) return false;
  return true;
}

// The match is exact, character for character. An empty channel or one written differently from
// the table is unknown, and the operator is then asked for it.
bool KnownChannel(const char* s) {
  for (int i = 0; i < DIAG_WIFI_CHANNELS; i++)
    if (strcmp(s, DiagWifiChannels()[i]) == 0) return true;
  return false;
}

// Brings an index that ran off either end back into 0 to n - 1. The remainder of a negative number
// is negative in C++, hence the added n: Wrap(-1, 9) gives -1, then 8. An empty list gives 0
// instead of dividing by zero.
int Wrap(int i, int n) { return n > 0 ? ((i % n) + n) % n : 0; }

// ---- The lists ---------------------------------------------------------------------------------

void DrawNetworks() {
  DiagKillMenuTexts();
  int n = gS.count;
  // Scroll counts up without a limit, so the wrapped value is stored back before anything is
  // indexed with it.
  gS.selection = Wrap(gS.selection, n);
  for (int j = 1; j <= kListRows; j++) {
    float y = kRowTop - kRowStep * float(j);
    // The offset runs from -4 to 4, and row 5 is the selection. With 3 networks and selection 1,
    // offsets -1, 0 and 1 are shown in rows 4 to 6, and the other six rows get dashes. From nine
    // networks on, all rows are filled by wrapping round, and still no network appears twice.
    int offset = j - 1 - kRowsAround;
    // A short list shows each network once about the selection, "  --" where there is none.
    bool shown = n > kListRows - 1 || (offset >= -(gS.selection) && offset < n - gS.selection);
    if (!shown) {
      Name(DIAG_WHITE, "  --", 5 / kDiagUnitsX, y / kDiagUnitsY, DIAG_ALIGN_LEFT);
      continue;
    }
    int e = Wrap(gS.selection + offset, n);
    const char* name = gS.scan[e].ssid[0] ? gS.scan[e].ssid : DIAG_WIFI_HIDDEN;
    Name(e == gS.selection ? kSelected : DIAG_WHITE, name, 5 / kDiagUnitsX, y / kDiagUnitsY, DIAG_ALIGN_LEFT);
  }
  const DiagWifiNetwork& s = gS.scan[gS.selection];
  // The details stand at x 37, to the right of their labels, and between the label heights. The
  // signal text starts further right, at 45, to leave room for the icon.
  Name(DIAG_WHITE, s.ssid[0] ? s.ssid : DIAG_WIFI_HIDDEN, 37 / kDiagUnitsX, 31.25f / kDiagUnitsY, DIAG_ALIGN_LEFT);
  DiagPlainText(kDiagFont, DIAG_WHITE, "", s.accessPointMac, 37 / kDiagUnitsX, 26.75f / kDiagUnitsY, DIAG_ALIGN_LEFT);
  DiagPlainText(kDiagFont, DIAG_WHITE, "", s.channel, 37 / kDiagUnitsX, 22.25f / kDiagUnitsY, DIAG_ALIGN_LEFT);
  DiagPlainText(kDiagFont, DIAG_WHITE, "", s.signal, 45 / kDiagUnitsX, 18 / kDiagUnitsY, DIAG_ALIGN_LEFT);
  DiagPlainText(kDiagFont, DIAG_WHITE, "", s.quality, 37 / kDiagUnitsX, 13.25f / kDiagUnitsY, DIAG_ALIGN_LEFT);
  DiagWifiIcon(DiagH().wifiSignalBars(s.signalDbm), kListIconX, kListIconY);
}

void ScrollHint(const char* what) {
  // The hint shows the name the input code gives for the service switch, so it follows that name
  // rather than a fixed text.
  char name[DIAG_KEY_SIZE] = "";
  DiagInputName(INP_SW_SERVICE, name, sizeof name);
  char words[kTextSize];
  snprintf(words, sizeof words, "(%s) TO SCROLL %s", name, what);
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kDiagFont, unsigned(DIAG_WHITE), words);
  Add(&gS.textA, text, DIAG_WHITE, 0.5f, 10 / kDiagUnitsY, DIAG_ALIGN_CENTRE);
}

// The static part of a list's screen: title, panels, headings, scroll hint.
void ListFrame(const char* title, const char* heading, const char* side, const char* what, bool more) {
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kTitleFont, unsigned(DIAG_TITLE), title);
  Add(&gS.textA, text, DIAG_TITLE, 3 / kDiagUnitsX, 42 / kDiagUnitsY, DIAG_ALIGN_LEFT);
  Panels();
  Line(&gS.textA, kDiagFont, kLabel, 5, 36, DIAG_ALIGN_LEFT, heading);
  Line(&gS.textA, kDiagFont, kLabel, 32, 36, DIAG_ALIGN_LEFT, side);
  // The caller decides on this mark: the network list passes whether more than nine were found,
  // the channel list always asks for it and the encryption list never does.
  if (more) Line(&gS.textA, kDiagFont, DIAG_WHITE, 5, 10.5f, DIAG_ALIGN_LEFT, "(more)");
  ScrollHint(what);
}

// Nine rows of a fixed table about the selection, and its side lines.
void DrawTable(int count, const char* const* rows, const char* const* side) {
  DiagKillMenuTexts();
  gS.selection = Wrap(gS.selection, count);
  ObjGrp* g = DiagMenuTexts();
  char text[kTextSize];
  for (int j = 1; j <= kListRows; j++) {
    // The first row is four before the selection and wraps at the start: in a table of 12 with
    // selection 0 it is Wrap(-4, 12) = 8.
    int e = Wrap(gS.selection + j - 1 - kRowsAround, count);
    uint32_t colour = e == gS.selection ? kSelected : DIAG_WHITE;
    snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kDiagFont, unsigned(colour), rows[e]);
    float y = (kRowTop - kRowStep * float(j)) / kDiagUnitsY;
    DiagTrace(text, 0, colour, 5 / kDiagUnitsX, y, DIAG_ALIGN_LEFT);
    if (g) StrGrpAddText(text, 5 / kDiagUnitsX, y, FONT_CREATE | uint32_t(DIAG_ALIGN_LEFT), &g);
  }
  const float ys[DIAG_WIFI_DESCRIPTION_LINES] = {33.5f, 31.25f, 29, 26.75f};
  for (int i = 0; i < DIAG_WIFI_DESCRIPTION_LINES; i++) {
    // A description may have fewer than four lines; null and empty ones leave their place blank.
    if (!side[i] || !*side[i]) continue;
    snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kDiagFont, unsigned(DIAG_WHITE), side[i]);
    DiagTrace(text, 0, DIAG_WHITE, 33 / kDiagUnitsX, ys[i] / kDiagUnitsY, DIAG_ALIGN_LEFT);
    if (g) StrGrpAddText(text, 33 / kDiagUnitsX, ys[i] / kDiagUnitsY, FONT_CREATE | uint32_t(DIAG_ALIGN_LEFT), &g);
  }
}

const char* const kChannelNote[DIAG_WIFI_DESCRIPTION_LINES] = {
    "If you are unsure which", "channel your network is", "broadcasting on, you can", "try selecting \"auto\"."};

void DrawEncryptions() {
  // DrawTable takes plain string pointers, so the labels are gathered from the encryption records
  // for each drawing.
  const char* labels[DIAG_WIFI_ENCRYPTIONS];
  for (int i = 0; i < DIAG_WIFI_ENCRYPTIONS; i++) labels[i] = DiagWifiEncryptions()[i].label;
  // This has to come before the description is looked up: after a scroll past the last row the
  // selection equals the number of encryptions, one beyond the table. DrawTable would wrap it too
  // late.
  gS.selection = Wrap(gS.selection, DIAG_WIFI_ENCRYPTIONS);
  DrawTable(DIAG_WIFI_ENCRYPTIONS, labels, DiagWifiEncryptions()[gS.selection].description);
}
void DrawChannels() { DrawTable(DIAG_WIFI_CHANNELS, DiagWifiChannels(), kChannelNote); }

// Moves forward only; going past the last row leads back to the first through the Wrap in the
// drawing functions. gS.list tells which list is to be redrawn.
void Scroll() {
  gS.selection++;
  switch (gS.list) {
    case kListNetworks: DrawNetworks(); break;
    case kListEncryptions: DrawEncryptions(); break;
    case kListChannels: DrawChannels(); break;
    default: break;
  }
}

void ListSwitches() {
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(OnScroll), INP_SW_SERVICE);
}

// ---- The ways out ------------------------------------------------------------------------------

void EntryCleanup(Proc*);

}  // namespace

void WifiClearSwitchCallbacks() {
  for (int sw : kSwitches) InpOp(nullptr, INP_OP_WATCH, 0, sw);
}

void WifiLeave() {
  // These two are set even on a repeated call: handled releases a process still waiting for an
  // answer, and kListNone stops the gun buttons from scrolling.
  gS.handled = 1;
  gS.list = kListNone;
  // More than one process may call this on the way out, such as a cancelled list, then the entry
  // and then the entry's cleanup. Only the first call takes the dialog down and goes back to the
  // page; a new Setup makes it possible again.
  if (gS.left) return;
  gS.left = 1;
  Guns(false);
  KillDialog();
  WifiClearSwitchCallbacks();
  KillIcons();
  DiagBackToPage(DIAG_PG_WIFI_MENU);
}

// ---- The start dialog ------------------------------------------------------------------------------

void EditWiFiSettingsProc(Proc* self) {
  DiagKillBoxes();
  DiagKillMenuTexts();
  respExecString("mark(cam3)");
  TakeScreen();
  // A fresh start forgets the last run's flags, left among them, without which WifiLeave would not
  // return to the page. The group ids become 0 as well.
  gS = Setup{};
  if (!DiagWifiSupported()) {
    Unsupported(&gS.textA);
    Wait(self, kUnsupportedFrames);
    gS.done = 1;
    WifiLeave();
    return;
  }
  GameLine(&gS.textA, 36, DIAG_WHITE, 34, "WOULD YOU LIKE TO SCAN FOR");
  GameLine(&gS.textA, 36, DIAG_WHITE, 30, "ALL AVAILABLE NETWORKS,");
  GameLine(&gS.textA, 36, DIAG_WHITE, 22, "OR ENTER YOUR NETWORK");
  GameLine(&gS.textA, 36, DIAG_WHITE, 18, "INFORMATION MANUALLY?");
  static const char* const kLabels[kRows] = {"Exit", "Scan\nNetworks", "Enter\nManually"};
  // The actions run inside a switch or gun callback, so they only set the state. The process sees
  // it on its next look and does the drawing and starting itself.
  static const Action kActions[kRows] = {[] { gS.state = kStateExit; }, [] { gS.state = kStateScan; },
                                         [] { gS.state = kStateManual; }};
  Buttons(kLabels, kActions);
  gS.shotSound = "diag_GunShot";
  Guns(true);
  SysLog("WIFI_SETUP: scan or enter the network by hand?\n");
  while (gS.state == kStateUndecided) Wait(self, 1);
  KillDialog();
  if (gS.state == kStateScan) {
    Start(kNetworksName, kSmallStack, DisplayAvailableWiFiNetworksProc);
  } else if (gS.state == kStateManual) {
    // Without this the name from an earlier setup would still be there and the entry would not ask
    // for one. The scan path clears the settings itself on each scan.
    gNet = WifiNetworkSettings{};
    Start(kEntryName, kEntryStack, WiFiEnterNetworkInfoProc);
  } else {
    gS.done = 1;
    WifiLeave();
  }
}

// ---- The network list --------------------------------------------------------------------------------

namespace {

// Runs when the list process ends, whichever way it does. The guns are not switched off here; the
// entry process or WifiLeave does that.
void NetworksCleanup(Proc*) {
  gS.list = kListNone;
  KillDialog();
  WifiClearSwitchCallbacks();
  KillIcons();
}

// Shows a two-line message, then ends the setup. It blocks for 60 + 180 frames, and the caller has
// to return afterwards because the dialog is gone.
void Failure(Proc* self, const char* first, float firstY, const char* second, float secondY) {
  Wait(self, kMessageDelayFrames);
  KillDialog();
  GameLine(&gS.textA, 36, DIAG_RED, firstY, first);
  GameLine(&gS.textA, 36, DIAG_RED, secondY, second);
  Wait(self, kFailureFrames);
  gS.done = 1;
  WifiLeave();
}

}  // namespace

// Each turn of the loop is one scan with its list; Refresh starts another turn, and every other
// outcome returns.
void DisplayAvailableWiFiNetworksProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(NetworksCleanup));
  for (;;) {
    KillDialog();
    GameLine(&gS.textA, 36, DIAG_WHITE, 28, "SCANNING FOR AVAILABLE\n WI-FI NETWORKS...");
    GameLine(&gS.textA, 24, DIAG_WHITE, 3, "PLEASE WAIT A MOMENT");
    Wait(self, kScanFirstFrames);
    gS.count = 0;
    // Cleared on each scan, before the adapter lookup fills in the model and interface name. The
    // interface name is then used for the scan.
    gNet = WifiNetworkSettings{};
    if (DiagH().wifiFindUsbAdapter(gNet.model, sizeof gNet.model, gNet.interfaceName, sizeof gNet.interfaceName) != 1) {
      Failure(self, "WI-FI ADAPTER NOT FOUND!", 28, "CANNOT SCAN FOR NETWORKS", 20);
      return;
    }
    int n = DiagH().wifiScanNetworks(gNet.interfaceName, gS.scan, DIAG_WIFI_SCAN_MAX);
    Wait(self, kScanAfterFrames);
    // A negative result counts as no networks, and a count above the array's size is cut to it, so
    // every index below gS.count is within gS.scan.
    gS.count = n > 0 ? (n < DIAG_WIFI_SCAN_MAX ? n : DIAG_WIFI_SCAN_MAX) : 0;
    SysLog("WIFI_SETUP: the scan on %s found %d network(s)\n", gNet.interfaceName, gS.count);
    Wait(self, kScanFirstFrames);
    KillDialog();
    if (gS.count == 0) {
      Failure(self, "UNABLE TO LOCATE ANY", 28, "AVAILABLE NETWORKS", 24);
      return;
    }
    gS.shotSound = "P0_GunShot";
    Guns(true);
    ListSwitches();
    // After a refresh both handled and refresh are still set; left that way, the wait below would
    // end at once and scan again without end.
    gS.handled = gS.done = gS.refresh = 0;
    static const char* const kLabels[kRows] = {"Exit", "Refresh", "Use This\nNetwork"};
    static const Action kActions[kRows] = {HandledDone, [] { gS.handled = gS.refresh = 1; }, Handled};
    Buttons(kLabels, kActions);
    gS.selection = 0;
    gS.list = kListNetworks;
    ListFrame("SELECT AN AVAILABLE WI-FI NETWORK", "AVAILABLE NETWORKS:", "NETWORK DETAILS:", "NETWORKS",
              gS.count > kListRows);
    static const struct {
      const char* label;
      float y;
    } kDetails[] = {{"SSID:", 33.5f}, {"Access Point MAC:", 29}, {"Channel:", 24.5f}, {"Signal Strength:", 20},
                    {"Link Quality:", 15.5f}};
    for (const auto& d : kDetails) Line(&gS.textA, kDiagFont, kLabel, 33, d.y, DIAG_ALIGN_LEFT, d.label);
    DrawNetworks();
    SysLog("WIFI_SETUP: the network list is shown\n");
    while (!gS.handled) Wait(self, kLookFrames);
    // From here the gun buttons no longer scroll, so they do not redraw a list that is about to
    // go.
    gS.list = kListNone;
    if (gS.refresh) {
      Wait(self, kLookFrames);
      // On a refresh the process does not end and its cleanup does not run, so the inputs and the
      // icon are taken down here. The drawn texts go with the KillDialog at the top of the loop.
      WifiClearSwitchCallbacks();
      Guns(false);
      KillIcons();
      continue;
    }
    if (gS.done) {
      WifiLeave();
      return;
    }
    Wait(self, kLookFrames);
    const DiagWifiNetwork& s = gS.scan[Wrap(gS.selection, gS.count)];
    // If any of these tests fails, gNet.ssid stays empty, and that makes the entry process ask for
    // the name. A name longer than DIAG_WIFI_SSID_TYPED is turned down like one with control
    // characters.
    if (s.ssid[0] && strcmp(s.ssid, DIAG_WIFI_HIDDEN) != 0 && PlainName(s.ssid) &&
        strlen(s.ssid) <= DIAG_WIFI_SSID_TYPED)
      snprintf(gNet.ssid, sizeof gNet.ssid, "%s", s.ssid);
    // An unknown channel leaves gNet.channel empty, which later brings up the channel list.
    if (KnownChannel(s.channel)) snprintf(gNet.channel, sizeof gNet.channel, "%s", s.channel);
    gS.handled = 0;
    Start(kEntryName, kEntryStack, WiFiEnterNetworkInfoProc);
    return;
  }
}

// ---- The encryption and channel lists -------------------------------------------------------------

namespace {

void ListCleanup(Proc*) {
  gS.list = kListNone;
  KillDialog();
  WifiClearSwitchCallbacks();
}

// One list: its buttons, frame and rows, then the operator's choice; 1 when a row was taken.
int RunList(Proc* self, int list, const char* use) {
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(ListCleanup));
  KillDialog();
  gS.shotSound = "diag_GunShot";
  Guns(true);
  ListSwitches();
  const char* labels[kRows] = {"Cancel", nullptr, use};
  // Cancel sets done as well, so it ends the whole setup and not just this list.
  const Action actions[kRows] = {HandledDone, nullptr, Handled};
  Buttons(labels, actions);
  gS.list = list;
  bool encryption = list == kListEncryptions;
  ListFrame(encryption ? "SELECT THE ENCRYPTION TYPE" : "SELECT THE BROADCAST CHANNEL",
            encryption ? "ENCRYPTION TYPES:" : "CHANNELS:", encryption ? "DESCRIPTION:" : "NOTE:",
            encryption ? "ENCRYPTION TYPES" : "CHANNELS", !encryption);
  if (encryption) DrawEncryptions();
  else DrawChannels();
  SysLog("WIFI_SETUP: the %s list is shown\n", encryption ? "encryption" : "channel");
  while (!gS.handled) Wait(self, kLookFrames);
  gS.list = kListNone;
  if (gS.done) {
    WifiLeave();
    return 0;
  }
  return 1;
}

}  // namespace

void DisplayEncryptionTypesProc(Proc* self) {
  if (!RunList(self, kListEncryptions, "Use This\nEncryption")) return;
  const DiagWifiEncryption& e = DiagWifiEncryptions()[Wrap(gS.selection, DIAG_WIFI_ENCRYPTIONS)];
  snprintf(gNet.encType, sizeof gNet.encType, "%s", e.type);
  snprintf(gNet.cipher, sizeof gNet.cipher, "%s", e.cipher);
  // The entry process reads the selection afterwards to find the key prompt and length limits, so
  // the row is left there in range. No other list may run in between.
  gS.selection = Wrap(gS.selection, DIAG_WIFI_ENCRYPTIONS);
}

void DisplayWiFiChannelsProc(Proc* self) {
  if (!RunList(self, kListChannels, "Use This\nChannel")) return;
  snprintf(gNet.channel, sizeof gNet.channel, "%s", DiagWifiChannels()[Wrap(gS.selection, DIAG_WIFI_CHANNELS)]);
}

// ---- The confirmation ----------------------------------------------------------------------------

void ConfirmSaveWiFiSettingsProc(Proc* self) {
  KillDialog();
  respExecString("mark(cam3)");
  TakeScreen();
  char text[kTextSize];
  snprintf(text, sizeof text, "<f %s><c 0x%x>%s", kTitleFont, unsigned(DIAG_TITLE), "CONFIRM WI-FI SETTINGS");
  Add(&gS.textA, text, DIAG_TITLE, 3 / kDiagUnitsX, 42 / kDiagUnitsY, DIAG_ALIGN_LEFT);
  char encryption[DIAG_LABEL_SIZE], key[sizeof gNet.key];
  // An open network has no key: its encryption is shown as "Disabled / Open" and its key as "N/A".
  // The cipher is added in brackets for WPAPSK only.
  bool open = strcmp(gNet.encType, "NONE") == 0;
  if (strcmp(gNet.encType, "WPAPSK") == 0) snprintf(encryption, sizeof encryption, "%s (%s)", gNet.encType, gNet.cipher);
  else snprintf(encryption, sizeof encryption, "%s", open ? "Disabled / Open" : gNet.encType);
  if (open) snprintf(key, sizeof key, "%s", "N/A");
  else DiagWifiMaskedKey(gNet.key, key, sizeof key);
  const struct {
    const char* label;
    float y;
    const char* value;
  } rows[] = {{"SSID:", 32, gNet.ssid}, {"Encryption:", 28, encryption}, {"Key:", 24, key}, {"Channel:", 20, gNet.channel}};
  for (const auto& r : rows) {
    // Labels end at x 20 and values begin at 22, so the two columns meet at a gap of 2 units
    // whatever their lengths.
    Name(DIAG_TITLE, r.label, 20 / kDiagUnitsX, r.y / kDiagUnitsY, DIAG_ALIGN_RIGHT);
    Name(DIAG_WHITE, r.value, 22 / kDiagUnitsX, r.y / kDiagUnitsY, DIAG_ALIGN_LEFT);
  }
  static const char* const kLabels[kRows] = {"Start\nOver", nullptr, "Save\nSettings"};
  // Start Over sets done too, so the entry process leaves for the WiFi menu page instead of asking
  // again.
  static const Action kActions[kRows] = {[] { gS.confirm = kConfirmOver, gS.done = 1; }, nullptr,
                                         [] { gS.confirm = kConfirmSave; }};
  Buttons(kLabels, kActions);
  gS.shotSound = "diag_GunShot";
  Guns(true);
  SysLog("WIFI_SETUP: the settings are shown for confirmation\n");
  while (gS.confirm == kConfirmPending) Wait(self, 1);
  // This process has no cleanup routine, so it takes down its own guns, buttons and switches
  // before it ends.
  Guns(false);
  KillDialog();
  WifiClearSwitchCallbacks();
}

// ---- The entry ------------------------------------------------------------------------------------

namespace {

// The question after a save on a system without WiFi support: back to the confirmation with the
// values kept, or a new entry from the name.
void EntryCleanup(Proc*) {
  // Runs at the end of the entry process. With done set the setup is over, and WifiLeave adds
  // nothing if it already ran. Without it the question below is shown.
  if (gS.done) {
    WifiLeave();
    return;
  }
  KillDialog();
  GameLine(&gS.textA, 36, DIAG_WHITE, 28, "WHAT WOULD YOU\nLIKE TO DO?");
  static const char* const kLabels[kRows] = {"Exit", nullptr, "Go Back"};
  static const Action kActions[kRows] = {[] {
                                           gS.handled = 1;
                                           Start(kEntryName, kEntryStack, WiFiEnterNetworkInfoProc);
                                         },
                                         nullptr,
                                         [] {
                                           gNet = WifiNetworkSettings{};
                                           // The flags and the settings have to be cleared
                                           // together: with the flags alone, the old name would
                                           // still fill gNet.ssid and the entry would not ask for
                                           // it.
                                           gS.nameEntered = gS.encryptionChosen = 0;
                                           Start(kEntryName, kEntryStack, WiFiEnterNetworkInfoProc);
                                         }};
  Buttons(kLabels, kActions);
  gS.shotSound = "diag_GunShot";
  // No process waits for this answer. The buttons stay up after the entry has ended, and the
  // action that is pressed starts it anew.
  Guns(true);
}

// A list process run and waited for; false when it ended the setup.
bool RunAndWait(Proc* self, const char* name, ProcEntryFn fn) {
  gS.selection = 0;
  // Cleared before the start, since the list may set it as soon as it runs. Selection 0 opens the
  // list on its first row.
  gS.handled = 0;
  if (Start(name, kSmallStack, fn) < 0) {
    gS.done = 1;
    return false;
  }
  WaitHandled(self);
  // The list stores its row when it sees the press: it has ended before the press is cleared.
  while (Live(name)) Wait(self, 1);
  gS.handled = 0;
  // The list sets done before it ends when the operator cancels, so by now the flag is final.
  return !gS.done;
}

// done is set first because EntryCleanup, which runs as the entry process ends, would otherwise
// ask its question.
void Leave() {
  gS.done = 1;
  WifiLeave();
}

}  // namespace

// Gathers name, encryption, key and channel in turn, then has them confirmed and saved.
// nameEntered and encryptionChosen mark finished steps, so a restarted entry with its values kept
// goes on to the confirmation.
void WiFiEnterNetworkInfoProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(EntryCleanup));
  // One pass of sleep lets the process that started this one end and run its cleanup. That cleanup
  // kills the dialog pieces and switch callbacks, and would otherwise take away what is set up
  // below.
  ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
  if (gS.done) return;
  KillDialog();
  KillIcons();
  gS.handled = 0;
  TakeScreen();
  Guns(false);
  if (!gS.nameEntered) {
    // A name taken from the scan is already here and is not asked for again.
    if (!gNet.ssid[0]) {
      char typed[sizeof gNet.ssid] = "";
      // Any result but 0 means no name was entered, and the setup ends.
      if (TextInputGetAny(self, typed, sizeof typed, "ENTER SSID", "ENTER SSID", 1, DIAG_WIFI_SSID_TYPED) != 0)
        return Leave();
      snprintf(gNet.ssid, sizeof gNet.ssid, "%s", typed);
    }
    gS.nameEntered = 1;
  }
  if (!gS.encryptionChosen) {
    if (!RunAndWait(self, kEncryptionName, DisplayEncryptionTypesProc)) return Leave();
    // The list switched the guns on and its cleanup leaves them so; they must be off before the
    // keyboard comes up.
    Guns(false);
    const DiagWifiEncryption& e = DiagWifiEncryptions()[Wrap(gS.selection, DIAG_WIFI_ENCRYPTIONS)];
    // Emptied for every encryption, so that a type without a key prompt does not save a key left
    // from before.
    gNet.key[0] = 0;
    if (e.keyPrompt) {
      // A cancelled key is no key: the setup ends rather than save what was typed so far.
      char typed[sizeof gNet.key] = "";
      SysLog("WIFI_SETUP: the key is asked for (%d to %d characters)\n", e.keyMin, e.keyMax);
      int rc = TextInputGetAnyMasked(self, typed, sizeof typed, e.keyPrompt, e.keyPrompt, e.keyMin, e.keyMax);
      if (rc != 0) return Leave();
      snprintf(gNet.key, sizeof gNet.key, "%s", typed);
      memset(typed, 0, sizeof typed);
    }
    // Set only once the key is in as well. Set earlier, a restarted entry could skip the key.
    gS.encryptionChosen = 1;
  }
  // The list runs only when the scan gave no usable channel and none was picked before.
  if (!gNet.channel[0] && !RunAndWait(self, kChannelName, DisplayWiFiChannelsProc)) return Leave();
  // This has to be pending before the process starts, as a value from an earlier confirmation
  // would end the wait below at once.
  gS.confirm = kConfirmPending;
  Start(kConfirmName, kSmallStack, ConfirmSaveWiFiSettingsProc);
  while (gS.confirm == kConfirmPending) Wait(self, kLookFrames);
  // Saving needs the explicit Save press and no done flag; everything else leaves without writing.
  if (gS.confirm != kConfirmSave || gS.done) return Leave();
  KillDialog();
  if (DiagWifiSave(&gNet) != 0) {
    GameLine(&gS.textA, 36, DIAG_RED, 28, "WI-FI CONFIGURATION NOT SAVED!");
    Wait(self, kFailureFrames);
    return Leave();
  }
  GameLine(&gS.textA, 36, DIAG_WHITE, 28, "SAVING WI-FI CONFIGURATION.\nPLEASE WAIT A MOMENT...");
  Wait(self, kSavingFrames);
  // Returning with done still clear is what makes EntryCleanup ask instead of leave. The settings
  // have been written by this point.
  if (!DiagWifiSupported()) return;  // the cleanup asks what to do
  KillDialog();
  GameLine(&gS.textA, 36, kGreen, 28, "WI-FI CONFIGURATION SAVED!\n\nREBOOTING...");
  Wait(self, kRebootFrames);
  SysLog("WIFI_SETUP: the WiFi settings are saved; restarting\n");
  DiagRestartProgram(kRebootWatchdog, DIAG_RESTART_STATUS);
}

// Draws a name of unknown content: bytes below 0x20 and 0x7F are dropped, so "A\nB" becomes "AB",
// and the rest is cut to 255 bytes. A null text is drawn as an empty one. It goes into the menu's
// text group and disappears with it.
void DiagWifiNameText(uint32_t colour, const char* text, float x, float y, int align) {
  char clean[kTextSize];
  int n = 0;
  for (const char* p = text ? text : ""; *p && n < int(sizeof clean) - 1; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) clean[n++] = char(c);
  }
  clean[n] = 0;
  char markup[DIAG_LOG_LINE_TEXT];
  int m = snprintf(markup, sizeof markup, "<f %s><c 0x%x>", kNameFont, unsigned(colour));
  // m is used both as an offset into the buffer and to work out the space left, so it must lie
  // inside the buffer. A negative or too large result stops here.
  if (m < 0 || m >= int(sizeof markup)) return;
  // Only the font and colour tags are written as markup; the name is appended through
  // DiagLiteralSpan so that a tag-like piece such as "<c" in it is shown as text.
  DiagLiteralSpan(clean, n, markup + m, int(sizeof markup) - m);
  DiagTrace(markup, 0, colour, x, y, align);
  if (ObjGrp* g = DiagMenuTexts())
    StrGrpAddTextScaled(markup, x, y, kNameScaleX, kNameScaleY, FONT_CREATE | uint32_t(align), &g);
}

void DiagWifiKillIcons() { ObjKillAllByName("wifiSig*", OBJ_DISP); }

// Shows one icon at a time, the old one being removed first. The bar count becomes part of the
// piece's name, so it is held to 0 to DIAG_WIFI_BARS: -1 gives wifiSig0.
void DiagWifiIcon(int bars, float x, float y) {
  DiagWifiKillIcons();
  if (bars < 0) bars = 0;
  if (bars > DIAG_WIFI_BARS) bars = DIAG_WIFI_BARS;
  respExecString("mark(cam2dT)");
  char command[kTextSize];
  snprintf(command, sizeof command, "create(wifiSig%d .f=d2 .v .la)", bars);
  ObjPlacement place = {{x, y, 0}, {0, 0, 0}, {1, 1, 1}};
  ObjExecStringSetVel(command, &place, nullptr, nullptr);
}

int WifiSetupItem(int event, DiagMenuItem* item) {
  gS.done = 0;
  if (event == DIAG_EV_DRAW) {
    DiagItemDefault(event, item);
    // A second draw event while the dialog runs starts nothing, because Start finds the process by
    // its name.
    Start(kEditName, kSmallStack, EditWiFiSettingsProc);
    return 0;
  }
  return DiagItemDefault(event, item);
}

// The pointer is to the live settings, key included, so what it shows changes as the setup goes on
// or is reset.
const WifiNetworkSettings* DiagWifiEntered() { return &gNet; }
int DiagWifiSetupSelection() { return gS.selection; }

// Clears the state only. Drawn pieces, callbacks and running processes are untouched, and the
// group ids are forgotten, so anything still on the screen has to be taken down before.
void DiagWifiSetupReset() {
  gS = Setup{};
  gNet = WifiNetworkSettings{};
}
