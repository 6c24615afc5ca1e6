// The name index of a walk: for each type and folded name the number of records and the first in
// walk order; records whose names hold a '*' apart, with their place in the walk.
#include "cmdlang/res_index.h"

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace {

enum { kNameBytes = sizeof(Res::name) };

// The type byte, then the name with 'A'..'Z' folded, as ResNameMatch compares them. A record's
// name has at most kNameBytes - 1 characters, so a longer wanted name, cut here, matches none.
struct Key {
  uint8_t length = 0;
  char bytes[1 + kNameBytes];
  std::string_view View() const { return {bytes, length}; }
  bool operator==(const Key& o) const { return View() == o.View(); }
};

uint32_t HashOf(const Key& k) { return uint32_t(std::hash<std::string_view>{}(k.View())); }

Key KeyOf(int type, const char* name) {
  Key key;
  key.bytes[key.length++] = char(type);
  for (int i = 0; i < kNameBytes && name[i]; i++) {
    char c = name[i];
    key.bytes[key.length++] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
  }
  return key;
}

// A slot of the open-addressed table: empty while first is null.
struct Entry {
  Res* first = nullptr;
  uint32_t hash = 0;
  uint32_t order = 0;  // the first's place in the walk
  int count = 0;
  Key key;
};

// Linear probing over a power-of-two table at most half full: a walk's records go in one after
// another, and a look-up reads one slot, or a few next to it.
struct Names {
  std::vector<Entry> slots;
  uint32_t used = 0;
  enum { kFirstSize = 64 };

  void Clear() {
    slots.assign(kFirstSize, Entry{});
    used = 0;
  }
  size_t Mask() const { return slots.size() - 1; }

  const Entry* Find(const Key& key, uint32_t hash) const {
    if (slots.empty()) return nullptr;
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Entry& e = slots[i];
      if (!e.first) return nullptr;
      if (e.hash == hash && e.key == key) return &e;
    }
  }

  void Grow() {
    std::vector<Entry> old;
    old.swap(slots);
    slots.assign(old.empty() ? size_t(kFirstSize) : 2 * old.size(), Entry{});
    for (const Entry& e : old)
      if (e.first) {
        size_t i = e.hash & Mask();
        while (slots[i].first) i = (i + 1) & Mask();
        slots[i] = e;
      }
  }

  // The slot of the key, taken for r when it was empty.
  Entry& Enter(const Key& key, Res* r) {
    if (2 * (used + 1) > slots.size()) Grow();
    uint32_t hash = HashOf(key);
    size_t i = hash & Mask();
    for (;; i = (i + 1) & Mask()) {
      Entry& e = slots[i];
      if (!e.first) break;
      if (e.hash == hash && e.key == key) return e;
    }
    used++;
    slots[i].first = r;
    slots[i].hash = hash;
    slots[i].key = key;
    return slots[i];
  }
};

struct Patterned {
  Res* r;
  uint32_t order;
};

bool HoldsStar(const char* name) { return memchr(name, '*', strnlen(name, kNameBytes)) != nullptr; }

}  // namespace

struct ResNameIndex {
  uint32_t types;
  uint32_t visited = 0;
  Names names;
  std::vector<Patterned> patterned;
};

ResNameIndex* ResIndexNew(uint32_t typeMask) {
  ResNameIndex* index = new (std::nothrow) ResNameIndex;
  if (index) index->types = typeMask;
  return index;
}

void ResIndexFree(ResNameIndex* index) { delete index; }

void ResIndexAdd(ResNameIndex* index, Res* r) {
  uint32_t order = index->visited++;
  if (r->lnk.sub >= 32 || !(index->types & ResTypeBit(r->lnk.sub))) return;
  if (HoldsStar(r->name)) {
    index->patterned.push_back({r, order});
    return;
  }
  Entry& e = index->names.Enter(KeyOf(r->lnk.sub, r->name), r);
  if (e.count++ == 0) e.order = order;
}

void ResIndexBuild(ResNameIndex* index, N2* start) {
  index->visited = 0;
  index->names.Clear();
  index->patterned.clear();
  ResVisit(start, [](Res* r, void* user) { ResIndexAdd(static_cast<ResNameIndex*>(user), r); },
           index);
}

bool ResIndexServes(const char* name) { return name && !HoldsStar(name); }

int ResIndexCount(const ResNameIndex* index, int type, const char* name) {
  Key key = KeyOf(type, name);
  const Entry* e = index->names.Find(key, HashOf(key));
  int n = e ? e->count : 0;
  for (const Patterned& p : index->patterned)
    if (p.r->lnk.sub == type && ResNameMatch(name, nullptr, p.r->name)) n++;
  return n;
}

Res* ResIndexFirst(const ResNameIndex* index, int type, const char* name) {
  Key key = KeyOf(type, name);
  const Entry* e = index->names.Find(key, HashOf(key));
  Res* best = e ? e->first : nullptr;
  uint32_t bestOrder = best ? e->order : UINT32_MAX;
  for (const Patterned& p : index->patterned)
    if (p.order < bestOrder && p.r->lnk.sub == type && ResNameMatch(name, nullptr, p.r->name)) {
      best = p.r;
      bestOrder = p.order;
    }
  return best;
}
