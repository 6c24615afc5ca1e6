// The query statistics record: counters the engine thread writes and the message pump adds to,
// each an atomic word so that both threads and the menus that show them may touch it without a
// lock. On disk it is 22740 bytes of little-endian words in the order below, then their CRC-32.
#pragma once
#include <atomic>
#include <cstdint>

enum {
  NET_STATS_IDS = 512,
  NET_STATS_TIMINGS = 5,      // connect, send, receive, shutdown, whole exchange
  NET_STATS_FILE_SIZE = 22740,
};
enum { NET_TIMING_CONNECT, NET_TIMING_SEND, NET_TIMING_RECEIVE, NET_TIMING_SHUTDOWN, NET_TIMING_WHOLE };

typedef std::atomic<uint32_t> NetStatWord;
typedef std::atomic<uint64_t> NetStatTotal;

struct NetQueryStats {
  NetStatWord beginTime;
  NetStatWord reserved0[6];
  NetStatWord inputItems;      // the message pump's
  NetStatWord replyItems;      // the message pump's
  NetStatWord busy;
  NetStatWord finished;
  NetStatWord noConnection;    // class 2
  NetStatWord ioFailures;      // class 3
  NetStatWord serverErrors;    // classes 4 to 6
  NetStatWord connectionsMade; // divisor of the averages
  NetStatWord lastConnectTime;
  NetStatWord lastNoConnectionTime;
  NetStatWord lastSuccessTime;
  NetStatWord lastFailTime;
  NetStatWord idSuccesses[NET_STATS_IDS];
  NetStatWord connectionsOpen;
  NetStatWord connectionsMade2;
  NetStatWord connectionsLost;
  NetStatWord backoff;
  NetStatWord cooldownLeft;
  NetStatWord cooldownLeft2;
  NetStatWord bytesSent;
  NetStatWord bytesReceived;
  NetStatWord idBytesSent[NET_STATS_IDS];
  NetStatWord idBytesReceived[NET_STATS_IDS];
  NetStatWord cacheEntries;
  NetStatWord cacheBytes;
  NetStatWord folderFiles;
  NetStatWord folderBytes;
  NetStatWord reserved1[2];
  NetStatTotal timingTotalUs[NET_STATS_TIMINGS];
  NetStatTotal timingAverageUs[NET_STATS_TIMINGS];
  NetStatTotal idTotalUs[NET_STATS_IDS];
  NetStatTotal idAverageUs[NET_STATS_IDS];
  NetStatWord idDelivered[NET_STATS_IDS];     // the message pump's, from here on
  NetStatWord idLastDelivered[NET_STATS_IDS];
  NetStatWord idTotalAge[NET_STATS_IDS];
  NetStatWord idAverageAge[NET_STATS_IDS];
};

// The engine's record (also read by the pump and the menus).
NetQueryStats* NetEngineStats();

// Every word to zero.
void NetStatsClear(NetQueryStats* stats);
// The file image of the record, NET_STATS_FILE_SIZE bytes, and back.
void NetStatsEncode(const NetQueryStats* stats, uint8_t* out);
void NetStatsDecode(NetQueryStats* stats, const uint8_t* in);
// The statistics file at path (a path under the root): 0, or FileReadCrc's / FileWriteCrc's code. A file
// that is missing, short or damaged leaves the record cleared with its begin time set to now.
int NetStatsLoad(NetQueryStats* stats, const char* path, uint32_t now);
int NetStatsSave(const NetQueryStats* stats, const char* path);
