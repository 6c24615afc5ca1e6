// The active interface and connection type, the eth0 link state, and the two servers' addresses.
#include "online/links/netlink.h"

#include <strings.h>
#include <sys/klog.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "audits/aud_store.h"
#include "core/base/net.h"
#include "core/base/thread.h"
#include "core/loc.h"
#include "core/proc.h"
#include "online/client/net_engine.h"
#include "online/client/net_xfer.h"
#include "online/net_requests.h"

namespace {

// Probes the network interfaces into a connection record, follows the eth0 link state, and keeps
// the two server addresses current in the system record, on disk and in the clients that use them.
// One fill step serves both the system's record and a caller's. A server refresh resolves both
// hosts, compares the results with the system record, and saves and passes on addresses only when
// one differs. The remembered eth0 state is shared: detection and the kernel log scan write it,
// NetEth0LinkState reads it.
enum {
  kResolveBuffer = 32,
  kResolveInProgress = 2,
  kProcSleepUnits = 1,  // one 16 ms step of the process clock
  kMainSleepMs = 1,
  kKernelLogReadClear = 4,
  kKernelLogSize = 4096,
};

// Probed in this order; the first with a readable address is the link in use.
struct ProbedLink {
  const char* name;
  int type;
};
constexpr ProbedLink kProbed[] = {
    {"ppp0", NET_CONN_CELLULAR},
    {"rausb0", NET_CONN_RAUSB0},
    {"ra0", NET_CONN_RA0},
    {"wlan0", NET_CONN_WLAN0},
};
constexpr const char* kEthernet = "eth0";

// Indexed by connection type, so it must stay in step with NetConnType; types 4 to 6 give an empty
// description.
constexpr const char* kDescriptions[] = {
    "None", "Dial-up", "Ethernet (DSL/Cable Modem)", "Cellular", "", "", "",
};

struct LinkLine {
  const char* text;
  int state;
};
constexpr LinkLine kLinkLines[] = {
    {"eth0: link down", NET_LINK_DOWN},
    {"eth0: link up", NET_LINK_UP},
};

int gEth0Link = NET_LINK_ERROR;
// Borrowed, not copied: the table must outlive its use, as every refresh reads it again.
const NetServerSource* gSource = nullptr;

// Bounded copy that always ends the field.
void CopyField(char* dest, size_t size, const char* src) { snprintf(dest, size, "%s", src ? src : ""); }

// Without any readable address the record still says eth0 and Ethernet, with address and netmask
// 0.
void FillRecord(NetConnInfo* r, int* eth0Link) {
  r->address = 0;
  r->netmask = 0;
  const char* active = kEthernet;
  int type = NET_CONN_ETHERNET;
  bool found = false;
  for (const ProbedLink& link : kProbed) {
    uint32_t address = 0, netmask = 0;
    if (NetIfGetAddress(link.name, &address, &netmask) == 0) {
      r->address = address;
      r->netmask = netmask;
      active = link.name;
      type = link.type;
      found = true;
      break;
    }
  }
  if (!found) {
    uint32_t address = 0, netmask = 0;
    if (NetIfGetAddress(kEthernet, &address, &netmask) == 0) {
      r->address = address;
      r->netmask = netmask;
    }
  }
  CopyField(r->interfaceName, sizeof(r->interfaceName), active);
  NetGetHostName(r->machineName, sizeof(r->machineName));
  r->connectionType = type;
  CopyField(r->description, sizeof(r->description), kDescriptions[type]);
  *eth0Link = NetIfLinkUp(kEthernet);
  // On a cellular link routeInterface is left as the caller had it.
  if (type == NET_CONN_CELLULAR) {
    CopyField(r->gateway, sizeof(r->gateway), "N/A");
  } else {
    NetGetDefaultGateway(r->gateway, sizeof(r->gateway), r->routeInterface, sizeof(r->routeInterface));
  }
}

// The host's dotted address: the host itself when it starts with a digit, else its look-up,
// else the stored file. Empty when none gives one.
void ResolveServer(const char* host, const char* storedName, char* out, Proc* proc) {
  char address[kResolveBuffer] = {};
  // The cast keeps a negative char out of isdigit, whose argument must fit an unsigned char.
  if (host && isdigit((unsigned char)host[0])) {
    CopyField(address, sizeof(address), host);
  } else if (host && host[0]) {
    // Any result but "in progress" ends the wait; a failed look-up shows only as an address still
    // empty, which leads to the stored file.
    while (NetResolveHostAsync(host, address, sizeof(address)) == kResolveInProgress) {
      if (proc)
        ProcControl(proc, PROC_OP_SLEEP, kProcSleepUnits);
      else
        SleepMs(kMainSleepMs);
    }
  }
  if (!address[0]) {
    char stored[NET_CONN_ADDRESS_TEXT] = {};
    if (AudLoadNamedFile(storedName, stored, sizeof(stored), nullptr, nullptr) == 0) {
      stored[sizeof(stored) - 1] = 0;
      CopyField(address, sizeof(address), stored);
    }
  }
  // The record's field is 30 bytes: a longer text is cut there, never copied past it.
  CopyField(out, NET_CONN_ADDRESS_TEXT, address);
}

// Takes a changed address into the record. True when it changed.
bool TakeServer(const char* address, const char* host, int port, char* recAddress, char* recHost,
                int32_t* recPort) {
  // An empty address means nothing was found, so the last known server stays in the record.
  if (!address[0] || strncmp(address, recAddress, NET_CONN_ADDRESS_TEXT) == 0) return false;
  CopyField(recHost, NET_CONN_HOST_NAME, host);
  CopyField(recAddress, NET_CONN_ADDRESS_TEXT, address);
  *recPort = port;
  return true;
}

// Writes the whole zero-padded field, so the file's size does not depend on the text. An empty
// address never overwrites a stored one.
void SaveServer(const char* name, const char* address) {
  if (!address[0]) return;
  char bytes[NET_CONN_ADDRESS_TEXT] = {};
  CopyField(bytes, sizeof(bytes), address);
  AudSaveNamedFile(name, bytes, sizeof(bytes), nullptr, 0);
}

}  // namespace

