// Any bytes as a driver's scan result stream (after four bytes that choose the range the walk
// reads it with): the walk keeps at most 64 cells and every text of the table inside its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <iwlib.h>

#include "online/links/wifi.h"
#include "online/links/wifi_local.h"

namespace {

enum { kHeader = 4, kChannels = 14 };

template <size_t N>
void Terminated(const char (&field)[N]) {
  if (!memchr(field, '\0', N)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  struct iw_range range{};
  const int hasRange = data[0] & 1;
  range.max_qual.qual = data[1];
  range.max_qual.level = data[2];
  range.we_version_compiled = data[3];
  range.num_frequency = (data[0] >> 1) % (kChannels + 1);
  for (int k = 0; k < range.num_frequency; k++) {
    range.freq[k].i = uint8_t(k + 1);
    iw_float2freq(2.412e9 + 5e6 * k, &range.freq[k]);
  }
  // The stream in a buffer of its own size, so a read past it is the sanitizer's to find.
  size_t n = size - kHeader;
  uint8_t* copy = static_cast<uint8_t*>(malloc(n ? n : 1));
  memcpy(copy, data + kHeader, n);
  static WifiInfo table[WIFI_SCAN_MAX];
  int count = WifiScanWalk(copy, int(n), data[3], &range, hasRange, table);
  if (count < 0 || count > WIFI_SCAN_MAX) abort();
  for (const WifiInfo& e : table) {
    Terminated(e.essid);
    Terminated(e.accessPoint);
    Terminated(e.mode);
    Terminated(e.channel);
    Terminated(e.quality);
    Terminated(e.signal);
    if (strlen(e.essid) > WIFI_ESSID_MAX) abort();
  }
  free(copy);
  return 0;
}
