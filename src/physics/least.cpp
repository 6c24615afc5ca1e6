// Stand-in physics: PhysXInit succeeds and makes no physics world.
#include "physics/physics.h"

int PhysXInit() { return 0; }
