// Cooperative processes: creation, the control operations and the scheduler pass.
#include <cstring>

#include "core/clock.h"
#include "core/mem.h"
#include "core/proc_local.h"
#include "core/sys.h"

namespace {

// Left in g.reason by the process side just before it switches away, and read by ProcRun once the
// scheduler's context is back.
enum SwitchReason { SWITCH_SLEEP = 1, SWITCH_RETURN = 2, SWITCH_RESTART = 3 };

// ProcInit clears all of this with memset, so the members must stay plain data, and both list
// heads must be set up again afterwards.
struct ProcModule {
  N2 live;
  N2 freeList;
  const uint32_t* timeBase;
  uint32_t passes;
  Proc* current;
  const char* currentName;
  // Set when a process dies, so that ProcEndOfPass sweeps the live list only after a pass that
  // needs it.
  bool anyDead;
  bool inited;
  int reason;
  // There is one saved scheduler context, overwritten by each ProcRun, which is why passes cannot
  // nest.
  ucontext_t schedCtx;
  void* schedFake;
  void* schedFiber;  // ThreadSanitizer's fiber of the scheduler
  const void* schedBottom;
  size_t schedSize;
};

ProcModule g;

// The lists are empty rings from load on, so an operation that walks them before ProcInit (a
// command word waking every process, say) finds nothing instead of a null link.
struct ListsAtLoad {
  ListsAtLoad() {
    NodeListInit(&g.live);
    NodeListInit(&g.freeList);
  }
} g_listsAtLoad;

// The cast holds only while lnk is the first member of Proc.
Proc* ProcOf(N2* n) { return reinterpret_cast<Proc*>(n); }

const char* ProcNameForFault() { return g.currentName; }

// The user bytes share the record's allocation, so they go with it; the stack is a separate one
// and must be freed first, while p->stack can still be read.
void ProcRelease(Proc* p) {
  ProcStackFree(p->stack);
  MemFree(p);
}

void ProcFreeAllIn(N2* head, bool cleanup) {
  while (N2* n = NodeListTakeFirst(head)) {
    Proc* p = ProcOf(n);
    if (cleanup && p->cleanup) {
      ProcCleanupFn fn = p->cleanup;
      // Cleared before the call, so a cleanup runs at most once for a record.
      p->cleanup = nullptr;
      fn(p);
    }
    ProcRelease(p);
  }
}

bool ProcIsLive(const Proc* p) { return !(p->flags & PROC_DEAD); }

// Only marks the record. It stays linked, with its stack, until ProcEndOfPass, so a walk in
// progress stays valid and a process that kills itself runs on until it next sleeps or returns.
void ProcMarkDead(Proc* p) {
  p->flags &= ~PROC_RUNNABLE;
  p->flags |= PROC_DEAD;
  g.anyDead = true;
}

int ProcRefuse(int code) {
  SysLockup(code);
  return code;
}

// Dead records still on the list are passed over, so their entry, id and name can be used again
// before the sweep. Id 0 and empty names never clash. The entry is tested first for each record,
// then the id, then the name.
int ProcCheckDuplicates(const char* name, int32_t id, ProcEntryFn entry) {
  for (N2* n = g.live.next; n != &g.live; n = n->next) {
    Proc* p = ProcOf(n);
    if (!ProcIsLive(p)) continue;
    if (p->entry == entry) return ProcRefuse(PROC_ERR_DUP_ENTRY);
    if (id != 0 && p->id == id) return ProcRefuse(PROC_ERR_DUP_ID);
    if (name && name[0] && p->name[0] && strcmp(p->name, name) == 0)
      return ProcRefuse(PROC_ERR_DUP_NAME);
  }
  return 0;
}

// Entry of every fresh context: runs the entry function at the top of the process's stack.
void ProcTrampoline() {
  // makecontext passes no arguments, so the process comes from g.current, which ProcRun must set
  // before it switches.
  Proc* p = g.current;
  ProcAsanFinish(nullptr, &g.schedBottom, &g.schedSize);
  p->entry(p);
  g.reason = SWITCH_RETURN;
  ProcAsanStart(nullptr, g.schedBottom, g.schedSize);
  ProcTsanSwitch(g.schedFiber);
  // The context has no uc_link, so returning from here would end the thread; the jump back has to
  // be explicit.
  setcontext(&g.schedCtx);
}

void ProcFreshContext(Proc* p) {
  ProcStack* st = p->stack;
  ProcStackForget(st);
  // makecontext only modifies a context that getcontext has already filled in.
  getcontext(&st->ctx);
  st->ctx.uc_stack.ss_sp = st->base;
  st->ctx.uc_stack.ss_size = st->size;
  st->ctx.uc_link = nullptr;
  makecontext(&st->ctx, ProcTrampoline, 0);
}

// Leaves the running process for the scheduler. Sleeping keeps the context for a later resume;
// a restart abandons it.
void ProcSwitchOut(Proc* p, int reason) {
  g.reason = reason;
  if (reason == SWITCH_SLEEP) {
    ProcAsanStart(&p->stack->fakeStack, g.schedBottom, g.schedSize);
    ProcTsanSwitch(g.schedFiber);
    // Returns only when a later ProcRun resumes this context; the line after it then runs on the
    // process's stack again.
    swapcontext(&p->stack->ctx, &g.schedCtx);
    ProcAsanFinish(p->stack->fakeStack, &g.schedBottom, &g.schedSize);
  } else {
    ProcAsanStart(nullptr, g.schedBottom, g.schedSize);
    ProcTsanSwitch(g.schedFiber);
    // Nothing is saved and control never comes back, so destructors of locals on the abandoned
    // stack do not run.
    setcontext(&g.schedCtx);
  }
}

// Depth of the process's stack in use at this call.
__attribute__((noinline)) uint32_t ProcUsedDepth(const Proc* p) {
  // The stack grows downward, so the depth is the top minus this frame's address. Kept out of
  // line, the frame lies below the caller's and the caller's frame is counted too.
  auto sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return p->stack_base > sp ? uint32_t(p->stack_base - sp) : 0;
}

int ProcSuspend(Proc* p) {
  if (p != g.current || !(p->flags & PROC_RUNNING)) return 0;  // only the process itself sleeps
  uint32_t used = ProcUsedDepth(p);
  if (used >= p->stack_limit) {
    SysLockup(PROC_ERR_STACK);
    return PROC_ERR_STACK;
  }
  // Recorded for accepted sleeps only; a refused one leaves the previous figure.
  p->saved_len = used;
  ProcSwitchOut(p, SWITCH_SLEEP);
  return 0;
}

void ProcBeforeTimedSleep(Proc* p) {
  // Without this, ProcDue would take the wake time for a count of passes.
  p->flags &= ~PROC_PASS_SLEEP;
  if (p->wake && (p->flags & PROC_WAKE_CHECK)) p->wake(p, 1);
}

int ProcSleepGameTime(Proc* p, intptr_t arg) {
  // With arg 3 and a time base at 1000 the wake time is 1048. Without a time base it is 48, which
  // ProcDue counts down by one per visit.
  uint32_t units = uint32_t(arg) * 16u;
  p->time = g.timeBase ? *g.timeBase + units : units;
  ProcBeforeTimedSleep(p);
  return ProcSuspend(p);
}

int ProcSleepMs(Proc* p, intptr_t arg) {
  p->deadline = SysTimeMs() + uint64_t(int64_t(arg) * 16);
  // A game-time wake left over from a callback wake-up must not hold the process past this one.
  p->time = 0;
  ProcBeforeTimedSleep(p);
  return ProcSuspend(p);
}

// mv[0] is the mask and mv[1] the wanted value: {0xFF00, 0x0300} kills id 0x0312, since 0x0312 &
// 0xFF00 is 0x0300. The calling process is spared even when it matches.
void ProcKillGroup(const int32_t* mv) {
  if (!mv) return;
  for (N2* n = g.live.next; n != &g.live; n = n->next) {
    Proc* p = ProcOf(n);
    if (p == g.current) continue;
    if ((p->id & mv[0]) == mv[1]) ProcMarkDead(p);
  }
}

// Only the low 16 bits of the stored id count: id 0x10005 answers to 5, and an arg above 0xFFFF
// matches nothing. Dead records not yet swept are included.
int ProcIdExists(intptr_t arg) {
  for (N2* n = g.live.next; n != &g.live; n = n->next)
    if ((ProcOf(n)->id & 0xFFFF) == arg) return 1;
  return 0;
}

// Time 0 has passed on any time base. Pass sleepers keep their count, and a millisecond deadline
// is left alone, so those sleepers still wait for it.
void ProcWakeAll() {
  for (N2* n = g.live.next; n != &g.live; n = n->next)
    if (!(ProcOf(n)->flags & PROC_PASS_SLEEP)) ProcOf(n)->time = 0;
}

int ProcRestart(Proc* p, intptr_t arg) {
  p->entry = reinterpret_cast<ProcEntryFn>(arg);
  // For the running process this does not return: ProcRun clears PROC_STARTED and ProcVisit tries
  // the new entry in the same pass.
  if (p == g.current && (p->flags & PROC_RUNNING)) ProcSwitchOut(p, SWITCH_RESTART);
  p->flags &= ~PROC_STARTED;  // a sleeping process starts its new entry from the beginning
  return 0;
}

// The operations that need no process.
bool ProcGlobalOp(int op, intptr_t arg, int* result) {
  *result = 0;
  switch (op) {
    case PROC_OP_SET_TIMEBASE: g.timeBase = reinterpret_cast<const uint32_t*>(arg); return true;
    case PROC_OP_WAKE_ALL: ProcWakeAll(); return true;
    case PROC_OP_KILL_GROUP: ProcKillGroup(reinterpret_cast<const int32_t*>(arg)); return true;
    case PROC_OP_ID_EXISTS: *result = ProcIdExists(arg); return true;
    default: return false;
  }
}

int ProcUserData(Proc* p, intptr_t arg) {
  auto** out = reinterpret_cast<void**>(arg);
  if (!out) return PROC_ERR_BAD_ARG;
  *out = p->user_size ? p->user : nullptr;
  return int(p->user_size);
}

int ProcName(Proc* p, intptr_t arg) {
  auto** out = reinterpret_cast<const char**>(arg);
  if (!out) return PROC_ERR_BAD_ARG;
  *out = p->name;
  return 16;
}

// ---- Scheduler --------------------------------------------------------------------------------

// Runs the process until it sleeps, returns or restarts; the reason of the switch back.
int ProcRun(Proc* p) {
  ProcStack* st = p->stack;
  // The wake check lasts for one sleep; the sleep operations that want it set it again.
  p->flags &= ~PROC_WAKE_CHECK;
  p->stack_base = reinterpret_cast<uintptr_t>(st->base + st->size);
  // Without PROC_STARTED the context is built anew and the entry runs from its start; with it, the
  // switch below continues inside the last sleep.
  if (!(p->flags & PROC_STARTED)) {
    ProcFreshContext(p);
    p->flags |= PROC_STARTED;
  }
  p->flags |= PROC_RUNNING;
  g.current = p;
  g.currentName = p->name;
  g.reason = 0;
  g.schedFiber = ProcTsanCurrent();
  ProcAsanStart(&g.schedFake, st->base, st->size);
  ProcTsanSwitch(st->tsanFiber);
  // Comes back here whenever the process sleeps, returns or restarts, with g.reason telling which.
  swapcontext(&g.schedCtx, &st->ctx);
  ProcAsanFinish(g.schedFake, nullptr, nullptr);
  g.current = nullptr;
  g.currentName = nullptr;
  p->flags &= ~PROC_RUNNING;
  if (g.reason == SWITCH_RETURN) {
    p->flags &= ~PROC_STARTED;
    ProcMarkDead(p);
  } else if (g.reason == SWITCH_RESTART) {
    p->flags &= ~PROC_STARTED;
  }
  return g.reason;
}

bool ProcWokenByCallback(Proc* p) {
  return p->wake && (p->flags & PROC_WAKE_CHECK) && p->wake(p, 2) < 0;
}

// Whether a runnable process is due now: its millisecond deadline (or its wake callback), the
// sanity correction of a wrapped time, then its game-time or pass count.
bool ProcDue(Proc* p) {
  if (p->deadline) {
    // A deadline that has passed falls through to the tests below; ProcSleepMs set time to 0 so
    // that they do not hold the process longer.
    if (SysTimeMs() >= p->deadline) {
      p->deadline = 0;
    } else if (ProcWokenByCallback(p)) {
      p->deadline = 0;
      return true;
    } else {
      return false;
    }
  }
  if (p->time > 0xEFFFFFFFu) {
    SysLog("Sanity corrected proc->time for %s\n", p->name);
    p->time = 0;
    return true;
  }
  if (g.timeBase && !(p->flags & PROC_PASS_SLEEP)) {
    if (p->time <= *g.timeBase) return true;
    return ProcWokenByCallback(p);
  }
  // A pass sleep of 2 is refused on two visits (2 to 1, 1 to 0) and runs on the third. The signed
  // test lets counts from 0x80000000 up run at once.
  if (int32_t(p->time) > 0) {
    p->time--;
    return false;
  }
  return true;
}

// Loops only after a restart; the tests at the top are repeated because the process may have been
// killed or have set a new wake time meanwhile.
void ProcVisit(Proc* p) {
  for (;;) {
    if (p->flags & PROC_DEAD) {
      g.anyDead = true;
      return;
    }
    if (!(p->flags & PROC_RUNNABLE) || !p->entry) return;
    if (!ProcDue(p)) return;
    if (ProcRun(p) != SWITCH_RESTART) return;
  }
}

void ProcEndOfPass() {
  if (g.anyDead) {
    // Cleared before the sweep, so a cleanup that kills another process sets it again and the next
    // pass sweeps too.
    g.anyDead = false;
    for (N2* n = g.live.next; n != &g.live;) {
      // Read first, because appending n to the free list overwrites its next.
      N2* next = n->next;
      Proc* p = ProcOf(n);
      if (p->flags & PROC_DEAD) {
        if (p->cleanup) {
          ProcCleanupFn fn = p->cleanup;
          p->cleanup = nullptr;
          fn(p);
        }
        NodeListUnlink(n);
        NodeListAppend(&g.freeList, n);
      }
      n = next;
    }
  }
  ProcFreeAllIn(&g.freeList, true);
  g.passes++;
}

}  // namespace

