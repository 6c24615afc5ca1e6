// The renderer's global display-flags word.
#include "render/render.h"

static uint32_t g_displayFlags;

uint32_t VidGetDisplayFlags() { return g_displayFlags; }
void VidSetDisplayFlags(uint32_t flags) { g_displayFlags = flags; }
