// Subsystem 12, online services and connectivity: the module hooks of the chains, the modem
// request, the online client's start and the connection probe.
#pragma once
#include <cstddef>

int NetInit();
int NetShutdown();
int DispatchInit();
int HardwareDataInit();

#define MODEMOP_SETHANDLER 1
#define MODEMOP_SEND 2
struct ModemRequest {
  int op;
  const void* data;  // op 1: the reply handler (null: the online layer's own); op 2: the bytes
  int length;
};
int ModemOp(ModemRequest* request);

int NetRefreshServers(int arg);
int NetDetectConnection();
void NetSetAllocator(void* (*alloc)(size_t), void (*release)(void*));

// What start-up hands to the online client.
struct NetClientConfig {
  const char* messageDir;
  const char* queryCacheDir;
  const char* auditDir;
  const char* downloadDir;
  const char* unitName;
  void (*networkAvailable)(int available);
};
int NetClientInit(const NetClientConfig* config);
int NetCabLinkInit();
