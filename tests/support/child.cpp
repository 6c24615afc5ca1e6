/*
 * Starts, watches and stops helper processes for the tests. SpawnChild ties the child to the test
 * between fork and exec, and the tie stays in force in the program that exec loads. WaitForFile
 * polls both the file and the child, so an early death ends the wait, and EndChild reaps the child
 * so that no zombie is left.
 */
#include "support/child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/testroot.h"

namespace qtest {

void EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The test may have died before the call: then the signal would never come.
  if (getppid() != parent) _exit(1);
}

pid_t SpawnChild(const std::vector<std::string>& args) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  EndWithParent(parent);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // Reached only when exec fails. _exit skips the exit handlers and the buffered output that the
  // fork copied from the test.
  _exit(127);
}

bool WaitForFile(const std::string& path, pid_t child, int seconds) {
  constexpr int kPollMs = 50;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (!ReadFile(path).empty()) return true;
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return false;
}

void EndChild(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

}  // namespace qtest
