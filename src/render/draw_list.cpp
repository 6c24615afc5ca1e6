// The seven render lists: arrays of entries that double when full, and DrawInit, which hands
// the renderer's services to the layers below and the resource fix-ups to the resource tree.
#include <cstring>

#include "core/mem.h"
#include "core/result.h"
#include "render/render.h"
#include "render/render_hooks.h"
#include "render/res_fixup.h"

namespace {

RenderList gLists[DRAW_LISTS];

RenderList* ListAt(int n) { return n >= 0 && n < DRAW_LISTS ? &gLists[n] : nullptr; }

RenderListEntry* NewEntries(int capacity) {
  return static_cast<RenderListEntry*>(MemAllocZero(sizeof(RenderListEntry) * capacity));
}

int Grow(RenderList* l) {
  int capacity = l->capacity > 0 ? 2 * l->capacity : DRAW_LIST_CAPACITY;
  RenderListEntry* entries = NewEntries(capacity);
  if (!entries) return Q7_ERR_NO_MEMORY;
  if (l->entries) memcpy(entries, l->entries, sizeof(RenderListEntry) * l->count);
  MemFree(l->entries);
  l->entries = entries;
  l->capacity = capacity;
  return 0;
}

// Slot i's entry goes: the last entry moves into its place and its slot is zeroed. The only
// entry is zeroed too, so that no slot past the count keeps a pointer to an object that may be
// freed next.
void Drop(RenderList* l, int i) {
  int last = --l->count;
  l->entries[i] = l->entries[last];
  l->entries[last] = RenderListEntry{};
}

}  // namespace

int DrawInit() {
  RenderInstallHooks();
  ResFixupInstall();
  DrawRegisterRoutines(ResSetCompiledRoutine);
  return 0;
}

// Lists 0 and 1 hold the world and its particles, culled against the first camera; the overlay
// lists are drawn back to front without culling.
int DrawListsInitLists() {
  DrawListsFree();
  for (int n = 0; n < DRAW_LISTS; n++) {
    RenderList& l = gLists[n];
    bool world = n <= 1;
    l.compare = world ? DrawListCompareWorld : DrawListCompareOverlay;
    l.cullEnabled = world ? 1 : 0;
    l.entries = NewEntries(DRAW_LIST_CAPACITY);
    if (!l.entries) return Q7_ERR_NO_MEMORY;
    l.capacity = DRAW_LIST_CAPACITY;
  }
  return 0;
}

int DrawListsInit() {
  int rc = DrawListsInitLists();
  return rc < 0 ? rc : DrawTargetsInit();
}

int DrawListClear(RenderList* l) {
  if (!l) return DRAW_ERR_ARG;
  if (l->entries) memset(l->entries, 0, sizeof(RenderListEntry) * l->capacity);
  l->count = 0;
  return 0;
}

int DrawListSetCapacity(RenderList* l, int n) {
  if (!l) return DRAW_ERR_ARG;
  int capacity = n > 0 ? n & ~1 : DRAW_LIST_CAPACITY;
  if (capacity == 0) capacity = DRAW_LIST_CAPACITY;
  RenderListEntry* entries = NewEntries(capacity);
  if (!entries) return Q7_ERR_NO_MEMORY;
  // Entries beyond the new room are dropped rather than written past it.
  if (l->count > capacity) l->count = capacity;
  if (l->entries) memcpy(entries, l->entries, sizeof(RenderListEntry) * l->count);
  MemFree(l->entries);
  l->entries = entries;
  l->capacity = capacity;
  l->compare = DrawListCompareWorld;
  return 0;
}

int DrawListGrow(RenderList* l) {
  if (!l) return DRAW_ERR_ARG;
  int rc = Grow(l);
  return rc < 0 ? rc : l->capacity;
}

void DrawListsFree() {
  for (RenderList& l : gLists) {
    MemFree(l.entries);
    memset(&l, 0, sizeof(l));
  }
}

RenderList* DrawGetList(int list) { return ListAt(list); }

int DrawListAdd(int list, Obj* obj) {
  RenderList* l = ListAt(list);
  if (!l || !obj) return DRAW_ERR_ARG;
  if (l->count >= l->capacity) {
    int r = Grow(l);
    if (r < 0) return r;
  }
  RenderListEntry& e = l->entries[l->count++];
  e = RenderListEntry{};
  e.object = obj;
  return 0;
}

int DrawListRemove(int list, Obj* obj) {
  RenderList* l = ListAt(list);
  if (!l || !obj) return DRAW_ERR_ARG;
  for (int i = 0; i < l->count; i++) {
    if (l->entries[i].object != obj) continue;
    Drop(l, i);
    return 0;
  }
  return 0;
}

int DrawListRemoveAll(int list, Obj* obj) {
  RenderList* l = ListAt(list);
  if (!l || !obj) return DRAW_ERR_ARG;
  for (int i = 0; i < l->count;) {
    if (l->entries[i].object == obj) Drop(l, i);
    else i++;
  }
  return 0;
}
