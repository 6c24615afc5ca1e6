// Group tables (a hash table whose entries each own a settings table) and their files.
#include <cstdio>
#include <cstring>

#include "core/base/bstr.h"
#include "core/base/file.h"
#include "core/base/file_local.h"
#include "core/base/settings.h"

namespace {

HashTable* InnerOf(void* data, int size) {
  return (data && size == (int)sizeof(HashTable)) ? (HashTable*)data : nullptr;
}

// Stores a fresh inner header (the outer table's bucket count and hooks) under the group key.
// 0, or the failing code.
template <typename Store>
int NewGroup(HashTable* outer, Store store) {
  if (!outer->buckets) return -1;
  HashTable inner;
  if (HashInit(&inner, outer->bucketCount, outer->hooks.alloc, outer->hooks.free) != 0) {
    HashFree(&inner);
    return -2;
  }
  int rc = store(&inner);
  if (rc != 0) HashFree(&inner);
  return rc;
}

HashTable* GroupByName(HashTable* outer, const char* group, int* err) {
  HashTable* inner = HashGroupTable(outer, group);
  if (inner) return inner;
  *err = NewGroup(outer, [&](HashTable* t) { return HashSetName(outer, group, t, sizeof *t); });
  return *err == 0 ? HashGroupTable(outer, group) : nullptr;
}

HashTable* GroupById(HashTable* outer, uint32_t group, int* err) {
  HashTable* inner = HashGroupTableInt(outer, group);
  if (inner) return inner;
  *err = NewGroup(outer, [&](HashTable* t) { return HashSetInt(outer, group, t, sizeof *t); });
  return *err == 0 ? HashGroupTableInt(outer, group) : nullptr;
}

int FreeInner(HashEntry* e, void* user) {
  HashTable* inner = InnerOf(e->data, e->size);
  if (inner) HashFree(inner);
  (void)user;
  return 0;
}

int CountInner(HashEntry* e, void* user) {
  HashTable* inner = InnerOf(e->data, e->size);
  if (inner) *(int*)user += HashCount(inner);
  return 0;
}

// After a key left a group: an emptied group goes too.
template <typename RemoveOuter>
int DropIfEmpty(HashTable* inner, RemoveOuter removeOuter) {
  if (HashCount(inner) > 0) return 0;
  HashFree(inner);
  removeOuter();
  return 0;
}

struct GroupLoad {
  HashTable* outer;
  const char* nameSep;
};

int LoadEntry(HashEntry* e, void* user) {
  GroupLoad* g = (GroupLoad*)user;
  if (!e->name || !e->data) return 0;
  char name[128];
  char value[128];
  name[0] = value[0] = '\0';
  TextSplitAt((const char*)e->data, g->nameSep, name, sizeof name, value, sizeof value);
  if (name[0]) HashGroupSetString(g->outer, e->name, name, value);
  return 0;
}

struct GroupWrite {
  FILE* f;
  const char* groupSep;
  const char* nameSep;
  const char* group;
  int lines;
};

int WriteInnerEntry(HashEntry* e, void* user) {
  GroupWrite* w = (GroupWrite*)user;
  if (!e->name || !e->data) return 0;
  fprintf(w->f, "%s%s%s%s%s\r\n", w->group, w->groupSep, e->name, w->nameSep,
          (const char*)e->data);
  w->lines++;
  return 0;
}

int WriteGroup(HashEntry* e, void* user) {
  GroupWrite* w = (GroupWrite*)user;
  HashTable* inner = InnerOf(e->data, e->size);
  if (!e->name || !inner) return 0;
  w->group = e->name;
  HashForEach(inner, WriteInnerEntry, w);
  return 0;
}

}  // namespace

HashTable* HashGroupTableInt(const HashTable* outer, uint32_t group) {
  int size = 0;
  void* data = HashGetInt(outer, group, &size);
  return InnerOf(data, size);
}

HashTable* HashGroupTable(const HashTable* outer, const char* group) {
  if (!outer || !group) return nullptr;
  int size = 0;
  void* data = HashGetName(outer, group, &size);
  return InnerOf(data, size);
}

int HashGroupSetInt(HashTable* outer, uint32_t group, uint32_t key, const void* data, int size) {
  if (!outer) return -1;
  int err = -1;
  HashTable* inner = GroupById(outer, group, &err);
  return inner ? HashSetInt(inner, key, data, size) : err;
}

int HashGroupSetName(HashTable* outer, const char* group, const char* name, const void* data,
                     int size) {
  if (!outer || !group || !name) return -1;
  int err = -1;
  HashTable* inner = GroupByName(outer, group, &err);
  return inner ? HashSetName(inner, name, data, size) : err;
}

int HashGroupSetString(HashTable* outer, const char* group, const char* name, const char* text) {
  if (!outer || !group || !name || !text) return -1;
  int err = -1;
  HashTable* inner = GroupByName(outer, group, &err);
  return inner ? HashSetString(inner, name, text) : err;
}

HashEntry* HashGroupFindInt(const HashTable* outer, uint32_t group, uint32_t key) {
  return HashFindInt(HashGroupTableInt(outer, group), key);
}

HashEntry* HashGroupFindName(const HashTable* outer, const char* group, const char* name) {
  HashTable* inner = HashGroupTable(outer, group);
  return inner ? HashFindName(inner, name) : nullptr;
}

