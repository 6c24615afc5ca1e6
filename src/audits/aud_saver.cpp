// The saver: a slot per store name with the snapshot waiting for its round and the one a round is
// writing, the saver thread, and the waits. Everything here is guarded by one mutex, which a round
// holds only while it takes its snapshots and while it hands its results back; the files are
// written outside it. Results wait in their slots until the main thread books them.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "audits/aud_saver.h"
#include "audits/aud_store.h"

namespace {

enum { kSlots = 32 };

// A store's bytes as they were handed over.
struct Snapshot {
  std::vector<uint8_t> bytes;  // its capacity is kept from save to save
  uint32_t length = 0, crc = 0, index = 0, version = 0;
  char dir[AUD_PATH_MAX] = "";
  int noDir = 0;
  uint64_t ticket = 0;  // 0: none
  int block = -1;       // the block its result is booked into; -1 none
};

struct Slot {
  char name[AUD_NAME_MAX + 1] = "";  // "" free
  Snapshot next;  // waits for the next round
  Snapshot busy;  // being written by the running round
  // The last finished save: the newest ticket it covers and how it went.
  uint64_t doneTicket = 0;
  int doneBlock = -1;
  AudSaveFault doneFault = {};
  int doneFailures = 0;       // failed saves since the last booking (a newer result may hide one)
  uint64_t bookedTicket = 0;  // results up to here are booked
};

struct Sync {
  std::mutex m;
  std::condition_variable cv;
  Sync* parents = nullptr;  // a forked child's: its parent's, kept (never to be used) as they were
};

struct Saver {
  Slot slots[kSlots];
  uint64_t lastTicket = 0;
  bool roundBusy = false;
  bool threadUp = false;
  bool stopping = false;  // the thread is asked to end
  std::thread thread;
};

// Made once and never freed: the saver thread may still wait on them while the process exits.
Sync* gSync;
Saver* gSaver;
// Whether a snapshot waits or a round runs: written under the lock, read without it, so that the
// reads of the store, which must see every save handed over before them, cost nothing while the
// saver has nothing to do.
std::atomic<bool> gBusy{false};
void NoteBusy();

void Prepare() { gSync->m.lock(); }
void Parent() { gSync->m.unlock(); }
// A forked child has no saver thread and no round, and a mutex or condition its parent's threads
// may have been inside: it starts with fresh ones. A snapshot the parent's round was writing is
// queued again unless a newer one waits already.
void Child() {
  Sync* fresh = new Sync;
  fresh->parents = gSync;
  gSync = fresh;
  new (&gSaver->thread) std::thread();  // the parent's thread is not the child's to join
  gSaver->threadUp = false;
  gSaver->stopping = false;
  gSaver->roundBusy = false;
  for (Slot& s : gSaver->slots) {
    if (!s.busy.ticket) continue;
    if (!s.next.ticket) std::swap(s.next, s.busy);
    s.busy.ticket = 0;
  }
  NoteBusy();
}

void DrainAtExit() { AudSaverCloseFiles(); }

void Setup() {
  static std::once_flag once;
  std::call_once(once, [] {
    gSync = new Sync;
    gSaver = new Saver;
    pthread_atfork(Prepare, Parent, Child);
    atexit(DrainAtExit);  // a shutdown waits for the last round
  });
}

Slot* FindSlot(const char* name) {
  for (Slot& s : gSaver->slots)
    if (s.name[0] && strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

bool Idle(const Slot& s) { return !s.next.ticket && !s.busy.ticket && s.bookedTicket == s.doneTicket; }

// The store's slot, a free one, or one whose store has nothing pending; null when all are busy.
Slot* SlotFor(const char* name) {
  if (Slot* s = FindSlot(name)) return s;
  Slot* reuse = nullptr;
  for (Slot& s : gSaver->slots) {
    if (!s.name[0]) {
      reuse = &s;
      break;
    }
    if (!reuse && Idle(s) && AudBlockByName(s.name) < 0) reuse = &s;
  }
  if (!reuse) return nullptr;
  Snapshot keepNext = std::move(reuse->next), keepBusy = std::move(reuse->busy);
  *reuse = Slot{};
  reuse->next.bytes = std::move(keepNext.bytes);
  reuse->busy.bytes = std::move(keepBusy.bytes);
  snprintf(reuse->name, sizeof reuse->name, "%s", name);
  return reuse;
}

bool AnyQueued() {
  for (const Slot& s : gSaver->slots)
    if (s.next.ticket) return true;
  return false;
}

bool AnyPending() {
  for (const Slot& s : gSaver->slots)
    if (s.next.ticket || s.busy.ticket) return true;
  return false;
}

// After any change of the rounds or the snapshots (lock held).
void NoteBusy() { gBusy.store(gSaver->roundBusy || AnyPending(), std::memory_order_release); }

void TakeSnapshots(std::vector<Slot*>* taken) {
  for (Slot& s : gSaver->slots) {
    if (!s.next.ticket) continue;
    std::swap(s.next, s.busy);
    s.next.ticket = 0;
    s.next.block = -1;
    taken->push_back(&s);
  }
}

AudRoundItem ItemOf(Slot* s) {
  const Snapshot& b = s->busy;
  return AudRoundItem{s->name, 0, b.dir, b.noDir, b.bytes.data(), b.length, b.crc, b.index,
                      b.version, {}};
}

// One round over every snapshot waiting; the lock is held on entry and on return, not between.
void RunRound(std::unique_lock<std::mutex>& lock) {
  gSaver->roundBusy = true;
  std::vector<Slot*> taken;
  TakeSnapshots(&taken);
  std::vector<AudRoundItem> items;
  items.reserve(taken.size());
  for (Slot* s : taken) items.push_back(ItemOf(s));
  lock.unlock();
  AudSaveRound(items.data(), (int)items.size());
  lock.lock();
  for (size_t i = 0; i < taken.size(); i++) {
    Slot* s = taken[i];
    s->doneTicket = s->busy.ticket;
    if (s->busy.block >= 0) s->doneBlock = s->busy.block;  // kept until booked
    s->doneFault = items[i].fault;
    if (items[i].fault.code) s->doneFailures++;
    s->busy.ticket = 0;
  }
  gSaver->roundBusy = false;
  NoteBusy();
  gSync->cv.notify_all();
}

// Runs rounds, or waits for the thread's, until done() holds; the lock is held throughout.
template <typename Done>
void WaitUntil(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (!gSaver->roundBusy && AnyQueued())
      RunRound(lock);
    else
      gSync->cv.wait(lock);
  }
}

void ThreadLoop() {
  // A round woken by a hand-over does not take the CPU from the thread that handed over (the
  // game's frame): it runs on a free core, or once the frame's thread waits.
  sched_param batch = {};
  sched_setscheduler(0, SCHED_BATCH, &batch);
  std::unique_lock<std::mutex> lock(gSync->m);
  for (;;) {
    gSync->cv.wait(lock, [] { return gSaver->stopping || (!gSaver->roundBusy && AnyQueued()); });
    if (gSaver->stopping) return;
    RunRound(lock);
  }
}

void StartThread() {
  if (gSaver->threadUp) return;
  gSaver->threadUp = true;
  gSaver->thread = std::thread(ThreadLoop);
}

void Fill(Snapshot* s, const void* data, uint32_t length, uint32_t crc, uint32_t index,
          uint32_t version, const char* dir, int noDir) {
  if (s->bytes.size() < length) s->bytes.resize(length);
  if (length) memcpy(s->bytes.data(), data, length);
  s->length = length;
  s->crc = crc;
  s->index = index;
  s->version = version;
  snprintf(s->dir, sizeof s->dir, "%s", dir);
  s->noDir = noDir;
}

struct Booking {
  char name[AUD_NAME_MAX + 1];
  uint64_t ticket;
  int block;
  int failures;
  AudSaveFault fault;
};

}  // namespace

uint64_t AudSaverPut(const char* name, const void* data, uint32_t length, uint32_t index,
                     uint32_t version, int block, int async, uint32_t* crcOut) {
  AudSaverPutItem item = {name, data, length, index, version, block, 0, 0};
  AudSaverPutAll(&item, 1, async);
  if (crcOut) *crcOut = item.crc;
  return item.ticket;
}

void AudSaverPutAll(AudSaverPutItem* items, int n, int async) {
  Setup();
  for (int i = 0; i < n; i++) items[i].crc = AudCrc32(items[i].data, items[i].length);
  char dir[AUD_PATH_MAX];
  int noDir = AudSaveDir(dir, sizeof dir);
  std::unique_lock<std::mutex> lock(gSync->m);
  for (int i = 0; i < n; i++) {
    AudSaverPutItem& it = items[i];
    it.ticket = 0;
    Slot* s = SlotFor(it.name);
    if (!s) continue;
    Snapshot& next = s->next;
    // A newer snapshot replaces one still waiting; its result is booked where either asked.
    if (!next.ticket || it.block >= 0) next.block = it.block;
    Fill(&next, it.data, it.length, it.crc, it.index, it.version, dir, noDir);
    next.ticket = it.ticket = ++gSaver->lastTicket;
  }
  NoteBusy();
  if (!async) return;
  StartThread();
  // Woken after the unlock, the thread does not wake only to wait for the lock.
  lock.unlock();
  gSync->cv.notify_all();
}

int AudSaverResult(const char* name, uint64_t ticket) {
  Setup();
  std::lock_guard<std::mutex> lock(gSync->m);
  Slot* s = FindSlot(name);
  if (!s || s->doneTicket < ticket) return 1;
  return s->doneFault.code;
}

int AudSaverWaitFor(const char* name, uint64_t ticket) {
  Setup();
  int code;
  {
    std::unique_lock<std::mutex> lock(gSync->m);
    Slot* s = FindSlot(name);
    if (!s) return Q7_ERR_WRITE;
    WaitUntil(lock, [&] { return s->doneTicket >= ticket; });
    code = s->doneFault.code;
  }
  AudSaverBook();
  return code;
}

void AudSaverIdle() {
  if (!gBusy.load(std::memory_order_acquire)) return;
  Setup();
  std::unique_lock<std::mutex> lock(gSync->m);
  WaitUntil(lock, [] { return !gSaver->roundBusy && !AnyPending(); });
}

int AudSaverBook() {
  Setup();
  std::vector<Booking> due;
  {
    std::lock_guard<std::mutex> lock(gSync->m);
    for (Slot& s : gSaver->slots) {
      if (s.doneTicket == s.bookedTicket) continue;
      s.bookedTicket = s.doneTicket;
      Booking b = {{}, s.doneTicket, s.doneBlock, s.doneFailures, s.doneFault};
      memcpy(b.name, s.name, sizeof b.name);
      due.push_back(b);
      s.doneFailures = 0;
      s.doneBlock = -1;
    }
  }
  int failed = 0;
  for (const Booking& b : due) {
    AudNoteSaveResult(b.name, b.fault);
    if (b.block < 0) continue;
    AudBookBlockSave(b.block, b.ticket, b.fault.code, b.failures);
    if (b.fault.code) failed++;
  }
  return failed;
}

namespace {

// Runs work on this thread as a round of its own, once every other save is done.
template <typename Work>
void RunAlone(Work work) {
  Setup();
  std::unique_lock<std::mutex> lock(gSync->m);
  WaitUntil(lock, [] { return !gSaver->roundBusy && !AnyPending(); });
  gSaver->roundBusy = true;
  NoteBusy();
  lock.unlock();
  work();
  lock.lock();
  gSaver->roundBusy = false;
  NoteBusy();
  gSync->cv.notify_all();
}

}  // namespace

int AudSaverWriteAlone(AudRoundItem* item) {
  RunAlone([item] { AudSaveRound(item, 1); });
  return item->fault.code;
}

void AudSaverCloseFiles() { RunAlone(AudSaveCloseFiles); }

void AudSaverStop() {
  Setup();
  std::unique_lock<std::mutex> lock(gSync->m);
  if (!gSaver->threadUp) return;
  gSaver->stopping = true;
  gSync->cv.notify_all();
  lock.unlock();
  gSaver->thread.join();
  lock.lock();
  gSaver->threadUp = false;
  gSaver->stopping = false;
}

void AudSaverForget() {
  Setup();
  std::lock_guard<std::mutex> lock(gSync->m);
  for (Slot& s : gSaver->slots) {
    s.bookedTicket = s.doneTicket;
    s.doneFailures = 0;
    s.doneBlock = -1;
  }
}
