// The resumable tree search and the finds built on it.
#include <strings.h>

#include "core/text.h"
#include "objects/obj_local.h"

namespace {

// StrWildMatch gives 0 for a match. A missing pattern or a node without a name counts as no match,
// so a name filter without a pattern rejects everything.
bool ObjMatchText(const ObjFindCtx* ctx, const char* name) {
  return ctx->pattern && name && StrWildMatch(ctx->pattern, ctx->patternEnd, name, nullptr) == 0;
}

// The filters set in the mask must all pass. The predicate works like strcmp: 0 accepts the node,
// anything else rejects it, and a null predicate filters nothing. Rejection concerns this node
// only; ObjFind still walks into its children.
bool ObjAccept(ObjFindCtx* ctx, uint32_t mask, N2* n) {
  if ((mask & OBJFIND_KIND) && n->sub != (mask & OBJFIND_KIND_MASK)) return false;
  if ((mask & OBJFIND_NAME) && !ObjMatchText(ctx, ObjNameText(n, nullptr))) return false;
  if ((mask & OBJFIND_RESNAME) && !ObjMatchText(ctx, ObjResNameText(n, nullptr))) return false;
  if ((mask & OBJFIND_PRED) && ctx->pred && ctx->pred(ctx, n) != 0) return false;
  return true;
}

// The walk goes on from a node that was not returned: into its children, unless descent is off
// or the stack of siblings to come back to is full, else on to its next sibling.
N2* ObjAdvance(ObjFindCtx* ctx, uint32_t mask, N2* n) {
  if (!(mask & OBJFIND_NO_DESCENT) && ctx->depth < OBJFIND_DEPTH && ObjHasKids(n) &&
      !NodeListIsEmpty(ObjKids(n))) {
    // What is saved may be the list's head or null; the loop in ObjFind copes with both after the
    // pop.
    ctx->stack[ctx->depth++] = n->next;
    return ObjKids(n)->next;
  }
  return n->next;
}

N2* ObjOwnerOf(N2* start) {
  if (start->type == N2_HEAD) return ObjHeadOwner(start);
  N2* head = ObjListHeadOf(start);
  return head ? ObjHeadOwner(head) : nullptr;
}

bool ObjPop(ObjFindCtx* ctx, N2** cur) {
  if (ctx->depth <= 0) return false;
  *cur = ctx->stack[--ctx->depth];
  return true;
}

// Hides only the node itself: live children below an inactive or killed parent can still be found.
int ObjNotHiddenPred(ObjFindCtx*, N2* n) {
  return (n->flags & (OBJF_INACTIVE | OBJF_KILLED)) ? 1 : 0;
}

// Compares the whole name without regard to case, with no wildcards. A null pattern accepts every
// node, leaving the choice to the kind filter.
int ObjRecordNamePred(ObjFindCtx* ctx, N2* n) {
  if (!ctx->pattern) return 0;
  if (n->type != N2_OBJ) return 1;
  const char* name = ObjGetName(reinterpret_cast<Obj*>(n));
  return name && strcasecmp(name, ctx->pattern) == 0 ? 0 : 1;
}

int ObjOidPred(ObjFindCtx* ctx, N2* n) {
  return n->type == N2_OBJ && reinterpret_cast<Obj*>(n)->oid == uint32_t(ctx->word) ? 0 : 1;
}

// Looks at direct children only and returns the first in list order, whether or not it is inactive
// or killed.
Obj* ObjFindKidOfKind(Obj* obj, int kind) {
  if (!obj || !ObjHasKids(&obj->lnk)) return nullptr;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == kind) return reinterpret_cast<Obj*>(n);
  return nullptr;
}

}  // namespace

// Parents come before their children, and children before the next sibling. To continue, pass the
// same ctx and filters without OBJFIND_FIRST and the last result as start. The ctx keeps bare node
// pointers between calls, so the nodes saved in its stack must stay linked until the search is
// over.
N2* ObjFind(ObjFindCtx* ctx, uint32_t mask, N2* start) {
  if (!ctx || !start) return nullptr;
  if (mask & OBJFIND_OWNER) return ObjOwnerOf(start);
  N2* cur;
  bool first = false;
  if (mask & OBJFIND_FIRST) {
    if (mask & OBJFIND_KIDS) {
      if (!ObjHasKids(start) || NodeListIsEmpty(ObjKids(start))) return nullptr;
      start = ObjKids(start)->next;
    }
    // Without a stop node the walk ends at the head of the starting list, so siblings before start
    // are not visited.
    ctx->stop = (mask & OBJFIND_STOP_AT_START) ? start : nullptr;
    ctx->depth = 0;
    ctx->stack[0] = start;
    // Null here means only that the ctx is ready, not that nothing matched.
    if (mask & OBJFIND_SETUP_ONLY) return nullptr;
    cur = start;
    first = true;
  } else {
    cur = ObjAdvance(ctx, mask, start);
  }
  for (;;) {
    if (!cur) {
      if (!ObjPop(ctx, &cur)) return nullptr;
      continue;
    }
    // The first flag lets the start node be tested once before meeting it again ends the walk.
    if (cur == ctx->stop && !first) return nullptr;
    first = false;
    if (cur->type == N2_HEAD) {
      // With a stop node the list is walked as a ring. Started at B in A, B, C, it visits B, C,
      // steps over the head, visits A and ends on reaching B again.
      if (ctx->stop && ctx->depth == 0) {
        cur = cur->next;
        continue;
      }
      if (!ObjPop(ctx, &cur)) return nullptr;
      continue;
    }
    if (ObjAccept(ctx, mask, cur)) return cur;
    cur = ObjAdvance(ctx, mask, cur);
  }
}