void* HashGroupGetInt(const HashTable* outer, uint32_t group, uint32_t key, int* size) {
  HashTable* inner = HashGroupTableInt(outer, group);
  return inner ? HashGetInt(inner, key, size) : nullptr;
}

void* HashGroupGetName(const HashTable* outer, const char* group, const char* name, int* size) {
  HashTable* inner = HashGroupTable(outer, group);
  return inner ? HashGetName(inner, name, size) : nullptr;
}

const char* HashGroupGetString(const HashTable* outer, const char* group, const char* name) {
  HashTable* inner = HashGroupTable(outer, group);
  return inner ? HashGetString(inner, name) : nullptr;
}

int HashGroupRemoveInt(HashTable* outer, uint32_t group, uint32_t key) {
  if (!outer) return -1;
  HashTable* inner = HashGroupTableInt(outer, group);
  if (!inner) return -2;
  HashRemoveInt(inner, key);
  return DropIfEmpty(inner, [&] { HashRemoveInt(outer, group); });
}

int HashGroupRemoveName(HashTable* outer, const char* group, const char* name) {
  if (!outer || !group || !name) return -1;
  HashTable* inner = HashGroupTable(outer, group);
  if (!inner) return -2;
  HashRemoveName(inner, name);
  return DropIfEmpty(inner, [&] { HashRemoveName(outer, group); });
}

int HashGroupRemoveAllInt(HashTable* outer, uint32_t group) {
  if (!outer) return -1;
  HashTable* inner = HashGroupTableInt(outer, group);
  if (!inner) return -2;
  HashFree(inner);
  HashRemoveInt(outer, group);
  return 0;
}

int HashGroupRemoveAllName(HashTable* outer, const char* group) {
  if (!outer || !group) return -1;
  HashTable* inner = HashGroupTable(outer, group);
  if (!inner) return -2;
  HashFree(inner);
  HashRemoveName(outer, group);
  return 0;
}

int HashGroupFree(HashTable* outer) {
  if (!outer) return -1;
  HashForEach(outer, FreeInner, nullptr);
  HashFree(outer);
  return 0;
}

int HashGroupCount(const HashTable* outer) {
  if (!outer) return -1;
  int total = 0;
  HashForEach((HashTable*)outer, CountInner, &total);
  return total;
}

int CfgGroupLoad(HashTable* outer, const char* path, const char* groupSep, const char* nameSep,
                 const char* comment, AllocFn alloc, FreeFn fr) {
  if (!outer || !path) return -1;
  if (!outer->buckets && HashInit(outer, 256, alloc, fr) != 0) return -3;
  void* buf = nullptr;
  int length = 0;
  if (FileReadAll(path, &buf, &length, alloc, fr, 1) != 0) return -1;
  // Every line stays, in file order, so a later line for the same group and name wins below.
  HashTable lines;
  int rc = HashInit(&lines, 256, alloc, fr) == 0 ? 0 : -3;
  if (rc == 0) {
    HashSetFlags(&lines, HASH_DUPLICATES);
    rc = CfgParseText(&lines, (const char*)buf, groupSep ? groupSep : ",", comment, alloc, fr);
  }
  AllocFreeWith(fr, buf);
  if (rc >= 0) {
    GroupLoad g = {outer, nameSep ? nameSep : ","};
    HashForEach(&lines, LoadEntry, &g);
    rc = 0;
  }
  HashFree(&lines);
  return rc;
}

int CfgGroupWrite(const HashTable* outer, const char* path, const char* groupSep,
                  const char* nameSep) {
  if (!outer || !path) return -1;
  FILE* f = FileOpenRooted(path, "wb");
  if (!f) return -1;
  GroupWrite w = {f, groupSep ? groupSep : ",", nameSep ? nameSep : ",", nullptr, 0};
  HashForEach((HashTable*)outer, WriteGroup, &w);
  int failed = ferror(f);
  if (fclose(f) != 0 || failed) return -1;
  return w.lines;
}

int CfgGroupGetInt(const HashTable* outer, const char* group, const char* name, int def) {
  return CfgGetInt(HashGroupTable(outer, group), name, def);
}

float CfgGroupGetFloat(const HashTable* outer, const char* group, const char* name, float def) {
  return CfgGetFloat(HashGroupTable(outer, group), name, def);
}

const char* CfgGroupGetString(const HashTable* outer, const char* group, const char* name,
                              const char* def) {
  return CfgGetString(HashGroupTable(outer, group), name, def);
}

int CfgGroupSetInt(HashTable* outer, const char* group, const char* name, int value) {
  if (!outer || !group || !name) return -1;
  HashTable* inner = HashGroupTable(outer, group);
  if (inner) return CfgSetInt(inner, name, value);
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return HashGroupSetString(outer, group, name, text);
}

int CfgGroupSetFloat(HashTable* outer, const char* group, const char* name, float value) {
  if (!outer || !group || !name) return -1;
  HashTable* inner = HashGroupTable(outer, group);
  if (inner) return CfgSetFloat(inner, name, value);
  char text[64];
  snprintf(text, sizeof text, "%f", (double)value);
  return HashGroupSetString(outer, group, name, text);
}
