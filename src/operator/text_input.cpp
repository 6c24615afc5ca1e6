// The keyboard's process: its key table and layout, the page and variant shown, the switch and
// gun callbacks that move the cursor and type, and the texts it draws over whatever screen is up.
#include "operator/text_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cabinet/gun_aim.h"
#include "core/proc.h"
#include "core/sys.h"
#include "core/wnd.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "objects/util.h"
#include "cmdlang/resp.h"
#include "operator/diag_local.h"
#include "operator/text_input_local.h"

namespace {

// ---- Static tables ----------------------------------------------------------------------------------

constexpr int kFirstCode = 32;  // key id n types the character 32 + n

// Each character has one main class, and four capitals carry an extra bit as well. 'M' gives UPPER
// with CLASS_FM, so a layout row can ask for F and M alone, and a later UPPER row then takes the
// capitals still unplaced. A character that is neither a digit nor a letter counts as a symbol.
constexpr uint32_t ClassesOf(int ch) {
  if (ch >= '0' && ch <= '9') return TEXT_INPUT_DIGITS;
  if (ch >= 'a' && ch <= 'z') return TEXT_INPUT_LOWER;
  if (ch >= 'A' && ch <= 'Z') {
    uint32_t c = TEXT_INPUT_UPPER;
    if (ch == 'F' || ch == 'M') c |= TEXT_INPUT_CLASS_FM;
    if (ch == 'A' || ch == 'P') c |= TEXT_INPUT_CLASS_AP;
    return c;
  }
  return TEXT_INPUT_SYMBOLS;
}

struct KeyTable {
  TextInputKey key[TEXT_INPUT_KEYS];
};
// Ids start at 1 and the character is 32 + id, so id 1 is '!' (33) and id 33 is 'A' (65). The
// space (32) has no key and is typed by the SPACE action button. The zeroed table leaves each
// one-character label terminated.
constexpr KeyTable MakeKeys() {
  KeyTable t{};
  for (int i = 0; i < TEXT_INPUT_KEYS; i++) {
    t.key[i].id = i + 1;
    t.key[i].label[0] = wchar_t(kFirstCode + i + 1);
    t.key[i].sound = 0;  // no key has a playlist of its own: "diag_MenuUp" plays
    t.key[i].classes = ClassesOf(kFirstCode + i + 1);
  }
  return t;
}
constexpr KeyTable kKeys = MakeKeys();

// Positions and sizes are fractions of the screen, with y counted from the bottom. The half width
// is half the column step, so the hit boxes of neighbouring columns meet without a gap.
constexpr float kCellX0 = 0.125f, kCellDx = 0.094f, kCellHalfWidth = 0.047f, kCellHeight = 0.059f;
constexpr float kRowY[TEXT_INPUT_GRID_ROWS] = {0.677f, 0.559f, 0.441f, 0.323f};

struct CellTable {
  TextInputCell cell[TEXT_INPUT_CELLS];
};
// Cells run left to right and then down: the remainder picks the column and the quotient the row.
// Column 3 stands at 0.125 + 3 * 0.094 = 0.407. As the table is built at compile time, more cells
// than kRowY has rows for would not compile.
constexpr CellTable MakeCells() {
  CellTable t{};
  for (int i = 0; i < TEXT_INPUT_CELLS; i++)
    t.cell[i] = {kCellX0 + kCellDx * float(i % TEXT_INPUT_COLUMNS), kRowY[i / TEXT_INPUT_COLUMNS], kCellHalfWidth,
                 kCellHeight, nullptr};
  return t;
}
constexpr CellTable kCells = MakeCells();

constexpr float kModeY = 0.1755f, kActionY = 0.0575f, kButtonHeight = 0.059f;
// The order is fixed, because the index is also the TEXT_INPUT_MODE_ code, and entries 0 and 1,
// then 2 and 3, are opposites. The first two share one place on the screen: with two variants at
// most one of these moves is possible, and the empty disabled label keeps the other from being
// drawn over it.
const TextInputButton kModeButtons[TEXT_INPUT_MODE_BUTTONS] = {
    {0, 0.501f, kModeY, 0.1058f, kButtonHeight, TEXT_INPUT_ENABLED, L"^", L""},
    {1, 0.501f, kModeY, 0.1058f, kButtonHeight, TEXT_INPUT_ENABLED, L"v", L""},
    {2, 0.172f, kModeY, 0.0822f, kButtonHeight, TEXT_INPUT_ENABLED, L"<", L"<"},
    {3, 0.830f, kModeY, 0.0822f, kButtonHeight, TEXT_INPUT_ENABLED, L">", L">"},
};
// The index is the action code that TextInputAction switches on. The states here are only
// defaults: the process overwrites them from the configuration when it starts.
const TextInputButton kActionButtons[TEXT_INPUT_ACTION_BUTTONS] = {
    {0, 0.172f, kActionY, 0.1058f, kButtonHeight, TEXT_INPUT_ENABLED, L"SPACE", L""},
    {1, 0.501f, kActionY, 0.0705f, kButtonHeight, TEXT_INPUT_ENABLED, L"OK", L"OK"},
    {2, 0.830f, kActionY, 0.0587f, kButtonHeight, TEXT_INPUT_ENABLED, L"DEL", L"DEL"},
};

// Hit boxes around a text anchor: below by a part of the height, above by one and a half.
constexpr float kKeyBelow = 1.0f / 2.5f, kButtonBelow = 0.25f, kAbove = 1.5f;

// Cursor order: the cells, then the mode buttons, then the action buttons.
constexpr int kModeRank = TEXT_INPUT_CELLS, kActionRank = TEXT_INPUT_CELLS + TEXT_INPUT_MODE_BUTTONS;
// Valid ranks are 0 to kRanks - 1. Step uses the value kRanks itself as an empty place between the
// last item and the first.
constexpr int kRanks = kActionRank + TEXT_INPUT_ACTION_BUTTONS;

const char* const kProcName = "TextInputProc";
const char* const kTypeSound = "diag_MenuUp";
const char* const kMoveSound = "diag_MenuDown";
const char* const kAcceptSound = "StartButton";
const char* const kShotMark = "mark(cam3)";
const char* const kDotCreate[TEXT_INPUT_PLAYERS] = {
    "create(gundot1 .f=d2 .lb .v .shader=shader1 .nsr .blend)",
    "create(gundot2 .f=d2 .lb .v .shader=shader1 .nsr .blend)"};

enum {
  kKeyMarkup = 128,     // wide characters of a key's or button's text
  kKeyBytes = 32,       // and its bytes after conversion
  kTextMarkup = 1060,   // wide characters of the typed text's markup
  kTextBytes = 256,
  kPromptBytes = 512,
  kInstrSize = 512,
  kNameSize = 64,
  kFontTag = 160,
};
constexpr float kBlink = 72.192f;
constexpr float kInstrX = 0.5f, kInstrY = 0.025f;
constexpr float kPortraitH = 1366.0f, kTenth = 10.0f;

// ---- State --------------------------------------------------------------------------------------------

struct Kbd {
  // The configuration and the running result in one: callers reach it through TextInputLive, and
  // the callbacks write typed, flags, cursor and outcome into it.
  TextInputConfig live;
  // The variant is 0 or 1. A change of either value is enough to make the process redraw.
  int page, variant;
  // Compared with the process list before it is read, since the caller may have ended in the
  // meantime.
  Proc* caller;
  // Set from the moment the process is created until its cleanup runs. TextInputActive and
  // TextInputStop go by it.
  Proc* proc;
  bool started;  // the process saved what it replaces
  // Objects are held by id and looked up again at each use, so one that was killed elsewhere is
  // noticed instead of being reached through an old pointer.
  uint32_t groupId;
  uint32_t dotId[TEXT_INPUT_PLAYERS];
  // Indexed by slot, then variant. Page p owns the TEXT_INPUT_CELLS slots from p *
  // TEXT_INPUT_CELLS on. The pointers lead into keys below, and null marks an empty slot.
  const TextInputKey* slots[TEXT_INPUT_SLOTS][2];
  TextInputKey keys[TEXT_INPUT_KEYS];
  // Positions stay as copied, while the key pointers are rewritten by TextInputArrange for the
  // page and variant shown.
  TextInputCell cells[TEXT_INPUT_CELLS];
  TextInputButton mode[TEXT_INPUT_MODE_BUTTONS];
  TextInputButton action[TEXT_INPUT_ACTION_BUTTONS];
};
Kbd g;
bool gTablesReady = false;

// Copies the constant tables into the working state once, because the copies change later: keys
// are marked as placed, cells get keys and buttons get states. The public functions that use the
// tables call it first, so they work before a keyboard has run.
void ReadyTables() {
  if (gTablesReady) return;
  memcpy(g.keys, kKeys.key, sizeof g.keys);
  memcpy(g.cells, kCells.cell, sizeof g.cells);
  memcpy(g.mode, kModeButtons, sizeof g.mode);
  memcpy(g.action, kActionButtons, sizeof g.action);
  gTablesReady = true;
}

TextInputConfig& C() { return g.live; }
bool ButtonNav() { return (C().flags & TEXT_INPUT_FLAG_BUTTON_NAV) != 0; }
// The search stops at the buffer's size, so a text without a terminator gives TEXT_INPUT_TEXT and
// is not read past its end.
int TypedLength() { return int(wcsnlen(C().typed, TEXT_INPUT_TEXT)); }

// ---- Objects ------------------------------------------------------------------------------------------

Obj* Live(uint32_t id) {
  Obj* o = id ? ObjFindById(id) : nullptr;
  return o && !(o->lnk.flags & OBJF_KILLED) ? o : nullptr;
}
void Kill(uint32_t* id) {
  if (Obj* o = Live(*id)) ObjKill(o);
  *id = 0;
}
// Returns the group that holds the keyboard's texts and makes a new one when there is none. After
// Redraw kills the old group, the first text drawn therefore creates the next. The type is checked
// before the cast, and null comes back when creation fails.
ObjGrp* Group() {
  if (Obj* o = Live(g.groupId); o && o->lnk.sub == OBJ_GRP) return reinterpret_cast<ObjGrp*>(o);
  ObjGrp* grp = StrGrpCreate(nullptr, nullptr);
  g.groupId = grp ? grp->h.o.oid : 0;
  return grp;
}
void KillDots() {
  for (uint32_t& id : g.dotId) Kill(&id);
}

void Play(const char* alias) { DiagH().sndPlay(alias); }

// A wide text converted for the text layer: empty when it cannot be written in this locale.
void Narrow(const wchar_t* wide, char* out, size_t size) {
  // At most size - 1 bytes are written, which leaves room for the terminator set below. A longer
  // text is cut, and wcstombs does not terminate it in that case.
  size_t n = wcstombs(out, wide, size - 1);
  if (n == size_t(-1)) n = 0;
  out[n] = 0;
}

// ---- The view -----------------------------------------------------------------------------------------

int PageFirst(int page) { return page * TEXT_INPUT_CELLS; }

// Pages and variants out of range give false, so callers may ask for page - 1 or variant + 1
// without a check of their own. The loop also ends at the last slot, should the last page be a
// short one.
bool PageHasVariant(int page, int variant) {
  if (page < 0 || page >= TEXT_INPUT_PAGES || variant < 0 || variant > 1) return false;
  for (int s = PageFirst(page); s < PageFirst(page) + TEXT_INPUT_CELLS && s < TEXT_INPUT_SLOTS; s++)
    if (g.slots[s][variant]) return true;
  return false;
}
bool PageHasAny(int page) { return PageHasVariant(page, 0) || PageHasVariant(page, 1); }

// The target of a mode button from the view now, and whether the move is possible.
bool ModeMovePossible(int m) {
  switch (m) {
    // Variants do not wrap: from variant 1 the next would be 2, which PageHasVariant refuses.
    case TEXT_INPUT_MODE_NEXT_VARIANT: return PageHasVariant(g.page, g.variant + 1);
    case TEXT_INPUT_MODE_PREV_VARIANT: return PageHasVariant(g.page, g.variant - 1);
    // A page counts when either variant has a key. Only the direct neighbour is looked at, so an
    // empty page blocks the way to those behind it.
    case TEXT_INPUT_MODE_PREV_PAGE: return PageHasAny(g.page - 1);
    case TEXT_INPUT_MODE_NEXT_PAGE: return PageHasAny(g.page + 1);
    default: return false;
  }
}

// Puts the three areas on one number line, so that Step can walk across them. AtRank is the
// inverse, and -1 means the cursor is on nothing.
int Rank(const TextInputCursor& c) {
  switch (c.area) {
    case TEXT_INPUT_AREA_CELL: return c.index;
    case TEXT_INPUT_AREA_MODE: return kModeRank + c.index;
    case TEXT_INPUT_AREA_ACTION: return kActionRank + c.index;
    default: return -1;
  }
}
TextInputCursor AtRank(int r) {
  if (r < kModeRank) return {TEXT_INPUT_AREA_CELL, r};
  if (r < kActionRank) return {TEXT_INPUT_AREA_MODE, r - kModeRank};
  return {TEXT_INPUT_AREA_ACTION, r - kActionRank};
}
// Reads the cells and states as last arranged and updated. After a change of view they are current
// again only once the keyboard has been redrawn.
bool Selectable(int r) {
  if (r < kModeRank) return g.cells[r].key != nullptr;
  if (r < kActionRank) return g.mode[r - kModeRank].state == TEXT_INPUT_ENABLED;
  return g.action[r - kActionRank].state == TEXT_INPUT_ENABLED;
}

// Moves a cursor one selectable item along the cycle (step 1 forwards, -1 backwards).
void Step(TextInputCursor* c, int step) {
  int from = Rank(*c);
  // A cursor on nothing starts just outside the line, so a step forwards tries rank 0 first and a
  // step backwards the last rank.
  if (from < 0) from = step > 0 ? -1 : kRanks;
  // The cycle has kRanks + 1 places, and the extra one is skipped. From the last rank forwards, i
  // = 1 lands on kRanks and i = 2 on rank 0. Adding the cycle length before the second remainder
  // keeps backward steps from going negative. The last round comes back to the start, and if
  // nothing can be selected the cursor stays as it was.
  for (int i = 1; i <= kRanks + 1; i++) {
    int r = ((from + step * i) % (kRanks + 1) + (kRanks + 1)) % (kRanks + 1);  // kRanks: the wrap
    if (r < kRanks && Selectable(r)) {
      *c = AtRank(r);
      return;
    }
  }
}

// The aim markers go at once, and UpdateAims then leaves the cursors alone, so the guns cannot
// move the cursor that the switches now control.
void EnterButtonNav() {
  C().flags |= TEXT_INPUT_FLAG_BUTTON_NAV;
  KillDots();
}

// Types a key as a select on its cell does.
void TypeKey(const TextInputKey* key) {
  int n = TypedLength();
  // A full text drops the key without a sound. The second limit holds even when maxLength is set
  // higher.
  if (n >= C().maxLength || n >= TEXT_INPUT_TYPED_MAX) return;
  if (key->sound) DiagH().sndPlayNum(key->sound);
  else Play(kTypeSound);
  C().typed[n] = key->label[0];
  C().typed[n + 1] = 0;
}

void SelectCell(int index) {
  const TextInputKey* key = index >= 0 && index < TEXT_INPUT_CELLS ? g.cells[index].key : nullptr;
  // A select on a cell without a key ends the keyboard as aborted.
  if (!key) {
    C().outcome = TEXT_INPUT_ABORTED;
    return;
  }
  TypeKey(key);
}

// ---- Guns ---------------------------------------------------------------------------------------------

bool InKeyBox(const TextInputCell& c, float fx, float fy) {
  return c.x - c.halfWidth <= fx && fx <= c.x + c.halfWidth && c.y - c.height * kKeyBelow <= fy &&
         fy <= c.y + kAbove * c.height;
}
bool InButtonBox(const TextInputButton& b, float fx, float fy) {
  return b.x - b.halfWidth <= fx && fx <= b.x + b.halfWidth && b.y - kButtonBelow * b.height <= fy &&
         fy <= b.y + kAbove * b.height;
}

// The item under a point in screen fractions: the last found wins (cells, mode, action buttons).
TextInputCursor ItemAt(float fx, float fy) {
  TextInputCursor at{TEXT_INPUT_AREA_NONE, 0};
  for (int i = 0; i < TEXT_INPUT_CELLS; i++)
    if (g.cells[i].key && InKeyBox(g.cells[i], fx, fy)) at = {TEXT_INPUT_AREA_CELL, i};
  for (int i = 0; i < TEXT_INPUT_MODE_BUTTONS; i++)
    if (g.mode[i].state == TEXT_INPUT_ENABLED && InButtonBox(g.mode[i], fx, fy)) at = {TEXT_INPUT_AREA_MODE, i};
  for (int i = 0; i < TEXT_INPUT_ACTION_BUTTONS; i++)
    if (g.action[i].state == TEXT_INPUT_ENABLED && InButtonBox(g.action[i], fx, fy))
      at = {TEXT_INPUT_AREA_ACTION, i};
  return at;
}

// Unlike ItemAt, this acts on each item whose box holds the point. Edges belong to both
// neighbours, so a shot exactly on the border of two keys types both.
void Shoot(float fx, float fy) {
  for (int i = 0; i < TEXT_INPUT_CELLS; i++)
    if (g.cells[i].key && InKeyBox(g.cells[i], fx, fy)) TypeKey(g.cells[i].key);
  // The two variant buttons share one box, yet a hit moves the view once: button states are
  // refreshed at the next redraw, not by the move, so the opposite button is still disabled when
  // its turn comes.
  for (int i = 0; i < TEXT_INPUT_MODE_BUTTONS; i++)
    if (g.mode[i].state == TEXT_INPUT_ENABLED && InButtonBox(g.mode[i], fx, fy)) TextInputMoveView(i);
  for (int i = 0; i < TEXT_INPUT_ACTION_BUTTONS; i++)
    if (g.action[i].state == TEXT_INPUT_ENABLED && InButtonBox(g.action[i], fx, fy)) TextInputAction(i);
}

// Makes the player's marker when it is missing, then moves it to the aim. If creation fails the id
// stays 0 and the next wait step tries again.
void PlaceDot(int i) {
  if (!Live(g.dotId[i])) {
    Obj* made = nullptr;
    g.dotId[i] = ObjExecString(kDotCreate[i], nullptr, &made) >= 0 && made ? made->oid : 0;
  }
  Obj* dot = Live(g.dotId[i]);
  auto* vel = dot ? reinterpret_cast<ObjVel*>(ObjFindVel(dot)) : nullptr;
  if (!vel) return;
  float px = 0, py = 0;
  GunGetAimPortrait(i, &px, &py);
  // The marker's units are ten portrait pixels each. A py of 366 gives (1366 - 366) / 10 = 100
  // from the bottom.
  vel->translation[0] = px / kTenth;
  vel->translation[1] = (kPortraitH - py) / kTenth;  // the portrait screen's height, y from the bottom
}

// Runs once per wait step while the guns are in use. It sets both cursors afresh, so a gun that
// points at no item clears its highlight.
void UpdateAims() {
  if (ButtonNav()) return;
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  for (int i = 0; i < TEXT_INPUT_PLAYERS; i++) {
    PlaceDot(i);
    float x = 0, y = 0;
    GunGetAimScreen(i, &x, &y);
    C().cursor[i] = {TEXT_INPUT_AREA_NONE, 0};
    if (w <= 0 || h <= 0) continue;
    // Dividing by a tenth of the screen size turns the aim into a fraction: with w = 1000, an x of
    // 50 gives 50 / 100 = 0.5. This scale differs from the whole pixels that TextInputOnGun works
    // with.
    C().cursor[i] = ItemAt(x / (float(w) / kTenth), y / (float(h) / kTenth));
  }
}

// ---- Drawing -----------------------------------------------------------------------------------------

uint32_t ItemColour(int area, int index, uint32_t colour, float* scale) {
  *scale = 1.0f;
  for (int i = 0; i < TEXT_INPUT_PLAYERS; i++)  // cursor 1 wins
    if (C().cursor[i].area == area && C().cursor[i].index == index) {
      colour = C().highlightColour[i];
      *scale = C().highlightScale;
    }
  return colour;
}

void AddKeyText(const wchar_t* label, uint32_t colour, float scale, float x, float y) {
  wchar_t wide[kKeyMarkup];
  // The size follows the font name directly, so font "abc" at size 20 becomes "<f abc20>". Unlike
  // snprintf, swprintf returns a negative value when the text does not fit, and the item is then
  // not drawn.
  if (swprintf(wide, kKeyMarkup, L"<f %ls%d><c 0x%x>%ls", C().keyFont, C().keySize, unsigned(colour), label) < 0)
    return;
  char text[kKeyBytes];
  Narrow(wide, text, sizeof text);
  DiagTrace(text, 0, colour, x, y, DIAG_ALIGN_CENTRE);
  ObjGrp* grp = Group();
  if (grp) StrGrpAddTextScaled(text, x, y, scale, scale, FONT_CREATE | uint32_t(DIAG_ALIGN_CENTRE), &grp);
}

void DrawKeys() {
  // Fills the cells for the current view. This has to come before the mode buttons are updated, as
  // Step looks at the cells when a cursor must leave a disabled button.
  int n = TextInputArrange();
  (void)n;
  for (int i = 0; i < TEXT_INPUT_CELLS; i++) {
    const TextInputCell& c = g.cells[i];
    if (!c.key) continue;
    float scale = 1.0f;
    uint32_t colour = ItemColour(TEXT_INPUT_AREA_CELL, i, C().keyColour, &scale);
    AddKeyText(c.key->label, colour, scale, c.x, c.y);
  }
}

void DrawButton(const TextInputButton& b, int area, int index, const wchar_t* label, const wchar_t* disabled) {
  // A hidden button draws nothing, while a disabled one is drawn with its own label and colour.
  if (b.state == TEXT_INPUT_HIDDEN) return;
  bool on = b.state == TEXT_INPUT_ENABLED;
  float scale = 1.0f;
  uint32_t colour = ItemColour(area, index, on ? C().buttonColour : C().buttonDisabledColour, &scale);
  AddKeyText(on ? label : disabled, colour, scale, b.x, b.y);
}

void DrawButtons() {
  // Comes before the drawing because it settles both the button states and the cursors that
  // ItemColour compares with.
  TextInputUpdateModeButtons();
  for (int i = 0; i < TEXT_INPUT_MODE_BUTTONS; i++) {
    const TextInputModeLabel& o = C().modeLabel[i];
    // A label from the configuration replaces the table's, each of the two on its own, and an
    // empty one keeps the default.
    DrawButton(g.mode[i], TEXT_INPUT_AREA_MODE, i, o.label[0] ? o.label : g.mode[i].label,
               o.disabledLabel[0] ? o.disabledLabel : g.mode[i].disabledLabel);
  }
  for (int i = 0; i < TEXT_INPUT_ACTION_BUTTONS; i++)
    DrawButton(g.action[i], TEXT_INPUT_AREA_ACTION, i, g.action[i].label, g.action[i].disabledLabel);
}

// The names of switches for the instruction line: left out when nameless; two whose first words
// agree become that one word ("VOLUME" for volume up and down).
int Names(const int* sws, int count, wchar_t (*names)[kNameSize]) {
  int n = 0;
  for (int i = 0; i < count; i++) {
    wchar_t name[kNameSize];
    if (!sws[i] || !DiagInputNameW(sws[i], name, kNameSize) || !name[0]) continue;
    size_t word = wcscspn(name, L" ");
    bool merged = false;
    for (int j = 0; j < n && !merged; j++) {
      size_t other = wcscspn(names[j], L" ");
      // Only whole first words match, since both length and letters must agree. The same switch
      // given twice merges too, and then also shrinks to its first word.
      if (other == word && wcsncmp(names[j], name, word) == 0) {
        names[j][word] = 0;
        merged = true;
      }
    }
    if (merged) continue;
    wcsncpy(names[n], name, kNameSize - 1);
    // wcsncpy adds no terminator when the name fills the space, so it is set here.
    names[n++][kNameSize - 1] = 0;
  }
  return n;
}

// Three names read as first, comma, second, lastJoin, third, then the tail. With two names only
// lastJoin stands between them.
void Join(wchar_t* out, wchar_t (*names)[kNameSize], int n, const char* lastJoin, const char* tail) {
  for (int i = 0; i < n; i++) {
    if (i > 0) DiagAppendTextW(out, kInstrSize, i == n - 1 ? lastJoin : "INSTR_COMMA");
    size_t used = wcslen(out);
    // The count is the room left after the text so far, less one for the terminator that wcsncat
    // adds, so a long line is cut at the buffer's end.
    wcsncat(out, names[i], kInstrSize - 1 - used);
  }
  DiagAppendTextW(out, kInstrSize, tail);
}

// Puts a comma before each clause but the first, whichever of the clauses turn out to be present.
void Part(wchar_t* out, bool* first) {
  if (!*first) DiagAppendTextW(out, kInstrSize, "INSTR_COMMA");
  *first = false;
}

void DrawInstruction() {
  // Without an instruction font the line is left out and the keyboard goes on, unlike the key and
  // text fonts, whose absence ends it.
  if (!C().instrFont[0]) return;
  wchar_t line[kInstrSize] = L"";
  wchar_t names[3][kNameSize];
  bool first = true;
  // An unused third entry is 0, which Names skips.
  int cancels[3] = {C().cancelSwitch1, C().cancelSwitch2,
                    (C().flags & TEXT_INPUT_FLAG_BUTTON2_CANCELS) ? int(INP_SW_P1_BUTTON2) : 0};
  if (int n = Names(cancels, 3, names); n > 0) {
    Part(line, &first);
    Join(line, names, n, "INSTR_OR", "INSTR_TOCANCEL");
  }
  // The switches for moving and selecting are named only while they control the cursor. A change
  // of mode alters the flags, which brings a redraw and so a new line.
  if (ButtonNav()) {
    int moves[2] = {C().nextSwitch, C().previousSwitch};
    if (int n = Names(moves, 2, names); n > 0) {
      Part(line, &first);
      Join(line, names, n, "INSTR_AND", "INSTR_TOMOVE");
    }
    int select[1] = {C().selectSwitch};
    if (Names(select, 1, names) > 0) {
      Part(line, &first);
      Join(line, names, 1, "INSTR_AND", "INSTR_TOSELECT");
    }
  }
  char markup[kFontTag];
  snprintf(markup, sizeof markup, "<f %ls%d>", C().instrFont, C().instrSize);
  char trace[kInstrSize];
  // This converted copy serves the trace only. The text object is made from the wide line, with
  // the font tag passed apart.
  Narrow(line, trace, sizeof trace);
  DiagTrace(trace, 0, C().instrColour, kInstrX, kInstrY, DIAG_ALIGN_CENTRE);
  // The markup here has no colour tag, so the colour is set before the text is created.
  FontSetColor(C().instrColour);
  ObjStr* s = nullptr;
  if (FontCreateTextW(markup, line, FONT_CREATE | uint32_t(DIAG_ALIGN_CENTRE), 1.0f, 1.0f, 0.0f, 0.0f, &s) < 0 || !s) return;
  ObjGrp* grp = Group();
  if (!grp) {
    // The string belongs to no group yet, so it has to be killed here or it would stay behind.
    ObjKill(&s->h.o);
    return;
  }
  StrGrpAttachText(&s->h.o, kInstrX, kInstrY, &grp);
}

// false when a font it needs is missing (the keyboard ends).
bool DrawPrompt() {
  // No prompt is a normal case and needs no font. A prompt too long for the buffer is left out
  // below, and the keyboard goes on too.
  if (!C().prompt[0]) return true;
  if (!C().promptFont[0]) return false;
  wchar_t wide[TEXT_INPUT_TEXT * 3];
  if (swprintf(wide, TEXT_INPUT_TEXT * 3, L"<f %ls%d><c 0x%x>%ls", C().promptFont, C().promptSize,
               unsigned(C().promptColour), C().prompt) < 0)
    return true;
  char text[kPromptBytes];
  Narrow(wide, text, sizeof text);
  DiagTrace(text, 0, C().promptColour, C().promptX, C().promptY, DIAG_ALIGN_LEFT);
  ObjGrp* grp = Group();
  if (grp) StrGrpAddText(text, C().promptX, C().promptY, FONT_CREATE | uint32_t(DIAG_ALIGN_LEFT), &grp);
  return true;
}

bool DrawTyped() {
  if (!C().textFont[0]) return false;
  wchar_t shown[TEXT_INPUT_TEXT] = L"";
  int n = TypedLength();
  if (n == 0) {
    // The hint stands in for an empty text and is shown as it is, even when typed text is masked.
    wcsncpy(shown, C().hint, TEXT_INPUT_TEXT - 1);
  } else if (C().flags & TEXT_INPUT_FLAG_MASKED) {
    size_t maskLength = wcsnlen(C().mask, TEXT_INPUT_TEXT);
    // One mask per typed character, as long as a whole mask still fits: three characters with a
    // mask of two show six. An empty mask shows nothing.
    for (int i = 0; i < n && wcslen(shown) + maskLength <= TEXT_INPUT_TYPED_MAX; i++) wcscat(shown, C().mask);
  } else {
    wcsncpy(shown, C().typed, TEXT_INPUT_TEXT - 1);
  }
  shown[TEXT_INPUT_TEXT - 1] = 0;
  // The shown text stays text: a typed "</t>" or "<c ...>" is never markup.
  char plain[kTextBytes], literal[kTextBytes];
  Narrow(shown, plain, sizeof plain);
  DiagLiteralSpan(plain, int(strlen(plain)), literal, sizeof literal);
  char text[kTextBytes + kFontTag];
  snprintf(text, sizeof text, "<f %ls%d><c 0x%x><b %f>%s", C().textFont, C().textSize, unsigned(C().textColour),
           double(kBlink), literal);
  DiagTrace(text, 0, C().textColour, C().textX, C().textY, DIAG_ALIGN_CENTRE);
  ObjGrp* grp = Group();
  if (grp) StrGrpAddText(text, C().textX, C().textY, FONT_CREATE | uint32_t(DIAG_ALIGN_CENTRE), &grp);
  return true;
}

// Rebuilds the whole picture: all texts are in one group, so killing that removes the old ones
// together. A missing font it cannot do without sets the outcome to aborted, which the process
// checks straight afterwards.
void Redraw() {
  Kill(&g.groupId);
  if (!C().keyFont[0]) {
    C().outcome = TEXT_INPUT_ABORTED;
    return;
  }
  DrawKeys();
  DrawButtons();
  for (TextInputKey& k : g.keys) k.placed = 0;
  DrawInstruction();
  if (!DrawPrompt() || !DrawTyped()) C().outcome = TEXT_INPUT_ABORTED;
}

// What a redraw depends on while the keyboard runs. Other settings, such as a colour changed in
// the live configuration, show only when one of these changes as well.
struct Seen {
  wchar_t typed[TEXT_INPUT_TEXT];
  int page, variant;
  uint32_t flags;
  TextInputCursor cursor[TEXT_INPUT_PLAYERS];
};
Seen Remember() {
  Seen s{};
  memcpy(s.typed, C().typed, sizeof s.typed);
  s.page = g.page;
  s.variant = g.variant;
  s.flags = C().flags;
  memcpy(s.cursor, C().cursor, sizeof s.cursor);
  return s;
}
bool Same(const Seen& a, const Seen& b) {
  // The whole typed buffer is compared, not just the text up to its terminator. A difference
  // behind the terminator costs a redraw and nothing else.
  return memcmp(a.typed, b.typed, sizeof a.typed) == 0 && a.page == b.page && a.variant == b.variant &&
         a.flags == b.flags && memcmp(a.cursor, b.cursor, sizeof a.cursor) == 0;
}

// The caller still lives: a keyboard whose caller was ended (the menus left) goes with it.
bool CallerAlive() {
  N2* head = ProcGetList();
  for (N2* n = head ? head->next : nullptr; n && n != head; n = n->next)
    if (reinterpret_cast<Proc*>(n) == g.caller) return !(g.caller->flags & PROC_DEAD);
  return false;
}

void InstallGuns() {
  // In operator mode both guns work even if nobody is playing.
  bool both = (CabIsPlaying(0) == 1 && CabIsPlaying(1) == 1) || GameGetCabMode() == CAB_MODE_OPERATOR;
  if (both) {
    for (int p = 0; p < TEXT_INPUT_PLAYERS; p++)
      GunOp(GUN_OP_CALLBACK, p, reinterpret_cast<intptr_t>(TextInputOnGun), 0);
    GunOp(GUN_OP_ENABLE_BOTH, 0, 0, 0);
    return;
  }
  // Just one gun gets the callback here. If neither player is playing, it is player 1's.
  int p = CabIsPlaying(0) == 1 ? 0 : 1;
  GunOp(GUN_OP_CALLBACK, p, reinterpret_cast<intptr_t>(TextInputOnGun), 0);
  GunOp(GUN_OP_ENABLE, p, 0, 0);
}

void Watch(int sw, InpSwitchFn fn) {
  // Switches left at none or outside the table are ignored, so the configuration may leave any of
  // them unset.
  if (sw > INP_SW_NONE && sw < INP_SW_COUNT) InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(fn), sw);
}

}  // namespace

