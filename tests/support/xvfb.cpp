#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child.h"

namespace qtest {

bool Xvfb::Start(const std::vector<std::string>& extra, int waitMs) {
  int fds[2];
  if (pid_ > 0 || pipe(fds) != 0) return false;
  std::string fd = std::to_string(fds[1]);
  // -displayfd: the server takes a free display number and writes it once it accepts
  // connections. -noreset: it would reset when its last client leaves, under a test that
  // connects next.
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1400x1400x24", "-nolisten", "tcp",
                                   "-noreset"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t test = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    EndWithParent(test);
    // Its notes (the display numbers it found taken) are no test's output.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, waitMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (pid_ < 0 || number.empty()) return false;
  display_ = ":" + number;
  return true;
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace qtest
