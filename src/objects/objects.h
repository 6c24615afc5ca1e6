// Subsystem 2, objects and state machines: the module hooks the start-up and shutdown chains call
// and the per-frame steps of the object world.
#pragma once

int ObjInit();
int ObjWorldReset(int arg);
int ObjClose();
// Per-frame steps: the executor before rendering, the sweep of killed objects after it.
int ObjExecAll();
int ObjSweep();
