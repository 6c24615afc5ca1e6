// Posting input events: presses and releases become switch words and bits, the pointer buttons
// press the player switches they stand for, and key texts map to the cabinet's switches.
#include <cstdio>
#include <cstring>

#include "cabinet/inp.h"
#include "core/clock.h"

static InpState g_inp;

InpState* InpGetState() { return &g_inp; }

// A name row of a board input that presses switch sw.
constexpr InpSwitchName NameRow(const char* name, uint32_t bit, int boardInput, int sw) {
  return {name, bit, boardInput, InpPressCodeOf(sw), sw};
}
static constexpr InpSwitchName kSwitchNames[] = {
    NameRow("g11", 0x1, 1, INP_SW_P1_TRIGGER),  NameRow("g21", 0x2, 2, INP_SW_P2_TRIGGER),
    NameRow("g12", 0x4, 3, INP_SW_P1_BUTTON2),  NameRow("g22", 0x8, 4, INP_SW_P2_BUTTON2),
    NameRow("st1", 0x10, 5, INP_SW_START1),     NameRow("st2", 0x20, 6, INP_SW_START2),
    NameRow("cn1", 0x40, 7, INP_SW_COIN1),      NameRow("cn2", 0x80, 8, INP_SW_COIN2),
    NameRow("bil", 0x100, 9, INP_SW_BILL),      NameRow("srv", 0x200, 10, INP_SW_SERVICE),
    NameRow("tst", 0x400, 11, INP_SW_TEST),     NameRow("vup", 0x800, 12, INP_SW_VOL_UP),
    NameRow("vdn", 0x1000, 13, INP_SW_VOL_DOWN), {nullptr, 0, 0, 0, 0},
};
const InpSwitchName* InpSwitchNames() { return kSwitchNames; }
constexpr bool NameRowsPress() {
  for (const InpSwitchName* row = kSwitchNames; row->name; row++) {
    if (InpSwitchOfPress(row->pressCode) != row->switchNumber || row->boardInput >= INP_BOARD_INPUTS)
      return false;
  }
  return true;
}
static_assert(NameRowsPress(), "each board input posts the press code of its switch");

// The switches left out of the board's counters and of the watch: every other one is enabled.
// The table is indexed both by board input number and by switch number.
static constexpr int kInpSwitchesOff[] = {INP_SW_NONE, INP_SW_P2_TRIGGER, INP_SW_COIN1,
                                          INP_SW_VOL_DOWN, INP_SW_SERVICE};
constexpr InpSwitchTable EnableTable() {
  InpSwitchTable t{};
  for (uint8_t& on : t) on = 1;
  for (int sw : kInpSwitchesOff) t[sw] = 0;
  return t;
}
const InpSwitchTable kInpSwitchEnable = EnableTable();

// The press table reads as its rows say: codes rising two at a time past the pointer events, each
// switch 1..31 moved by exactly one of them, so that a switch's press code is a look-up.
constexpr bool PressTableIsWhole() {
  int count[INP_SW_COUNT] = {};
  int last = 0;
  for (const InpPressRow& row : kInpPress) {
    if (row.code <= last || (row.code & INP_EV_RELEASE) || row.code == INP_EV_POINTER) return false;
    if (row.sw <= INP_SW_NONE || row.sw >= INP_SW_COUNT) return false;
    count[row.sw]++;
    last = row.code;
  }
  for (int sw = INP_SW_NONE + 1; sw < INP_SW_COUNT; sw++)
    if (count[sw] != 1) return false;
  return true;
}
static_assert(PressTableIsWhole(), "every switch has exactly one press code");
static_assert(InpPressIndex(INP_EV_POINTER) < 0 && InpPressIndex(INP_EV_POINTER_Z) < 0,
              "the pointer events are no presses");

