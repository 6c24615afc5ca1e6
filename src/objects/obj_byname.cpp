// Display objects by name, and the children the utilities look up: lights, typed data values and
// sequences, with signals to all sequences but one.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/text.h"
#include "objects/sm.h"
#include "objects/util_local.h"

namespace {

// Walks the world's root list to find or kill displays by wildcard name, and walks one object's
// child list to find lights, data values and sequences. Both are linked rings: the root walk stops
// when it is back at the root, the child walks when they reach a node of type N2_HEAD. Lookups
// return the first match in list order, while the kill functions go on through the list and return
// a count. Null arguments yield null or 0, except that a null name in a child lookup matches
// anything.
constexpr char kRootVelName[] = "root_vel";

// A null pattern or name never matches. The end pointer bounds names that may lack a terminator.
bool Matches(const char* pattern, const char* name, const char* end = nullptr) {
  return pattern && name && StrWildMatch(pattern, nullptr, name, end) == 0;
}

// Displays already flagged as killed are passed over, so they are neither found nor counted again.
bool IsTopDisp(const N2* n) { return UtilIsKind(n, OBJ_DISP) && !(n->flags & OBJF_KILLED); }

void KillWithPrograms(Obj* o) {
  ObjKillPrograms(nullptr, o);
  ObjKill(o);
}

// A sequence without a name of its own goes by its resource's name; with no resource either, the
// result is the empty name.
const char* SeqName(const ObjSeq* s) { return s->h.name[0] || !s->h.res ? s->h.name : s->h.res->name; }

}  // namespace

// The formatted text is itself used as a pattern, so wildcards in the arguments take effect.
Obj* ObjFindDispByName(const char* format, ...) {
  if (!format) return nullptr;
  char name[UTIL_NAME_SIZE];
  va_list ap;
  va_start(ap, format);
  StrVFormat(name, sizeof(name), format, ap);
  va_end(ap);
  ObjEnsureWorld();
  for (N2* n = gObjWorld.root.next; n != &gObjWorld.root; n = n->next)
    if (IsTopDisp(n) && Matches(name, reinterpret_cast<ObjHead*>(n)->name)) return reinterpret_cast<Obj*>(n);
  return nullptr;
}

int ObjKillDispByName(const char* pattern) {
  if (!pattern) return 0;
  ObjEnsureWorld();
  int count = 0;
  for (N2* n = gObjWorld.root.next; n != &gObjWorld.root; n = n->next) {
    if (!IsTopDisp(n) || !Matches(pattern, reinterpret_cast<ObjHead*>(n)->name)) continue;
    KillWithPrograms(reinterpret_cast<Obj*>(n));
    count++;
  }
  return count;
}

int ObjKillProgDispByName(const char* pattern) {
  if (!pattern) return 0;
  ObjEnsureWorld();
  int count = 0;
  for (N2* n = gObjWorld.root.next; n != &gObjWorld.root; n = n->next) {
    if (!IsTopDisp(n)) continue;
    const Res* r = reinterpret_cast<ObjHead*>(n)->res;
    // A resource name may fill its whole array with no terminator, so its end is measured within
    // the array's size.
    if (!r || !Matches(pattern, r->name, r->name + strnlen(r->name, sizeof(r->name)))) continue;
    KillWithPrograms(reinterpret_cast<Obj*>(n));
    count++;
  }
  return count;
}

ObjVel* ObjAddRootVel(const char* dispName) {
  if (!dispName || !*dispName) return nullptr;
  // The "%s" keeps percent signs in the name from being read as format directives.
  Obj* d = ObjFindDispByName("%s", dispName);
  if (!d || !ObjHasKids(&d->lnk)) return nullptr;
  ObjVel* v = nullptr;
  if (ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED) < 0) return nullptr;
  snprintf(v->h.name, sizeof(v->h.name), "%s", kRootVelName);
  v->scale[0] = v->scale[1] = v->scale[2] = 1;
  NodeListAppend(ObjKids(d), &v->h.o.lnk);
  return v;
}

