// Parts of part groups: moved between groups by name or by a dtree resource, collected by the
// joint tree, split off into a group of their own, given the group's flags and records, joined
// and shattered into free objects of the physics scene.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/qmath.h"
#include "core/text.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "objects/dispres.h"
#include "objects/util_local.h"
#include "objects/xform.h"

namespace {

// Works on the display objects in the child list of an object's parts group. Moving a part means
// unlinking its node and appending it to another group's list, so such loops fetch the next node
// before they touch the current one. Parts are chosen by a wildcard name, by the names listed in a
// dtree resource, or by their joint's place below another joint in the skeleton. Splitting moves
// the chosen parts into a new group that copies the old one's placement and pose, while shattering
// turns each live part into a free sibling with its own world matrix.
enum : uint8_t { RES_DTREE_TYPE = 28, RES_SHADER_PROGRAM = 22 };
constexpr char kSkinnedSuffix[] = "_sk";
constexpr char kBitsGroup[] = "bits";

// Null unless the tree has names and a count above 0, so callers may read entry 0 without a
// further test.
const DtreeData* TreeNamed(const char* name) {
  Res* r = name ? gObjHooks.resFind(name, RES_DTREE_TYPE) : nullptr;
  const auto* t = r ? static_cast<const DtreeData*>(r->data) : nullptr;
  return t && t->names && t->count > 0 ? t : nullptr;
}

// Name i of a tree, terminated.
void TreeName(const DtreeData* t, int i, char* out) {
  // An entry may fill its whole width with no terminator, so out must hold UTIL_PART_NAME_SIZE + 1
  // characters.
  memcpy(out, t->names[i], UTIL_PART_NAME_SIZE);
  out[UTIL_PART_NAME_SIZE] = 0;
}

const SkJoint* JointAt(const SkData* sk, int j) { return j >= 0 && j < sk->jointCount ? &sk->joints[j] : nullptr; }

// Uses the stored index when it is known and otherwise searches the joints by parent name,
// ignoring case. Gives -1 for a joint out of range or a parent that can't be found.
int ParentOf(const SkData* sk, int j) {
  const SkJoint* jt = JointAt(sk, j);
  if (!jt) return -1;
  if (jt->parentKnown) return jt->parent;
  for (int p = 0; p < sk->jointCount; p++)
    if (jt->parentName[0] && strncasecmp(sk->joints[p].name, jt->parentName, SK_NAME_SIZE) == 0) return p;
  return -1;
}

// j lies below the ancestor in the joint tree (a broken chain of parents ends the walk).
bool Below(const SkData* sk, int j, int ancestor) {
  // With parents 5 to 3 to 1, joint 5 is below 1 after two steps. The step limit ends a chain that
  // loops, and the ancestor must not be negative, since -1 would match the end of a broken chain.
  for (int steps = 0; j >= 0 && steps < sk->jointCount; steps++) {
    j = ParentOf(sk, j);
    if (j == ancestor) return true;
  }
  return false;
}

const char* ShaderName(const ObjDisp* d, char* out, size_t size) {
  const auto* r = static_cast<const Res*>(d->shader);
  if (!r || r->lnk.type != N2_RES) return nullptr;
  snprintf(out, size, "%.*s", int(sizeof(r->name)), r->name);
  return out;
}

// The shader program named like the group's without "_sk", or the part's own when none is found.
void UnskinnedShader(ObjDisp* part, const ObjDisp* group) {
  char name[sizeof(Res::name) + 1];
  if (!ShaderName(group, name, sizeof(name))) return;
  size_t n = strlen(name), k = strlen(kSkinnedSuffix);
  // "body_sk" becomes "body"; a name that is nothing but the suffix is kept, as it would end up
  // empty.
  if (n > k && strcasecmp(name + n - k, kSkinnedSuffix) == 0) name[n - k] = 0;
  if (Res* r = gObjHooks.resFind(name, RES_SHADER_PROGRAM)) part->shader = r;
}

// A part set free: held where its joint puts it, no longer skinned, drawn and stepped itself.
void FreePart(ObjDisp* p, ObjDisp* group, const float* W, const ObjSk* sk, const SkData* skd) {
  p->drawGroup = group->drawGroup;
  UnskinnedShader(p, group);
  snprintf(p->groupName, sizeof(p->groupName), "%s", kBitsGroup);
  int j = sk && sk->skin ? UtilPartJoint(&p->h.o, skd) : -1;
  float X[12];
  // The group's world matrix times the joint's skin matrix keeps the part where the skinned pose
  // had it. A part without a usable joint takes the group's matrix as it is.
  if (j >= 0 && j < sk->jointCount) XformMul(X, W, sk->skin[j]);
  else memcpy(X, W, sizeof(X));
  memcpy(p->rd.world, X, sizeof(X));
  XformToGL(X, p->rd.glModel);
  p->rd.matrixValid = 1;
  p->rd.matrixMode = 1;
  p->dispFlags &= ~(DISPF_SKINNED | DISPF_FROM_OWNER);
  p->partFlags &= ~DISPP_PART;
  p->h.o.lnk.flags &= ~OBJF_INACTIVE;
}

int CopyToParts(Obj* group, bool flags, bool records) {
  Obj* parts = UtilPartsGroup(group);
  if (!parts || !UtilIsKind(&group->lnk, OBJ_DISP)) return 0;
  auto* g = reinterpret_cast<ObjDisp*>(group);
  int count = 0;
  for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_DISP)) continue;
    auto* p = reinterpret_cast<ObjDisp*>(n);
    // The part takes over the group's flags but keeps its own DISPF_FROM_OWNER bit beside them.
    if (flags) p->dispFlags = g->dispFlags | (p->dispFlags & DISPF_FROM_OWNER);
    if (records) p->part = g->part;
    // Cleared in both modes, so a copy of the records alone also takes the collide flags off the
    // parts.
    p->dispFlags &= ~(DISPF_SKIN_COLLIDE | DISPF_RIGID_COLLIDE);
    count++;
  }
  return count;
}

