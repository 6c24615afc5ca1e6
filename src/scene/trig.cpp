// Triggers and listeners: the trigger list with its by-name and by-id tables, the listener lists
// by trigger name, firing, the frame pass and clearing.
//
// Callbacks run in the middle of list walks and may add or remove any record, or clear everything.
// Each walk keeps a cursor on a stack of walks in progress; whatever removes a record first moves
// every cursor that would visit it next past it and tells the walk that is running it, a record
// appended to a list is reached by a walk of it that was about to end, and clearing everything
// stops every walk. So a record is freed at once and no walk reaches it afterwards.
#include <cstring>
#include <ctime>

#include "core/base/hash.h"
#include "core/mem.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "scene/scene_local.h"
#include "scene/trig.h"

namespace {

struct TrigCursor {
  TrigCursor* outer;
  N2* next;          // the record the walk visits next
  N2* current;       // the record being run
  Trigger* trigger;  // a listener walk: the trigger it runs for
  bool currentGone;
  bool triggerGone;
  bool stopped;
};

struct TrigState {
  bool ready;
  N2 triggers;
  uint32_t triggerCounter;
  uint32_t listenerCounter;
  HashTable listeners;  // trigger name -> owned N2 head of its listener list
  HashTable byName;     // stored name -> Trigger (borrowed)
  HashTable byId;       // id -> Trigger (borrowed)
  AllocFn alloc;
  FreeFn free;
  TrigCursor* walks;    // innermost first
};

TrigState g = {.alloc = MemAlloc, .free = MemFree};

void* TrigAlloc(size_t size) {
  void* p = g.alloc(size);
  if (p) memset(p, 0, size);
  return p;
}

void InitTables() {
  NodeListInit(&g.triggers);
  HashInit(&g.listeners, 0, g.alloc, g.free);
  HashInit(&g.byName, 0, g.alloc, g.free);
  HashInit(&g.byId, 0, g.alloc, g.free);
}

void FreeTables() {
  HashFree(&g.listeners);
  HashFree(&g.byName);
  HashFree(&g.byId);
}

void Ensure() {
  if (g.ready) return;
  InitTables();
  g.ready = true;
}

void CopyName(char* dst, const char* src) { StrCopy(dst, src ? src : "", TRIG_NAME_SIZE); }

// ---- Walks in progress --------------------------------------------------------------------------

// Called before a record is unlinked: no walk visits it again.
void ForgetRecord(N2* node) {
  for (TrigCursor* c = g.walks; c; c = c->outer) {
    if (c->next == node) c->next = node->next;
    if (c->current == node) c->currentGone = true;
    if (c->trigger && &c->trigger->link == node) c->triggerGone = true;
  }
}

// Called after a record was appended: a walk of its list that was about to end reaches it.
void NoteAppended(N2* head, N2* node) {
  for (TrigCursor* c = g.walks; c; c = c->outer)
    if (c->next == head) c->next = node;
}

void StopAllWalks() {
  for (TrigCursor* c = g.walks; c; c = c->outer)
    c->stopped = c->currentGone = c->triggerGone = true;
}

struct WalkScope {
  TrigCursor c;
  WalkScope(N2* first, Trigger* trigger)
      : c{g.walks, first, nullptr, trigger, false, false, false} {
    g.walks = &c;
  }
  ~WalkScope() { g.walks = c.outer; }
  // The next record before the head, or null: the walk is over.
  N2* Next(N2* head) {
    if (c.stopped || c.triggerGone || c.next == head) return nullptr;
    c.current = c.next;
    c.next = c.next->next;
    c.currentGone = false;
    return c.current;
  }
};

// ---- Records ------------------------------------------------------------------------------------

N2* ListOf(const char* name) {
  return name ? static_cast<N2*>(HashGetName(&g.listeners, name, nullptr)) : nullptr;
}

// The listener list of a name, made on first use; null when it cannot be.
N2* ListMake(const char* name) {
  if (N2* head = ListOf(name)) return head;
  if (HashSetName(&g.listeners, name, nullptr, sizeof(N2)) < 0 || !ListOf(name)) {
    HashRemoveName(&g.listeners, name);
    return nullptr;
  }
  return NodeListInitHead(ListOf(name));
}

void FreeListener(TriggerEvent* ev) {
  if (ev->flags & TRIGL_OWNS_DATA) MemFree(ev->data);
  g.free(ev);
}

void RemoveListener(TriggerEvent* ev) {
  ForgetRecord(&ev->link);
  NodeListUnlink(&ev->link);
  FreeListener(ev);
}

void RemoveTrigger(Trigger* t) {
  ForgetRecord(&t->link);
  if (HashGetName(&g.byName, t->name, nullptr) == t) HashRemoveName(&g.byName, t->name);
  if (HashGetInt(&g.byId, t->id, nullptr) == t) HashRemoveInt(&g.byId, t->id);
  NodeListUnlink(&t->link);
  g.free(t);
}

Trigger* WalkFind(const char* name, uint32_t id) {
  for (N2* n = g.triggers.next; n != &g.triggers; n = n->next) {
    auto* t = reinterpret_cast<Trigger*>(n);
    if (name ? strcmp(t->name, name) == 0 : t->id == id) return t;
  }
  return nullptr;
}

TriggerEvent* FindListener(const char* triggerName, const char* key) {
  N2* head = ListOf(triggerName);
  if (!head || !key) return nullptr;
  for (N2* n = head->next; n != head; n = n->next) {
    auto* ev = reinterpret_cast<TriggerEvent*>(n);
    if (strcmp(ev->trigger, triggerName) == 0 && strcmp(ev->key, key) == 0) return ev;
  }
  return nullptr;
}

// ---- Firing -------------------------------------------------------------------------------------

void TrigRunListener(Trigger* t, TriggerEvent* ev, TrigCursor* c) {
  if (strcmp(ev->trigger, t->name) != 0 || !ev->callback) return;
  if ((ev->flags & TRIGL_ONCE_PER_FIRING) && ev->lastCount == t->count) return;
  ev->calls++;
  int32_t count = t->count;
  int r = ev->callback(t, ev);
  if (c->currentGone) return;  // the callback removed this listener
  if (r < 0 || (ev->limit > 0 && ev->calls >= ev->limit)) {
    RemoveListener(ev);
    return;
  }
  ev->lastTime = time(nullptr);
  ev->lastFrame = GameClockMs;
  ev->lastCount = c->triggerGone ? count : t->count;
}

// Every listener of the trigger's name, in registration order; one appended meanwhile is reached
// too. The walk ends early when the trigger goes.
void RunListeners(Trigger* t) {
  N2* head = ListOf(t->name);
  if (!head) return;
  WalkScope w(head->next, t);
  while (N2* n = w.Next(head)) TrigRunListener(t, reinterpret_cast<TriggerEvent*>(n), &w.c);
}

void Fire(Trigger* t) {
  t->count++;
  t->flags = TRIGF_FIRED;
  t->time = time(nullptr);
  t->frameStamp = GameClockMs;
  RunListeners(t);
}

// One trigger of the frame pass; nothing more once it went while its listeners ran.
void TrigFrameStep(Trigger* t, TrigCursor* pass) {
  if (t->flags & TRIGF_FIRED) {
    RunListeners(t);
    if (pass->currentGone) return;
    if (t->flags & TRIGF_DONE) t->flags &= ~(TRIGF_FIRED | TRIGF_DONE);
  }
  if ((t->flags & TRIGF_DISCARD) || (t->limit > 0 && t->count > t->limit)) RemoveTrigger(t);
}

int FreeListenerList(HashEntry* e, void*) {
  auto* head = static_cast<N2*>(e->data);
  while (head && !NodeListIsEmpty(head))
    FreeListener(reinterpret_cast<TriggerEvent*>(NodeListTakeFirst(head)));
  return 0;
}

}  // namespace