// ---- Public operations ---------------------------------------------------------------------------

uint32_t ProcDepthAllowance(uint32_t stackSize) {
  // Widened to 64 bits so the product cannot wrap: 0x40000000 times 4 is capped at UINT32_MAX. A
  // size of 8192 gives 32768 and is raised to 65536.
  uint64_t scaled = uint64_t(stackSize) * PROC_STACK_SCALE;
  if (scaled < PROC_DEPTH_MIN) return PROC_DEPTH_MIN;
  return scaled > UINT32_MAX ? UINT32_MAX : uint32_t(scaled);
}

size_t ProcRealStackSize(uint32_t stackSize) {
  // A size of 65536 is allowed 262144 bytes and gets a real stack of 524288; a size of 4096 ends
  // at the 256 KiB minimum.
  size_t want = size_t(ProcDepthAllowance(stackSize)) * 2;
  return want > PROC_REAL_STACK_MIN ? want : PROC_REAL_STACK_MIN;
}

int ProcInit() {
  // The records must be freed before the memset, which would lose the lists holding them. The time
  // base is forgotten too and has to be set again.
  if (g.inited) {
    ProcFreeAllIn(&g.live, false);
    ProcFreeAllIn(&g.freeList, false);
  }
  memset(&g, 0, sizeof(g));
  NodeListInit(&g.live);
  NodeListInit(&g.freeList);
  g.inited = true;
  const SysFaultHooks hooks = {.currentProc = ProcNameForFault};
  SysSetFaultHooks(&hooks);
  ProcOverflowInstall();
  return 0;
}

