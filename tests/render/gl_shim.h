// A shim over a few GL entry points for the tests of this folder: the test executable defines
// them itself, so the renderer's calls reach them first; each counts its calls and hands them on
// to the driver's. glGetError can be made to report errors of the test's choosing first.
#pragma once
#include <cstdint>

namespace glshim {

struct Counts {
  int useProgram;
  uint32_t lastProgram;
  int clear;
  uint32_t lastClearMask;
  int fog;  // glFogi, glFogf, glFogfv with GL_FOG_MODE, GL_FOG_COLOR or GL_FOG_DENSITY
  int blend;       // glEnable and glDisable of GL_BLEND
  int cull;        // of GL_CULL_FACE
  int bindTexture;
  int vertexPointer;
  int draws;       // glDrawArrays and glDrawRangeElements
  int callList;
  int colour;      // glColor4fv
};
Counts& Calls();
void Reset();
// The next n glGetError calls report error (then the driver's own errors again).
void InjectErrors(int n, uint32_t error);
int PendingInjected();

}  // namespace glshim
