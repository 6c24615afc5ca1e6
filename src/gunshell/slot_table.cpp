// Slot tables: creation, clearing, the per-slot settings, hold times by level and group lists.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/mem.h"
#include "gunshell/slot_local.h"

namespace {

AllocFn gAlloc = MemAlloc;
FreeFn gFree = MemFree;

enum { GROUP_BITS = 32 };

// Setters share one shape: find the slot, change it.
template <typename F>
int WithSlot(SlotTbl* tbl, int index, F change) {
  int rc = 0;
  SlotRec* s = SlotAt(tbl, index, &rc);
  if (s) change(s);
  return rc;
}

// One element's group bit: a decimal number read as atoi reads it (blanks, a sign, digits),
// without overflow however many digits follow; n > 0 sets bit n - 1, above 32 bit 31.
uint32_t ElementBit(const char* p) {
  while (isspace(static_cast<unsigned char>(*p))) p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  int n = 0;
  for (; isdigit(static_cast<unsigned char>(*p)); p++)
    n = std::min(n * 10 + (*p - '0'), GROUP_BITS + 1);
  if (negative || n <= 0) return 0;
  return 1u << (std::min(n, int(GROUP_BITS)) - 1);
}

bool IsEveryGroup(const char* rest) { return strcmp(rest, "any") == 0 || strcmp(rest, "all") == 0; }

}  // namespace

SlotRec* SlotAt(const SlotTbl* tbl, int index, int* rc) {
  bool inside = tbl && tbl->slots && index >= 0 && index < tbl->count;
  *rc = !tbl ? SLOT_ERR_MISSING : inside ? SLOT_OK : SLOT_ERR_INDEX;
  return *rc == 0 ? &tbl->slots[index] : nullptr;
}

SlotRec* SlotFindOccupied(const SlotTbl* tbl, uint32_t oid) {
  for (int i = 0; i < tbl->count; i++) {
    SlotRec* s = &tbl->slots[i];
    if (SlotIsOccupied(s) && s->req.oid == oid) return s;
  }
  return nullptr;
}

void SlotSetAllocator(AllocFn alloc, FreeFn free) {
  gAlloc = alloc ? alloc : MemAlloc;
  gFree = free ? free : MemFree;
}

int SlotTblCreate(SlotTbl* tbl, int count) {
  if (!tbl || count < 1) return SLOT_ERR_MISSING;
  SlotTblFree(tbl);
  tbl->shuffle = 0;
  DListInit(&tbl->queue);
  DListSetAllocator(&tbl->queue, gAlloc, gFree);
  size_t bytes = size_t(count) * sizeof(SlotRec);
  tbl->slots = static_cast<SlotRec*>(AllocHooksAlloc(&tbl->queue.hooks, bytes));
  if (!tbl->slots) {
    DListClear(&tbl->queue);
    tbl->count = 0;
    return SLOT_ERR_NO_MEMORY;
  }
  memset(tbl->slots, 0, bytes);
  tbl->count = count;
  return SLOT_OK;
}

int SlotTblFree(SlotTbl* tbl) {
  if (!tbl) return SLOT_ERR_MISSING;
  DListClear(&tbl->queue);
  if (tbl->slots) AllocHooksFree(&tbl->queue.hooks, tbl->slots);
  tbl->slots = nullptr;
  tbl->count = 0;
  return SLOT_OK;
}

int SlotTblClear(SlotTbl* tbl) {
  if (!tbl) return SLOT_ERR_MISSING;
  DListClear(&tbl->queue);
  if (tbl->slots) memset(tbl->slots, 0, size_t(tbl->count) * sizeof(SlotRec));
  return SLOT_OK;
}

int SlotClearOne(SlotTbl* tbl, int index) {
  return WithSlot(tbl, index, [](SlotRec* s) { memset(s, 0, sizeof(*s)); });
}

int SlotTblClearQueue(SlotTbl* tbl) {
  if (!tbl) return SLOT_ERR_MISSING;
  DListClear(&tbl->queue);
  return SLOT_OK;
}

