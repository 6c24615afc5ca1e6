// The client's query table, type handler table and record format slots, the checks every format
// passes before a routine walks a record by it, and the comparison of two records.
#include <cmath>
#include <cstring>
#include <mutex>

#include "online/client/net_format_local.h"

const int kNetMemberSize[NET_FORMAT_BUILTIN] = {0, 1, 1, 2, 4, 4, 4, 4};

namespace {

NetQueryDef gQueries[NET_QUERY_SLOTS];
NetTypeHandler gHandlers[NET_QUERY_SLOTS];
NetRecordFormat gFormats[NET_FORMAT_SLOTS];
int gQueryCount = NET_REQ_FIRST_QUERY;
int gHandlerCount = NET_REQ_FIRST_QUERY;
int gFormatCount = NET_FORMAT_BUILTIN;
std::once_flag gFormatsOnce;

// The built-in slots: slot k is one member of kind k (slot 4, the reply of a single int32).
void BuildBuiltins() {
  for (int k = 0; k < NET_FORMAT_BUILTIN; k++) {
    memset(&gFormats[k], 0, sizeof gFormats[k]);
    gFormats[k].size = kNetMemberSize[k];
    if (k == NET_MEMBER_NONE) continue;
    gFormats[k].memberCount = 1;
    gFormats[k].members[0][0] = k;
    gFormats[k].members[0][1] = 1;
  }
}

void EnsureFormats() { std::call_once(gFormatsOnce, BuildBuiltins); }

// Bytes the members of a slot describe, or a NET_FMT_* code.
int DescribedBytes(int slot, int depth) {
  if (slot < 0 || slot >= NET_FORMAT_SLOTS) return NET_FMT_RANGE;
  if (depth > NET_FORMAT_DEPTH_MAX) return NET_FMT_BAD;
  const NetRecordFormat& f = gFormats[slot];
  if (f.size < 0 || f.memberCount < 0 || f.memberCount > NET_FORMAT_MEMBERS) return NET_FMT_BAD;
  int64_t bytes = 0;
  for (int i = 0; i < f.memberCount; i++) {
    int kind = f.members[i][0], count = f.members[i][1];
    if (kind < 0 || count < 0) return NET_FMT_BAD;
    int64_t one;
    if (kind < NET_FORMAT_BUILTIN) {
      one = kNetMemberSize[kind];
    } else {
      if (kind >= NET_FORMAT_SLOTS) return NET_FMT_BAD;
      int nested = DescribedBytes(kind, depth + 1);
      if (nested < 0) return NET_FMT_BAD;
      one = gFormats[kind].size;
    }
    bytes += one * count;
    if (bytes > f.size) return NET_FMT_BAD;
  }
  return (int)bytes;
}

int FieldCount(int slot) {
  const NetRecordFormat& f = gFormats[slot];
  int fields = 0;
  for (int i = 0; i < f.memberCount; i++) {
    int kind = f.members[i][0], count = f.members[i][1];
    if (count == 0 || kind == NET_MEMBER_NONE || kind == NET_MEMBER_PAD) continue;
    if (kind == NET_MEMBER_CHAR) fields += 1;
    else if (kind < NET_FORMAT_BUILTIN) fields += count;
    else fields += count * FieldCount(kind);  // each nested record takes its own fields
  }
  return fields;
}

int CompareFloat(const uint8_t* a, const uint8_t* b) {
  float x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  return std::isnan(x) || std::isnan(y) || x != y;
}

int Compare(int slot, const uint8_t* a, const uint8_t* b) {
  const NetRecordFormat& f = gFormats[slot];
  int at = 0;
  for (int i = 0; i < f.memberCount; i++) {
    int kind = f.members[i][0], count = f.members[i][1];
    if (kind >= NET_FORMAT_BUILTIN) {
      for (int n = 0; n < count; n++, at += gFormats[kind].size)
        if (Compare(kind, a + at, b + at)) return 1;
      continue;
    }
    int size = kNetMemberSize[kind];
    if (kind == NET_MEMBER_CHAR && count > 1) {
      if (strncmp((const char*)a + at, (const char*)b + at, (size_t)count) != 0) return 1;
    } else if (kind == NET_MEMBER_FLOAT) {
      for (int n = 0; n < count; n++)
        if (CompareFloat(a + at + n * size, b + at + n * size)) return 1;
    } else if (kind != NET_MEMBER_PAD && memcmp(a + at, b + at, (size_t)(size * count)) != 0) {
      return 1;
    }
    at += size * count;
  }
  return 0;
}

template <typename T>
int CopyInto(T* slots, int* used, int count, const T* table) {
  if (!table) return -1;
  int copied = 0;
  for (; copied < count && *used < NET_QUERY_SLOTS; copied++) slots[(*used)++] = table[copied];
  return copied;
}

}  // namespace

