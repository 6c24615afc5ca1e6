// The least this subsystem offers to the chains until its package builds it.
#include "physics/physics.h"

int PhysXInit() { return 0; }
