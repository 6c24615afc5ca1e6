// Player stations and gun control over the input module's switch words.
#include <cstring>

#include "audits/aud_counters.h"
#include "cabinet/cab.h"
#include "cabinet/jamma.h"
#include "core/sys.h"

// Watches three button words per player and reports their changes to that player's callback,
// together with aim data. GunOp installs the callback and sets the flags; CabLoop then compares
// each word with the one last seen, and Report refreshes the aim before it calls out. Everything
// is kept in g_cab, which CabInit must set up first. A bad player or station index goes to
// SysLockup, and if that returns, the accessors carry on with entry 0, so their pointers are not
// null.
static struct {
  CabPlayerSlot slot[2];
  CabPlayer player[2];
  int spare[2];
} g_cab;

enum { JAMMAOP_PLAYER_INPUTS = JAMMAOP_GUN_INPUTS };

int CabInit() {
  memset(&g_cab, 0, sizeof(g_cab));
  for (CabPlayer& p : g_cab.player) p.scale = 1.0f;
  // This number selects the switches and the aim data; entry 0 has its 0 from the memset.
  g_cab.player[1].player = 1;
  return 0;
}
int CabClose() { return 0; }

CabPlayer* CabGetPlayer(int index) {
  if (index < 0 || index > 1) {
    SysLockup(CAB_FAULT_BAD_PLAYER);
    index = 0;
  }
  return &g_cab.player[index];
}

CabPlayerSlot* CabGetStation(int index) {
  if (index < 0 || index > 1) {
    SysLockup(CAB_FAULT_BAD_STATION);
    index = 0;
  }
  return &g_cab.slot[index];
}

int CabSetStationRecord(int index, void* record) {
  CabGetStation(index)->record = record;
  return 0;
}

// Empties the station as it hands the record out, so a second take gives null until a new record
// is set.
void* CabTakeStationRecord(int index) {
  CabPlayerSlot* slot = CabGetStation(index);
  void* record = slot->record;
  slot->record = nullptr;
  return record;
}

int CabIsPlaying(int index) {
  if (index > 2) {
    SysLockup(CAB_FAULT_BAD_INDEX);
    return -1;
  }
  return (CabGetStation(index)->state & CAB_SLOT_PLAYING) ? 1 : 0;
}

void CabSpendCredits(int n) {
  // Widened to 64 bits so that the subtraction cannot wrap: 3 coins less 5 gives -2, which is
  // stored as 0.
  int64_t left = int64_t(uint32_t(AudCoinWord(AUD_COIN_COINS_IN))) - n;
  AudSetCoinsIn(left > 0 ? uint32_t(left) : 0);
}

// The switch numbers of a player's buttons 1..3.
static int ButtonSwitch(int player, int button) {
  // button counts from 0, and the three switch numbers of a player must be consecutive.
  return (player ? INP_SW_P2_BUTTON1 : INP_SW_P1_BUTTON1) + button;
}

static void Report(CabPlayer* p, const InpState* s, int button, int code) {
  if (!(p->flags & CAB_PLAYER_MANUAL_AIM)) {
    memcpy(p->aim[button], s->aim[p->player][button], sizeof(p->aim[button]));
    InpState* live = InpGetState();
    // The spot lists are pointed to, not copied, so they follow the live input state after the
    // event.
    p->spotsA = &live->spotsA[p->player];
    p->spotsB = &live->spotsB[p->player];
  }
  // Cleared before the call, so a callback that sets a position by hand keeps it for the following
  // event.
  p->flags &= ~CAB_PLAYER_MANUAL_AIM;
  if (p->callback) p->callback(code, p, 0, 0);
}

// An odd word means the button is down. For button 0, a word going from 4 to 5 reports 257 and
// then 6 reports 1. With force or repeat an unchanged word is reported again, its code still taken
// from the parity.
static void ButtonStep(CabPlayer* p, const InpState* s, int button, bool repeats) {
  int word = s->sw[ButtonSwitch(p->player, button)];
  int n = button + 1;
  if (word != p->last[button] || p->force[button]) {
    p->last[button] = word;
  } else if (!(repeats && (p->flags & CAB_PLAYER_REPEAT))) {
    return;
  }
  Report(p, s, button, (p->last[button] & 1) ? CAB_EV_PRESSED + n : n);
}

