// Stand-in online services: no modem, server list or dispatcher runs; every call succeeds at
// once.
#include "core/mem.h"
#include "online/online.h"

int NetInit() {
  // The client allocates through the engine's allocator.
  MemSetAllocatorSink(NetSetAllocator);
  NetInstallSensorHooks();
  NetInstallDiagPageHooks();
  return 0;
}
int NetShutdown() { return 0; }
int DispatchInit() { return 0; }
int ModemOp(ModemRequest*) { return 0; }
int NetRefreshServers(int) { return 0; }
int NetDetectConnection() { return 0; }
