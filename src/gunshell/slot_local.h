// Insides of the slot tables shared by their two files.
#pragma once
#include "gunshell/slot_table.h"

// The slot at index, or null; *rc receives 0, -1 (no table) or -2 (bad index).
SlotRec* SlotAt(const SlotTbl* tbl, int index, int* rc);
// The first slot the object occupies, or null.
SlotRec* SlotFindOccupied(const SlotTbl* tbl, uint32_t oid);

inline bool SlotFits(uint32_t a, uint32_t b) { return (a & b) != 0; }
inline bool SlotIsOccupied(const SlotRec* s) { return (s->flags & SLOT_OCCUPIED) != 0; }
// The occupant is gone (released, cancelled, dead or pushed out): its flags go and, with
// SLOT_HOLD_ON_RELEASE, the timer restarts from the hold time.
inline void SlotVacate(SlotRec* s, bool holdOnRelease) {
  s->flags &= ~(SLOT_OCCUPIED | SLOT_CLAIMED);
  if (holdOnRelease && (s->flags & SLOT_HOLD_ON_RELEASE)) s->timer = s->holdTime;
}
