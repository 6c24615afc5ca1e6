// The name index of a walk: for each type and folded name the number of records and the first in
// walk order; records whose names hold a '*' apart, with their place in the walk.
#include "cmdlang/res_index.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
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

struct KeyHash {
  size_t operator()(const Key& k) const { return std::hash<std::string_view>{}(k.View()); }
};

Key KeyOf(int type, const char* name) {
  Key key;
  key.bytes[key.length++] = char(type);
  for (int i = 0; i < kNameBytes && name[i]; i++) {
    char c = name[i];
    key.bytes[key.length++] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
  }
  return key;
}

struct Entry {
  int count = 0;
  Res* first = nullptr;
  uint32_t order = 0;  // the first's place in the walk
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
  std::unordered_map<Key, Entry, KeyHash> names;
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
  Entry& e = index->names[KeyOf(r->lnk.sub, r->name)];
  if (e.count++ == 0) {
    e.first = r;
    e.order = order;
  }
}

void ResIndexBuild(ResNameIndex* index, N2* start) {
  index->visited = 0;
  index->names.clear();
  index->patterned.clear();
  ResVisit(start, [](Res* r, void* user) { ResIndexAdd(static_cast<ResNameIndex*>(user), r); },
           index);
}

bool ResIndexServes(const char* name) { return name && !HoldsStar(name); }

int ResIndexCount(const ResNameIndex* index, int type, const char* name) {
  auto it = index->names.find(KeyOf(type, name));
  int n = it == index->names.end() ? 0 : it->second.count;
  for (const Patterned& p : index->patterned)
    if (p.r->lnk.sub == type && ResNameMatch(name, nullptr, p.r->name)) n++;
  return n;
}

Res* ResIndexFirst(const ResNameIndex* index, int type, const char* name) {
  auto it = index->names.find(KeyOf(type, name));
  Res* best = it == index->names.end() ? nullptr : it->second.first;
  uint32_t bestOrder = best ? it->second.order : UINT32_MAX;
  for (const Patterned& p : index->patterned)
    if (p.order < bestOrder && p.r->lnk.sub == type && ResNameMatch(name, nullptr, p.r->name)) {
      best = p.r;
      bestOrder = p.order;
    }
  return best;
}
