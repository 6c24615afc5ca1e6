// String groups: making the groups at their markers, creating texts into them through the font
// layer, attaching existing texts, the shared groups found by name, and the kill.
#include <cstdio>
#include <cstring>

#include "objects/obj_local.h"
#include "objects/sm.h"
#include "objects/strgrp.h"

namespace {

const char* const kStrGrp = "StrGrp";
const char* const kStrGrpF = "StrGrpF";
const char* const kStrGrpTop = "StrGrpTop";
const char* const kStringGroup = "StringGroup";
const char* const kMarkCam3 = "cam3";
const char* const kMarkCamF2 = "camf2";
const char* const kMarkLast = "lastMrk";
const char* const kTopMarkText = "mark(concam)";
const char* const kSubStr = "str";
const char* const kSubString = "string";

bool Empty(const char* s) { return !s || !*s; }

bool IsGrp(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_GRP; }
bool Live(const Obj* o) { return !(o->lnk.flags & (OBJF_INACTIVE | OBJF_KILLED)); }

// A velocity object with the identity placement at (x, y, 0), appended to owner's child list.
ObjVel* PlaceVel(Obj* owner, float x, float y) {
  if (!ObjHasKids(&owner->lnk)) return nullptr;
  ObjVel* v = nullptr;
  if (ObjAllocT(&v, OBJ_VEL, OBJA_UNLINKED) < 0 || !v) return nullptr;
  v->scale[0] = v->scale[1] = v->scale[2] = 1;
  v->translation[0] = x;
  v->translation[1] = y;
  NodeListAppend(ObjKids(owner), &v->h.o.lnk);
  return v;
}

ObjGrp* MakeGroupAt(const char* name, const char* marker) {
  ObjSetMark(marker);  // a marker that does not exist leaves the mark as it was
  ObjGrp* g = nullptr;
  if (ObjAllocT(&g, OBJ_GRP, OBJA_KIDS | OBJA_BEFORE_MARK) < 0 || !g) return nullptr;
  snprintf(g->h.name, sizeof g->h.name, "%s", name);
  g->h.o.lnk.flags |= OBJF_STRING_GROUP;
  PlaceVel(&g->h.o, 0, 0);
  return g;
}

enum class Kind { Grp, GrpF, Top };

ObjGrp* MakeGroup(Kind kind, const char* marker) {
  switch (kind) {
    case Kind::Grp: return MakeGroupAt(kStrGrp, kMarkCam3);
    case Kind::GrpF: return MakeGroupAt(kStrGrpF, marker ? marker : kMarkCamF2);
    case Kind::Top:
      gObjHooks.execString(kTopMarkText);
      return MakeGroupAt(kStrGrpTop, kMarkLast);
  }
  return nullptr;
}

// The handle's group, else a new one of the kind (stored through the handle).
ObjGrp* HandleGroup(ObjGrp** handle, Kind kind, const char* marker) {
  if (handle && *handle) return *handle;
  ObjGrp* g = MakeGroup(kind, marker);
  if (handle) *handle = g;
  return g;
}

// The first grp of the root list, not killed, of exactly that name; else a new one at marker.
ObjGrp* SharedGroup(const char* name, const char* marker) {
  if (!name) name = kStringGroup;
  N2* first = ObjGetWorld();
  for (N2* n = first; n && n->type != N2_HEAD; n = n->next) {
    auto* o = reinterpret_cast<Obj*>(n);
    if (IsGrp(o) && !(n->flags & OBJF_KILLED) && strcmp(reinterpret_cast<ObjGrp*>(o)->h.name, name) == 0)
      return reinterpret_cast<ObjGrp*>(o);
  }
  return MakeGroupAt(name, marker ? marker : kMarkCam3);
}

// A text that is in no list is never reached by the sweep: it is freed at once instead.
void Discard(Obj* text) {
  if (text->lnk.next) {
    ObjKill(text);
    return;
  }
  N2 head;
  NodeListInit(&head);
  NodeListAppend(&head, &text->lnk);
  ObjFreeList(&head);
}

ObjStr* Layout(const char* text, uint32_t flags, float sx, float sy, float x, float y) {
  ObjStr* s = nullptr;
  int rc = gObjHooks.fontCreateTextEx(text, nullptr, flags | STRGRP_TEXT_CREATE, sx, sy, x, y, &s);
  if (rc < 0 || !s) {
    if (s) Discard(&s->h.o);
    return nullptr;
  }
  return s;
}

// Steps 5 to 7 of every text: into the group (killed when there is none), flagged, named and
// placed by a velocity object of its own.
// A text the call made is discarded without a group; a caller's text is killed.
Obj* LinkText(ObjGrp* g, Obj* text, const char* subName, float x, float y, bool made = true) {
  if (!g) {
    if (made) Discard(text);
    else ObjKill(text);
    return nullptr;
  }
  // A text still in another list would be linked into two lists at once, corrupting both.
  if (text->lnk.next || text->lnk.prev) NodeListUnlink(&text->lnk);
  NodeListAppend(ObjKids(&g->h.o), &text->lnk);
  text->flags |= OBJO_INHERIT;
  if (text->lnk.sub == OBJ_STR)
    snprintf(reinterpret_cast<ObjStr*>(text)->subName, STRGRP_SUBNAME_SIZE, "%s", subName ? subName : kSubStr);
  PlaceVel(text, x, y);
  return text;
}

void ClearOffsetX(Obj* text) {
  if (text->lnk.sub == OBJ_STR) reinterpret_cast<ObjStr*>(text)->offsetX = 0;
}

ObjStr* AddText(const char* text, float x, float y, uint32_t flags, float sx, float sy,
                ObjGrp** handle, Kind kind, const char* marker) {
  float px = x * kStrGrpScaleX, py = y * kStrGrpScaleY;
  ObjGrp* g = HandleGroup(handle, kind, marker);
  ObjStr* s = Layout(text, flags, sx, sy, px, py);
  if (!s) return nullptr;
  s->offsetX = 0;
  return reinterpret_cast<ObjStr*>(LinkText(g, &s->h.o, kSubStr, px, py));
}

bool Attachable(const Obj* text) { return text && text->lnk.type == N2_OBJ; }

Obj* AttachText(Obj* text, float x, float y, ObjGrp** handle, Kind kind, const char* marker) {
  if (!Attachable(text)) return nullptr;
  float px = x * kStrGrpScaleX, py = y * kStrGrpScaleY;
  ObjGrp* g = HandleGroup(handle, kind, marker);
  ClearOffsetX(text);
  return LinkText(g, text, kSubStr, px, py, false);
}

// A text whose program cannot start is killed.
Obj* StartProgram(Obj* text, const char* program) {
  if (!text || Empty(program)) return text;
  if (ObjRunProgram(nullptr, text, program, nullptr, nullptr) >= 0) return text;
  ObjKill(text);
  return nullptr;
}

}  // namespace