int TriggersInit() {
  if (g.ready) {
    TrigClearAll();
    FreeTables();
    g.ready = false;
  }
  g.triggerCounter = g.listenerCounter = 0;
  Ensure();
  SceneInstallHooks();
  return 0;
}

void TrigSetAllocator(AllocFn alloc, FreeFn free) {
  if (g.ready) {
    TrigClearAll();
    FreeTables();
    g.ready = false;
  }
  g.alloc = alloc ? alloc : MemAlloc;
  g.free = free ? free : MemFree;
}

int TrigCreate(const char* name, int value, uint32_t flags, int limit) {
  Ensure();
  auto* t = static_cast<Trigger*>(TrigAlloc(sizeof(Trigger)));
  if (!t) return TRIG_ERR_NO_MEMORY;
  t->link.type = N2_TRIGGER;
  t->link.sub = TRIG_SUB_TRIGGER;
  t->id = ++g.triggerCounter;
  CopyName(t->name, name);
  t->time = time(nullptr);
  t->frameStamp = GameClockMs;
  t->value = value;
  t->flags = flags;
  t->limit = limit;
  NodeListAppend(&g.triggers, &t->link);
  NoteAppended(&g.triggers, &t->link);
  // A table entry that cannot be made leaves the trigger to the list walk of the look-ups.
  HashSetName(&g.byName, t->name, t, 0);
  HashSetInt(&g.byId, t->id, t, 0);
  return int(t->id);
}

