// Processes a test starts: they end with the test. A test process that dies (a crash, a fatal
// sanitizer report, CTest's time-out) leaves none of them running, and none holds the output
// pipe that CTest waits on.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qtest {

// Called in the child between fork and exec, with the test's pid from before the fork: the
// child gets SIGTERM when the test ends, and ends at once when the test already has.
void EndWithParent(pid_t parent);

// Starts args[0] (searched on PATH) with the arguments as a child that ends with the test; its
// pid, or -1.
pid_t SpawnChild(const std::vector<std::string>& args);
// SIGTERM to the child and waits for it; *pid becomes -1. Nothing for a pid of 0 or less.
void EndChild(pid_t* pid);
// Waits until the file is there and not empty: true; false when the child ended first or the
// seconds passed.
bool WaitForFile(const std::string& path, pid_t child, int seconds);

}  // namespace qtest
