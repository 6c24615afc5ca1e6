// Stand-in online services: no modem runs; every call succeeds at
// once.
#include "core/mem.h"
#include "online/net_conninfo.h"
#include "online/online.h"

int NetInit() {
  // The client allocates through the engine's allocator.
  MemSetAllocatorSink(NetSetAllocator);
  NetInstallSensorHooks();
  *NetConnInfoRecord() = {};
  return 0;
}
int NetShutdown() { return 0; }
int ModemOp(ModemRequest*) { return 0; }