Trigger* TrigFind(uint32_t id, const char* name) {
  Ensure();
  auto* t = static_cast<Trigger*>(name ? HashGetName(&g.byName, name, nullptr)
                                       : HashGetInt(&g.byId, id, nullptr));
  return t ? t : WalkFind(name, id);
}

N2* TrigListFirst() {
  Ensure();
  return g.triggers.next;
}

int TrigFire(uint32_t id, const char* name) {
  Trigger* t = TrigFind(id, name);
  if (!t && name) {
    int made = TrigCreate(name, 0, 0, 0);
    if (made < 0) return TRIG_ERR_NONE;
    t = TrigFind(uint32_t(made), nullptr);
  }
  if (!t) return TRIG_ERR_NONE;
  Fire(t);
  return TRIG_FIRED;
}

int TrigFireRecord(Trigger* trigger) {
  if (!trigger) return TRIG_ERR_NONE;
  Fire(trigger);
  return TRIG_FIRED;
}

int TrigIsFired(uint32_t id, const char* name) {
  Trigger* t = TrigFind(id, name);
  return (t && (t->flags & TRIGF_FIRED)) ? 1 : 0;
}

int TrigMarkDone(uint32_t id, const char* name) {
  Trigger* t = TrigFind(id, name);
  if (!t) return TRIG_ERR_NONE;
  t->flags |= TRIGF_DONE;
  return 0;
}

int TrigDestroy(uint32_t id, const char* name) {
  Trigger* t = TrigFind(id, name);
  if (!t) return TRIG_ERR_NONE;
  RemoveTrigger(t);
  return 0;
}

int TrigAddListener(void* owner, uint32_t flags, const char* triggerName, const char* key,
                    TrigListenerFn callback, int limit, void* data) {
  Ensure();
  auto* ev = static_cast<TriggerEvent*>(TrigAlloc(sizeof(TriggerEvent)));
  if (!ev) return TRIG_ERR_NO_MEMORY;
  ev->link.type = N2_TRIGGER;
  ev->link.sub = TRIG_SUB_LISTENER;
  CopyName(ev->trigger, triggerName);
  CopyName(ev->key, key);
  N2* head = ListMake(ev->trigger);
  if (!head) {
    g.free(ev);
    return TRIG_ERR_NONE;
  }
  ev->id = ++g.listenerCounter;
  ev->owner = owner;
  ev->flags = flags;
  ev->callback = callback;
  ev->limit = limit;
  ev->data = data;
  NodeListAppend(head, &ev->link);
  NoteAppended(head, &ev->link);
  return int(ev->id);
}

uint32_t TrigFindListenerKey(const char* triggerName, const char* key) {
  TriggerEvent* ev = TrigFindListener(triggerName, key);
  return ev ? ev->id : 0;
}

TriggerEvent* TrigFindListener(const char* triggerName, const char* key) {
  Ensure();
  return FindListener(triggerName, key);
}

int TrigRemoveListener(const char* triggerName, const char* key) {
  TriggerEvent* ev = TrigFindListener(triggerName, key);
  if (!ev) return TRIG_ERR_NONE;
  RemoveListener(ev);
  return 0;
}

int TrigFrameUpdate() {
  Ensure();
  WalkScope w(g.triggers.next, nullptr);
  while (N2* n = w.Next(&g.triggers)) TrigFrameStep(reinterpret_cast<Trigger*>(n), &w.c);
  return 0;
}

int TrigClearAll() {
  Ensure();
  StopAllWalks();
  // Every record takes an id: with none given since the tables were made they are empty, and
  // making them again would only cost an allocation each.
  if (g.triggerCounter == 0 && g.listenerCounter == 0) return 0;
  g.triggerCounter = g.listenerCounter = 0;
  while (!NodeListIsEmpty(&g.triggers)) g.free(NodeListTakeFirst(&g.triggers));
  HashForEach(&g.listeners, FreeListenerList, nullptr);
  FreeTables();
  InitTables();
  return 0;
}
