// Camera traffic of any bytes, framed into packets and each accepted packet decoded; the first
// byte picks the firmware kind.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gunshell/tracker/tracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static std::unique_ptr<CmgrFramer> framer(new CmgrFramer);
  static std::unique_ptr<CmgrReport> report(new CmgrReport);
  CmgrFramerReset(framer.get());
  int kind = data[0] & 1;
  for (size_t i = 1; i < size; i++) {
    if (CmgrFramerPush(framer.get(), data[i]) != CMGR_FRAME_PACKET) continue;
    if (cmgr_decode_report(framer->buf, framer->len, kind, report.get()) == 0 && report->letter == 'X' &&
        (report->spotCount < 0 || report->spotCount > CMGR_SPOTS))
      __builtin_trap();
    CmgrFramerReset(framer.get());
  }
  return 0;
}
