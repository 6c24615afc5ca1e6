/*
 * Counts and finds live display objects by name with one depth-first walk from the world's root
 * node, which both helpers share.
 */
#include "scene_fixture.h"

#include <cstring>

namespace scenetest {

namespace {
Obj* Walk(N2* head, const char* name, int* count) {
  Obj* first = nullptr;
  for (N2* n = head->next; n != head; n = n->next) {
    if (n->type != N2_OBJ) continue;
    auto* o = reinterpret_cast<Obj*>(n);
    // A killed object is not counted, yet its children are still walked, as the child test stands
    // outside this one.
    if (n->sub == OBJ_DISP && !(n->flags & OBJF_KILLED) &&
        strcmp(reinterpret_cast<ObjHead*>(o)->name, name) == 0) {
      (*count)++;
      if (!first) first = o;
    }
    if (ObjHasKids(n))
      if (Obj* f = Walk(ObjKids(n), name, count); f && !first) first = f;
  }
  return first;
}
}  // namespace

int CountDisp(const char* name) {
  int n = 0;
  Walk(&ObjGetWorldRecord()->root, name, &n);
  return n;
}

Obj* FindDisp(const char* name) {
  int n = 0;
  return Walk(&ObjGetWorldRecord()->root, name, &n);
}

}  // namespace scenetest
