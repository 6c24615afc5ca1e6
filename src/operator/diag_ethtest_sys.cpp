// The Ethernet port test's calls into the system: programs started from fixed argument lists (no
// shell, not waited for), the interface taken down and brought up with its address by ioctl, and
// the packet socket the ARP requests go out and come back on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/arp.h"
#include "core/base/net.h"
#include "core/sys.h"
#include "operator/diag_online.h"

namespace {

enum {
  kPathSize = 512,
  kFrameSize = 256,
  kProbePort = 1025,  // the port the source-address probe connects to (nothing is sent)
  kExecFailed = 127,
};

// The program's file: an absolute name as it is, else the first executable of that name on PATH.
bool FindProgram(const char* name, char* out, size_t size) {
  if (strchr(name, '/')) {
    int n = snprintf(out, size, "%s", name);
    return n > 0 && size_t(n) < size && access(out, X_OK) == 0;
  }
  const char* path = getenv("PATH");
  if (!path || !*path) path = "/usr/sbin:/usr/bin:/sbin:/bin";
  for (const char* at = path; *at;) {
    const char* end = strchr(at, ':');
    size_t length = end ? size_t(end - at) : strlen(at);
    if (length > 0) {
      int n = snprintf(out, size, "%.*s/%s", int(length), at, name);
      if (n > 0 && size_t(n) < size && access(out, X_OK) == 0) return true;
    }
    at += length;
    if (*at == ':') at++;
  }
  return false;
}

// The grandchild that runs the program: the parent's descriptors closed, signals as a fresh
// program expects them. Only calls that are safe after fork.
[[noreturn]] void Exec(const char* file, const char* const* argv) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; sig++) signal(sig, SIG_DFL);
  int devNull = open("/dev/null", O_RDONLY);
  if (devNull >= 0 && devNull != STDIN_FILENO) {
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  }
  if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    rlimit r{};
    int last = getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? int(r.rlim_cur) : 1024;
    for (int fd = 3; fd < last; fd++) close(fd);
  }
  execv(file, const_cast<char* const*>(argv));
  _exit(kExecFailed);
}

