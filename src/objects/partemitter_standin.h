// The particle emitter record as far as the executor uses it, and the emitter restart it calls:
// a partemitter object carries the record as its body, and each frame the executor moves the
// current world transform into the previous one and writes the new one.
#pragma once
#include "objects/obj.h"

struct PartEmitter {
  float transform[12];      // the current world transform (Xform)
  float prevTransform[12];  // the previous frame's
};

struct ObjPartEmitter {
  ObjHead h;
  PartEmitter emitter;
};

// Restarts every particle emitter in obj's child list; their number.
int ObjRestartEmitters(Obj* obj);