ObjGrp* StrGrpCreate(const char* name, const char* sequence) { return StrGrpCreateAt(name, sequence, nullptr); }

ObjGrp* StrGrpCreateAt(const char* name, const char* sequence, const char* marker) {
  ObjGrp* g = MakeGroupAt(name ? name : kStrGrp, marker ? marker : kMarkCam3);
  if (g && sequence) ObjCreateSeqByName(&g->h.o, sequence, nullptr);
  return g;
}

int StrGrpKill(const char* name) {
  if (!name) return 0;
  for (int n = 0;; n++) {
    Obj* o = ObjFindByTypeName(nullptr, OBJ_GRP, name, n);
    if (!o) return 0;
    if (o->lnk.flags & OBJF_KILLED) continue;  // already gone: the next of the name
    ObjKill(o);
    return 0;
  }
}

Obj* StrGrpAttachText(Obj* text, float x, float y, ObjGrp** group) {
  return AttachText(text, x, y, group, Kind::Grp, nullptr);
}
Obj* StrGrpFAttachText(Obj* text, float x, float y, ObjGrp** group) {
  return AttachText(text, x, y, group, Kind::GrpF, nullptr);
}
Obj* StrGrpFAttachTextOnCam(Obj* text, float x, float y, ObjGrp** group, const char* marker) {
  return AttachText(text, x, y, group, Kind::GrpF, marker);
}
Obj* StrGrpTopAttachText(Obj* text, float x, float y, ObjGrp** group) {
  return AttachText(text, x, y, group, Kind::Top, nullptr);
}