// Started as the shell's "&" would, but without a shell: a child that forks the program and ends
// at once, so the program is nobody's zombie and the game never waits on it.
int SysRun(const char* const* argv) {
  if (!argv || !argv[0]) return -1;
  char file[kPathSize];
  if (!FindProgram(argv[0], file, sizeof file)) {
    SysLog("EthPortTest: %s cannot be started: not found\n", argv[0]);
    return -1;
  }
  pid_t child = fork();
  if (child < 0) {
    SysLog("EthPortTest: %s cannot be started: %s\n", argv[0], strerror(errno));
    return -1;
  }
  if (child == 0) {
    setsid();
    pid_t program = fork();
    if (program == 0) Exec(file, argv);
    _exit(program < 0 ? kExecFailed : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

bool Name(ifreq* r, const char* ifName) {
  memset(r, 0, sizeof *r);
  if (!ifName || strlen(ifName) >= sizeof r->ifr_name) return false;
  memcpy(r->ifr_name, ifName, strlen(ifName));
  return true;
}

int ControlSocket() { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

// Sets or clears IFF_UP on the interface's flags.
bool SetUp(int fd, const char* ifName, bool up) {
  ifreq r;
  if (!Name(&r, ifName) || ioctl(fd, SIOCGIFFLAGS, &r) != 0) return false;
  if (up) r.ifr_flags = short(r.ifr_flags | IFF_UP);
  else r.ifr_flags = short(r.ifr_flags & ~IFF_UP);
  return ioctl(fd, SIOCSIFFLAGS, &r) == 0;
}

bool SetAddress(int fd, const char* ifName, unsigned long request, uint32_t address) {
  ifreq r;
  if (!Name(&r, ifName)) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  memcpy(&r.ifr_addr, &a, sizeof a);
  return ioctl(fd, request, &r) == 0;
}

int SysDown(const char* ifName) {
  int fd = ControlSocket();
  if (fd < 0) return -1;
  bool ok = SetUp(fd, ifName, false);
  if (!ok) SysLog("EthPortTest: %s cannot be taken down: %s\n", ifName, strerror(errno));
  close(fd);
  return ok ? 0 : -1;
}

// The address first, then the netmask (setting the address gives the class's mask), then up.
int SysUp(const char* ifName, uint32_t address, uint32_t netmask) {
  int fd = ControlSocket();
  if (fd < 0) return -1;
  bool ok = SetAddress(fd, ifName, SIOCSIFADDR, address) && SetAddress(fd, ifName, SIOCSIFNETMASK, netmask) &&
            SetUp(fd, ifName, true);
  if (!ok) SysLog("EthPortTest: %s cannot be brought up: %s\n", ifName, strerror(errno));
  close(fd);
  return ok ? 0 : -1;
}

int SysOpen() { return socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

// The source address the kernel would use towards the target on that interface alone.
bool SourceAddress(const char* ifName, uint32_t target, uint32_t* source) {
  int fd = ControlSocket();
  if (fd < 0) return false;
  int on = 1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kProbePort);
  to.sin_addr.s_addr = target;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  bool ok = setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, ifName, socklen_t(strlen(ifName) + 1)) == 0 &&
            setsockopt(fd, SOL_SOCKET, SO_DONTROUTE, &on, sizeof on) == 0 &&
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&from), &length) == 0;
  close(fd);
  if (ok) *source = from.sin_addr.s_addr;
  return ok;
}

int Fail(const char* step) {
  SysLog("EthPortTest: %s failed: %s\n", step, strerror(errno));
  return -1;
}

int SysPrepare(int fd, const char* ifName, uint32_t target, DiagEthPort* port) {
  *port = DiagEthPort{};
  port->fd = fd;
  port->target = target;
  if (NetIfGetMac(ifName, port->mac) != 0) return Fail("the interface's hardware address");
  ifreq r;
  if (!Name(&r, ifName) || ioctl(fd, SIOCGIFINDEX, &r) != 0) return Fail("the interface's index");
  port->ifIndex = r.ifr_ifindex;
  if (ioctl(fd, SIOCGIFFLAGS, &r) != 0) return Fail("the interface's flags");
  if (!(r.ifr_flags & IFF_UP)) {
    SysLog("EthPortTest: %s is not up\n", ifName);
    return -1;
  }
  if (!SourceAddress(ifName, target, &port->source)) return Fail("the source address");
  sockaddr_ll& me = port->me;
  me.sll_family = AF_PACKET;
  me.sll_protocol = htons(ETH_P_ARP);
  me.sll_ifindex = port->ifIndex;
  if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return Fail("binding the packet socket");
  socklen_t length = sizeof me;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&me), &length) != 0) return Fail("the link-layer address");
  port->dest = me;
  memset(port->dest.sll_addr, 0xFF, port->dest.sll_halen);
  return 0;
}

int SysSend(DiagEthPort* port) {
  in_addr own{port->source}, target{port->target};
  return NetArpSend(port->fd, own, target, &port->me, &port->dest);
}

// The frames this host sends itself are seen on the socket too: only incoming ones count.
int SysReceive(DiagEthPort* port) {
  uint8_t frame[kFrameSize];
  sockaddr_ll from{};
  socklen_t length = sizeof from;
  ssize_t n = recvfrom(port->fd, frame, sizeof frame, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return -1;
  if (from.sll_pkttype == PACKET_OUTGOING) return 1;
  return NetArpIsOwnRequest(frame, int(n), port->mac) == 0 ? 0 : 1;
}

void SysClose(int fd) {
  if (fd >= 0) close(fd);
}

const DiagEthSystem kSystem = {SysRun, SysDown, SysUp, SysOpen, SysPrepare, SysSend, SysReceive, SysClose};

}  // namespace

const DiagEthSystem& DiagEthSystemCalls() { return kSystem; }