// ---- Tables and view ------------------------------------------------------------------------------------

TextInputConfig* TextInputLive() { return &g.live; }
const TextInputKey* TextInputKeys() {
  ReadyTables();
  return g.keys;
}
const TextInputCell* TextInputCells() {
  ReadyTables();
  return g.cells;
}
const TextInputButton* TextInputModeButtons() {
  ReadyTables();
  return g.mode;
}
const TextInputButton* TextInputActionButtons() {
  ReadyTables();
  return g.action;
}
int TextInputPage() { return g.page; }
void TextInputSetView(int page, int variant) {
  g.page = page;
  g.variant = variant;
}
int TextInputVariant() { return g.variant; }

// Clearing the flag makes ReadyTables copy the constant tables again, which undoes placed marks,
// assigned cells and changed button states. The live configuration is not touched.
void TextInputReset() {
  memset(g.slots, 0, sizeof g.slots);
  gTablesReady = false;
  ReadyTables();
  g.page = g.variant = 0;
}

// Deals the keys out to slots from the configured rows, in key order. Each variant has its own
// counter, but a key is placed only once in the whole layout, so the first mask that matches it
// wins, with maskA ahead of maskB in the same row.
void TextInputBuildLayout() {
  ReadyTables();
  memset(g.slots, 0, sizeof g.slots);
  for (TextInputKey& k : g.keys) k.placed = 0;
  int counter[2] = {0, 0};
  for (const TextInputRow& row : C().rows) {
    // Taken once per row, before either mask is handled, so both variants line up with the
    // furthest point reached by the rows before.
    int most = counter[0] > counter[1] ? counter[0] : counter[1];
    const uint32_t masks[2] = {row.maskA, row.maskB};
    // The first zero mask ends the row, so a maskB next to a zero maskA has no effect.
    for (int v = 0; v < 2 && masks[v]; v++) {
      uint32_t m = masks[v];
      int& at = counter[v];
      if (m == TEXT_INPUT_ROW_BREAK || m == TEXT_INPUT_PAGE_BREAK) {
        int unit = m == TEXT_INPUT_ROW_BREAK ? TEXT_INPUT_COLUMNS : TEXT_INPUT_CELLS;
        if (at < most) at = most;
        // Rounds up to the next full row or page. With a unit of 8, for example, 10 becomes 16,
        // and 16 stays 16, so a break at an exact border leaves no empty row.
        at = (at + unit - 1) / unit * unit;
        continue;
      }
      bool first = true;
      for (TextInputKey& k : g.keys) {
        if (k.placed || !(k.classes & m)) continue;
        if (at >= TEXT_INPUT_SLOTS) break;  // no slot beyond the layout's last: the key stays off
        g.slots[at][v] = &k;
        k.placed = 1;
        if (first && at < most) at = most;
        else at++;
        first = false;
      }
    }
  }
}

