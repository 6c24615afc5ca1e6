// Stand-in online services: no modem, server list or cabinet link runs; every call succeeds at
// once.
#include "core/mem.h"
#include "online/online.h"

int NetInit() {
  // The client allocates through the engine's allocator.
  MemSetAllocatorSink(NetSetAllocator);
  return 0;
}
int NetShutdown() { return 0; }
int DispatchInit() { return 0; }
int HardwareDataInit() { return 0; }
int ModemOp(ModemRequest*) { return 0; }
int NetRefreshServers(int) { return 0; }
int NetDetectConnection() { return 0; }
int NetCabLinkInit() { return 0; }
