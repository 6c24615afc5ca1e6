/*
 * Binds a datagram socket on loopback with port 0, so the kernel picks a free port, and reads that
 * port back with getsockname; the port-only call does the same and closes the socket.
 */
#include "support/udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qtest {

int UdpLoopbackSocket(int* port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // Also reached when socket() itself failed, with nothing to close.
    if (fd >= 0) close(fd);
    return -1;
  }
  if (port) *port = ntohs(a.sin_port);
  return fd;
}

int FreeUdpPort() {
  int port = 0;
  int fd = UdpLoopbackSocket(&port);
  if (fd < 0) return 0;
  close(fd);
  return port;
}

}  // namespace qtest
