// Benchmarks that draw: without DISPLAY they start an X server of their own (Xvfb, as the tests
// do) instead of reaching for a display of this machine, and stop it when the program ends.
#pragma once
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace bench {

constexpr int kXvfbWaitMs = 30000;

inline pid_t& XvfbPid() {
  static pid_t pid = -1;
  return pid;
}

inline void StopXvfb() {
  pid_t pid = XvfbPid();
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XvfbPid() = -1;
}

// True when DISPLAY names a server, given or started here.
inline bool EnsureDisplay() {
  const char* given = getenv("DISPLAY");
  if (given && *given) return true;
  if (XvfbPid() > 0) return true;
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1400x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  // Xvfb writes its display number once it takes connections.
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, kXvfbWaitMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  XvfbPid() = pid;
  atexit(StopXvfb);
  if (number.empty()) return false;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

}  // namespace bench
