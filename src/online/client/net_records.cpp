// Making, copying and freeing the typed payload and the result. Every block comes from the
// client pool, and a failed copy frees what it had made.
#include <cstring>

#include "core/base/crc32.h"
#include "online/client/net_client.h"

namespace {

// An owned copy of len bytes, or the caller's bytes. Null data or len <= 0 give null.
int CopyBytes(const void* src, int len, int copy, void** out) {
  *out = nullptr;
  if (!src || len <= 0) return 0;
  // The record then borrows the caller's bytes, which must stay valid for as long as the record
  // uses them.
  if (!copy) {
    *out = const_cast<void*>(src);
    return 0;
  }
  void* p = NetPoolAlloc((size_t)len);
  if (!p) return -1;
  memcpy(p, src, (size_t)len);
  *out = p;
  return 0;
}

uint32_t CrcOf(const void* data, int64_t len) {
  return data && len > 0 ? Crc32(data, (size_t)len) : 0;
}

// Zero unless both are positive, so two negative values do not multiply into a believable size.
int64_t RowBytes(int rowSize, int rowCount) {
  return rowSize > 0 && rowCount > 0 ? (int64_t)rowSize * rowCount : 0;
}

}  // namespace

int NetRequestDataCreate(NetRequestData** out, int type, int lifetime, int maxRows, int len,
                         const void* data, int copy) {
  if (!out) return NET_REC_NULL;
  *out = nullptr;
  NetRequestData* r = (NetRequestData*)NetPoolAlloc(sizeof *r);
  if (!r) return NET_REC_NO_MEMORY;
  r->type = type;
  r->lifetime = lifetime;
  r->maxRows = maxRows;
  // Without data the length is stored as 0, so len and data agree for later copies and for the
  // file writer.
  r->len = len > 0 && data ? len : 0;
  if (CopyBytes(data, r->len, copy, &r->data) != 0) {
    NetPoolFree(r);
    return NET_REC_COPY_FAILED;
  }
  r->crc = CrcOf(r->data, r->len);
  *out = r;
  return 0;
}

// Builds the copy in a local and assigns it last, so a failure leaves dst unchanged. On success
// dst is overwritten without freeing what it held, and crc is carried over, not computed again.
int NetRequestDataCopy(const NetRequestData* source, NetRequestData* dst, int copy) {
  if (!source || !dst) return NET_REC_NULL;
  NetRequestData r = *source;
  if (CopyBytes(source->data, source->len, copy, &r.data) != 0) return NET_REC_COPY_FAILED;
  if (!r.data) r.len = 0;
  *dst = r;
  return 0;
}

int NetRequestDataClone(NetRequestData** out, const NetRequestData* source, int copy) {
  if (!out) return NET_REC_NULL;
  *out = nullptr;
  if (!source) return NET_REC_NULL;
  NetRequestData* r = (NetRequestData*)NetPoolAlloc(sizeof *r);
  if (!r) return NET_REC_NO_MEMORY;
  if (NetRequestDataCopy(source, r, copy) != 0) {
    NetPoolFree(r);
    return NET_REC_COPY_FAILED;
  }
  *out = r;
  return 0;
}

// Pass freePayload only when the record owns its data, as it does when made with copy set;
// borrowed bytes stay with their owner.
void NetRequestDataFree(NetRequestData* record, int freePayload) {
  if (!record) return;
  if (freePayload) NetPoolFree(record->data);
  NetPoolFree(record);
}

int NetResultCreate(NetResult** out, const NetRequestData* request, int copyRequest, time_t time,
                    int resultClass, int rowSize, int rowCount, const void* rows, int copyRows) {
  if (!out) return NET_REC_NULL;
  *out = nullptr;
  NetResult* r = (NetResult*)NetPoolAlloc(sizeof *r);
  if (!r) return NET_REC_NO_MEMORY;
  // Clearing gives an empty request when none is passed, and onDisk 0.
  memset(r, 0, sizeof *r);
  if (request && NetRequestDataCopy(request, &r->request, copyRequest) != 0) {
    NetPoolFree(r);
    return NET_REC_COPY_FAILED;
  }
  r->time = time;
  r->resultClass = resultClass;
  r->rowSize = rowSize;
  r->rowCount = rowCount;
  int64_t bytes = RowBytes(rowSize, rowCount);
  // The size is checked before the cast to int: 70000 rows of 40000 bytes are 2800000000, above
  // the limit of 2147483647.
  if (bytes > INT32_MAX || CopyBytes(rows, (int)bytes, copyRows, &r->rows) != 0) {
    // A borrowed payload still belongs to the caller, so only a copied one is freed.
    if (copyRequest) NetPoolFree(r->request.data);
    NetPoolFree(r);
    return NET_REC_ROWS_FAILED;
  }
  r->rowsCrc = CrcOf(r->rows, bytes);
  *out = r;
  return 0;
}

int NetResultClone(NetResult** out, const NetResult* result, int copy) {
  if (!out) return NET_REC_NULL;
  *out = nullptr;
  if (!result) return NET_REC_NULL;
  NetResult* r = nullptr;
  int rc = NetResultCreate(&r, &result->request, copy, result->time, result->resultClass,
                           result->rowSize, result->rowCount, result->rows, copy);
  if (rc != 0) return rc;
  // NetResultCreate left onDisk at 0 and computed a new rowsCrc; the clone takes both from the
  // source, so it keeps the CRC recorded there.
  r->onDisk = result->onDisk;
  r->rowsCrc = result->rowsCrc;
  *out = r;
  return 0;
}

void NetResultFree(NetResult* result, int freePayload, int freeRows) {
  if (!result) return;
  if (freePayload) NetPoolFree(result->request.data);
  if (freeRows) NetPoolFree(result->rows);
  NetPoolFree(result);
}