const TextInputKey* TextInputSlot(int slot, int variant) {
  if (slot < 0 || slot >= TEXT_INPUT_SLOTS || variant < 0 || variant > 1) return nullptr;
  return g.slots[slot][variant];
}

// Centres n keys in a block of odd width, so small sets do not hug the left edge. With n = 10 the
// width is 5, and k = 7 lands in the block's third column, one row down. The limits 6, 15 and 28
// fill two, three and four rows exactly.
int TextInputArrangeCell(int n, int k) {
  int w = n <= 1 ? 1 : n <= 6 ? 3 : n <= 15 ? 5 : n <= 28 ? 7 : TEXT_INPUT_COLUMNS;
  return k % w + (TEXT_INPUT_COLUMNS - w) / 2 + k / w * TEXT_INPUT_COLUMNS;
}

int TextInputArrange() {
  ReadyTables();
  for (TextInputCell& c : g.cells) c.key = nullptr;
  if (g.page < 0 || g.page >= TEXT_INPUT_PAGES || g.variant < 0 || g.variant > 1) return 0;
  // The keys are counted first because the block's width depends on their total.
  int first = PageFirst(g.page), n = 0;
  for (int k = 0; k < TEXT_INPUT_CELLS && first + k < TEXT_INPUT_SLOTS; k++)
    if (g.slots[first + k][g.variant]) n++;
  int shown = 0;
  for (int k = 0; k < TEXT_INPUT_CELLS && first + k < TEXT_INPUT_SLOTS; k++) {
    const TextInputKey* key = g.slots[first + k][g.variant];
    if (!key) continue;
    // Here k is the slot's place on the page, empty slots included, while n counts only keys. Gaps
    // left by row breaks therefore stay as gaps.
    int cell = TextInputArrangeCell(n, k);
    if (cell >= TEXT_INPUT_CELLS) continue;  // a few keys far down a page after row breaks: no cell
    g.cells[cell].key = key;
    shown++;
  }
  return shown;
}

