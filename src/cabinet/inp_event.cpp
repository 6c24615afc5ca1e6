// Posting input events: presses and releases become switch words and bits, the pointer buttons
// press the player switches they stand for, and key texts map to the cabinet's switches.
#include <cstdio>
#include <cstring>

#include "cabinet/inp.h"
#include "core/clock.h"

static InpState g_inp;

InpState* InpGetState() { return &g_inp; }

static const InpSwitchName kSwitchNames[] = {
    {"g11", 0x1, 1, 22, 23},    {"g21", 0x2, 2, 24, 24},    {"g12", 0x4, 3, 18, 18},
    {"g22", 0x8, 4, 42, 21},    {"st1", 0x10, 5, 38, 7},    {"st2", 0x20, 6, 46, 8},
    {"cn1", 0x40, 7, 48, 25},   {"cn2", 0x80, 8, 50, 26},   {"bil", 0x100, 9, 58, 30},
    {"srv", 0x200, 10, 60, 31}, {"tst", 0x400, 11, 52, 27}, {"vup", 0x800, 12, 54, 28},
    {"vdn", 0x1000, 13, 56, 29}, {nullptr, 0, 0, 0, 0},
};
const InpSwitchName* InpSwitchNames() { return kSwitchNames; }

const uint8_t kInpSwitchEnable[32] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                      1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0};

// Press codes 2..64 (even) by (code - 2) / 2: the switch and the held bit.
struct PressRow {
  uint8_t sw;
  uint32_t bit;
};
static const PressRow kPress[32] = {
    {9, 0x1},   {10, 0x2},  {11, 0x4},  {12, 0},     {13, 0},     {14, 0},  {0, 0},  {17, 0},
    {18, 0},    {19, 0},    {23, 0},    {24, 0},     {1, 0x20},   {2, 0x40}, {3, 0x80}, {4, 0x100},
    {5, 0x200}, {6, 0x400}, {7, 0},     {20, 0},     {21, 0},     {22, 0},  {8, 0},  {25, 0},
    {26, 0},    {27, 0},    {28, 0},    {29, 0},     {30, 0},     {31, 0},  {16, 0x800},
    {15, 0x1000},
};

// Pointer switches and the player switches and aim slot they press while the lock is off.
struct MirrorRow {
  int pointer, sw1, sw2, player, button, activity;
};
static const MirrorRow kMirror[] = {
    {9, 17, 23, 0, 0, 17},  {11, 18, 0, 0, 1, 18}, {10, 19, 0, 0, 2, 19},
    {12, 20, 24, 1, 0, 20}, {14, 21, 0, 1, 1, 21}, {13, 22, 0, 1, 2, 22},
};

static void SwitchTransition(InpState* s, int sw, bool press) {
  if (press) s->sw[sw] = (s->sw[sw] + 1) | 1;
  else s->sw[sw] = (s->sw[sw] + 2) & ~1;
}

static void MarkActivity(int activity) {
  const CabHooks* hooks = CabGetHooks();
  if (hooks->hwDataMarkEvent) hooks->hwDataMarkEvent(activity);
}

static void PressOrRelease(InpState* s, int code) {
  const PressRow& row = kPress[(code & ~1) / 2 - 1];
  bool press = (code & 1) == 0;
  SwitchTransition(s, row.sw, press);
  if (row.bit) {
    if (press) s->held |= row.bit;
    else s->held &= ~row.bit;
    s->frameEvents |= row.bit;
  }
  int activity = row.sw;
  for (const MirrorRow& m : kMirror) {
    if (m.pointer != row.sw) continue;
    activity = m.activity;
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

// The switch events a key stands for, on its press (release codes are one more).
static int KeyPressCode(char c) {
  switch (c) {
    case ':': case ';': return 46;
    case '1': return 48;
    case '2': return 50;
    case '3': return 58;
    case '6': return 60;
    case 'D': return 52;
    case 'v': return 56;
    case 'V': return 54;
    case 'Q': case 'q': return 8;
    case 'W': case 'w': return 12;
    case 'E': case 'e': return 10;
    default: return 0;
  }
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
  const int mods = code & 0x700;
  const int release = down ? 0 : 1;
  for (const char* p = text; *p; p++) {
    if (!(s->mode & INP_MODE_RAW_TEXT)) {
      if (*p == 'S' || *p == 's') InpPostEvent((38 + release) | mods, nullptr);
      int code = KeyPressCode(*p);
      if (code) InpPostEvent((code + release) | mods, nullptr);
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

static void Modifiers(InpState* s, int code) {
  if (code != 64 && code != 65 && code != 1054 && code != 1055) {
    if (!(code & 0x100)) s->held &= ~INP_HELD_MOD1;
    if (!(code & 0x400)) s->held &= ~INP_HELD_MOD3;
    if (!(code & 0x200)) s->held &= ~INP_HELD_MOD2;
  }
  if (code != 65) {
    if (code & 0x100) s->held |= INP_HELD_MOD1;
    if (code & 0x200) s->held |= INP_HELD_MOD2;
    if (code & 0x400) s->held |= INP_HELD_MOD3;
  }
}

int InpPostEvent(int code, const void* data) {
  InpState* s = &g_inp;
  Modifiers(s, code);
  int low = code & 0xFF;
  if (low >= 2 && low <= 65 && low != 14 && low != 15) {
    PressOrRelease(s, low);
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
