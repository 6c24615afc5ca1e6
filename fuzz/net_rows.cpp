// Reply text into rows by the online client's record formats: in a fresh buffer and in a caller's
// one, with the text's buffer exactly as long as the input, then the rows walked back into an
// argument text and compared with themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "online/client/net_client.h"

namespace {
// The reply formats of this system, the single int32, and a slot that is empty.
const int kFormats[] = {4, 14, 17, 18, 20, 21, 24, 29, 22, 2, 26};
enum { kHead = 3, kMaxRowsMax = 4, kTextMax = 1 << 16, kArgText = 8192 };
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool tables = (NetLoadSystemTables(), true);
  (void)tables;
  if (size < kHead || size > kTextMax) return 0;
  int format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  int maxRows = data[1] % kMaxRowsMax;
  bool own = data[2] & 1;
  int len = (int)(size - kHead);
  char* text = (char*)malloc((size_t)len + 1);  // never empty, for malloc's sake
  memcpy(text, data + kHead, (size_t)len);
  const NetRecordFormat* f = NetRecordFormatGet(format);
  std::vector<uint8_t> buffer;
  void* rows = nullptr;
  if (own && maxRows > 0) {
    buffer.resize((size_t)maxRows * (size_t)f->size);
    rows = buffer.data();
  }
  int n = NetParseRows(format, maxRows, &rows, text, len);
  for (int i = 0; i < n; i++) {
    const uint8_t* row = (const uint8_t*)rows + (size_t)i * (size_t)f->size;
    char arg[kArgText];
    NetBuildArgText(format, row, f->size, arg, sizeof arg);
    NetCompareRecords(format, row, row);
  }
  if (rows && rows != buffer.data()) NetPoolFree(rows);
  free(text);
  return 0;
}