// For the variant now shown, a key in either variant of the page counts. For the other one, only
// that variant is looked at.
int TextInputPageHasKeys(int page, int variant) {
  if (page < 0 || page >= TEXT_INPUT_PAGES || variant < 0 || variant > 1) return 0;
  return (variant == g.variant ? PageHasAny(page) : PageHasVariant(page, variant)) ? 1 : 0;
}

// Works out which moves the view allows, then takes cursors off mode buttons that are no longer
// enabled. A button set to hidden stays hidden.
void TextInputUpdateModeButtons() {
  ReadyTables();
  for (int m = 0; m < TEXT_INPUT_MODE_BUTTONS; m++)
    if (g.mode[m].state != TEXT_INPUT_HIDDEN)
      g.mode[m].state = ModeMovePossible(m) ? TEXT_INPUT_ENABLED : TEXT_INPUT_DISABLED;
  for (TextInputCursor& c : C().cursor) {
    if (c.area != TEXT_INPUT_AREA_MODE || c.index < 0 || c.index >= TEXT_INPUT_MODE_BUTTONS) continue;
    if (g.mode[c.index].state == TEXT_INPUT_ENABLED) continue;
    // The opposite is tried first: after a move to variant 1 the cursor on button 0 passes to
    // button 1, which stands in the same place. If that is not enabled either, the cursor goes on
    // to the next selectable item.
    int opposite = c.index ^ 1;  // 0 and 1, 2 and 3
    if (g.mode[opposite].state == TEXT_INPUT_ENABLED) c.index = opposite;
    else Step(&c, 1);
  }
}

