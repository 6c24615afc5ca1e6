// Slot tables: the request queue, the per-frame hand-over and what occupants do with their slots.
#include <algorithm>
#include <cstring>

#include "gunshell/slot_local.h"
#include "objects/obj.h"
#include "objects/sm.h"

namespace {

// Outcomes of offering a slot to a candidate.
enum Offer { OFFER_ACCEPTED, OFFER_REFUSED, OFFER_TAKEN_ELSEWHERE };

// The candidate search of one hand-over: the counter j and, by priority, the current level.
struct Pick {
  int j;
  int level;
};

SlotReq* ReqOf(const DListNode* n) { return static_cast<SlotReq*>(n->data); }

bool Missing(const SlotTbl* tbl, const Obj* obj) { return !tbl || !obj || obj->oid == 0; }

bool Alive(uint32_t oid) { return oid != 0 && ObjFindById(oid) != nullptr; }

void CopyName(char (&to)[SLOT_NAME_MAX], const char* from) {
  if (from) strncpy(to, from, SLOT_NAME_MAX - 1);
}

SlotReq MakeReq(uint32_t oid, uint32_t groups, uint32_t flags, const char* startEvent,
                uint8_t priority, const char* loseEvent) {
  SlotReq r;
  memset(&r, 0, sizeof r);
  r.oid = oid;
  r.groups = groups;
  r.flags = flags;
  CopyName(r.startEvent, startEvent);
  CopyName(r.loseEvent, loseEvent);
  r.priority = priority;
  return r;
}

void RemoveNode(SlotTbl* tbl, DListNode* n) { DListFreeNode(DListUnlink(&tbl->queue, n)); }

int Append(SlotTbl* tbl, const SlotReq& r) {
  return DListPushBack(&tbl->queue, &r, sizeof r) ? SLOT_OK : SLOT_ERR_NO_MEMORY;
}

DListNode* FirstQueued(const SlotTbl* tbl, uint32_t oid) {
  for (DListNode* n = tbl->queue.first; n; n = n->next)
    if (ReqOf(n)->oid == oid) return n;
  return nullptr;
}

// Removes the queued requests for which drop holds.
template <typename F>
void RemoveQueued(SlotTbl* tbl, F drop) {
  for (DListNode* n = tbl->queue.first; n;) {
    DListNode* next = n->next;
    if (drop(*ReqOf(n))) RemoveNode(tbl, n);
    n = next;
  }
}

// The node, when it is still in the queue with the same request: an event handler may have
// changed the queue since the node was picked.
DListNode* StillQueued(const SlotTbl* tbl, const DListNode* node, const SlotReq& r) {
  for (DListNode* n = tbl->queue.first; n; n = n->next)
    if (n == node && memcmp(n->data, &r, sizeof r) == 0) return n;
  return nullptr;
}

int QueueReq(SlotTbl* tbl, const SlotReq& r) {
  if (!tbl->keepDuplicates) {
    RemoveQueued(tbl, [&](const SlotReq& q) { return q.oid == r.oid; });
    if (SlotRec* s = SlotFindOccupied(tbl, r.oid)) {
      s->req = r;
      return SLOT_OK;
    }
  }
  return Append(tbl, r);
}

// ---- Candidates -----------------------------------------------------------------------------------

// The n-th (0-based) queued request that fits the groups and, when priority >= 0, has it.
DListNode* NthFitting(const SlotTbl* tbl, uint32_t groups, int priority, int n) {
  for (DListNode* node = tbl->queue.first; node; node = node->next) {
    const SlotReq* r = ReqOf(node);
    if (!SlotFits(r->groups, groups) || (priority >= 0 && r->priority != priority)) continue;
    if (n-- == 0) return node;
  }
  return nullptr;
}

// The lowest priority value at or above level among fitting requests; -1 when none fits.
int LowestFitting(const SlotTbl* tbl, uint32_t groups, int level) {
  int best = -1;
  for (DListNode* node = tbl->queue.first; node; node = node->next) {
    const SlotReq* r = ReqOf(node);
    if (SlotFits(r->groups, groups) && r->priority >= level && (best < 0 || r->priority < best))
      best = r->priority;
  }
  return best;
}

// By priority: the (j+1)-th fitting request of the lowest value at or above the current level;
// when that value has too few, the next level with j from 0, up to level 255.
DListNode* NextByPriority(const SlotTbl* tbl, uint32_t groups, Pick* pick) {
  for (;;) {
    int value = LowestFitting(tbl, groups, pick->level);
    if (value < 0) return nullptr;
    if (DListNode* n = NthFitting(tbl, groups, value, pick->j)) {
      pick->level = value;
      return n;
    }
    if (pick->level >= SLOT_PRIORITY_MAX) return nullptr;
    pick->level++;
    pick->j = 0;
  }
}

DListNode* NextCandidate(const SlotTbl* tbl, const SlotRec* s, Pick* pick) {
  if (s->flags & SLOT_BY_PRIORITY) return NextByPriority(tbl, s->groups, pick);
  return pick->j <= tbl->queue.count ? NthFitting(tbl, s->groups, -1, pick->j) : nullptr;
}

// ---- Hand-over ------------------------------------------------------------------------------------

void Occupy(const SlotTbl* tbl, SlotRec* s, const SlotReq& r) {
  s->flags = (s->flags | SLOT_OCCUPIED) & ~SLOT_CLAIMED;
  s->req = r;
  if (s->flags & SLOT_HOLD_ON_ASSIGN) s->timer = s->holdTime;
  else if (s->flags & SLOT_CLAIM_DEADLINE) s->timer = uint32_t(std::max(tbl->defaultHold, 0));
}

void Refuse(SlotRec* s) {
  memset(&s->req, 0, sizeof s->req);
  s->timer = 0;
  s->flags &= ~(SLOT_OCCUPIED | SLOT_CLAIMED);
}

// Gives slot i to the candidate and sends its start event with the address of a 32-bit integer
// that an action sets non-zero to refuse. The handler may call the table again, so the slot is
// looked up afresh after it.
Offer OfferSlot(SlotTbl* tbl, int i, DListNode* node) {
  const SlotReq r = *ReqOf(node);
  Occupy(tbl, &tbl->slots[i], r);
  if (r.startEvent[0]) {
    int32_t refused = 0;
    Obj* obj = ObjFindById(r.oid);
    if (obj) ObjDoEventActions(obj, r.startEvent, &refused);
    if (!tbl->slots || i >= tbl->count) return OFFER_TAKEN_ELSEWHERE;
    SlotRec* s = &tbl->slots[i];
    if (!obj || refused) {
      if (SlotIsOccupied(s) && s->req.oid != r.oid) return OFFER_TAKEN_ELSEWHERE;
      Refuse(s);
      return OFFER_REFUSED;
    }
  }
  if (DListNode* n = StillQueued(tbl, node, r)) RemoveNode(tbl, n);
  return OFFER_ACCEPTED;
}

void HandOver(SlotTbl* tbl, int i) {
  memset(&tbl->slots[i].req, 0, sizeof(SlotReq));
  if (tbl->shuffle && !tbl->shuffled) {
    DListShuffle(&tbl->queue);
    tbl->shuffled = 1;
  }
  Pick pick = {0, 0};
  while (DListNode* n = NextCandidate(tbl, &tbl->slots[i], &pick)) {
    Offer o = OfferSlot(tbl, i, n);
    if (o == OFFER_ACCEPTED) tbl->shuffled = 0;
    if (o != OFFER_REFUSED) return;
    pick.j++;
  }
}

void UpdateSlot(SlotTbl* tbl, int i, uint32_t elapsed) {
  SlotRec* s = &tbl->slots[i];
  if (!(s->flags & SLOT_ENABLED)) return;
  if (SlotIsOccupied(s) && !Alive(s->req.oid)) {
    s->req.oid = 0;
    SlotVacate(s, true);
  }
  // A timer that reaches 0 now is acted on in the next frame.
  if (s->timer) {
    s->timer = s->timer > elapsed ? s->timer - elapsed : 0;
    return;
  }
  if (SlotIsOccupied(s)) {
    bool missedDeadline = (s->flags & SLOT_CLAIM_DEADLINE) && !(s->flags & SLOT_CLAIMED);
    if ((s->flags & SLOT_KEEP_OCCUPANT) && !missedDeadline) return;
    const SlotReq lost = s->req;
    SlotVacate(s, false);
    if (lost.flags & REQ_REQUEUE) Append(tbl, lost);
  }
  HandOver(tbl, i);
}

// ---- Immediate requests ---------------------------------------------------------------------------

// Free with an expired timer, or expired and never claimed under a claim deadline. The enabled
// bit is not consulted.
bool FreeForNow(const SlotRec* s, const SlotReq& r) {
  bool open = !SlotIsOccupied(s) ||
              ((s->flags & SLOT_CLAIM_DEADLINE) && !(s->flags & SLOT_CLAIMED));
  return open && s->timer == 0 && SlotFits(s->groups, r.groups);
}

// Empty, or held by a strictly less urgent occupant that may be pushed out.
bool PreemptibleForNow(const SlotRec* s, const SlotReq& r) {
  if ((s->flags & SLOT_NO_PREEMPT) || !SlotFits(s->groups, r.groups)) return false;
  return !SlotIsOccupied(s) || s->req.oid == 0 || s->req.priority > r.priority;
}

void TakeNow(SlotTbl* tbl, SlotRec* s, const SlotReq& r, DListNode* queued) {
  s->req = r;
  s->flags |= SLOT_OCCUPIED | SLOT_CLAIMED;
  if (queued) RemoveNode(tbl, queued);
  if (s->flags & SLOT_HOLD_ON_ASSIGN) s->timer = s->holdTime;
}

// Takes slot s, whose occupant (if any) loses it; with `tell` it hears its lose event, sent last
// so that its handler already sees the slot taken. Whether an occupant lost the slot.
bool Displace(SlotTbl* tbl, SlotRec* s, const SlotReq& r, DListNode* queued, bool tell) {
  const SlotReq out = s->req;
  bool held = SlotIsOccupied(s) && out.oid != 0;
  s->flags &= ~(SLOT_OCCUPIED | SLOT_CLAIMED);
  if (held && (out.flags & REQ_REQUEUE)) Append(tbl, out);
  TakeNow(tbl, s, r, queued);
  if (held && tell && out.loseEvent[0])
    if (Obj* o = ObjFindById(out.oid)) ObjDoEventActions(o, out.loseEvent, nullptr);
  return held;
}

}  // namespace

