// The least this subsystem offers to the chains until its package builds it.
#include "scene/scene.h"

int TriggersInit() { return 0; }
int PostFxInit() { return 0; }
int particle_init(int) { return 0; }
