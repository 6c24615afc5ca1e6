// Small helpers of the playfield over the object tree.
#include "game/play_objects.h"

#include "core/text.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "objects/sm.h"

// Makes display objects with their vel record, starts extra programs on them and finds top-level
// objects by name. GameForEachTop and GameFindTop walk the same world list and pass over killed
// objects through Live; the first matches a wildcard pattern, the second stops at the first equal
// name.
ObjDisp* GameMakeDisp(const char* name, const char* res, const char* shader, const char* program,
                      uint32_t flags, ObjVel** vel) {
  ObjDisp* d = nullptr;
  ObjVel* v = nullptr;
  int r = ObjCreateDispRes(DISPRES_GEOMETRY, name, res, nullptr, flags, 0, nullptr, 0, shader, 0, 0, 0, 0, 0,
                           nullptr, program, nullptr, 1, &d, nullptr, &v, nullptr, nullptr, nullptr);
  if (r < 0 || !d) return nullptr;
  // Creation may hand back no vel record, so one is looked up on the object; the result can still
  // be null.
  if (!v) v = GameVelOf(&d->h.o);
  if (vel) *vel = v;
  return d;
}

int GameRunSecondProgram(Obj* obj, const char* program) {
  // The program is looked up first, so an unknown name gives -1 and nothing is started.
  if (!obj || !program || !SmFindProgram(program)) return -1;
  ObjExeContext* ctx = nullptr;
  return ObjRunProgram(&ctx, obj, program, nullptr, nullptr);
}

namespace {
bool Live(N2* n) { return n->type == N2_OBJ && !(n->flags & OBJF_KILLED); }
}  // namespace

int GameForEachTop(const char* pattern, int kind, GameTopFn fn, void* data) {
  if (!pattern || !fn) return 0;
  int n = 0;
  // The list closes on its head node, so the walk ends there or at null.
  for (N2* node = ObjGetWorld(); node && node->type != N2_HEAD;) {
    N2* next = node->next;  // fn may kill the object
    if (Live(node) && (!kind || node->sub == kind)) {
      const char* name = ObjGetName(reinterpret_cast<Obj*>(node));
      // Both name comparisons in this file return 0 for a match.
      if (name && StrWildMatch(pattern, nullptr, name, nullptr) == 0) {
        fn(reinterpret_cast<Obj*>(node), data);
        n++;
      }
    }
    node = next;
  }
  return n;
}

Obj* GameFindTop(const char* name, int kind) {
  if (!name) return nullptr;
  for (N2* node = ObjGetWorld(); node && node->type != N2_HEAD; node = node->next) {
    if (!Live(node) || (kind && node->sub != kind)) continue;
    const char* own = ObjGetName(reinterpret_cast<Obj*>(node));
    if (own && StrEqualNoCase(own, name) == 0) return reinterpret_cast<Obj*>(node);
  }
  return nullptr;
}

ObjVel* GameVelOf(Obj* obj) { return obj ? reinterpret_cast<ObjVel*>(ObjFindVel(obj)) : nullptr; }
