// The frame clock of object time.
#include "objects/objects.h"

// ObjSetFrameClock sets all four globals together, so ObjSetSecondStep must come after it to give
// the second step its own value.
int32_t FrameStepMs;
uint32_t GameClockMs;
float GameClockMsFloat;
int32_t FrameStepSecondMs;

void ObjSetFrameClock(int32_t stepMs, uint32_t clockMs) {
  FrameStepMs = stepMs;
  FrameStepSecondMs = stepMs;
  GameClockMs = clockMs;
  GameClockMsFloat = float(clockMs);
}

void ObjSetSecondStep(int32_t stepMs) { FrameStepSecondMs = stepMs; }
