// The least the core modules built by other packages offer to the chains until they land. Each
// owner deletes its stub here when the real function arrives.
#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"



