// Slot tables: a fixed number of slots that ration a scarce right among objects, and a queue of
// pending requests. The game owns its tables and reads their slot flags and timers; the gun shell
// above it implements the operations and installs them here, so the game calls them through
// GameGetSlotOps(). Until they are installed every operation answers -1 (the group-list parser 0).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/dlist.h"

struct Obj;

// Slot flag bits.
enum : uint32_t {
  SLOT_ENABLED = 0x1,          // the update counts the slot down and hands it over
  SLOT_OCCUPIED = 0x2,         // the slot holds a request
  SLOT_CLAIMED = 0x4,          // the occupant confirmed that it uses the slot
  SLOT_HOLD_ON_ASSIGN = 0x8,   // hand-over sets the timer to the hold time
  SLOT_HOLD_ON_RELEASE = 0x10, // release, cancel or the occupant's death reload the timer
  SLOT_KEEP_OCCUPANT = 0x20,   // a living occupant keeps the slot when the timer runs out
  SLOT_CLAIM_DEADLINE = 0x40,  // unclaimed at expiry loses the slot; hand-over gives the default hold
  SLOT_NO_PREEMPT = 0x80,      // SlotRequestNow never pushes the occupant out
  SLOT_HOLD_ON_CLAIM = 0x100,  // a claim sets the timer to the hold time
  SLOT_BY_PRIORITY = 0x200,    // the update picks requests by priority instead of queue order
};

// Request flag bits.
enum : uint32_t {
  REQ_REQUEUE = 0x1,  // losing the slot by expiry, release or pre-emption queues a copy again
};

enum {
  SLOT_NAME_MAX = 32,      // event names hold 31 characters
  SLOT_PRIORITY_MAX = 255,
};

// Results of the slot operations.
enum {
  SLOT_OK = 0,
  SLOT_ERR_MISSING = -1,    // no table, no object, no slot to be had
  SLOT_ERR_INDEX = -2,      // slot index outside 0 .. count - 1
  SLOT_ERR_NO_MEMORY = -2,  // creation or queueing could not allocate
  SLOT_NOW_PREEMPTED = 1,   // SlotRequestNow pushed another occupant out
};

// SlotGetStatus results.
enum {
  SLOT_STATUS_NONE = 0,
  SLOT_STATUS_QUEUED = 1,
  SLOT_STATUS_HELD = 2,
  SLOT_STATUS_CLAIMED = 3,
};

// One request, copied by value into the queue and into slots; always built zero-filled.
struct SlotReq {
  uint32_t oid;       // the requesting object; 0 = none
  uint32_t groups;    // the slot groups it accepts
  uint32_t flags;     // REQ_ bits
  char startEvent[SLOT_NAME_MAX];  // sent when the object receives a slot; empty = none
  char loseEvent[SLOT_NAME_MAX];   // sent when SlotRequestNow pushes it out; empty = none
  uint8_t priority;   // lower = more urgent
  uint8_t pad[3];
};

// One slot; zero when free.
struct SlotRec {
  uint32_t groups;    // the groups it serves; a request fits when the masks share a bit
  uint32_t flags;     // SLOT_ bits
  uint32_t timer;     // ms, counts down each update; 0 = expired
  uint32_t holdTime;  // ms, the timer's reload value
  uint32_t minimum, middle, maximum;  // ms, the hold times for levels 0, 0.5 and 1
  SlotReq req;        // the occupant's request
};

static_assert(sizeof(SlotReq) == 80 && offsetof(SlotReq, priority) == 76);
static_assert(sizeof(SlotRec) == 108 && offsetof(SlotRec, req) == 28);

// One table. The caller owns the record (zero-filled before its first creation) and sets shuffle
// after creation, keepDuplicates and defaultHold; the table owns its slot array and its queue.
struct SlotTbl {
  int32_t shuffle;         // non-zero: the queue is shuffled before a free slot looks for a request
  int32_t shuffled;        // a shuffle happened since the last hand-over
  int32_t keepDuplicates;  // 0: a new request of an object replaces its earlier ones
  int32_t defaultHold;     // ms: the hand-over timer under SLOT_CLAIM_DEADLINE alone
  DList queue;             // SlotReq copies in arrival order
  int32_t count;           // fixed at creation
  SlotRec* slots;
};

// The operations the game calls. Objects are handed by pointer and kept by id.
struct SlotOps {
  int (*tblCreate)(SlotTbl* tbl, int count);
  int (*tblFree)(SlotTbl* tbl);
  int (*tblClear)(SlotTbl* tbl);
  int (*clearOne)(SlotTbl* tbl, int index);
  int (*tblClearQueue)(SlotTbl* tbl);
  int (*setValue)(SlotTbl* tbl, int index, uint32_t groups);
  int (*setEnabled)(SlotTbl* tbl, int index, int on);
  int (*orFlags)(SlotTbl* tbl, int index, uint32_t bits);
  int (*clearFlags)(SlotTbl* tbl, int index, uint32_t bits);
  int (*setHoldTime)(SlotTbl* tbl, int index, uint32_t ms);
  int (*setTimeouts)(SlotTbl* tbl, int index, uint32_t minimum, uint32_t middle, uint32_t maximum);
  double (*timeoutForLevel)(const SlotTbl* tbl, int index, float level);
  int (*setTimeoutByLevel)(SlotTbl* tbl, int index, float level);
  uint32_t (*parseGroupList)(const char* text);
  int (*queueRequest)(SlotTbl* tbl, Obj* obj, uint32_t groups, uint32_t reqFlags,
                      const char* startEvent, uint8_t priority, const char* loseEvent);
  int (*requestNow)(SlotTbl* tbl, Obj* obj, uint8_t priority);
  int (*claim)(SlotTbl* tbl, Obj* obj);
  int (*release)(SlotTbl* tbl, Obj* obj);
  int (*cancel)(SlotTbl* tbl, Obj* obj);
  int (*getStatus)(const SlotTbl* tbl, Obj* obj);
  int (*tblUpdate)(SlotTbl* tbl, uint32_t elapsedMs);
};

// Each non-null member replaces its operation, a null member keeps the one in force; a null
// table restores the defaults.
void GameSetSlotOps(const SlotOps* ops);
const SlotOps* GameGetSlotOps();