// The group resource that holds the object's first part's geometry, or null.
Res* PartsGroupResource(Obj* obj) {
  Obj* parts = UtilPartsGroup(obj);
  if (!parts) return nullptr;
  for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_DISP)) continue;
    Res* geo = reinterpret_cast<ObjHead*>(n)->res;
    N2* holder = geo ? ObjGetParent(&geo->lnk) : nullptr;
    // The first display part decides: if its geometry has no resource as parent, the answer is
    // null and later parts are not tried.
    return holder && holder->type == N2_RES ? reinterpret_cast<Res*>(holder) : nullptr;
  }
  return nullptr;
}

}  // namespace

int ObjPartsMoveByName(Obj* from, const char* pattern, Obj* to, int limit) {
  Obj* src = UtilPartsGroup(from);
  Obj* dst = UtilPartsGroup(to);
  // The same group on both sides must be refused: matching parts would be appended to the list
  // being walked and met again without end.
  if (!pattern || !src || !dst || src == dst) return 0;
  int count = 0;
  for (N2* n = ObjKids(src)->next; n && n->type != N2_HEAD;) {
    N2* next = n->next;
    if (UtilIsKind(n, OBJ_DISP) && UtilIsLive(n) &&
        StrWildMatch(pattern, nullptr, reinterpret_cast<ObjHead*>(n)->name, nullptr) == 0) {
      NodeListUnlink(n);
      NodeListAppend(ObjKids(dst), n);
      // A limit of 2 stops after the second part; a limit of 0 never equals the count, which is at
      // least 1 here, so all matches move.
      if (++count == limit) break;
    }
    n = next;
  }
  return count;
}

int ObjPartsMoveByTree(Obj* from, const char* treeName, Obj* to) {
  const DtreeData* t = TreeNamed(treeName);
  if (!t) return 0;
  int count = 0;
  for (int i = 0; i < t->count; i++) {
    char name[UTIL_PART_NAME_SIZE + 1];
    TreeName(t, i, name);
    // Each tree name serves as a pattern with no limit. A part moved by an earlier name has left
    // the source group, so it isn't counted twice.
    count += ObjPartsMoveByName(from, name, to, 0);
  }
  return count;
}

int ObjPartsCollectByTree(Obj* obj, const char* part, Obj** out, int max) {
  const SkData* sk = UtilSkData(reinterpret_cast<ObjSk*>(ObjFindSk(obj)));
  ObjDisp* named = UtilFindPart(obj, part);
  // Without the named part, a skeleton or a joint for the part, top is -1 and nothing is
  // collected.
  int top = named && sk ? UtilPartJoint(&named->h.o, sk) : -1;
  if (top < 0 || !out) return 0;
  int count = 0;
  for (N2* n = ObjKids(UtilPartsGroup(obj))->next; n && n->type != N2_HEAD && count < max; n = n->next) {
    // The named part is left out of its own result, which holds only the live parts below it.
    if (!UtilIsKind(n, OBJ_DISP) || !UtilIsLive(n) || n == &named->h.o.lnk) continue;
    int j = UtilPartJoint(reinterpret_cast<Obj*>(n), sk);
    if (j >= 0 && Below(sk, j, top)) out[count++] = reinterpret_cast<Obj*>(n);
  }
  return count;
}

