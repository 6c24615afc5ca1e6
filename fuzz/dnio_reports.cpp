// The board's input reports: a stream of reports of any length and kind decoded into the sample
// and the queue, with the getters and the output reports built after each.
#include <cstddef>
#include <cstdint>

#include "cabinet/dnio.h"

namespace {
int Sink(int, int, int) { return 0; }
int Drop(const uint8_t*, void*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DNIO_Init();
  for (int o = 0; o < DNIO_OBJECTS; o++) DNIO_SetCallback(o, Sink);
  // Each report: a length byte, then that many bytes (up to 80).
  size_t i = 0;
  while (i < size) {
    int n = data[i++] % 81;
    if (i + size_t(n) > size) n = int(size - i);
    DNIO_DecodeReport(data + i, n, int64_t(i));
    i += size_t(n);
    DNIO_SampleInput();
    DNIO_DispatchEvents();
    DNIO_AddTickets(DNIO_OBJ_DISPENSER1, 0);
    DNIO_GetValue(DNIO_OBJ_VERSION);
    int count, ms;
    DNIO_GetInputTimed(int(i % 19), &count, &ms);
    DNIO_BuildOutputs(Drop, nullptr);
  }
  return 0;
}