// Pointer switches and the player switches and aim slot they press while the lock is off; a press
// is stamped with the player switch it stands for.
struct MirrorRow {
  int pointer, sw1, sw2, player, button;
};
static constexpr MirrorRow kMirror[] = {
    {INP_SW_PTR_P1_BUTTON1, INP_SW_P1_BUTTON1, INP_SW_P1_TRIGGER, 0, 0},
    {INP_SW_PTR_P1_BUTTON2, INP_SW_P1_BUTTON2, INP_SW_NONE, 0, 1},
    {INP_SW_PTR_P1_BUTTON3, INP_SW_P1_BUTTON3, INP_SW_NONE, 0, 2},
    {INP_SW_PTR_P2_BUTTON1, INP_SW_P2_BUTTON1, INP_SW_P2_TRIGGER, 1, 0},
    {INP_SW_PTR_P2_BUTTON2, INP_SW_P2_BUTTON2, INP_SW_NONE, 1, 1},
    {INP_SW_PTR_P2_BUTTON3, INP_SW_P2_BUTTON3, INP_SW_NONE, 1, 2},
};

static void SwitchTransition(InpState* s, int sw, bool press) {
  if (press) s->sw[sw] = (s->sw[sw] + 1) | 1;
  else s->sw[sw] = (s->sw[sw] + 2) & ~1;
}

static void MarkActivity(int activity) {
  const CabHooks* hooks = CabGetHooks();
  if (hooks->hwDataMarkEvent) hooks->hwDataMarkEvent(activity);
}

static void PressOrRelease(InpState* s, const InpPressRow& row, int code) {
  bool press = (code & INP_EV_RELEASE) == 0;
  SwitchTransition(s, row.sw, press);
  if (row.held) {
    if (press) s->held |= row.held;
    else s->held &= ~row.held;
    s->frameEvents |= row.held;
  }
  int activity = row.sw;
  for (const MirrorRow& m : kMirror) {
    if (m.pointer != row.sw) continue;
    activity = m.sw1;
    if (s->mode & INP_MODE_LOCK) break;
    SwitchTransition(s, m.sw1, press);
    if (m.sw2) SwitchTransition(s, m.sw2, press);
    float* aim = s->aim[m.player][m.button];
    aim[0] = float(s->pointerX);
    aim[1] = float(s->pointerY);
    aim[2] = s->pointerZ;
    break;
  }
  if (press) MarkActivity(activity);
}

// The keys that stand for switches: a key's press and release press and release its switch.
struct KeyRow {
  char key;
  int sw;
};
static constexpr KeyRow kKeys[] = {
    {'S', INP_SW_START1},         {'s', INP_SW_START1},         {':', INP_SW_START2},
    {';', INP_SW_START2},         {'1', INP_SW_COIN1},          {'2', INP_SW_COIN2},
    {'3', INP_SW_BILL},           {'6', INP_SW_SERVICE},        {'D', INP_SW_TEST},
    {'V', INP_SW_VOL_UP},         {'v', INP_SW_VOL_DOWN},       {'Q', INP_SW_PTR_P2_BUTTON1},
    {'q', INP_SW_PTR_P2_BUTTON1}, {'W', INP_SW_PTR_P2_BUTTON2}, {'w', INP_SW_PTR_P2_BUTTON2},
    {'E', INP_SW_PTR_P2_BUTTON3}, {'e', INP_SW_PTR_P2_BUTTON3},
};

static int KeyPressCode(char c) {
  for (const KeyRow& row : kKeys)
    if (row.key == c) return InpPressCodeOf(row.sw);
  return 0;
}

// The record's text collects what was typed this frame: a key's text is appended, never copied
// over it, so a second key in one frame keeps the first.
static void KeyText(InpState* s, int code, const void* data, bool down) {
  s->frameEvents |= INP_HELD_KEY;
  if (down) s->held |= INP_HELD_KEY;
  else s->held &= ~INP_HELD_KEY;
  const char* text = static_cast<const char*>(data);
  if (!text) text = "";
  // The switch events carry the key's modifiers.
  const int mods = code & INP_MOD_MASK;
  const int release = down ? 0 : INP_EV_RELEASE;
  for (const char* p = text; *p; p++) {
    if (!(s->mode & INP_MODE_RAW_TEXT)) {
      int press = KeyPressCode(*p);
      if (press) InpPostEvent((press + release) | mods, nullptr);
    }
    if (down && s->textLen < 32) {
      // Full at 32 characters, without a terminator: readers copy textLen characters.
      s->text[s->textLen] = *p;
      s->textLen++;
    }
  }
}

static void AimReport(InpState* s, const int* v) {
  int player = v[0] & 0xF, button = (v[0] >> 4) & 0xF;
  if (player > 1 || button > 2) return;
  for (int i = 0; i < 4; i++) s->aim[player][button][i] = float(v[1 + i]);
  s->aimTime[player] = SysTimeMs();
}

