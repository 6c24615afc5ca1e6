// Real process stacks: a mapping with a guard page below the usable part, and a SIGSEGV reporter
// on an alternate stack so that running into the guard page says which process overflowed
// before the previous handler (the fault reporter, or the default action) takes over.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "core/mem.h"
#include "core/proc_local.h"

#if defined(__SANITIZE_ADDRESS__)
#define PROC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROC_ASAN 1
#endif
#endif
#ifdef PROC_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__SANITIZE_THREAD__)
#define PROC_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PROC_TSAN 1
#endif
#endif
#ifdef PROC_TSAN
#include <sanitizer/tsan_interface.h>
#endif

static size_t ProcPageSize() {
  static size_t page = 0;
  if (!page) {
    long p = sysconf(_SC_PAGESIZE);
    page = p > 0 ? size_t(p) : 4096;
  }
  return page;
}

ProcStack* ProcStackNew(size_t usable) {
  size_t page = ProcPageSize();
  usable = (usable + page - 1) / page * page;
  auto* st = static_cast<ProcStack*>(MemAllocZero(sizeof(ProcStack)));
  if (!st) return nullptr;
  size_t total = usable + page;
  void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                   -1, 0);
  if (map == MAP_FAILED) {
    MemFree(st);
    return nullptr;
  }
  if (mprotect(map, page, PROT_NONE) != 0) {
    munmap(map, total);
    MemFree(st);
    return nullptr;
  }
  st->map = static_cast<char*>(map);
  st->mapSize = total;
  st->base = st->map + page;
  st->size = usable;
#ifdef PROC_TSAN
  st->tsanFiber = __tsan_create_fiber(0);
#endif
  return st;
}

void ProcStackForget(ProcStack* st) {
#ifdef PROC_ASAN
  if (st) ASAN_UNPOISON_MEMORY_REGION(st->base, st->size);
#else
  (void)st;
#endif
}

void ProcStackFree(ProcStack* st) {
  if (!st) return;
  ProcStackForget(st);
#ifdef PROC_TSAN
  if (st->tsanFiber) __tsan_destroy_fiber(st->tsanFiber);
#endif
  munmap(st->map, st->mapSize);
  MemFree(st);
}

bool ProcStackIsGuard(const ProcStack* st, const void* addr) {
  auto a = reinterpret_cast<uintptr_t>(addr);
  auto lo = reinterpret_cast<uintptr_t>(st->map);
  return a >= lo && a < reinterpret_cast<uintptr_t>(st->base);
}

void ProcAsanStart(void** save, const void* bottom, size_t size) {
#ifdef PROC_ASAN
  __sanitizer_start_switch_fiber(save, bottom, size);
#else
  (void)save, (void)bottom, (void)size;
#endif
}

void ProcAsanFinish(void* save, const void** fromBottom, size_t* fromSize) {
#ifdef PROC_ASAN
  __sanitizer_finish_switch_fiber(save, fromBottom, fromSize);
#else
  (void)save, (void)fromBottom, (void)fromSize;
#endif
}

void* ProcTsanCurrent() {
#ifdef PROC_TSAN
  return __tsan_get_current_fiber();
#else
  return nullptr;
#endif
}

void ProcTsanSwitch(void* fiber) {
#ifdef PROC_TSAN
  if (fiber) __tsan_switch_to_fiber(fiber, 0);
#else
  (void)fiber;
#endif
}

// ---- Overflow reporter --------------------------------------------------------------------

static struct sigaction gPrevSegv;
static bool gOverflowInstalled = false;
enum : size_t { PROC_ALT_STACK = 64 * 1024 };

static void ProcWriteAll(const char* text) {
  size_t n = strlen(text);
  while (n > 0) {
    ssize_t w = write(2, text, n);
    if (w <= 0) return;
    text += w;
    n -= size_t(w);
  }
}

static void ProcRestorePrevious() {
  struct sigaction prev = gPrevSegv;
  // The previous handler must run on the alternate stack too: the faulting stack is full.
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) prev.sa_flags |= SA_ONSTACK;
  sigaction(SIGSEGV, &prev, nullptr);
  gOverflowInstalled = false;
}

static void ProcSegvHandler(int sig, siginfo_t* info, void* uctx) {
  Proc* p = ProcCurrent();
  if (p && p->stack && info && ProcStackIsGuard(p->stack, info->si_addr)) {
    ProcWriteAll("Proc ");
    ProcWriteAll(p->name[0] ? p->name : "<no>");
    ProcWriteAll(": stack overflow\n");
  }
  // Hand the fault on: returning re-executes the faulting access under the previous handler;
  // a signal sent by another process is raised again instead.
  ProcRestorePrevious();
  if (!info || info->si_code <= 0) raise(sig);
  (void)uctx;
}

void ProcOverflowInstall() {
  stack_t cur;
  if (sigaltstack(nullptr, &cur) == 0 && (cur.ss_flags & SS_DISABLE)) {
    // Kept for the life of the process: the main thread's alternate stack.
    static char* alt = nullptr;
    if (!alt) alt = static_cast<char*>(MemAlloc(PROC_ALT_STACK));
    if (alt) {
      stack_t ss;
      memset(&ss, 0, sizeof(ss));
      ss.ss_sp = alt;
      ss.ss_size = PROC_ALT_STACK;
      sigaltstack(&ss, nullptr);
    }
  }
  struct sigaction cur_act;
  if (sigaction(SIGSEGV, nullptr, &cur_act) != 0) return;
  if (gOverflowInstalled && (cur_act.sa_flags & SA_SIGINFO) && cur_act.sa_sigaction == ProcSegvHandler)
    return;
  gPrevSegv = cur_act;
  struct sigaction act;
  memset(&act, 0, sizeof(act));
  act.sa_sigaction = ProcSegvHandler;
  act.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&act.sa_mask);
  if (sigaction(SIGSEGV, &act, nullptr) == 0) gOverflowInstalled = true;
}
