// Insides of the per-frame object executor shared by its files.
#pragma once
#include "objects/obj.h"

enum {
  EXEC_PASSES = 3,      // pass 0 runs everything; passes 1 and 2 only what has never run
  EXEC_DEPTH = 4,       // child lists entered below the root list
  EXEC_SLOTS = 7,       // render slots: 0 and 1 the first camera's, 2 to 6 the further ones
  EXEC_PROBE_LISTS = 2, // probe lists advanced before the walk
};
constexpr float kExecHomingNear = 15.0f;  // within this a homing probe heads straight on
constexpr float kExecHomingSlow = 0.25f;  // ... at this speed

// State of one walk pass that the steps read.
struct ObjExecPass {
  int cameras;  // cameras met so far in this pass: the render slot of what follows
};

// Runs one object by its kind.
void ObjExecRun(Obj* obj, ObjExecPass* pass);
// After each pass: a walk whose cameras all had a slot lets the next one beyond them be reported.
void ObjExecEndPass(const ObjExecPass* pass);
// Probe lists 0 and 1: hit state cleared, homing, and the segment of this frame's movement.
void ObjExecProbes();