int TextInputMoveView(int m) {
  ReadyTables();
  // The state dates from the last redraw and the view may have moved since, so the target is
  // checked again below. A failed move changes nothing and makes no sound.
  if (m < 0 || m >= TEXT_INPUT_MODE_BUTTONS || g.mode[m].state != TEXT_INPUT_ENABLED) return TEXT_INPUT_FAILED;
  if (m == TEXT_INPUT_MODE_NEXT_VARIANT || m == TEXT_INPUT_MODE_PREV_VARIANT) {
    int v = g.variant + (m == TEXT_INPUT_MODE_NEXT_VARIANT ? 1 : -1);
    if (!PageHasVariant(g.page, v)) return TEXT_INPUT_FAILED;
    g.variant = v;
  } else {
    int p = g.page + (m == TEXT_INPUT_MODE_NEXT_PAGE ? 1 : -1);
    if (!TextInputPageHasKeys(p, g.variant)) return TEXT_INPUT_FAILED;
    g.page = p;
    g.variant = TextInputPageHasKeys(p, 0) ? 0 : 1;
  }
  Play(kMoveSound);
  return TEXT_INPUT_SUCCESS;
}

int TextInputAction(int a) {
  ReadyTables();
  if (a < 0 || a >= TEXT_INPUT_ACTION_BUTTONS || g.action[a].state != TEXT_INPUT_ENABLED) return TEXT_INPUT_FAILED;
  int n = TypedLength();
  switch (a) {
    case TEXT_INPUT_SPACE:
      if (n >= C().maxLength || n >= TEXT_INPUT_TYPED_MAX) return TEXT_INPUT_FAILED;
      C().typed[n] = L' ';
      C().typed[n + 1] = 0;
      Play(kMoveSound);
      return TEXT_INPUT_SUCCESS;
    case TEXT_INPUT_OK:
      // A text that is too short keeps the keyboard open. Otherwise only the outcome is set, and
      // the process ends itself when it next looks.
      if (n < C().minLength) return TEXT_INPUT_FAILED;
      C().outcome = TEXT_INPUT_ACCEPTED;
      Play(kAcceptSound);
      return TEXT_INPUT_SUCCESS;
    // The remaining action is delete, which takes off the last character and fails on an empty
    // text.
    default:
      if (n == 0) return TEXT_INPUT_FAILED;
      C().typed[n - 1] = 0;
      Play(kMoveSound);
      return TEXT_INPUT_SUCCESS;
  }
}

