// Wireless Extensions requests: the kernel's control socket, or the simulated adapter's socket.
#include "online/links/wifi_seam.h"

#include <errno.h>
#include <iwlib.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/root.h"

namespace {

constexpr char kSimDir[] = "/dev/wifisim/";
enum { kAnswerWaitS = 2 };

static_assert(sizeof(union iwreq_data) == WIFI_SIM_VALUE, "the answer carries one iwreq value");

bool SimActive() {
  char dir[4096];
  if (SysRootPath(kSimDir, dir, sizeof dir) < 0) return false;
  struct stat st;
  return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// Requests whose value is an iw_point onto the caller's buffer.
bool PointerRequest(unsigned long request) {
  switch (request) {
    case SIOCGIWESSID: case SIOCSIWESSID: case SIOCGIWRANGE: case SIOCGIWSCAN: case SIOCSIWSCAN:
    case SIOCGIWSTATS: case SIOCGIWAPLIST: case SIOCGIWNICKN: return true;
    default: return false;
  }
}

// The bytes of one unit of an iw_point's length: the access-point list counts addresses with
// their statistics, everything else bytes.
size_t TokenSize(unsigned long request) {
  return request == SIOCGIWAPLIST ? sizeof(struct sockaddr) + sizeof(struct iw_quality) : 1;
}

// One round trip to the adapter's socket: 0 or a negative errno value; the answer's header in
// *answer and its data (cut at capacity) in out.
int SimCall(const char* ifname, const WifiSimRequest& req, const void* data, void* out,
            WifiSimAnswer* answer) {
  char rel[64], path[4096];
  snprintf(rel, sizeof rel, "%s%.*s", kSimDir, int(WIFI_SIM_IFNAME - 1), ifname);
  if (SysRootPath(rel, path, sizeof path) < 0) return -ENAMETOOLONG;
  struct sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (strlen(path) >= sizeof addr.sun_path) return -ENAMETOOLONG;
  memcpy(addr.sun_path, path, strlen(path) + 1);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -EIO;
  struct timeval tv{kAnswerWaitS, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
    close(fd);
    return -ENODEV;  // no adapter of that name
  }
  std::vector<uint8_t> packet(sizeof req + req.length);
  memcpy(packet.data(), &req, sizeof req);
  if (req.length) memcpy(packet.data() + sizeof req, data, req.length);
  int rc = -EIO;
  if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == ssize_t(packet.size())) {
    packet.assign(sizeof *answer + WIFI_SIM_DATA_MAX, 0);
    ssize_t n = recv(fd, packet.data(), packet.size(), 0);
    if (n >= ssize_t(sizeof *answer)) {
      memcpy(answer, packet.data(), sizeof *answer);
      size_t got = size_t(n) - sizeof *answer;
      if (answer->error == 0) {
        // Never more than the caller's room, whatever the length claims.
        size_t keep = std::min<size_t>(got, req.capacity);
        if (keep && out) memcpy(out, packet.data() + sizeof *answer, keep);
        size_t units = keep / TokenSize(req.request);
        if (answer->length > units && req.request != SIOCGIWAPLIST) answer->length = uint16_t(units);
      }
      rc = answer->error ? -answer->error : 0;
    }
  }
  close(fd);
  return rc;
}

}  // namespace

int WifiSeamOpen(WifiSeam* seam) {
  seam->fd = -1;
  seam->sim = SimActive() ? 1 : 0;
  if (seam->sim) return 0;
  seam->fd = iw_sockets_open();
  return seam->fd < 0 ? -1 : 0;
}

void WifiSeamClose(WifiSeam* seam) {
  if (seam->fd >= 0) iw_sockets_close(seam->fd);
  seam->fd = -1;
}

int WifiSeamIw(WifiSeam* seam, unsigned long request, const char* ifname, struct iwreq* wrq) {
  if (!seam->sim) {
    strncpy(wrq->ifr_name, ifname, IFNAMSIZ - 1);
    wrq->ifr_name[IFNAMSIZ - 1] = '\0';
    return ioctl(seam->fd, request, wrq) < 0 ? -errno : 0;
  }
  WifiSimRequest req{};
  req.request = uint32_t(request);
  snprintf(req.ifname, sizeof req.ifname, "%s", ifname);
  const bool pointer = PointerRequest(request);
  const void* in = nullptr;
  void* out = nullptr;
  if (pointer) {
    req.flags = wrq->u.data.flags;
    bool set = request == SIOCSIWESSID || request == SIOCSIWSCAN;
    if (set) {
      req.length = wrq->u.data.pointer ? wrq->u.data.length : 0;
      in = wrq->u.data.pointer;
    } else {
      size_t room = wrq->u.data.pointer ? wrq->u.data.length * TokenSize(request) : 0;
      req.capacity = uint16_t(std::min<size_t>(room, WIFI_SIM_DATA_MAX));
      out = wrq->u.data.pointer;
    }
  } else {
    memcpy(req.value, &wrq->u, sizeof req.value);
  }
  WifiSimAnswer answer{};
  int rc = SimCall(ifname, req, in, out, &answer);
  if (pointer) {
    if (rc == 0 || rc == -E2BIG) {
      // A read never reports more than the caller's room.
      uint16_t asked = wrq->u.data.length;
      wrq->u.data.length = rc == 0 ? std::min(answer.length, asked) : answer.length;
      if (rc == 0) wrq->u.data.flags = answer.flags;
    }
  } else if (rc == 0) {
    memcpy(&wrq->u, answer.value, sizeof answer.value);
  }
  return rc;
}

int WifiSeamIf(WifiSeam* seam, unsigned long request, struct ifreq* ifr) {
  if (!seam->sim) {
    int fd = seam->fd >= 0 ? seam->fd : socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -EIO;
    int rc = ioctl(fd, request, ifr) < 0 ? -errno : 0;
    if (fd != seam->fd) close(fd);
    return rc;
  }
  WifiSimRequest req{};
  req.request = uint32_t(request);
  snprintf(req.ifname, sizeof req.ifname, "%.*s", int(IFNAMSIZ - 1), ifr->ifr_name);
  WifiSimAnswer answer{};
  int rc = SimCall(req.ifname, req, nullptr, nullptr, &answer);
  if (rc != 0) return rc;
  if (request == SIOCGIFFLAGS) memcpy(&ifr->ifr_flags, answer.value, sizeof ifr->ifr_flags);
  if (request == SIOCGIFHWADDR) memcpy(ifr->ifr_hwaddr.sa_data, answer.value, sizeof ifr->ifr_hwaddr.sa_data);
  return 0;
}
