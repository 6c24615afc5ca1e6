// Pseudo-terminal pairs for the serial simulators.
#include "sim_pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

// Makes each parent folder but not the last component: "/r/dev/ttyD0" gives "/r" and "/r/dev".
// Errors are ignored because a folder often exists already; a real failure shows up at symlink.
void MakeFolders(const std::string& path) {
  for (size_t i = 1; i < path.size(); i++) {
    if (path[i] != '/') continue;
    std::string dir = path.substr(0, i);
    mkdir(dir.c_str(), 0755);
  }
}

}  // namespace

int SimPtyOpen(SimPty* p, const char* root, const char* device) {
  int m = posix_openpt(O_RDWR | O_NOCTTY);
  if (m < 0) return -1;
  if (grantpt(m) != 0 || unlockpt(m) != 0) {
    close(m);
    return -1;
  }
  const char* name = ptsname(m);
  int s = name ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (s < 0) {
    close(m);
    return -1;
  }
  // Without raw mode the terminal layer would echo the simulator's output back to it and could
  // translate carriage returns, which end the commands.
  struct termios t;
  tcgetattr(s, &t);
  cfmakeraw(&t);
  tcsetattr(s, TCSANOW, &t);
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  std::string link = std::string(root ? root : "") + device;
  MakeFolders(link);
  // symlink fails if the path exists, so a link left by an earlier run is removed first.
  unlink(link.c_str());
  if (symlink(name, link.c_str()) != 0) {
    close(s);
    close(m);
    return -1;
  }
  p->master = m;
  p->slaveHold = s;
  p->link = link;
  return 0;
}

void SimPtyClose(SimPty* p) {
  if (!p->link.empty()) unlink(p->link.c_str());
  if (p->slaveHold >= 0) close(p->slaveHold);
  if (p->master >= 0) close(p->master);
  // Reset so that a second close does nothing.
  p->master = p->slaveHold = -1;
  p->link.clear();
}

int SimPtyWrite(SimPty* p, const void* bytes, size_t n) {
  const char* b = static_cast<const char*>(bytes);
  // tries counts waits, not writes: 200 waits of up to 5 ms give a reader about one second in all.
  for (int tries = 0; n > 0 && tries < 200;) {
    ssize_t w = write(p->master, b, n);
    if (w > 0) {
      b += w;
      n -= size_t(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return -1;
    struct pollfd pfd = {p->master, POLLOUT, 0};
    poll(&pfd, 1, 5);
    tries++;
  }
  return n == 0 ? 0 : -1;
}