// ---- Callbacks ------------------------------------------------------------------------------------------

int TextInputOnCancel(int sw, InpState* state) {
  if (DiagPresses(sw, state) > 0) C().outcome = TEXT_INPUT_CANCELLED;
  return 0;
}

int TextInputOnSelect(int sw, InpState* state) {
  // While the guns are in use, this switch only returns to button navigation and picks nothing, so
  // the player sees the cursor before selecting.
  if (!ButtonNav()) {
    EnterButtonNav();
    return 0;
  }
  if (DiagPresses(sw, state) <= 0) return 0;
  const TextInputCursor& c = C().cursor[0];
  switch (c.area) {
    case TEXT_INPUT_AREA_CELL: SelectCell(c.index); break;
    case TEXT_INPUT_AREA_MODE: TextInputMoveView(c.index); break;
    case TEXT_INPUT_AREA_ACTION: TextInputAction(c.index); break;
    default: break;
  }
  return 0;
}

namespace {
// A press of a move switch: back into button navigation, then the cursor one item along.
void MoveCursor(int sw, InpState* state, int step) {
  if (DiagPresses(sw, state) <= 0) return;
  if (!ButtonNav()) EnterButtonNav();
  // Several presses reported together still move the cursor by one item. Unlike select, the press
  // that brings back button navigation also moves.
  Step(&C().cursor[0], step);
}
}  // namespace

