// Small helpers of the playfield over the object tree: display objects made from a resource with
// a program, top-level objects by name, and vel records.
#pragma once
#include <cstdint>

struct Obj;
struct ObjDisp;
struct ObjVel;

enum : uint32_t {
  GAME_CREATE_FLAGS = 960,  // tiles and particles
  GAME_BLOCK_FLAGS = 896,   // blocks
};

// A display object named name from the display resource res with that shader and program
// (either may be null), with a vel record; null when it cannot be made.
ObjDisp* GameMakeDisp(const char* name, const char* res, const char* shader, const char* program,
                      uint32_t flags, ObjVel** vel);
// Starts the program of that name on the object as a second program (the colour programs).
int GameRunSecondProgram(Obj* obj, const char* program);
// Calls fn on every live top-level object of that kind (0 any) whose name matches the
// wildcard pattern; the number called.
typedef void (*GameTopFn)(Obj* obj, void* data);
int GameForEachTop(const char* pattern, int kind, GameTopFn fn, void* data);
// The first top-level object of that kind whose name equals name (no case), or null.
Obj* GameFindTop(const char* name, int kind);
ObjVel* GameVelOf(Obj* obj);