int NetDetectConnection() {
  NetConnInfo* r = NetConnInfoRecord();
  FillRecord(r, &gEth0Link);
  NetSetLinkLifetimes(r->connectionType);
  return 0;
}

// The link state goes through a local, so this call leaves the remembered eth0 state alone.
int NetGetConnDetails(NetConnInfo* record, int* eth0Link) {
  if (!record) return -1;
  int link = NET_LINK_ERROR;
  FillRecord(record, &link);
  if (eth0Link) *eth0Link = link;
  return 0;
}

// Asks the interface now, while NetEth0LinkState gives the remembered state.
int NetEth0LinkUp() { return NetIfLinkUp(kEthernet); }
int NetEth0LinkState() { return gEth0Link; }

// The text needs no terminating NUL: a line is compared only where enough bytes remain. With 14
// bytes left, "eth0: link up" (13) is tried and "eth0: link down" (15) is not.
int NetEth0LinkScan(const char* text, int length, int state) {
  if (!text) return state;
  for (int at = 0; at < length; at++) {
    for (const LinkLine& line : kLinkLines) {
      int n = (int)strlen(line.text);
      if (length - at >= n && strncasecmp(text + at, line.text, n) == 0) return line.state;
    }
  }
  return state;
}

void NetEth0LinkFromKernelLog() {
  static char buffer[kKernelLogSize];
  int got = klogctl(kKernelLogReadClear, buffer, sizeof(buffer));
  // Passing the current state as the default keeps it when the log holds no link line.
  if (got > 0) gEth0Link = NetEth0LinkScan(buffer, got, gEth0Link);
}

void NetSetServerSource(const NetServerSource* source) { gSource = source; }

int NetRefreshServers(Proc* proc) {
  NetServerSource region = {localizationGetGamesHost(), localizationGetGamesPort(),
                            localizationGetFilesHost(), localizationGetFilesPort()};
  const NetServerSource& src = gSource ? *gSource : region;
  char dbAddress[NET_CONN_ADDRESS_TEXT] = {};
  char fileAddress[NET_CONN_ADDRESS_TEXT] = {};
  ResolveServer(src.dbHost, NET_DB_SERVER_FILE, dbAddress, proc);
  ResolveServer(src.fileHost, NET_FILE_SERVER_FILE, fileAddress, proc);
  NetConnInfo* r = NetConnInfoRecord();
  // Two separate calls, not one joined by ||, which would skip the file server whenever the
  // database server changed.
  bool dbChanged = TakeServer(dbAddress, src.dbHost, src.dbPort, r->dbAddress, r->dbHost, &r->dbPort);
  bool fileChanged =
      TakeServer(fileAddress, src.fileHost, src.filePort, r->fileAddress, r->fileHost, &r->filePort);
  if (!dbChanged && !fileChanged) return 0;
  SaveServer(NET_DB_SERVER_FILE, r->dbAddress);
  SaveServer(NET_FILE_SERVER_FILE, r->fileAddress);
  return 1;
}

void NetUpdateServerInfo(Proc* proc) {
  if (NetRefreshServers(proc) != 1) return;
  NetConnInfo* r = NetConnInfoRecord();
  NetXferSetServer(r->fileAddress, r->filePort);
  NetEngineSetServer(r->dbAddress, r->dbPort);
}
