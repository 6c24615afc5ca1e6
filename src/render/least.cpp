// Stand-in renderer parts: the per-game reset has nothing to do.
#include "render/render.h"

int DrawReset(int) { return 0; }