// ---- Operations -----------------------------------------------------------------------------------

int SlotQueueRequest(SlotTbl* tbl, Obj* obj, uint32_t groups, uint32_t reqFlags,
                     const char* startEvent, uint8_t priority, const char* loseEvent) {
  if (Missing(tbl, obj)) return SLOT_ERR_MISSING;
  return QueueReq(tbl, MakeReq(obj->oid, groups, reqFlags, startEvent, priority, loseEvent));
}

int SlotTblUpdate(SlotTbl* tbl, uint32_t elapsedMs) {
  if (!tbl) return SLOT_ERR_MISSING;
  RemoveQueued(tbl, [](const SlotReq& q) { return !Alive(q.oid); });
  for (int i = 0; tbl->slots && i < tbl->count; i++) UpdateSlot(tbl, i, elapsedMs);
  return SLOT_OK;
}

int SlotRequestNow(SlotTbl* tbl, Obj* obj, uint8_t priority) {
  if (Missing(tbl, obj)) return SLOT_ERR_MISSING;
  if (SlotRec* s = SlotFindOccupied(tbl, obj->oid)) {
    s->req.priority = priority;
    return SLOT_OK;
  }
  DListNode* queued = FirstQueued(tbl, obj->oid);
  if (queued) ReqOf(queued)->priority = priority;
  const SlotReq r =
      queued ? *ReqOf(queued) : MakeReq(obj->oid, UINT32_MAX, 0, nullptr, priority, nullptr);
  for (int i = 0; i < tbl->count; i++) {
    if (!FreeForNow(&tbl->slots[i], r)) continue;
    Displace(tbl, &tbl->slots[i], r, queued, false);
    return SLOT_OK;
  }
  for (int i = 0; i < tbl->count; i++) {
    if (!PreemptibleForNow(&tbl->slots[i], r)) continue;
    return Displace(tbl, &tbl->slots[i], r, queued, true) ? SLOT_NOW_PREEMPTED : SLOT_OK;
  }
  return SLOT_ERR_MISSING;
}