int ProcCreate(Proc** out, const char* name, uint32_t stackSize, uint32_t userSize, int32_t id,
               ProcEntryFn entry) {
  if (!g.inited) ProcInit();
  if (!entry) return PROC_ERR_BAD_ARG;
  // Names are compared as they are stored (15 characters), or a long name would never clash.
  char stored[sizeof(Proc::name)] = {};
  if (name) strncpy(stored, name, sizeof(stored) - 1);
  // Done before anything is allocated, so a refusal has nothing to release.
  int dup = ProcCheckDuplicates(name ? stored : nullptr, id, entry);
  if (dup < 0) return dup;
  // Zero fill leaves the wake time, deadline and callbacks unset, so a new process is due at its
  // first visit.
  auto* p = static_cast<Proc*>(MemAllocZero(sizeof(Proc) + userSize));
  if (!p) return PROC_ERR_NO_MEMORY;
  p->stack = ProcStackNew(ProcRealStackSize(stackSize));
  if (!p->stack) {
    MemFree(p);
    return PROC_ERR_NO_MEMORY;
  }
  p->lnk.type = N2_PROC;
  p->lnk.sub = 1;
  memcpy(p->name, stored, sizeof(p->name));
  p->flags = PROC_RUNNABLE;
  p->id = id;
  p->entry = entry;
  p->stack_size = stackSize;
  p->stack_limit = ProcDepthAllowance(stackSize);
  p->user_size = userSize;
  p->user = userSize ? reinterpret_cast<char*>(p) + sizeof(Proc) : nullptr;
  // At the tail, so a process created by a running one is still reached in the same pass.
  NodeListAppend(&g.live, &p->lnk);
  if (out) *out = p;
  return 0;
}

