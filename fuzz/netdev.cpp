// Any bytes as /proc/net/dev for both interfaces: no crash, and counters only when a line was
// found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "online/telemetry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    fuzzsup::QuietLog();
    return true;
  }();
  (void)quiet;
  for (const char* name : {"eth0", "ppp0"}) {
    uint32_t out[2] = {1, 1};
    int found = TelemetryParseNetDev(reinterpret_cast<const char*>(data), size, name, out);
    if (!found && (out[0] || out[1])) abort();
  }
  return 0;
}