int TextInputOnNext(int sw, InpState* state) {
  MoveCursor(sw, state, 1);
  return 0;
}

int TextInputOnPrevious(int sw, InpState* state) {
  MoveCursor(sw, state, -1);
  return 0;
}

// Any gun event, not only a shot, ends button navigation. The changed flag also makes the process
// redraw.
int TextInputOnGun(int code, CabPlayer* player, intptr_t, intptr_t) {
  C().flags &= ~TEXT_INPUT_FLAG_BUTTON_NAV;  // the aim markers come back at the next wait step
  if (code == CAB_EV_PRESSED + 1 && player) {
    respExecString(kShotMark);
    int px = int(player->aim[0][0]), py = int(player->aim[0][1]);
    GameShotMarker2D(px, py, player->player);
    int w = 0, h = 0;
    FbGetSize(&w, &h);
    // Shoot wants fractions with y from the bottom, but the pixels count from the top: with h =
    // 1000, a py of 400 becomes 0.6. The size check avoids a division by zero.
    if (w > 0 && h > 0) Shoot(float(px) / float(w), float(h - py) / float(h));
  } else if ((code == CAB_EV_PRESSED + 2 || code == CAB_EV_PRESSED + 3) &&
             (C().flags & TEXT_INPUT_FLAG_BUTTON2_CANCELS)) {
    C().outcome = TEXT_INPUT_CANCELLED;
  }
  return 0;
}