// The kind filter is always on, so kind 0 means sub 0 here, not any kind as in ObjFindByTypeName.
Obj* ObjFindByName(const char* pattern, int kind) {
  if (!pattern) return nullptr;
  ObjFindCtx ctx = {};
  ctx.pattern = pattern;
  ctx.pred = ObjNotHiddenPred;
  uint32_t mask = OBJFIND_FIRST | OBJFIND_KIND | OBJFIND_NAME | OBJFIND_PRED | uint32_t(kind & 0xFFFF);
  return reinterpret_cast<Obj*>(ObjFind(&ctx, mask, ObjGetWorld()));
}

// n counts the matches to skip: 0 gives the first, 2 the third, and null comes back when there are
// too few. Kind 0 drops the kind filter.
Obj* ObjFindByTypeName(N2* start, int kind, const char* name, int n) {
  ObjFindCtx ctx = {};
  ctx.pattern = name;
  ctx.pred = ObjRecordNamePred;
  uint32_t mask = OBJFIND_PRED | (kind ? OBJFIND_KIND | uint32_t(kind & 0xFFFF) : 0);
  N2* found = ObjFind(&ctx, mask | OBJFIND_FIRST, start ? start : ObjGetWorld());
  for (; found && n > 0; n--) found = ObjFind(&ctx, mask, found);
  return reinterpret_cast<Obj*>(found);
}

// Searches the levels below obj, not just its direct children; obj itself is not tested.
Obj* ObjFindKidById(Obj* obj, uint32_t oid) {
  if (!obj) return nullptr;
  ObjFindCtx ctx = {};
  ctx.pred = ObjOidPred;
  ctx.word = intptr_t(oid);
  return reinterpret_cast<Obj*>(ObjFind(&ctx, OBJFIND_FIRST | OBJFIND_KIDS | OBJFIND_PRED, &obj->lnk));
}

// Covers display objects in the root list only; those in child lists are not seen.
Obj* ObjFindByResName(const char* name) {
  if (!name) return nullptr;
  ObjEnsureWorld();
  for (N2* n = gObjWorld.root.next; n != &gObjWorld.root; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_DISP) continue;
    Res* r = reinterpret_cast<ObjHead*>(n)->res;
    if (r && strcasecmp(r->name, name) == 0) return reinterpret_cast<Obj*>(n);
  }
  return nullptr;
}

// The owner branch of ObjFind returns before the ctx is used, so an empty one is enough.
N2* ObjFindParent(N2* node) {
  ObjFindCtx ctx = {};
  return ObjFind(&ctx, OBJFIND_OWNER | OBJFIND_FIRST, node);
}

Obj* ObjSeqGetOwner(Obj* seq) {
  if (!seq || seq->lnk.type != N2_OBJ || seq->lnk.sub != OBJ_SEQ) return nullptr;
  N2* owner = ObjGetParent(&seq->lnk);
  return owner && owner->type == N2_OBJ && owner->sub == OBJ_DISP ? reinterpret_cast<Obj*>(owner)
                                                                   : nullptr;
}

// The velocity found is a sibling of the sequence, and the owner may be an object of any kind.
Obj* ObjSeqGetOwnerVel(Obj* seq) {
  if (!seq || seq->lnk.type != N2_OBJ || seq->lnk.sub != OBJ_SEQ) return nullptr;
  N2* owner = ObjGetParent(&seq->lnk);
  if (!owner || owner->type != N2_OBJ) return nullptr;
  return ObjFindKidOfKind(reinterpret_cast<Obj*>(owner), OBJ_VEL);
}

// Climbs two levels, from the part to its group and on to the display object holding that group; a
// wrong type at either level gives null.
Obj* ObjGetPartOwner(Obj* obj) {
  if (!obj || obj->lnk.type != N2_OBJ || obj->lnk.sub != OBJ_DISP) return nullptr;
  if (!(reinterpret_cast<ObjDisp*>(obj)->partFlags & 0x10)) return nullptr;
  N2* grp = ObjGetParent(&obj->lnk);
  if (!grp || grp->type != N2_OBJ || grp->sub != OBJ_GRP) return nullptr;
  N2* disp = ObjGetParent(grp);
  if (!disp || disp->type != N2_OBJ || disp->sub != OBJ_DISP) return nullptr;
  return reinterpret_cast<ObjDisp*>(disp)->dispKind == 1 ? reinterpret_cast<Obj*>(disp) : nullptr;
}

