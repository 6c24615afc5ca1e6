// The main-thread face of the online client: the message list that game, menu and scheduled code
// queue requests and downloads into, the kept messages' files that survive a restart, and the
// per-frame pump between the list and the two workers (query engine, file transfer).
// Every call here is made on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/base/bqueue.h"
#include "online/client/net_client.h"

enum {
  NET_MSG_LIST_MAX = 1024,
  NET_MSG_KEPT_MAX = 256,
  NET_MSG_TAKE_PER_PUMP = 20,
  NET_MSG_FORGET_SECONDS = 14400,  // a non-kept message nobody released is dropped after this
  NET_MSG_STORED_MAX = 999999,     // beyond this kept messages run from memory only
  NET_MSG_LOAD_TRIES = 5,          // an unreadable message file is deleted at this failure
  NET_MSG_PATH = 1024,
  NET_XFER_JOB_SIZE = 260,
  NET_XFER_QUEUE_ITEMS = 1024,
};

enum NetMsgResult {
  NET_MSG_OK = 0,
  NET_MSG_NULL_JOB = 1,
  NET_MSG_NO_MEMORY = 2,     // no memory for a copy, or the list refused the message
  NET_MSG_LIST_FULL = 3,     // the list is at its limit: a new non-kept message is refused
  NET_MSG_NO_RECORD = -1,    // no memory for the message itself
  NET_MSG_FOLDER = -1,       // queue init: the messages folder cannot be made
  NET_MSG_NAME = -2,         // queue init: the folder's name is too long
  NET_MSG_KEY = -6,          // queue init: the message files' key cannot be derived
};

// Clears the list and counters, makes the folder, counts its stored files, derives the files'
// key from the seed material. availability (may be null) answers whether online work may go on.
int NetMsgQueueInit(const char* folder, int (*availability)(), const void* seed, int seedLen);
// Frees every message of the list (tests and shutdown; the workers must be stopped).
void NetMsgQueueDiscard();

int NetQueueRequest(uint32_t* handle, int type, int lifetime, int maxRows, int len,
                    const void* payload, int timeout, int priority, int keep, NetReplyFn onReply,
                    NetDoneFn onDone);
int NetQueueWithRows(uint32_t* handle, int type, int len, const void* payload, int rowSize,
                     int rowCount, const void* rows, int timeout, NetReplyFn onReply,
                     NetDoneFn onDone);
int NetQueueDownload(uint32_t* handle, const void* job, int timeout, int priority, int keep,
                     NetReplyFn onReply, NetDoneFn onDone);
// Takes the payload (freed with the message when it is refused).
int NetMsgCreate(uint32_t* handle, int kind, int timeout, int priority, int keep, void* payload,
                 NetReplyFn onReply, NetDoneFn onDone);

int NetMsgState(const NetRequest* m);
int NetMsgRelease(NetRequest* m);
int NetMsgError(const NetRequest* m);
int NetMsgRowCount(const NetRequest* m);
const void* NetMsgRows(const NetRequest* m);
int NetMsgCopyRows(const NetRequest* m, void* buffer, int size);
int NetMsgType(const NetRequest* m);
time_t NetMsgResultTime(const NetRequest* m);
int NetMsgDownloadStatus(const NetRequest* m);

NetRequest* NetMsgFind(uint32_t handle);
int NetMsgStateByHandle(uint32_t handle);
int NetMsgReleaseByHandle(uint32_t handle);
int NetMsgErrorByHandle(uint32_t handle);
int NetMsgRowCountByHandle(uint32_t handle);
int NetMsgCopyRowsByHandle(uint32_t handle, void* buffer, int size);
const char* NetMsgReplyTextByHandle(uint32_t handle);
int NetMsgTypeByHandle(uint32_t handle);
time_t NetMsgResultTimeByHandle(uint32_t handle);
int NetMsgDownloadStatusByHandle(uint32_t handle);

void NetMsgDetachAll();
int NetMsgLoop();
void NetGetVersion(char* buffer, int size);

// The counts of the last pump and the running file counts (menus, tests).
struct NetMsgCounts {
  int total, kept, text, query, download;
  int active;  // not yet answered, cancelled or timed out
  int storedFiles;
  uint32_t nextId;
  uint32_t made;
};
void NetMsgGetCounts(NetMsgCounts* out);

// The transfer worker's two queues (its set-up: net_xfer.h).
BoundedQueue* NetXferInputQueue();
BoundedQueue* NetXferReplyQueue();

// The whole client: record formats, query engine, tables, transfers, message queue.
struct NetClientSetup {
  const char* messageDir;
  const char* cacheDir;
  const char* statsDir;
  const char* dbHost;
  int dbPort;
  const char* dbCaPath;
  const char* fileHost;
  int filePort;
  const char* fileCaPath;
  const char* title;
  const void* seed;
  int seedLen;
  const char* downloadDir;
  int (*availability)();
  int queryCount;
  const NetQueryDef* queries;
  int formatCount;
  const NetRecordFormat* formats;
  int handlerCount;
  const NetTypeHandler* handlers;
  int threads;  // 0: the engine is set up without its thread (tests run its rounds)
};
int NetClientStart(const NetClientSetup* setup);
