// The online layer's start and stop: the connection record, the menus' and sensors' hooks, and
// the modem with its own hooks.
#include "core/mem.h"
#include "online/links/modem.h"
#include "online/net_conninfo.h"
#include "online/online.h"

int NetInit() {
  // The client allocates through the engine's allocator.
  MemSetAllocatorSink(NetSetAllocator);
  NetInstallSensorHooks();
  NetInstallDiagPageHooks();
  *NetConnInfoRecord() = {};
  // The modem's poll and hand-back go in with the modem, whether or not the client starts.
  NetInstallModemHooks();
  return NetModemStart();
}
int NetShutdown() {
  NetModemStop();
  return 0;
}
