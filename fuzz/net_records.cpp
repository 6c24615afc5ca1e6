// The online client's record files read from arbitrary bytes: payload records, results and
// messages one after another until the stream fails, every buffer they hand out freed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "online/client/net_client.h"

namespace {
enum { kInputMax = 1 << 16, kRecordsMax = 64 };

void FreeMsg(NetRequest* m) {
  if (m->kind == NET_KIND_QUERY) NetRequestDataFree((NetRequestData*)m->payload, 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kInputMax) return 0;
  int kind = data[0] % 3;
  FILE* f = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!f) return 0;
  NetRecordIo io;
  NetRecordIoPlain(&io, f);
  for (int i = 0; i < kRecordsMax; i++) {
    int rc;
    if (kind == 0) {
      NetRequestData d = {};
      rc = NetRequestDataRead(&d, &io);
      if (rc == NET_FILE_OK) NetPoolFree(d.data);
    } else if (kind == 1) {
      NetResult r = {};
      rc = NetResultRead(&r, &io);
      if (rc == NET_FILE_OK) {
        NetPoolFree(r.request.data);
        NetPoolFree(r.rows);
      }
    } else {
      NetRequest m = {};
      rc = NetMsgReadRecord(&m, &io);
      if (rc == NET_FILE_OK) FreeMsg(&m);
    }
    if (rc != NET_FILE_OK) break;
  }
  fclose(f);
  return 0;
}
