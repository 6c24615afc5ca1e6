// Triggers: named, process-wide event flags, and listeners that run a callback when the trigger
// of their name fires. A fired trigger stays fired, and its listeners run again at every frame
// pass, until it is marked done; the pass after that clears it. Main thread only.
//
// A callback may fire triggers, add and remove listeners, destroy triggers or clear everything:
// the walks in progress skip what was removed and stop when their trigger or the whole system
// went away.
#pragma once
#include <cstdint>
#include <ctime>

#include "core/base/alloc.h"
#include "core/n2.h"
#include "core/result.h"

enum { TRIG_NAME_SIZE = 32 };  // names and keys longer than 31 characters are cut

// Trigger::flags.
enum : uint32_t {
  TRIGF_FIRED = 0x1,
  TRIGF_DONE = 0x2,     // the next frame pass clears the fired state
  TRIGF_DISCARD = 0x4,  // the next frame pass removes the trigger
};

// TriggerEvent::flags.
enum : uint32_t {
  TRIGL_OWNS_DATA = 0x1,        // the data block (from MemAlloc) is freed with the listener
  TRIGL_ONCE_PER_FIRING = 0x2,  // runs at most once for each value of its trigger's count
};

enum TrigResult : int {
  TRIG_FIRED = 1,
  TRIG_ERR_NONE = -1,  // no such trigger or listener, or no room for a new trigger or list
  TRIG_ERR_NO_MEMORY = Q7_ERR_NO_MEMORY,
};

enum : uint8_t { TRIG_SUB_TRIGGER = 0, TRIG_SUB_LISTENER = 1 };  // N2 sub of the records

struct Trigger {
  N2 link;              // type N2_TRIGGER, sub TRIG_SUB_TRIGGER, in the trigger list
  uint32_t id;          // from 1, again after TrigClearAll
  int32_t value;        // the creator's word; stored only
  uint32_t flags;       // TRIGF_*
  char name[TRIG_NAME_SIZE];
  time_t time;          // wall-clock seconds of the creation, then of the last firing
  uint32_t frameStamp;  // GameClockMs at the same moments
  int32_t count;        // times fired
  int32_t limit;        // > 0: removed by the frame pass once count exceeds it
};

struct TriggerEvent;
// A negative result removes the listener.
typedef int (*TrigListenerFn)(Trigger* trigger, TriggerEvent* listener);

struct TriggerEvent {
  N2 link;              // type N2_TRIGGER, sub TRIG_SUB_LISTENER, in the list of its name
  uint32_t id;          // from 1, again after TrigClearAll
  void* owner;          // the caller's word; stored only
  uint32_t flags;       // TRIGL_*
  char trigger[TRIG_NAME_SIZE];
  char key[TRIG_NAME_SIZE];
  TrigListenerFn callback;
  int32_t calls;
  int32_t limit;        // > 0: removed after that many calls
  void* data;
  time_t lastTime;      // after the last call that kept the listener
  uint32_t lastFrame;
  int32_t lastCount;    // the trigger's count at that call; 0 before the first
};

// A trigger is named by id, or by name when a name is given (then the id is not used).

int TriggersInit();  // empties the system and installs the object layer's trigger hooks; 0
// A new trigger: its id, or TRIG_ERR_NO_MEMORY.
int TrigCreate(const char* name, int value, uint32_t flags, int limit);
// Fires the trigger, making it first when the name has none: TRIG_FIRED, or TRIG_ERR_NONE (no
// such id; no room for the new trigger). Its listeners run before it returns.
int TrigFire(uint32_t id, const char* name);
int TrigFireRecord(Trigger* trigger);             // TRIG_FIRED, or TRIG_ERR_NONE for null
int TrigIsFired(uint32_t id, const char* name);   // 1 or 0
int TrigMarkDone(uint32_t id, const char* name);  // 0, or TRIG_ERR_NONE
int TrigDestroy(uint32_t id, const char* name);   // 0, or TRIG_ERR_NONE; its listeners stay
Trigger* TrigFind(uint32_t id, const char* name);
N2* TrigListFirst();  // the first trigger, or the list head when there is none

// Registers a listener under a trigger name (the trigger need not exist yet); never calls it.
// Its id, TRIG_ERR_NO_MEMORY, or TRIG_ERR_NONE when the name's list cannot be made.
int TrigAddListener(void* owner, uint32_t flags, const char* triggerName, const char* key,
                    TrigListenerFn callback, int limit, void* data);
// The first listener of that name with that key: its id (0 none) or the record (null none).
uint32_t TrigFindListenerKey(const char* triggerName, const char* key);
TriggerEvent* TrigFindListener(const char* triggerName, const char* key);
int TrigRemoveListener(const char* triggerName, const char* key);  // 0, or TRIG_ERR_NONE

// Once a frame, before the object executor: the listeners of every fired trigger run, triggers
// marked done are cleared, discarded ones and those past their limit removed. 0.
int TrigFrameUpdate();
// Frees every trigger and listener; ids start from 1 again. 0.
int TrigClearAll();

// The allocation pair of the records and tables (null restores the memory module), for fault
// injection. Set it while the system is empty.
void TrigSetAllocator(AllocFn alloc, FreeFn free);