int ProcControl(Proc* p, int op, intptr_t arg) {
  int result;
  // These come first because they accept a null process.
  if (ProcGlobalOp(op, arg, &result)) return result;
  if (op < 1 || op > 18 || op == 5) return PROC_ERR_BAD_OP;
  if (!p) return PROC_ERR_BAD_ARG;
  switch (op) {
    case PROC_OP_SLEEP: return ProcSleepGameTime(p, arg);
    case PROC_OP_SLEEP_PASSES:
      p->flags |= PROC_PASS_SLEEP;
      p->time = uint32_t(arg);
      return ProcSuspend(p);
    case PROC_OP_KILL: ProcMarkDead(p); return 0;
    case PROC_OP_SLEEP_WAKE:
      // Set before the sleep, since ProcBeforeTimedSleep tests it to decide whether to call wake
      // with reason 1.
      p->flags |= PROC_WAKE_CHECK;
      return ProcSleepGameTime(p, arg);
    case PROC_OP_SET_CLEANUP: p->cleanup = reinterpret_cast<ProcCleanupFn>(arg); return 0;
    case PROC_OP_SET_WAKE: p->wake = reinterpret_cast<ProcWakeFn>(arg); return 0;
    case PROC_OP_RESTART: return ProcRestart(p, arg);
    case PROC_OP_USER_DATA: return ProcUserData(p, arg);
    case PROC_OP_NAME: return ProcName(p, arg);
    case PROC_OP_GET_TIME: return int(p->time);
    case PROC_OP_GET_ID: return p->id;
    case PROC_OP_SLEEP_MS: return ProcSleepMs(p, arg);
    case PROC_OP_SLEEP_MS_WAKE:
      p->flags |= PROC_WAKE_CHECK;
      return ProcSleepMs(p, arg);
    default: return PROC_ERR_BAD_OP;
  }
}