Obj* StringGroupAttachText(Obj* text, int scaled, float x, float y, const char* groupName,
                           const char* marker, const char* subName, const char* program) {
  if (!Attachable(text)) return nullptr;
  float px = scaled ? x * kStrGrpScaleX : x, py = scaled ? y * kStrGrpScaleY : y;
  ObjGrp* g = SharedGroup(groupName, marker);
  Obj* t = LinkText(g, text, subName ? subName : kSubString, px, py, false);
  return StartProgram(t, program);
}

ObjStr* StrGrpAddTextTo(const char* text, float x, float y, uint32_t flags, const char* subName,
                        const char* sequence, ObjGrp* group) {
  return StrGrpAddTextScaledTo(text, x, y, 1, 1, flags, subName, sequence, group);
}

ObjStr* StrGrpAddTextScaledTo(const char* text, float x, float y, float scaleX, float scaleY, uint32_t flags,
                              const char* subName, const char* sequence, ObjGrp* group) {
  if (!IsGrp(group ? &group->h.o : nullptr)) return nullptr;
  float px = x * kStrGrpScaleX, py = y * kStrGrpScaleY;
  ObjStr* s = Layout(text, flags, scaleX, scaleY, px, py);
  if (!s) return nullptr;
  s->offsetX = 0;
  s->offsetY = 0;
  LinkText(group, &s->h.o, subName, px, py);
  if (sequence) ObjCreateSeqByName(&s->h.o, sequence, nullptr);
  return s;
}

ObjStr* StrGrpFindAddText(const char* text, float x, float y, uint32_t flags, const char* subName,
                          const char* sequence, const char* groupName) {
  if (!groupName) return nullptr;
  for (int n = 0;; n++) {
    Obj* o = ObjFindByTypeName(nullptr, OBJ_GRP, groupName, n);
    if (!o) return nullptr;
    if (Live(o)) return StrGrpAddTextTo(text, x, y, flags, subName, sequence, reinterpret_cast<ObjGrp*>(o));
  }
}

ObjStr* StrGrpAddText(const char* text, float x, float y, uint32_t flags, ObjGrp** group) {
  return AddText(text, x, y, flags, 1, 1, group, Kind::Grp, nullptr);
}
ObjStr* StrGrpAddTextScaled(const char* text, float x, float y, float scaleX, float scaleY,
                            uint32_t flags, ObjGrp** group) {
  return AddText(text, x, y, flags, scaleX, scaleY, group, Kind::Grp, nullptr);
}
ObjStr* StrGrpFAddText(const char* text, float x, float y, uint32_t flags, ObjGrp** group) {
  return AddText(text, x, y, flags, 1, 1, group, Kind::GrpF, nullptr);
}
ObjStr* StrGrpFAddTextOnCam(const char* text, float x, float y, uint32_t flags, ObjGrp** group,
                            const char* marker) {
  return AddText(text, x, y, flags, 1, 1, group, Kind::GrpF, marker);
}
ObjStr* StrGrpTopAddText(const char* text, float x, float y, uint32_t flags, ObjGrp** group) {
  return AddText(text, x, y, flags, 1, 1, group, Kind::Top, nullptr);
}

ObjStr* StringGroupAddText(const char* text, int scaled, float x, float y, float scaleX,
                           float scaleY, uint32_t flags, const char* groupName, const char* marker,
                           const char* subName, const char* program) {
  float px = scaled ? x * kStrGrpScaleX : x, py = scaled ? y * kStrGrpScaleY : y;
  ObjGrp* g = SharedGroup(groupName, marker);
  ObjStr* s = Layout(text, flags, scaleX, scaleY, px, py);
  if (!s) return nullptr;
  Obj* t = LinkText(g, &s->h.o, subName ? subName : kSubString, px, py);
  return reinterpret_cast<ObjStr*>(StartProgram(t, program));
}