// The video is unbound before the displays are killed. The first kill that fails ends the loop,
// and the count so far is returned.
int ObjKillDispWithVideo(const char* pattern) {
  if (!pattern) return 0;
  gObjHooks.videoUnbind(pattern);
  ObjFindCtx ctx = {};
  ctx.pattern = pattern;
  const uint32_t mask = OBJFIND_KIND | OBJFIND_NAME | uint32_t(OBJ_DISP);
  int count = 0;
  // OBJFIND_FIRST starts the search at the world; each later call continues from the node found
  // last.
  for (N2* n = ObjFind(&ctx, mask | OBJFIND_FIRST, ObjGetWorld()); n; n = ObjFind(&ctx, mask, n)) {
    if (n->flags & OBJF_KILLED) continue;
    if (ObjKill(reinterpret_cast<Obj*>(n)) < 0) break;
    count++;
  }
  return count;
}

// Needs both area marks; the result is the end mark, or null if a mark is absent or hiding fails.
Obj* ObjHide3DArea() {
  ObjEnsureWorld();
  if (!gObjWorld.mark3da || !gObjWorld.mark3dz) return nullptr;
  if (ObjMakeHidden(&gObjWorld.mark3da->h.o, &gObjWorld.mark3dz->h.o, nullptr) < 0) return nullptr;
  return &gObjWorld.mark3dz->h.o;
}

ObjLit* ObjFindLightChild(Obj* obj, const char* name) {
  if (!obj || !ObjHasKids(&obj->lnk)) return nullptr;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_LIT) || !UtilIsLive(n)) continue;
    auto* l = reinterpret_cast<ObjLit*>(n);
    if (!name || strncmp(l->h.name, name, sizeof(l->h.name)) == 0) return l;
  }
  return nullptr;
}

// Each name left null is not compared, so with both null the first data child is taken. Comparison
// ignores case.
void* ObjFindDataValue(Obj* obj, const char* typeName, const char* instanceName) {
  if (!obj || !ObjHasKids(&obj->lnk)) return nullptr;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_DNDTDATA)) continue;
    auto* d = reinterpret_cast<ObjDndtData*>(n);
    if (typeName && strncasecmp(d->typeName, typeName, sizeof(d->typeName)) != 0) continue;
    if (instanceName && strncasecmp(d->instanceName, instanceName, sizeof(d->instanceName)) != 0) continue;
    return d->value;
  }
  return nullptr;
}

intptr_t* ObjFindSeqLocals(Obj* obj, const char* seqName) {
  if (!obj || !ObjHasKids(&obj->lnk)) return nullptr;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_SEQ) || !UtilIsLive(n)) continue;
    auto* s = reinterpret_cast<ObjSeq*>(n);
    if (seqName && !ObjNameEq(SeqName(s), seqName)) continue;
    intptr_t* locals = nullptr;
    // The first matching sequence ends the search even without a resource; the result is then
    // null.
    if (s->h.res) ObjSeqGetLocals(s, &locals);
    return locals;
  }
  return nullptr;
}

// seqName names the sequence to leave out, not the one to signal. With children a, b and c,
// seqName "b", and results 1 from a and 0 from c, the return value is 1. A negative result stops
// the walk, though earlier sequences have already had the signal.
int ObjSeqSignal(Obj* obj, int signal, intptr_t value, const char* seqName) {
  if (!obj || !ObjHasKids(&obj->lnk)) return 0;
  int taken = 0;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_SEQ) || !UtilIsLive(n)) continue;
    auto* s = reinterpret_cast<ObjSeq*>(n);
    if (seqName && ObjNameEq(SeqName(s), seqName)) continue;
    int r = ObjSeqSignal(s, signal, value);
    if (r < 0) return r;
    if (r > 0) taken++;
  }
  return taken;
}