const NetRecordFormat* NetFormatChecked(int slot, int* code) {
  EnsureFormats();
  int rc = DescribedBytes(slot, 0);
  if (rc < 0) {
    *code = rc;
    return nullptr;
  }
  *code = 0;
  return &gFormats[slot];
}

void NetResetQueryTables() {
  memset(gQueries, 0, sizeof gQueries);
  memset(gHandlers, 0, sizeof gHandlers);
  gQueryCount = gHandlerCount = NET_REQ_FIRST_QUERY;
}

int NetAddQueryDefs(int count, const NetQueryDef* table) {
  return CopyInto(gQueries, &gQueryCount, count, table);
}

int NetAddTypeHandlers(int count, const NetTypeHandler* table) {
  return CopyInto(gHandlers, &gHandlerCount, count, table);
}

void NetResetRecordFormats() {
  EnsureFormats();
  memset(&gFormats[NET_FORMAT_BUILTIN], 0,
         sizeof(NetRecordFormat) * (NET_FORMAT_SLOTS - NET_FORMAT_BUILTIN));
  BuildBuiltins();
  gFormatCount = NET_FORMAT_BUILTIN;
}

int NetAddRecordFormats(int count, const NetRecordFormat* table) {
  EnsureFormats();
  if (!table) return -1;
  int copied = 0;
  for (; copied < count && gFormatCount < NET_FORMAT_SLOTS; copied++)
    gFormats[gFormatCount++] = table[copied];
  return copied;
}

const NetQueryDef* NetQueryDefGet(int id) {
  if (id < NET_REQ_FIRST_QUERY || id >= gQueryCount || !gQueries[id].procedure[0]) return nullptr;
  return &gQueries[id];
}

const NetTypeHandler* NetTypeHandlerGet(int id) {
  for (int i = NET_REQ_FIRST_QUERY; i < gHandlerCount; i++)
    if (gHandlers[i].id == id) return &gHandlers[i];
  return nullptr;
}

const NetRecordFormat* NetRecordFormatGet(int slot) {
  EnsureFormats();
  return slot >= 0 && slot < NET_FORMAT_SLOTS ? &gFormats[slot] : nullptr;
}

void NetLoadSystemTables() {
  NetResetQueryTables();
  NetResetRecordFormats();
  NetAddQueryDefs(kNetQueryDefCount, kNetQueryDefs);
  NetAddTypeHandlers(kNetTypeHandlerCount, kNetTypeHandlers);
  NetAddRecordFormats(kNetRecordFormatCount, kNetRecordFormats);
}

int NetFormatFieldCount(int format) {
  int code;
  if (!NetFormatChecked(format, &code)) return code;
  return FieldCount(format);
}

int NetCompareRecords(int format, const void* a, const void* b) {
  if (!a || !b) return NET_FMT_NULL;
  int code;
  if (!NetFormatChecked(format, &code)) return code;
  return Compare(format, (const uint8_t*)a, (const uint8_t*)b);
}
