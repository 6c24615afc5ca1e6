// Insides of the process module: the real stacks, the context switch and its sanitizer notes.
#pragma once
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

#include "core/proc.h"

struct ProcStack {
  char* map;        // the whole mapping, guard page first
  size_t mapSize;
  char* base;       // lowest usable byte (just above the guard page)
  size_t size;      // usable bytes
  ucontext_t ctx;   // where the scheduler resumes the process
  void* fakeStack;  // AddressSanitizer's fake stack of the process while it is switched out
  void* tsanFiber;  // ThreadSanitizer's identity of this stack (null without it)
};

// Makes a stack with a guard page; null when it cannot be mapped.
ProcStack* ProcStackNew(size_t usable);
void ProcStackFree(ProcStack* stack);
// Clears what the sanitizer remembers about frames that a discarded context left behind.
void ProcStackForget(ProcStack* stack);
// True when addr lies in the guard page of the stack.
bool ProcStackIsGuard(const ProcStack* stack, const void* addr);
// Installs the overflow reporter and an alternate signal stack for the main thread (once).
void ProcOverflowInstall();

// Switch notes for AddressSanitizer (no-ops without it). save null: the context being left is
// never resumed.
void ProcAsanStart(void** save, const void* bottom, size_t size);
void ProcAsanFinish(void* save, const void** fromBottom, size_t* fromSize);

// ThreadSanitizer's fibers (no-ops without it): the caller's own, and the switch to one.
void* ProcTsanCurrent();
void ProcTsanSwitch(void* fiber);