int SlotSetValue(SlotTbl* tbl, int index, uint32_t groups) {
  return WithSlot(tbl, index, [=](SlotRec* s) { s->groups = groups; });
}

int SlotSetEnabled(SlotTbl* tbl, int index, int on) {
  return WithSlot(tbl, index, [=](SlotRec* s) {
    s->flags = on ? s->flags | SLOT_ENABLED : s->flags & ~SLOT_ENABLED;
  });
}

int SlotOrFlags(SlotTbl* tbl, int index, uint32_t bits) {
  return WithSlot(tbl, index, [=](SlotRec* s) { s->flags |= bits; });
}

int SlotClearFlags(SlotTbl* tbl, int index, uint32_t bits) {
  return WithSlot(tbl, index, [=](SlotRec* s) { s->flags &= ~bits; });
}

int SlotSetHoldTime(SlotTbl* tbl, int index, uint32_t ms) {
  return WithSlot(tbl, index, [=](SlotRec* s) { s->holdTime = ms; });
}

int SlotSetTimeouts(SlotTbl* tbl, int index, uint32_t minimum, uint32_t middle, uint32_t maximum) {
  return WithSlot(tbl, index, [=](SlotRec* s) {
    s->minimum = minimum;
    s->middle = middle;
    s->maximum = maximum;
  });
}

// In real numbers from the unsigned limits, so that a middle below the minimum gives a falling
// line rather than a wrapped difference. A NaN level reads as above 1.
double SlotTimeoutForLevel(const SlotTbl* tbl, int index, float level) {
  int rc = 0;
  const SlotRec* s = SlotAt(tbl, index, &rc);
  if (!s) return 0.0;
  double m0 = s->minimum, m1 = s->middle, m2 = s->maximum, l = level;
  if (l < 0) return m0;
  if (l <= 0.5) return m0 + (m1 - m0) * 2 * l;
  if (l <= 1) return m1 + (m2 - m1) * 2 * (l - 0.5);
  return m2;
}

int SlotSetTimeoutByLevel(SlotTbl* tbl, int index, float level) {
  int rc = 0;
  SlotRec* s = SlotAt(tbl, index, &rc);
  if (!s) return rc;
  // The value lies between two limits; the clamp only guards the conversion against rounding.
  double v = std::clamp(SlotTimeoutForLevel(tbl, index, level), 0.0, double(UINT32_MAX));
  s->holdTime = uint32_t(v);
  // A hold time beyond the int range must not read as an error code.
  return int(std::min<uint32_t>(s->holdTime, INT32_MAX));
}

// Elements left to right, each past the next comma; "any" or "all" count only as the rest of
// the text, so they end the list.
uint32_t SlotParseGroupList(const char* text) {
  if (!text) return 0;
  uint32_t mask = 0;
  for (const char* p = text; *p;) {
    if (IsEveryGroup(p)) return UINT32_MAX;
    mask |= ElementBit(p);
    const char* comma = strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return mask;
}

void SlotOpsInstall() {
  static const SlotOps kOps = {
      .tblCreate = SlotTblCreate,
      .tblFree = SlotTblFree,
      .tblClear = SlotTblClear,
      .clearOne = SlotClearOne,
      .tblClearQueue = SlotTblClearQueue,
      .setValue = SlotSetValue,
      .setEnabled = SlotSetEnabled,
      .orFlags = SlotOrFlags,
      .clearFlags = SlotClearFlags,
      .setHoldTime = SlotSetHoldTime,
      .setTimeouts = SlotSetTimeouts,
      .timeoutForLevel = SlotTimeoutForLevel,
      .setTimeoutByLevel = SlotSetTimeoutByLevel,
      .parseGroupList = SlotParseGroupList,
      .queueRequest = SlotQueueRequest,
      .requestNow = SlotRequestNow,
      .claim = SlotClaim,
      .release = SlotRelease,
      .cancel = SlotCancel,
      .getStatus = SlotGetStatus,
      .tblUpdate = SlotTblUpdate,
  };
  GameSetSlotOps(&kOps);
}
