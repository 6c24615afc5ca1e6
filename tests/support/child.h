// Processes a test starts: they end with the test. A test process that dies (a crash, a fatal
// sanitizer report, CTest's time-out) leaves none of them running, and none holds the output
// pipe that CTest waits on.
#pragma once
#include <sys/types.h>

namespace qtest {

// Called in the child between fork and exec, with the test's pid from before the fork: the
// child gets SIGTERM when the test ends, and ends at once when the test already has.
void EndWithParent(pid_t parent);

}  // namespace qtest