int SlotClaim(SlotTbl* tbl, Obj* obj) {
  if (Missing(tbl, obj)) return SLOT_ERR_MISSING;
  if (SlotRec* s = SlotFindOccupied(tbl, obj->oid)) {
    s->flags |= SLOT_CLAIMED;
    if (s->flags & SLOT_HOLD_ON_CLAIM) s->timer = s->holdTime;
  }
  return SLOT_OK;
}

int SlotRelease(SlotTbl* tbl, Obj* obj) {
  if (Missing(tbl, obj)) return SLOT_ERR_MISSING;
  SlotRec* s = SlotFindOccupied(tbl, obj->oid);
  if (!s) return SLOT_OK;
  SlotVacate(s, true);
  const SlotReq r = s->req;
  return (r.flags & REQ_REQUEUE) ? QueueReq(tbl, r) : SLOT_OK;
}

int SlotCancel(SlotTbl* tbl, Obj* obj) {
  if (Missing(tbl, obj)) return SLOT_ERR_MISSING;
  if (DListNode* n = FirstQueued(tbl, obj->oid)) RemoveNode(tbl, n);
  if (SlotRec* s = SlotFindOccupied(tbl, obj->oid)) SlotVacate(s, true);
  return SLOT_OK;
}

int SlotGetStatus(const SlotTbl* tbl, Obj* obj) {
  if (Missing(tbl, obj)) return SLOT_ERR_MISSING;
  if (const SlotRec* s = SlotFindOccupied(tbl, obj->oid))
    return (s->flags & SLOT_CLAIMED) ? SLOT_STATUS_CLAIMED : SLOT_STATUS_HELD;
  return FirstQueued(tbl, obj->oid) ? SLOT_STATUS_QUEUED : SLOT_STATUS_NONE;
}
