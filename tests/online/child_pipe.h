// A child of the test that reports back on a pipe, for what must not run in the test's own
// process (a client's detached threads, a network namespace).
#pragma once
#include <unistd.h>

#include <functional>

namespace nettest {

// body runs in the child with the pipe's writing end, its result the child's exit code; the
// parent gets the child's pid (-1 when none started) and the pipe's reading end.
inline pid_t ForkWithPipe(const std::function<int(int fd)>& body, int* readFd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    _exit(body(fds[1]));
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *readFd = fds[0];
  return pid;
}

}  // namespace nettest
