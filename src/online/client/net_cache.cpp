// The result cache's memory level: at most one answer per request, oldest added first, trimmed
// by age and then by order when it holds too many entries or bytes. The engine thread owns it.
#include <cstring>

#include "core/base/dlist.h"
#include "online/client/net_client.h"

namespace {

enum {
  kEntryBytes = 76,            // counted per entry beside its payload and rows
  kMemoryEntriesMax = 2000,
  kMemoryBytesMax = 5000000,
  kAgeLimit = 4838400,         // 56 days
  kAgePasses = 7,
  kOrderRemovals = 20,
};

DList gList;
bool gListReady = false;
int64_t gBytes = 0;

DList* List() {
  if (!gListReady) {
    DListInit(&gList);
    DListSetAllocator(&gList, NetPoolAlloc, NetPoolFree);
    gListReady = true;
  }
  return &gList;
}

int64_t EntryBytes(const NetResult* r) {
  int64_t rows = r->rowSize > 0 && r->rowCount > 0 ? (int64_t)r->rowSize * r->rowCount : 0;
  return kEntryBytes + (r->request.len > 0 ? r->request.len : 0) + rows;
}

NetResult* Entry(DListNode* n) { return (NetResult*)n->data; }

DListNode* FindNode(const NetRequestData* request) {
  if (!request) return nullptr;
  for (DListNode* n = List()->first; n; n = n->next)
    if (NetRequestEqual(&Entry(n)->request, request) == 0) return n;
  return nullptr;
}

void RemoveNode(DListNode* n) {
  NetResult* r = Entry(n);
  gBytes -= EntryBytes(r);
  DListFreeNode(DListUnlink(List(), n));
  NetResultFree(r, 1, 1);
}

bool OverLimits() { return List()->count > kMemoryEntriesMax || gBytes > kMemoryBytesMax; }

// Bytes compared as text: up to the first NUL within the length.
int TextEqual(const NetRequestData* a, const NetRequestData* b) {
  size_t la = a->data ? strnlen((const char*)a->data, (size_t)a->len) : 0;
  size_t lb = b->data ? strnlen((const char*)b->data, (size_t)b->len) : 0;
  return la == lb && (la == 0 || memcmp(a->data, b->data, la) == 0);
}

int BytesEqual(const NetRequestData* a, const NetRequestData* b) {
  int la = a->data ? a->len : 0, lb = b->data ? b->len : 0;
  return la == lb && (la <= 0 || memcmp(a->data, b->data, (size_t)la) == 0);
}

}  // namespace

int NetRequestEqual(const NetRequestData* a, const NetRequestData* b) {
  if (!a || !b || a->type != b->type) return -1;
  if (a->type == NET_REQ_RAW) return TextEqual(a, b) ? 0 : -1;
  const NetQueryDef* def = NetQueryDefGet(a->type);
  const NetRecordFormat* f = def ? NetRecordFormatGet(def->requestFormat) : nullptr;
  if (!f || f->memberCount == 0) return def ? 0 : (BytesEqual(a, b) ? 0 : -1);
  // Payloads shorter than a record cannot be walked by the format: they match byte for byte.
  if (!a->data || !b->data || a->len < f->size || b->len < f->size)
    return BytesEqual(a, b) ? 0 : -1;
  return NetCompareRecords(def->requestFormat, a->data, b->data) == 0 ? 0 : -1;
}

int NetCacheStore(NetResult* result) {
  if (!result) return 0;
  if (result->resultClass != NET_CLASS_ROWS || result->request.lifetime <= 0) {
    NetResultFree(result, 1, 1);
    return 0;
  }
  DListNode* old = FindNode(&result->request);
  if (old) {
    NetResult* prev = Entry(old);
    if (result->time <= 0) result->time = prev->time;
    gBytes += EntryBytes(result) - EntryBytes(prev);
    old->data = result;
    NetResultFree(prev, 1, 1);
    return 0;
  }
  if (!DListPushBack(List(), result, 0)) {
    NetResultFree(result, 1, 1);
    return -1;
  }
  gBytes += EntryBytes(result);
  return 0;
}

NetResult* NetCacheLookup(const NetRequestData* request) {
  DListNode* n = FindNode(request);
  NetResult* copy = nullptr;
  if (n) NetResultClone(&copy, Entry(n), 1);
  return copy;
}

int NetCacheRemove(const NetRequestData* request) {
  DListNode* n = FindNode(request);
  if (!n) return 0;
  RemoveNode(n);
  return 1;
}

void NetCacheTrimMemory() {
  time_t now = NetNow();
  int64_t limit = kAgeLimit;
  for (int pass = 0; pass < kAgePasses && OverLimits(); pass++, limit /= 2) {
    for (DListNode* n = List()->first; n;) {
      DListNode* next = n->next;
      if (Entry(n)->time <= now - limit) RemoveNode(n);
      n = next;
    }
  }
  for (int i = 0; i < kOrderRemovals && OverLimits() && List()->first; i++)
    RemoveNode(List()->first);
}

int NetCacheClearMemory() {
  int freed = 0;
  while (List()->first) {
    RemoveNode(List()->first);
    freed++;
  }
  gBytes = 0;
  return freed;
}

int NetCacheMemoryCount() { return List()->count; }
int64_t NetCacheMemoryBytes() { return gBytes; }

// Every memory entry not yet on disk, while the disk may be used: its request's older files go
// first, so the folder keeps one answer per request.
int NetCacheFlush() {
  enum { kFlushFilesMax = 10 };
  int written = 0;
  for (DListNode* n = List()->first; n && written < kFlushFilesMax; n = n->next) {
    NetResult* r = Entry(n);
    if (r->onDisk) continue;
    if (!NetCacheDiskAvailable()) break;
    NetCacheDeleteAll(&r->request);
    if (NetCacheWriteFile(r) != NET_FILE_OK) continue;
    r->onDisk = 1;
    written++;
  }
  return written;
}
