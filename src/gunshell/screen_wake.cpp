// The screens' wake callback: player input through the game's callback, coins through the credits.
#include "gunshell/screen_wake.h"

#include "audits/aud_counters.h"
#include "game/game.h"

namespace {

// The credits when each sleeping process began its wait.
struct Mark {
  Proc* proc;
  int32_t credits;
};
// Processes are only compared, never read: a mark may outlive its process, and a new process
// at the same address marks itself afresh when it sleeps.
Mark gMarks[GUN_WAKE_MARKS];
int gNextMark;

Mark* MarkOf(Proc* proc, bool make) {
  for (Mark& m : gMarks)
    if (m.proc == proc) return &m;
  if (!make) return nullptr;
  Mark* m = &gMarks[gNextMark];
  gNextMark = (gNextMark + 1) % GUN_WAKE_MARKS;
  *m = Mark{proc, 0};
  return m;
}

}  // namespace

int GunScreenWake(Proc* proc, int op) {
  int r = GameInputWakeCallback(proc, op);
  int32_t credits = AudCoinWord(AUD_COIN_COINS_IN);
  if ((op & 0xFF) == GUN_WAKE_SLEEP) {
    if (Mark* m = MarkOf(proc, true)) m->credits = credits;
  } else if ((op & 0xFF) == GUN_WAKE_CHECK && r >= 0) {
    if (Mark* m = MarkOf(proc, false); m && m->credits != credits) return -1;
  }
  return r;
}

bool GunScreenWait(Proc* self, int ticks) {
  ProcControl(self, PROC_OP_SET_WAKE, intptr_t(GunScreenWake));
  ProcControl(self, PROC_OP_SLEEP_WAKE, ticks);
  return GunScreenWake(self, GUN_WAKE_CHECK) >= 0;
}
