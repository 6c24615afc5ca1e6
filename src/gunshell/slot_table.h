// Slot tables and group lists: the operations behind the game's SlotOps table (game/slot.h).
// Every operation takes the table first: 0 for success unless stated, -1 for a missing table or
// object, -2 for a slot index outside 0 .. count - 1. Main thread only. Objects count as alive
// while ObjFindById finds them; events go to them through ObjDoEventActions. An event handler may
// call these operations on the table again, but must not free it.
#pragma once
#include <cstdint>

#include "core/base/alloc.h"
#include "game/slot.h"

// Fills the game's operations table with these functions; called once before start-up.
void SlotOpsInstall();

// The allocation pair of new tables' slot arrays and queues (the memory module's by default;
// null restores it). A table keeps the pair it was created with.
void SlotSetAllocator(AllocFn alloc, FreeFn free);

// count zeroed slots and an empty queue; shuffle 0. -1 for no table or count < 1; -2 when the
// slots cannot be allocated, leaving no slots and an empty queue. A table created before is
// released first, so the record must be zero-filled or created.
int SlotTblCreate(SlotTbl* tbl, int count);
// Releases the queue and the slot array (count 0); the header fields stay.
int SlotTblFree(SlotTbl* tbl);
int SlotTblClear(SlotTbl* tbl);       // empties the queue and zeroes every slot
int SlotClearOne(SlotTbl* tbl, int index);
int SlotTblClearQueue(SlotTbl* tbl);
int SlotSetValue(SlotTbl* tbl, int index, uint32_t groups);
int SlotSetEnabled(SlotTbl* tbl, int index, int on);
int SlotOrFlags(SlotTbl* tbl, int index, uint32_t bits);
int SlotClearFlags(SlotTbl* tbl, int index, uint32_t bits);
int SlotSetHoldTime(SlotTbl* tbl, int index, uint32_t ms);
int SlotSetTimeouts(SlotTbl* tbl, int index, uint32_t minimum, uint32_t middle, uint32_t maximum);
// The hold time for a level: the minimum below 0, a line to the middle at 0.5, a line to the
// maximum at 1, the maximum above. 0 for a missing table or a bad index.
double SlotTimeoutForLevel(const SlotTbl* tbl, int index, float level);
// Hold time := SlotTimeoutForLevel truncated; returns it, at most INT32_MAX (or -1, -2).
int SlotSetTimeoutByLevel(SlotTbl* tbl, int index, float level);
// "1,3" gives 0x5; "any" or "all" as the rest of the list every bit; numbers above 32 bit 31.
uint32_t SlotParseGroupList(const char* text);

// Queues a request (names may be null; cut at 31 characters). With keepDuplicates 0 the object's
// queued requests go, and a slot it occupies takes the new request instead. 0; -2 no memory.
int SlotQueueRequest(SlotTbl* tbl, Obj* obj, uint32_t groups, uint32_t reqFlags,
                     const char* startEvent, uint8_t priority, const char* loseEvent);
// A slot at once: 0 the object held one (its priority changes) or took a free one, 1 it pushed a
// less urgent occupant out, -1 none could be had (a queued request keeps the new priority).
int SlotRequestNow(SlotTbl* tbl, Obj* obj, uint8_t priority);
int SlotClaim(SlotTbl* tbl, Obj* obj);    // 0 also when the object holds no slot
int SlotRelease(SlotTbl* tbl, Obj* obj);  // the request stays in the slot record
int SlotCancel(SlotTbl* tbl, Obj* obj);   // its first queued request and its slot; no re-queue
int SlotGetStatus(const SlotTbl* tbl, Obj* obj);  // SLOT_STATUS_ values; -1
// The per-frame step: counts the enabled slots down and hands expired ones over.
int SlotTblUpdate(SlotTbl* tbl, uint32_t elapsedMs);
