// Stand-in scene layer: particles have nothing to set up, so their init hook succeeds.
#include "scene/scene.h"

int particle_init(int) { return 0; }
