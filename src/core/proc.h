// Cooperative processes. Long-running game logic runs as named processes on the main thread, one
// after the other, inside one ProcSchedule pass per frame. A process runs until it sleeps through
// ProcControl (suspending in the middle of its code) or its entry function returns.
//
// Each process runs on a stack of its own (with a guard page below it), so locals stay where they
// are across sleeps. The creators' stack sizes were chosen for 32-bit frames; x86-64 frames are
// larger (8-byte pointers and saved registers, 16-byte alignment, vector spills), so every size is
// taken as a 32-bit figure and scaled by one rule: the depth allowed at a sleep is
// PROC_STACK_SCALE times the size, at least PROC_DEPTH_MIN (ProcDepthAllowance). A deeper sleep
// is refused with PROC_ERR_STACK and the process goes on without sleeping. The real stack is
// twice the allowance, at least PROC_REAL_STACK_MIN, so calls made between sleeps have room; an
// overflow into the guard page is reported on an alternate signal stack before the process dies.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/n2.h"

struct Proc;
typedef void (*ProcEntryFn)(Proc* proc);
typedef void (*ProcCleanupFn)(Proc* proc);
// reason 1: the process is about to sleep; reason 2: the scheduler checks a sleeper (a negative
// result wakes it at once).
typedef int (*ProcWakeFn)(Proc* proc, int reason);

// Flags.
enum : uint32_t {
  PROC_RUNNABLE = 0x100,
  PROC_RUNNING = 0x100000,
  PROC_DEAD = 0x200000,
  PROC_STARTED = 0x400000,
  PROC_PASS_SLEEP = 0x800000,
  PROC_WAKE_CHECK = 0x1000000,
};

// Operations of ProcControl.
enum {
  PROC_OP_SLEEP = 1,        // arg x 16 game-time units
  PROC_OP_SLEEP_PASSES = 2, // arg passes
  PROC_OP_KILL = 3,
  PROC_OP_SLEEP_WAKE = 4,   // as 1 with the wake check
  PROC_OP_SET_CLEANUP = 6,  // arg: ProcCleanupFn
  PROC_OP_SET_WAKE = 7,     // arg: ProcWakeFn
  PROC_OP_SET_TIMEBASE = 8, // arg: const uint32_t* game-time counter (process unused)
  PROC_OP_RESTART = 9,      // arg: ProcEntryFn
  PROC_OP_USER_DATA = 10,   // arg: void** out; returns the size
  PROC_OP_NAME = 11,        // arg: const char** out; returns 16
  PROC_OP_GET_TIME = 12,
  PROC_OP_WAKE_ALL = 13,    // process unused
  PROC_OP_KILL_GROUP = 14,  // arg: const int32_t[2] {mask, value}; process unused
  PROC_OP_GET_ID = 15,
  PROC_OP_ID_EXISTS = 16,   // arg: id; process unused
  PROC_OP_SLEEP_MS = 17,    // arg x 16 ms of SysTimeMs
  PROC_OP_SLEEP_MS_WAKE = 18,
};

// Result codes.
enum {
  PROC_ERR_NO_MEMORY = -11990,
  PROC_ERR_NOT_RUNNING = -11991,  // a sleep asked for a process that is not the one running
  PROC_ERR_NESTED = -11992,       // ProcSchedule called from inside a process
  PROC_ERR_BAD_ARG = -11993,
  PROC_ERR_DUP_ID = -11994,
  PROC_ERR_DUP_NAME = -11995,
  PROC_ERR_DUP_ENTRY = -11996,
  PROC_ERR_BAD_OP = -11998,
  PROC_ERR_STACK = -11999,
};

enum : uint32_t { PROC_STACK_SCALE = 4, PROC_DEPTH_MIN = 64 * 1024 };
enum : size_t { PROC_REAL_STACK_MIN = 256 * 1024 };

struct ProcStack;  // the real stack and execution contexts (proc_local.h)

struct Proc {
  N2 lnk;             // type 4, sub 1: the live list or the free list
  char name[16];
  uint32_t flags;
  int32_t id;         // the creator's id; 0 none
  uint32_t time;      // wake time in game-time units, or remaining passes (pass sleep)
  uint64_t deadline;  // wake time on SysTimeMs; 0 none
  ProcEntryFn entry;
  ProcCleanupFn cleanup;
  ProcWakeFn wake;
  uint32_t stack_size;  // the creator's size, a 32-bit figure
  uint32_t stack_limit; // the depth allowed at a sleep: ProcDepthAllowance(stack_size)
  uintptr_t stack_base; // top of the process's stack
  uint32_t saved_len;   // depth used at the last sleep
  uint32_t user_size;
  ProcStack* stack;
  void* user;           // user_size bytes, zero-filled at creation; null when none
};

// Clears the module state and both lists (a second call releases the records of the first,
// without calling their cleanups). 0.
int ProcInit();
// 0 and *out (when out is given); refusals -11996 (entry), -11994 (id), -11995 (name), each
// reported through SysLockup; PROC_ERR_NO_MEMORY when the record or its stack cannot be made.
int ProcCreate(Proc** out, const char* name, uint32_t stackSize, uint32_t userSize, int32_t id,
               ProcEntryFn entry);
int ProcControl(Proc* proc, int op, intptr_t arg);
// One pass over the live list; 0 (PROC_ERR_NESTED from inside a process).
int ProcSchedule();
Proc* ProcFindById(int32_t id);
Proc* ProcFindByName(const char* name);
N2* ProcGetList();
// Runs the cleanup of and frees every record on the free list. 0.
int ProcCloseList();
int ProcFreeDead();

// The process running now (null outside a process) and its name (null outside a process).
Proc* ProcCurrent();
const char* ProcCurrentName();
// The depth a process created with this stack size may have used when it sleeps.
uint32_t ProcDepthAllowance(uint32_t stackSize);
// The real stack a process created with this stack size gets.
size_t ProcRealStackSize(uint32_t stackSize);