int ProcSchedule() {
  if (!g.inited) ProcInit();
  if (g.current) return PROC_ERR_NESTED;  // the scheduler's context is in use by this very pass
  // next is read after the visit, which works because processes that die during the pass stay
  // linked until ProcEndOfPass.
  for (N2* n = g.live.next; n != &g.live; n = n->next) ProcVisit(ProcOf(n));
  ProcEndOfPass();
  return 0;
}

Proc* ProcFindById(int32_t id) {
  if (!g.inited) return nullptr;
  for (N2* n = g.live.next; n != &g.live; n = n->next)
    if (ProcIsLive(ProcOf(n)) && ProcOf(n)->id == id) return ProcOf(n);
  return nullptr;
}

Proc* ProcFindByName(const char* name) {
  if (!g.inited || !name) return nullptr;
  for (N2* n = g.live.next; n != &g.live; n = n->next)
    if (ProcIsLive(ProcOf(n)) && strcmp(ProcOf(n)->name, name) == 0) return ProcOf(n);
  return nullptr;
}

// Returns the head, not a member; its ring also holds dead records until the end of the pass.
N2* ProcGetList() {
  if (!g.inited) ProcInit();
  return &g.live;
}

// Dead processes still on the live list are not touched; only ProcEndOfPass moves them over.
int ProcCloseList() {
  if (g.inited) ProcFreeAllIn(&g.freeList, true);
  return 0;
}

int ProcFreeDead() { return ProcCloseList(); }

Proc* ProcCurrent() { return g.current; }
const char* ProcCurrentName() { return g.currentName; }
