#include "support/child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qtest {

void EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The test may have died before the call: then the signal would never come.
  if (getppid() != parent) _exit(1);
}

}  // namespace qtest
