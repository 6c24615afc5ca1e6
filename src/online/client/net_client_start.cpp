// Start of the whole online client, in the order its parts depend on each other.
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"

int NetClientStart(const NetClientSetup* s) {
  if (!s) return NET_ENGINE_ARGS;
  NetResetRecordFormats();
  if (s->formats) NetAddRecordFormats(s->formatCount, s->formats);
  auto start = s->threads ? NetEngineInit : NetEngineSetUp;
  int rc = start(s->cacheDir, s->statsDir, s->dbHost, s->dbPort, s->dbCaPath, s->availability,
                 s->title, s->seed, s->seedLen);
  if (rc < 0) return rc;
  NetResetQueryTables();
  if (s->queries) NetAddQueryDefs(s->queryCount, s->queries);
  if (s->handlers) NetAddTypeHandlers(s->handlerCount, s->handlers);
  auto xfer = s->threads ? NetXferInit : NetXferSetUp;
  rc = xfer(s->fileHost ? s->fileHost : "", s->filePort, s->fileCaPath, s->downloadDir, s->statsDir,
            s->title, s->seed, s->seedLen, s->availability);
  if (rc < 0) return rc;
  // Kept messages that could not be stored would be lost in a crash: a queue that cannot
  // make its folder or key ends start-up too.
  return NetMsgQueueInit(s->messageDir, s->availability, s->seed, s->seedLen);
}
