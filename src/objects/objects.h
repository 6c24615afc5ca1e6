// Subsystem 2, objects and state machines: the module hooks the start-up and shutdown chains call
// and the per-frame steps of the object world.
#pragma once
#include <cstdint>

int ObjInit();
int ObjWorldReset(int arg);
int ObjClose();
// Per-frame steps: the executor before rendering, the sweep of killed objects after it.
int ObjExecAll();
int ObjSweep();

// The frame clock of object time, set by the frame loop before the executor runs: this frame's
// step in ms of game time (0 while paused, negative for a step back), the sum of the steps, and
// the same sum as a float. Read them; only ObjSetFrameClock writes them.
extern int32_t FrameStepMs;
extern uint32_t GameClockMs;
extern float GameClockMsFloat;
void ObjSetFrameClock(int32_t stepMs, uint32_t clockMs);
// The second time step, which velocity objects with VELF_SECOND_STEP integrate by instead of
// FrameStepMs: the frame's step on a clock of the frame loop's choosing (one that runs while the
// game is paused). ObjSetFrameClock sets it to the frame step; ObjSetSecondStep after it
// overrides that.
extern int32_t FrameStepSecondMs;
void ObjSetSecondStep(int32_t stepMs);