// ---- The process --------------------------------------------------------------------------------------

void TextInputProc(Proc* self) {
  ReadyTables();
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(TextInputExit));
  g.proc = self;
  g.started = true;
  TextInputConfig& c = C();
  InpState* s = InpGetState();
  // The switch and gun settings must be saved before the keyboard installs its own below, or the
  // cleanup would put back the keyboard's callbacks instead.
  for (int sw = 1; sw <= TEXT_INPUT_SWITCHES; sw++) c.savedSwitch[sw - 1] = s->watch[sw].fn;
  for (int p = 0; p < TEXT_INPUT_PLAYERS; p++) {
    CabPlayer* player = CabGetPlayer(p);
    c.savedGun[p] = player->callback;
    c.savedGunContext[p] = player->context;
    c.savedGunEnabled[p] = (player->flags & CAB_PLAYER_REPORT) != 0;
  }
  // The caller has to set the run state to requested beforehand. Anything else ends the run as
  // aborted before any callback is installed.
  if (c.runState != TEXT_INPUT_REQUESTED) {
    c.outcome = TEXT_INPUT_ABORTED;
    Kill(&g.groupId);
    return;
  }
  c.outcome = TEXT_INPUT_RUNNING;
  g.page = g.variant = 0;
  for (TextInputCell& cell : g.cells) cell.key = nullptr;
  for (TextInputKey& k : g.keys) k.placed = 0;
  for (int a = 0; a < TEXT_INPUT_ACTION_BUTTONS; a++) g.action[a].state = c.actionState[a];
  InstallGuns();
  // The keyboard opens under switch control, and the first gun event hands over to the guns.
  EnterButtonNav();
  Watch(c.cancelSwitch1, TextInputOnCancel);
  Watch(c.cancelSwitch2, TextInputOnCancel);
  Watch(c.selectSwitch, TextInputOnSelect);
  Watch(c.nextSwitch, TextInputOnNext);
  Watch(c.previousSwitch, TextInputOnPrevious);
  // Without a key font no layout is needed, as the first Redraw then aborts.
  if (c.keyFont[0]) TextInputBuildLayout();
  // The outer loop draws and the inner one waits for a change. The callbacks only alter state, so
  // drawing stays in this process.
  for (;;) {
    Redraw();
    if (c.outcome != TEXT_INPUT_RUNNING) break;
    // Taken after the drawing, because Redraw may move a cursor off a disabled button. An earlier
    // copy would see that as a change and draw again.
    Seen seen = Remember();
    for (;;) {
      UpdateAims();
      ProcControl(self, PROC_OP_SLEEP, 1);
      // The outcome is tested first so that a result already reached, such as an accepted text, is
      // not replaced by aborted.
      if (c.outcome == TEXT_INPUT_RUNNING && !CallerAlive()) c.outcome = TEXT_INPUT_ABORTED;
      if (c.outcome != TEXT_INPUT_RUNNING) break;
      if (!Same(seen, Remember())) break;
    }
    if (c.outcome != TEXT_INPUT_RUNNING) break;
  }
  Kill(&g.groupId);
}

void TextInputExit(Proc*) {
  TextInputConfig& c = C();
  Kill(&g.groupId);
  KillDots();
  // Without the started flag nothing was saved by this run, so restoring would install stale
  // callbacks. In that case only the objects and the run state are dealt with.
  for (int sw = 1; g.started && sw <= TEXT_INPUT_SWITCHES; sw++)
    InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(c.savedSwitch[sw - 1]), sw);
  for (int p = 0; g.started && p < TEXT_INPUT_PLAYERS; p++) {
    GunOp(GUN_OP_CALLBACK, p, reinterpret_cast<intptr_t>(c.savedGun[p]), reinterpret_cast<intptr_t>(c.savedGunContext[p]));
    GunOp(c.savedGunEnabled[p] ? GUN_OP_ENABLE : GUN_OP_DISABLE, p, 0, 0);
  }
  g.started = false;
  // The caller reads its result here. A keyboard killed before it ran or while running has no
  // result of its own and reports aborted.
  c.runState = c.outcome == TEXT_INPUT_REQUESTED || c.outcome == TEXT_INPUT_RUNNING ? TEXT_INPUT_ABORTED : c.outcome;
  g.proc = nullptr;
}

int TextInputStart(Proc* caller) {
  g.caller = caller;
  Proc* p = nullptr;
  int rc = ProcCreate(&p, kProcName, TEXT_INPUT_PROC_STACK, 0, 0, TextInputProc);
  if (rc != 0 || !p) {
    SysLog("TextInputRun(): the keyboard's process cannot start (%d)\n", rc);
    // A result of 0 without a process also counts as a failure, so the caller does not wait for a
    // keyboard that never came.
    return rc != 0 ? rc : TEXT_INPUT_FAILED;
  }
  // The cleanup is there from the start, so a keyboard ended before it ever ran still ends the
  // caller's wait.
  g.proc = p;
  // Stays false until the process itself runs and saves the old callbacks, which tells the cleanup
  // whether there is anything to put back.
  g.started = false;
  ProcControl(p, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(TextInputExit));
  return 0;
}

void TextInputStop() {
  // Killing the process leads to TextInputExit, which restores the callbacks and clears g.proc.
  // With no keyboard up, this does nothing.
  if (g.proc) ProcControl(g.proc, PROC_OP_KILL, 0);
}

int TextInputActive() { return g.proc != nullptr; }
