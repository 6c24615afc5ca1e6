// The seven render lists: fixed-size arrays of entries that double when full, and DrawInit,
// which hands them to the object layer.
#include <cstring>

#include "core/mem.h"
#include "core/result.h"
#include "render/render.h"

namespace {

RenderList gLists[DRAW_LISTS];

RenderList* ListAt(int n) { return n >= 0 && n < DRAW_LISTS ? &gLists[n] : nullptr; }

int Grow(RenderList* l) {
  int capacity = l->capacity > 0 ? 2 * l->capacity : DRAW_LIST_CAPACITY;
  auto* entries = static_cast<RenderListEntry*>(MemAllocZero(sizeof(RenderListEntry) * capacity));
  if (!entries) return Q7_ERR_NO_MEMORY;
  if (l->entries) memcpy(entries, l->entries, sizeof(RenderListEntry) * l->count);
  MemFree(l->entries);
  l->entries = entries;
  l->capacity = capacity;
  return 0;
}

}  // namespace

int DrawInit() {
  const ObjHooks h = {
      .drawListsInit = DrawListsInit, .drawListRemove = DrawListRemove, .drawListAdd = DrawListAdd};
  ObjSetHooks(&h);
  return 0;
}

int DrawListsInit() {
  DrawListsFree();
  for (int n = 0; n < DRAW_LISTS; n++) {
    RenderList& l = gLists[n];
    l.entries = static_cast<RenderListEntry*>(MemAllocZero(sizeof(RenderListEntry) * DRAW_LIST_CAPACITY));
    if (!l.entries) return Q7_ERR_NO_MEMORY;
    l.capacity = DRAW_LIST_CAPACITY;
    l.cullEnabled = n <= 1 ? 1 : 0;
  }
  return 0;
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

// The only entry is zeroed too: a slot past the count never keeps a pointer to an object that
// may be freed next.
int DrawListRemove(int list, Obj* obj) {
  RenderList* l = ListAt(list);
  if (!l || !obj) return DRAW_ERR_ARG;
  for (int i = 0; i < l->count; i++) {
    if (l->entries[i].object != obj) continue;
    int last = --l->count;
    l->entries[i] = l->entries[last];
    l->entries[last] = RenderListEntry{};
    return 0;
  }
  return 0;
}
