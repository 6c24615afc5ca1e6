// The least this subsystem offers to the chains until its package builds it: no post-effect
// presets are loaded and particles need no set-up; both links return 0 so that start-up goes on.
#include "scene/scene.h"

int PostFxInit() { return 0; }
int particle_init(int) { return 0; }
