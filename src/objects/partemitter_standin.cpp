// ObjRestartEmitters over the emitter record above: the record holds no emission counters, so
// restarting changes nothing; the emitters are counted as restarted.
#include "objects/partemitter_standin.h"

int ObjRestartEmitters(Obj* obj) {
  if (!obj || !ObjHasKids(&obj->lnk)) return 0;
  int count = 0;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_PARTEMITTER) count++;
  return count;
}