int CabLoop() {
  const InpState* s = InpGetState();
  if (!s) return 0;
  for (CabPlayer& p : g_cab.player) {
    if (!(p.flags & (CAB_PLAYER_REPORT | CAB_PLAYER_REPEAT))) continue;
    ButtonStep(&p, s, 0, true);
    ButtonStep(&p, s, 1, false);
    ButtonStep(&p, s, 2, true);
  }
  return 0;
}

int GunInit() { return 0; }
int GunClose() { return 0; }

int GunResetAim(int player) {
  CabPlayer* p = CabGetPlayer(player);
  for (auto& a : p->aim) a[0] = -1, a[1] = -1, a[2] = 0, a[3] = 0;
  p->spotsA = nullptr;
  p->spotsB = nullptr;
  return 0;
}

// Fills the aim of the first button only. The flag makes Report skip its refresh once, so the
// callback gets null spot lists with that event.
int GunSetAimPosition(int player, int x, int y) {
  CabPlayer* p = CabGetPlayer(player);
  p->aim[0][0] = float(x);
  p->aim[0][1] = float(y);
  p->aim[0][2] = 1.0f;
  p->aim[0][3] = 1.0f;
  p->spotsA = nullptr;
  p->spotsB = nullptr;
  p->flags |= CAB_PLAYER_MANUAL_AIM;
  return 0;
}

static int GunEnable(int player) {
  if (player < 0 || player > 1) {
    SysLockup(GUN_FAULT_BAD_PLAYER);
    return 0;
  }
  CabPlayer* p = &g_cab.player[player];
  p->flags |= CAB_PLAYER_REPORT;
  JammaOp(JAMMAOP_PLAYER_INPUTS, player, 1);
  const InpState* s = InpGetState();
  // Takes the present words as already seen; otherwise presses made while the player was disabled
  // would be reported at the next CabLoop.
  for (int b = 0; b < 3; b++) p->last[b] = s->sw[ButtonSwitch(player, b)];
  return 0;
}

static void GunDisable(int player) {
  CabPlayer* p = CabGetPlayer(player);
  // force is left alone here: it has no effect while both flags are clear, but auto-fire resumes
  // when the player is enabled again.
  p->flags &= ~(CAB_PLAYER_REPORT | CAB_PLAYER_REPEAT);
  JammaOp(JAMMAOP_PLAYER_INPUTS, p->player, 0);
  JammaOp(JAMMAOP_GUN_REPORTS, p->player, 0);
}

int GunOp(int op, int player, intptr_t a, intptr_t b) {
  // Only the low byte selects the operation, so 0x105 acts as 5.
  switch (op & 0xFF) {
    case GUN_OP_CALLBACK: {
      CabPlayer* p = CabGetPlayer(player);
      p->callback = reinterpret_cast<CabPlayerFn>(a);
      p->context = reinterpret_cast<void*>(b);
      return 0;
    }
    case GUN_OP_WEAPON: CabGetPlayer(player)->weapon = int(a); return 0;
    case GUN_OP_PARAM: CabGetPlayer(player)->param = int(a); return 0;
    case GUN_OP_CONTEXT: CabGetPlayer(player)->context = reinterpret_cast<void*>(a); return 0;
    case GUN_OP_ENABLE: return GunEnable(player);
    case GUN_OP_DISABLE: GunDisable(player); return 0;
    case GUN_OP_ENABLE_BOTH: GunEnable(0); return GunEnable(1);
    case GUN_OP_DISABLE_BOTH:
      GunDisable(0);
      GunDisable(1);
      // Unlike disabling one player, this also ends auto-fire.
      g_cab.player[0].force[0] = g_cab.player[1].force[0] = 0;
      return 0;
    case GUN_OP_AUTOFIRE_ON: CabGetPlayer(player)->force[0] = 1; return 0;
    case GUN_OP_AUTOFIRE_OFF: CabGetPlayer(player)->force[0] = 0; return 0;
    case GUN_OP_AUTOFIRE_BOTH_ON: g_cab.player[0].force[0] = g_cab.player[1].force[0] = 1; return 0;
    case GUN_OP_AUTOFIRE_BOTH_OFF: g_cab.player[0].force[0] = g_cab.player[1].force[0] = 0; return 0;
    case GUN_OP_AIM_RESET: {
      // The event receives the address of this local, which is valid only until the case returns.
      int arg = player;
      InpPostEvent(INP_EV_AIM_RESET, &arg);
      return GunResetAim(player);
    }
    default: SysLockup(GUN_FAULT_BAD_OP); return -1;
  }
}
