// Subsystem 12, online services and connectivity: the module hooks of the chains, the modem
// request, the online client's start and the connection probe.
#pragma once
#include <cstddef>

#include "online/links/netlink.h"

int NetInit();
int NetShutdown();
int DispatchInit();
int HardwareDataInit();
// The game's and the menus' hooks onto telemetry, the input-activity audit and the linked
// cabinets' poll.
void NetInstallSensorHooks();
// The operator menus' online pages onto the client's figures and tasks.
void NetInstallDiagPageHooks();

#define MODEMOP_SETHANDLER 1
#define MODEMOP_SEND 2
struct ModemRequest {
  int op;
  const void* data;  // op 1: the reply handler (null: the online layer's own); op 2: the bytes
  int length;
};
int ModemOp(ModemRequest* request);

void NetSetAllocator(void* (*alloc)(size_t), void (*release)(void*));

// What start-up hands to the online client: its folders, the region's servers with their CA
// certificates, the seed material of its keys, whether online work may go on now, and the
// query, record format and type handler tables (null: this system's own).
struct NetQueryDef;
struct NetRecordFormat;
struct NetTypeHandler;
struct NetClientConfig {
  const char* messageDir;
  const char* queryCacheDir;
  const char* auditDir;
  const char* downloadDir;
  const char* unitName;
  void (*networkAvailable)(int available);
  const char* gamesHost;
  int gamesPort;
  const char* gamesCaPath;
  const char* filesHost;
  int filesPort;
  const char* filesCaPath;
  const void* seed;
  int seedLen;
  int (*mayWork)();
  int queryCount;
  const NetQueryDef* queries;
  int formatCount;
  const NetRecordFormat* formats;
  int handlerCount;
  const NetTypeHandler* handlers;
};
// Starts the client and installs its hooks into the audits, the game and the operator menus.
// Negative when the client could not start.
int NetClientInit(const NetClientConfig* config);
int NetCabLinkInit();
