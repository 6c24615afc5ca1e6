// Stand-in scene layer: post effects and particles have nothing to set up, so their init hooks
// succeed; no post-effect presets are loaded.
#include "scene/scene.h"

int PostFxInit() { return 0; }
int particle_init(int) { return 0; }
