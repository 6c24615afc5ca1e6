// Host name, default gateway and interface information through ioctls on a datagram socket.
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/base/net.h"
#include "core/root.h"

namespace {

// An ifreq naming the interface; false for a null, empty or overlong name.
bool NameRequest(const char* ifName, struct ifreq* req) {
  memset(req, 0, sizeof *req);
  if (!ifName || !ifName[0] || strlen(ifName) >= sizeof req->ifr_name) return false;
  memcpy(req->ifr_name, ifName, strlen(ifName) + 1);
  return true;
}

// One ioctl on a fresh datagram socket; 0 or -1.
int InterfaceIoctl(unsigned long request, struct ifreq* req) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc = ioctl(fd, request, req);
  close(fd);
  return rc == 0 ? 0 : -1;
}

uint32_t AddressOf(const struct ifreq* req, bool mask) {
  const struct sockaddr* sa = mask ? &req->ifr_netmask : &req->ifr_addr;
  struct sockaddr_in in;
  memcpy(&in, sa, sizeof in);
  return in.sin_addr.s_addr;
}

bool ParseHex4(const char* field, unsigned b[4]) {
  return field && sscanf(field, "%2X%2X%2X%2X", &b[0], &b[1], &b[2], &b[3]) == 4;
}

bool AllZero(const unsigned b[4]) { return (b[0] | b[1] | b[2] | b[3]) == 0; }

// One route line: writes the gateway and name when it is a default route.
void RouteLine(char* line, char* gateway, int gatewaySize, char* ifName, int ifNameSize) {
  char* fields[8] = {};
  char* save = nullptr;
  int n = 0;
  for (char* f = strtok_r(line, "\t", &save); f && n < 8; f = strtok_r(nullptr, "\t", &save))
    fields[n++] = f;
  if (n < 8) return;
  unsigned dest[4], gw[4], mask[4];
  if (!ParseHex4(fields[1], dest) || !ParseHex4(fields[2], gw) || !ParseHex4(fields[7], mask))
    return;
  if (!AllZero(dest) || !AllZero(mask)) return;
  snprintf(gateway, (size_t)gatewaySize, "%u.%u.%u.%u", gw[3], gw[2], gw[1], gw[0]);
  snprintf(ifName, (size_t)ifNameSize, "%s", fields[0]);
}

}  // namespace

int NetGetHostName(char* buffer, int size) {
  if (!buffer || size < 1) return -1;
  if (gethostname(buffer, (size_t)size) != 0) {
    buffer[0] = '\0';
    return -1;
  }
  buffer[size - 1] = '\0';
  return 0;
}

int NetGetDefaultGateway(char* gateway, int gatewaySize, char* ifName, int ifNameSize) {
  if (!gateway || gatewaySize < 8 || !ifName || ifNameSize < 1) return -1;
  snprintf(gateway, (size_t)gatewaySize, "0.0.0.0");
  ifName[0] = '\0';
  char path[4096];
  if (SysProcPath("net/route", path, sizeof path) < 0) return -1;
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "Iface", 5) == 0) continue;
    line[strcspn(line, "\r\n")] = '\0';
    RouteLine(line, gateway, gatewaySize, ifName, ifNameSize);
  }
  fclose(f);
  return 0;
}

int NetIfGetAddress(const char* ifName, uint32_t* address, uint32_t* netmask) {
  if (address) *address = 0;
  if (netmask) *netmask = 0;
  struct ifreq req;
  if (!address || !netmask || !NameRequest(ifName, &req)) return -1;
  int rc = InterfaceIoctl(SIOCGIFADDR, &req);
  if (rc == 0) *address = AddressOf(&req, false);
  NameRequest(ifName, &req);
  if (InterfaceIoctl(SIOCGIFNETMASK, &req) == 0) *netmask = AddressOf(&req, true);
  return rc;
}

int NetIfLinkUp(const char* ifName) {
  struct ifreq req;
  if (!NameRequest(ifName, &req)) return -1;
  struct ethtool_value value = {ETHTOOL_GLINK, 0};
  req.ifr_data = (char*)&value;
  if (InterfaceIoctl(SIOCETHTOOL, &req) != 0) return -1;
  return value.data ? 1 : 0;
}

int NetIfGetMac(const char* ifName, char* text) {
  struct ifreq req;
  if (!text) return -1;
  text[0] = '\0';
  if (!NameRequest(ifName, &req) || InterfaceIoctl(SIOCGIFHWADDR, &req) != 0) return -1;
  const unsigned char* m = (const unsigned char*)req.ifr_hwaddr.sa_data;
  snprintf(text, 18, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return 0;
}
