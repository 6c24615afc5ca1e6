// The cabinet's network link and its two servers: the active interface and connection type found
// at start-up, the operator's connection-details record, the eth0 link state, and the database and
// file server addresses resolved from the region's host names with the last ones kept on disk.
#pragma once
#include <cstdint>

#include "online/net_conninfo.h"

struct Proc;

enum NetConnType {
  NET_CONN_NONE = 0,
  NET_CONN_DIALUP = 1,
  NET_CONN_ETHERNET = 2,
  NET_CONN_CELLULAR = 3,
  NET_CONN_RAUSB0 = 4,
  NET_CONN_RA0 = 5,
  NET_CONN_WLAN0 = 6,
};

enum NetLinkState { NET_LINK_ERROR = -1, NET_LINK_DOWN = 0, NET_LINK_UP = 1 };

// Stored server addresses, three copies each.
#define NET_DB_SERVER_FILE "dbsrvr"
#define NET_FILE_SERVER_FILE "filesrvr"

// Fills the system record and the eth0 link state; the link-dependent cache lifetimes follow. 0.
int NetDetectConnection();
// The same steps on the caller's record; the system's connection type stays. 0; -1 null record.
int NetGetConnDetails(NetConnInfo* record, int* eth0Link);
int NetEth0LinkUp();
int NetEth0LinkState();
// Reads and clears the kernel message buffer and takes the eth0 state from its first link line.
void NetEth0LinkFromKernelLog();
// The scan itself: the state of the first "eth0: link down"/"eth0: link up" (any case) in the
// text, or the given state when none.
int NetEth0LinkScan(const char* text, int length, int state);

// Where the servers' host names come from: the region by default, a test's table otherwise.
struct NetServerSource {
  const char* dbHost;
  int dbPort;
  const char* fileHost;
  int filePort;
};
void NetSetServerSource(const NetServerSource* source);  // null: the region's

// 1 when an address changed (both stored files are then written again), else 0. Inside a
// process the look-up waits in its sleeps; without one the caller sleeps.
int NetRefreshServers(Proc* proc);
// The body of "UpdateServerInfoProc": a changed address moves the file transfer and the query
// engine to it.
void NetUpdateServerInfo(Proc* proc);
