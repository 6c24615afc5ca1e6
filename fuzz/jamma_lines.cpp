// The JAMMA driver's receive path on arbitrary bytes: line assembly (overlong, cut and bad lines),
// every handler in both switch tables, gun scan data, ticket reports and the dispensers' next
// lines, with the capture and echo paths on.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cabinet/jamma.h"
#include "cabinet/jamma_local.h"
#include "fuzz_support.h"

namespace {
uint8_t g_capture[64];
int Sink(int kind, intptr_t a1, intptr_t a2, intptr_t, intptr_t, intptr_t a5, intptr_t a6) {
  // Touch what the callback hands over, as a reader would.
  volatile int sum = kind;
  if ((kind & 0xFF) == JAMMA_CB_ECHO || (kind & 0xFF) == JAMMA_CB_CAPTURE || (kind & 0xFF) == JAMMA_CB_TEXT) {
    const char* p = reinterpret_cast<const char*>(a1);
    for (intptr_t i = 0; i < a2; i++) sum += p[i];
  }
  if ((kind & 0xFF) == JAMMA_CB_TRIGGER || (kind & 0xFF) == JAMMA_CB_POSITION) {
    const JammaSpotList* a = reinterpret_cast<const JammaSpotList*>(a5);
    const JammaSpotList* b = reinterpret_cast<const JammaSpotList*>(a6);
    for (int i = 0; i < a->count; i++) sum += a->xy[i][0];
    for (int i = 0; i < b->count; i++) sum += b->xy[i][1];
  }
  (void)sum;
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsup::PrivateRoot("jamma_lines");
  fuzzsup::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  JammaBoard* b = JammaBoardTestOpen(Sink);
  if (!b) return 0;
  uint8_t mode = data[0];
  JammaOp(JAMMAOP_TRACKBALL, mode & 1);
  JammaOp(JAMMAOP_ECHO, (mode >> 1) & 1);
  JammaOp(JAMMAOP_CAPTURE, (mode >> 2) & 1, intptr_t(g_capture), sizeof g_capture);
  JammaOp(JAMMAOP_GUN_REPORTS, 0, (mode >> 3) & 1);
  JammaOp(JAMMAOP_GUN_REPORTS, 1, (mode >> 4) & 1);
  JammaOp(JAMMAOP_TICKETS_ADD, 0, 1500);
  // Arbitrary piece sizes, as reads deliver them.
  size_t at = 1;
  while (at < size) {
    size_t n = 1 + data[at] % 97;
    if (n > size - at) n = size - at;
    JammaParseBytes(b, data + at, n);
    at += n;
    b->txFill = 0;
    JammaLoop();
  }
  uint32_t counts[32];
  int changed;
  JammaOp(JAMMAOP_COUNTERS | JAMMAOP_CLEAR_CHANGED, intptr_t(&changed), intptr_t(counts));
  JammaBoardTestClose();
  return 0;
}