int ObjMakeDynamic(Obj* obj) {
  if (!obj) return UTIL_ERR_NOT_FOUND;
  int r = gObjHooks.physAddDynamic(obj, kUtilDynamicMass);
  gObjHooks.physSetNonCollideGroup(obj, UTIL_DYNAMIC_GROUP);
  return r;
}

int ObjJoinPartByTree(Obj* obj, Obj* owner) {
  const char* name = ObjGetName(obj);
  const DtreeData* t = name ? TreeNamed(name) : nullptr;
  if (!t) return UTIL_ERR_NOT_FOUND;
  char partName[UTIL_PART_NAME_SIZE + 1];
  // The object's own name picks the tree, and the tree's first entry names the part of the owner
  // to joint it to.
  TreeName(t, 0, partName);
  ObjDisp* part = UtilFindPart(owner, partName);
  if (!part || &part->h.o == obj) return UTIL_ERR_NOT_FOUND;
  return gObjHooks.physJointCreate(obj, &part->h.o, kUtilUnbreakable, kUtilUnbreakable);
}

Obj* ObjSplitPart(Obj* obj, const char* newName, int treeFlag, const char* treeOrPart, int value) {
  if (!UtilIsKind(obj ? &obj->lnk : nullptr, OBJ_DISP) || !newName) return nullptr;
  Res* group = PartsGroupResource(obj);
  if (!group) return nullptr;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  char shader[sizeof(Res::name) + 1], groupName[sizeof(Res::name) + 1];
  snprintf(groupName, sizeof(groupName), "%.*s", int(sizeof(group->name)), group->name);
  ObjDisp* made = nullptr;
  ObjCreateDispRes(DISP_KIND_GROUP, newName, groupName, nullptr, 0, 0, nullptr, 0,
                   ShaderName(d, shader, sizeof(shader)), d->drawGroup, 1, 1, 0, 0, nullptr, nullptr,
                   nullptr, 0, &made, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!made || !UtilPartsGroup(&made->h.o)) return nullptr;
  // In tree mode value is unused; in name mode it is the limit, and a null treeOrPart makes
  // newName the pattern as well.
  int moved = treeFlag ? ObjPartsMoveByTree(obj, treeOrPart, &made->h.o)
                       : ObjPartsMoveByName(obj, treeOrPart ? treeOrPart : newName, &made->h.o, value);
  // A group that received no parts is killed, so a caller gets either a filled group or null.
  if (moved <= 0) {
    ObjKill(&made->h.o);
    return nullptr;
  }
  ObjCopyXformChildren(obj, &made->h.o, 0);
  ObjCopyAniState(obj, &made->h.o);
  ObjSkCopy(reinterpret_cast<ObjSk*>(ObjFindSk(obj)), reinterpret_cast<ObjSk*>(ObjFindSk(&made->h.o)));
  // Comes after the copies so that the world matrix is worked out from the placement just taken
  // over.
  made->rd.matrixMode = ObjGetWorldTransform(OBJ_CHANNEL_PLACE, &made->h.o, made->rd.world, nullptr, nullptr, nullptr);
  return &made->h.o;
}

int ObjCopyPartsSkin(Obj* group) { return group ? CopyToParts(group, true, false) : 0; }
int ObjCopyPartsPose(Obj* group) { return group ? CopyToParts(group, false, true) : 0; }

int ObjShatterParts(Obj* group, Obj* anchor, int join) {
  Obj* parts = UtilPartsGroup(group);
  if (!parts || !UtilIsKind(&group->lnk, OBJ_DISP)) return 0;
  auto* g = reinterpret_cast<ObjDisp*>(group);
  if (join)
    for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD; n = n->next)
      if (UtilIsKind(n, OBJ_DISP) && UtilIsLive(n)) ObjJoinPartByTree(reinterpret_cast<Obj*>(n), group);
  float W[12];
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, group, W, nullptr, nullptr, nullptr);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(group));
  const SkData* skd = UtilSkData(sk);
  // Moving this mark along keeps the order: parts A, B, C end up behind the group as A, B, C,
  // where a fixed mark would give C, B, A.
  N2* after = anchor ? &anchor->lnk : &group->lnk;
  int count = 0;
  for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD;) {
    N2* next = n->next;
    if (UtilIsKind(n, OBJ_DISP) && UtilIsLive(n)) {
      auto* p = reinterpret_cast<ObjDisp*>(n);
      NodeListUnlink(n);
      NodeListInsertAfter(after, n);
      after = n;
      FreePart(p, g, W, sk, skd);
      gObjHooks.physAddDynamic(&p->h.o, kUtilDynamicMass);
      count++;
    }
    n = next;
  }
  return count;
}