static void CopySpots(InpSpotList* to, const InpSpotList* from) {
  if (!from) return;
  to->count = from->count;
  int n = from->count < 0 ? 0 : (from->count > 64 ? 64 : from->count);
  memcpy(to->xy, from->xy, sizeof(int) * 2 * size_t(n));
}

struct InpSpotsArg {
  int player;
  const InpSpotList* a;
  const InpSpotList* b;
};

// Button 7's press and release, and button 3's with alt, leave the held modifiers as they are;
// button 7's release sets none either.
constexpr int kButton7 = InpPressCodeOf(INP_SW_BUTTON7);
constexpr int kAltButton3 = INP_MOD_ALT | InpPressCodeOf(INP_SW_BUTTON3);
static void Modifiers(InpState* s, int code) {
  if (code != kButton7 && code != kButton7 + INP_EV_RELEASE && code != kAltButton3 &&
      code != kAltButton3 + INP_EV_RELEASE) {
    if (!(code & INP_MOD_SHIFT)) s->held &= ~INP_HELD_MOD1;
    if (!(code & INP_MOD_ALT)) s->held &= ~INP_HELD_MOD3;
    if (!(code & INP_MOD_CTRL)) s->held &= ~INP_HELD_MOD2;
  }
  if (code != kButton7 + INP_EV_RELEASE) {
    if (code & INP_MOD_SHIFT) s->held |= INP_HELD_MOD1;
    if (code & INP_MOD_CTRL) s->held |= INP_HELD_MOD2;
    if (code & INP_MOD_ALT) s->held |= INP_HELD_MOD3;
  }
}

int InpPostEvent(int code, const void* data) {
  InpState* s = &g_inp;
  Modifiers(s, code);
  int low = code & INP_EV_CODE_MASK;
  const int press = InpPressIndex(low);
  if (press >= 0) {
    PressOrRelease(s, kInpPress[press], low);
    return 0;
  }
  switch (low) {
    case INP_EV_POINTER: {
      const int* v = static_cast<const int*>(data);
      if (v) s->pointerX = v[0], s->pointerY = v[1];
      s->frameEvents |= INP_FRAME_POINTER;
      break;
    }
    case INP_EV_POINTER_Z:
      if (data) s->pointerZ += *static_cast<const float*>(data);
      s->frameEvents |= INP_FRAME_POINTER_Z;
      break;
    case INP_EV_JOY: {
      const int* v = static_cast<const int*>(data);
      if (v) s->pointerX = v[0], s->pointerY = v[1], s->pointerZ = float(v[2]);
      s->frameEvents |= INP_FRAME_POINTER | INP_FRAME_POINTER_Z;
      break;
    }
    case INP_EV_KEY_DOWN: KeyText(s, code, data, true); break;
    case INP_EV_KEY_UP: KeyText(s, code, data, false); break;
    case INP_EV_AIM:
      if (data) AimReport(s, static_cast<const int*>(data));
      break;
    case INP_EV_SPOTS: {
      const InpSpotsArg* arg = static_cast<const InpSpotsArg*>(data);
      if (!arg) break;
      int player = arg->player & 0xF;
      if (player > 1) break;
      CopySpots(&s->spotsA[player], arg->a);
      CopySpots(&s->spotsB[player], arg->b);
      break;
    }
    case INP_EV_AIM_RESET: {
      if (!data) break;
      int player = *static_cast<const int*>(data) & 0xF;
      if (player > 1) break;
      for (auto& slot : s->aim[player]) slot[0] = -1, slot[1] = -1, slot[2] = 0, slot[3] = 0;
      s->spotsA[player].count = 0;
      s->spotsB[player].count = 0;
      break;
    }
    case INP_EV_LOCK: s->mode |= INP_MODE_LOCK; break;
    default: break;
  }
  return 0;
}

// The spot-list argument record of event 70, for the JAMMA callback.
int InpPostSpots(int player, const void* a, const void* b) {
  InpSpotsArg arg = {player, static_cast<const InpSpotList*>(a), static_cast<const InpSpotList*>(b)};
  return InpPostEvent(INP_EV_SPOTS, &arg);
}
