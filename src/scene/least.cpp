// Stand-in scene layer: triggers, post effects and particles have nothing to set up, so their
// init hooks succeed.
#include "scene/scene.h"

int TriggersInit() { return 0; }
int PostFxInit() { return 0; }
int particle_init(int) { return 0; }
