// Insides of the object tree shared by its files.
#pragma once
#include "objects/obj.h"

extern ObjWorld gObjWorld;
extern ObjHooks gObjHooks;

// Links or unlinks nothing: makes the lists and the id hash when the world is not set up yet.
void ObjEnsureWorld();
// The head of the list a member lies in (walking next), null on a broken link.
N2* ObjListHeadOf(N2* node);
// The owner of a child-list head (the node right behind it).
inline N2* ObjHeadOwner(N2* head) { return head + 1; }
// Names the sequence being stepped in the fault report (SysFaultHooks.currentSeq).
void ObjInstallFaultHooks();
// Runs a seq object's kill text, if it has one.
void ObjRunKillText(Obj* obj);
// Marks one node killed (flags 0x4 and 0x8) and runs its kill text.
void ObjMarkKilled(Obj* obj);
// Removes the id of a freed object from the hash (only when the entry is this object).
void ObjForgetId(Obj* obj);
// Case-insensitive equality of two names; null never equals.
bool ObjNameEq(const char* a, const char* b);
// The depth-4 world walk of the operations by name, skipping killed objects.
int ObjWalkWorld(ObjWalkFn fn, void* data);
// Clears the world's pointers to a standing object (folders, camera, markers, light groups)
// that is being freed.
void ObjForgetStanding(Obj* obj);