Obj* ObjFindFirstCam() {
  ObjEnsureWorld();
  for (N2* n = gObjWorld.root.next; n != &gObjWorld.root; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_CAM) return reinterpret_cast<Obj*>(n);
  return nullptr;
}

Obj* ObjFindKid(Obj* obj, int kind) { return ObjFindKidOfKind(obj, kind); }

// Has no predicate, so inactive and killed objects are counted too, unlike in ObjFindByName.
int ObjCountByName(const char* pattern, int kind) {
  if (!pattern) return 0;
  ObjFindCtx ctx = {};
  ctx.pattern = pattern;
  uint32_t mask = OBJFIND_KIND | OBJFIND_NAME | uint32_t(kind & 0xFFFF);
  int count = 0;
  for (N2* n = ObjFind(&ctx, mask | OBJFIND_FIRST, ObjGetWorld()); n; n = ObjFind(&ctx, mask, n))
    count++;
  return count;
}

// Accepts a list head or any node in the list, since the search goes round the ring. The string
// found is returned even when no move hook is set.
Obj* ObjMoveFirstStr(N2* obj, float dx, float dy) {
  if (!obj || (obj->type == N2_HEAD && NodeListIsEmpty(obj))) return nullptr;
  ObjFindCtx ctx = {};
  uint32_t mask = OBJFIND_FIRST | OBJFIND_STOP_AT_START | OBJFIND_KIND | uint32_t(OBJ_STR);
  Obj* str = reinterpret_cast<Obj*>(ObjFind(&ctx, mask, obj));
  if (str && gObjHooks.strMove) gObjHooks.strMove(str, dx, dy);
  return str;
}

Obj* ObjFindVel(Obj* obj) { return ObjFindKidOfKind(obj, OBJ_VEL); }
Obj* ObjFindSk(Obj* obj) { return ObjFindKidOfKind(obj, OBJ_SK); }
Obj* ObjFindColr(Obj* obj) { return ObjFindKidOfKind(obj, OBJ_COLR); }
Obj* ObjFindGrp(Obj* obj) { return ObjFindKidOfKind(obj, OBJ_GRP); }
Obj* ObjFindAttachment(Obj* obj) { return ObjFindKidOfKind(obj, OBJ_ATTACHMENT); }
Obj* ObjFindAniAction(Obj* obj) { return ObjFindKidOfKind(obj, OBJ_ANIACTION); }
Obj* ObjFindExeContext(Obj* obj) { return ObjFindKidOfKind(obj, OBJ_EXECONTEXT); }

// Finds the nearest camera before obj, going backwards through its siblings, then those of each
// owner. With cam1, cam2, A in the root list and obj a child of A, the answer is cam2. Neither the
// owners themselves nor the children of earlier siblings are tested.
Obj* ObjFindCam(Obj* obj) {
  N2* n = obj ? &obj->lnk : nullptr;
  while (n) {
    N2* p = n->prev;
    while (p && p->type != N2_HEAD) {
      if (p->type == N2_OBJ && p->sub == OBJ_CAM) return reinterpret_cast<Obj*>(p);
      p = p->prev;
    }
    if (!p || p == &gObjWorld.root) return nullptr;
    // The owner of this list: its earlier siblings come next.
    n = ObjHeadOwner(p);
    if (n->type == N2_HEAD) return nullptr;
  }
  return nullptr;
}

Obj* ObjFindActiveAni(Obj* obj) {
  if (!obj || !ObjHasKids(&obj->lnk)) return nullptr;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_ANI && (reinterpret_cast<ObjAniRes*>(n)->aniFlags & ANIF_APPLIED))
      return reinterpret_cast<Obj*>(n);
  return nullptr;
}

Obj* ObjFindAniChannel(Obj* obj, int channel) {
  if (!obj || !ObjHasKids(&obj->lnk)) return nullptr;
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_ANICHANNEL && reinterpret_cast<ObjAniChannel*>(n)->channel == channel)
      return reinterpret_cast<Obj*>(n);
  return nullptr;
}

// The first joint animation with a resource wins; if none has one, the last without is returned.
Obj* ObjFindChannelAni(Obj* obj, int channel) {
  Obj* chan = ObjFindAniChannel(obj, channel);
  if (!chan || !ObjHasKids(&chan->lnk)) return nullptr;
  Obj* lastWithout = nullptr;
  for (N2* n = ObjKids(chan)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_ANI) continue;
    auto* ani = reinterpret_cast<ObjAniRes*>(n);
    if (!(ani->aniFlags & ANIF_JOINT)) continue;
    if (ani->h.res) return &ani->h.o;
    lastWithout = &ani->h.o;
  }
  return lastWithout;
}
