// The least this subsystem offers to the chains until its package builds it.
#include "objects/objects.h"

int ObjExecAll() { return 0; }
