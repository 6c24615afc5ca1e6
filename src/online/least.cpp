// Stand-in online services: no dispatcher runs; its start succeeds at once.
#include "core/mem.h"
#include "online/links/modem.h"
#include "online/net_conninfo.h"
#include "online/online.h"

int NetInit() {
  // The client allocates through the engine's allocator.
  MemSetAllocatorSink(NetSetAllocator);
  NetInstallSensorHooks();
  *NetConnInfoRecord() = {};
  return NetModemStart();
}
int NetShutdown() {
  NetModemStop();
  return 0;
}
int DispatchInit() { return 0; }
