// The selection screens' state and their countdown-timer process, which the game flow kills when
// a game starts.
#include "core/proc.h"
#include "game/difficulty.h"

namespace {

GameSelState gSel;
struct TimerProc {
  Proc* proc;
  int32_t id;
  ProcEntryFn entry;
};
TimerProc gTimer;

// A remembered process may have ended since and its record gone to another: only a live record
// that is still the same process (its id and body) is killed.
bool StillRunning(const TimerProc& t) {
  N2* head = ProcGetList();
  for (N2* n = head->next; n && n != head; n = n->next)
    if (reinterpret_cast<Proc*>(n) == t.proc)
      return !(t.proc->flags & PROC_DEAD) && t.proc->id == t.id && t.proc->entry == t.entry;
  return false;
}

}  // namespace

GameSelState* GameGetSelState() { return &gSel; }

int SelInit() {
  gSel = {};
  return 0;
}

void GameSetTimerProc(Proc* proc) {
  gTimer = proc ? TimerProc{proc, proc->id, proc->entry} : TimerProc{};
}

void GameKillTimerProc() {
  if (!gTimer.proc) return;
  if (StillRunning(gTimer)) ProcControl(gTimer.proc, PROC_OP_KILL, 0);
  gTimer = {};
}
