// The least this subsystem offers to the chains until its package builds it.
#include "objects/objects.h"

int ObjInit() { return 0; }
int ObjWorldReset(int) { return 0; }
int ObjClose() { return 0; }
int ObjExecAll() { return 0; }
int ObjSweep() { return 0; }
