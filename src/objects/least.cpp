// The frame's object executor as a stand-in: ObjExecAll visits no object and returns 0. Objects
// therefore change only when command text or a program acts on them (a sequence object runs its
// program once, when it is made); no sequence object or execution context advances from frame to
// frame, and no camera or drawable object is put into the render lists.
#include "objects/objects.h"

int ObjExecAll() { return 0; }
