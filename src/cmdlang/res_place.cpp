// Placing resources into the world: the walk over a resource subtree that turns its records
// into objects, the selection by name that starts it (ResAddByName), and the add and addcurlnk
// words.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "objects/sm.h"
#include "objects/smact.h"

namespace {

// Turns resource records into world objects in three stages: a name picks start records, a
// depth-first walk visits each start and its children, and a placer per type allocates the object.
// Option texts in the records steer the placers, for example by refusing a record, naming its
// group or deferring it to a trigger. The stages share the object mark, which ResPlaceObjects
// moves to the caller's anchor for one walk and then puts back. A nonzero result from a placer
// ends the walk at once, and objects placed before it stay in the world.
enum {
  NAME_SIZE = 32,          // object names: 31 characters
  SGROUP_SIZE = 32,        // the value holds 30 characters
  TRIGGER_SIZE = 64,       // 62 characters
  WORD_SIZE = 64,
  DESTRUCT_NAME_SIZE = 32,
  WALK_LEVELS = RES_WALK_DEPTH,
};
enum : uint32_t {
  DISP_NO_ANIMATION = 0x8,  // the "animating" flag cleared: physics drives the object
  DISP_SKIN_COLLIDE = 0x2,  // "scol"
  DISP_RIGID_COLLIDE = 0x4, // "pcol"
  COLR_NAMED = 0x1,
  COLR_PLACED = 0x2,
  LIGHT_PLACED = 0x20,
};
enum { PARTS_MODE = 3 };
constexpr float kPartsValue = 50.0f;
constexpr char kAddMark[] = "3da";
constexpr char kDestructProgram[] = "destruct";

// ---- Option texts ---------------------------------------------------------------------------------

const char* TextOf(const Res* r) {
  if (!r || !r->data) return nullptr;
  switch (r->lnk.sub) {
    case RES_D2: return static_cast<const D2Data*>(r->data)->optionText;
    case RES_D3: return static_cast<const D3Data*>(r->data)->optionText;
    case RES_D2I: return static_cast<const D2iData*>(r->data)->optionText;
    case RES_LIGHT: return static_cast<const LightData*>(r->data)->optionText;
    case RES_COL: return static_cast<const ColData*>(r->data)->optionText;
    // Types without an option text, d1 among them, give null; Has, Value and DcFlags accept that,
    // so callers need no test of their own.
    default: return nullptr;
  }
}

// A plain substring test, not a word test: looking for "add" also succeeds on "noadd", so a caller
// that cares must test for the longer word too.
bool Has(const char* text, const char* word) { return text && strstr(text, word); }
bool HasNoCase(const char* text, const char* word) { return text && strcasestr(text, word); }

// The value of "key=" (cut to size - 2 characters); false without one.
bool Value(const char* text, const char* key, char* out, int size) {
  if (!text) {
    out[0] = 0;
    return false;
  }
  // Zero and negative results both count as "no such key", so callers can't tell a missing key
  // from a failed search.
  return respFindKeyValue(text, key, out, size) > 0;
}

// The display flags of the ".dc(" words.
uint32_t DcFlags(const char* text) {
  // Only the first ".dc(" of the text is read.
  const char* p = text ? strstr(text, ".dc(") : nullptr;
  if (!p) return 0;
  uint32_t bits = 0;
  p += 4;
  // Also stops at the end of the text, so a list without its ")" is read to the end instead of
  // past it.
  while (*p && *p != ')') {
    while (*p == ' ' || *p == '\t' || *p == ',') p++;
    const char* s = p;
    while (*p && *p != ')' && *p != ' ' && *p != '\t' && *p != ',') p++;
    // The test drops the empty word left by a trailing separator: in ".dc(a, )" the second round
    // skips ", " and stands on ")", so p equals s and no bits are added.
    if (p > s) bits |= respOptBits(RESP_OPT_DISP, respOptIndex(RESP_OPT_DISP, s, p));
  }
  return bits;
}

// ---- Objects --------------------------------------------------------------------------------------

void SetName(Obj* o, const char* name, int size) {
  StrCopy(reinterpret_cast<ObjHead*>(o)->name, name ? name : "", size);
}

// Goes to the world root whatever the mark is, unlike the other placers here.
int PlaceFunc(Res* r) {
  ObjFunc* f = nullptr;
  if (int e = ObjAllocT(&f, OBJ_FUNC, OBJA_ROOT)) return e;
  f->callKind = r->lnk.sub == RES_F1   ? FUNC_CALL_PLAIN
                : r->lnk.sub == RES_F2 ? FUNC_CALL_OBJECT
                                       : FUNC_CALL_OBJECT_STATE;
  // For these types data is the routine's own address, not a pointer to a payload. The record
  // parser refuses them from files, so a file slot can't supply the address.
  f->fn = reinterpret_cast<ObjCallbackFn>(r->data);
  f->drawFlags = FUNCF_DRAWS;  // placed routines draw from the render lists
  f->h.res = r;
  SetName(&f->h.o, r->name, NAME_SIZE);
  return 0;
}

// The table is shifted by one so that group -1 has slot 0. Null without a world record, which
// PlaceLight takes as "link at the mark instead".
N2* LightGroupHead(int group) {
  ObjWorld* w = ObjGetWorldRecord();
  return w ? w->lightGroup[group + 1] : nullptr;
}

int PlaceLight(Res* r) {
  const auto* l = static_cast<const LightData*>(r->data);
  // The global flag overrides any "lgroup" in the text.
  int group = (l->flags & LIGHTF_GLOBAL_VALUE) ? RES_LIGHT_GROUP_MAX : ResLightGroupOf(l->optionText);
  // "noauto" counts only for a light that also has a run text; alone it doesn't keep the light
  // out.
  if (l->runText && Has(l->optionText, "noauto")) return 0;
  N2* head = LightGroupHead(group);
  ObjLit* o = nullptr;
  // A light with a group list must not be linked at the mark as well, since one link node can be
  // in one list only. It is therefore allocated unlinked and appended to the group below.
  uint32_t at = head ? OBJA_UNLINKED : OBJA_AFTER_MARK;
  if (int e = ObjAllocT(&o, OBJ_LIT, OBJA_KIDS | OBJA_KIDS_FIRST | at)) return e;
  if (head) NodeListAppend(head, &o->h.o.lnk);
  o->h.res = r;
  SetName(&o->h.o, r->name, NAME_SIZE);
  o->litFlags |= LIGHT_PLACED;
  return 0;
}

int PlaceCollider(Res* r) {
  const auto* c = static_cast<const ColData*>(r->data);
  const char* text = c->optionText;
  // Colliders are opt-in: a null text or one without "add" places nothing. "noadd" needs its own
  // test because it contains "add".
  if (!c->flags || !HasNoCase(text, "add") || Has(text, "noadd")) return 0;
  ObjColr* o = nullptr;
  if (int e = ObjAllocT(&o, OBJ_COLR, OBJA_BEFORE_MARK)) return e;
  o->h.res = r;
  char name[SGROUP_SIZE];
  // The object takes its show group's name here, not the record's; without "sgroup" no name is
  // set.
  if (Value(text, "sgroup", name, sizeof name)) {
    SetName(&o->h.o, name, NAME_SIZE);
    o->colrFlags |= COLR_NAMED;
  }
  o->colrFlags |= COLR_PLACED;
  // Comes last, so the physics hook sees the object with its record, name and flags filled in.
  respGetHooks()->physAddStatic(&o->h.o);
  return 0;
}

// ---- Display pieces -------------------------------------------------------------------------------

struct Walk {
  // Its name becomes the group name of every display object of the walk that has no "sgroup".
  Res* start;
  // RES_PLACE_NOW here makes the walk ignore "create_trigger".
  int flags;
};

// Keeps apart what a d2i splits in two: the mesh comes from one record, while name and options
// come from another. For a d1, d2 or d3 both are the same record.
struct Piece {
  Res* geometry;  // gives the mesh
  Res* instance;  // the d2i, or null
  Res* self;      // the instance when there is one, else the geometry
  const char* text;
};

// Looks at the direct members of the list only and takes the first match in list order.
Res* FindIn(N2* head, const char* name, int type) {
  for (N2* n = head->next; n != head; n = n->next)
    if (n->type == N2_RES && n->sub == type && ResNameMatch(name, nullptr, reinterpret_cast<Res*>(n)->name))
      return reinterpret_cast<Res*>(n);
  return nullptr;
}

// The geometry a d2i shows: a d2 of its name, else a d3; in the walked group when the instance
// lies below the start, else anywhere.
Res* InstanceGeometry(const Walk& w, Res* inst, N2* group) {
  // One byte longer than the field and zeroed, so the name is terminated even when it fills the
  // whole field.
  char name[sizeof(D2iData::geometry) + 1] = {};
  memcpy(name, static_cast<const D2iData*>(inst->data)->geometry, sizeof(D2iData::geometry));
  if (group) {
    // Staying inside the group keeps an instance from picking up a geometry of the same name
    // elsewhere; there is no fallback to the global search.
    if (Res* r = FindIn(group, name, RES_D2)) return r;
    return FindIn(group, name, RES_D3);
  }
  if (Res* r = ResFind(nullptr, name, RES_D2, nullptr)) return r;
  return ResFind(nullptr, name, RES_D3, nullptr);
}

// The group record a resource lies in, or null at the top level.
Res* GroupOf(Res* r) {
  N2* p = ObjGetParent(&r->lnk);
  return p && p->type == N2_RES ? reinterpret_cast<Res*>(p) : nullptr;
}

void Physics(ObjDisp* d, const Res* geometry) {
  const RespHooks* h = respGetHooks();
  // Relies on every geometry payload that gets here, d1, d2 or d3, starting with its 16-bit flags.
  uint16_t flags = *static_cast<const uint16_t*>(geometry->data);
  // No return follows: the flag and the physics block are handled independently.
  if (flags & GEO_STATIC_ACTOR) h->physAddStatic(&d->h.o);
  int type = geometry->lnk.sub;
  // A d1 stops here, as the physics block is read only from d2 and d3 payloads.
  if ((flags & GEO_EXTRA_MASK) != GEO_EXTRA_BLOCK || (type != RES_D2 && type != RES_D3)) return;
  const GeoPhysics& p = type == RES_D2 ? static_cast<const D2Data*>(geometry->data)->phys
                                       : static_cast<const D3Data*>(geometry->data)->phys;
  switch (p.kind) {
    case GEO_PHYS_STATIC: h->physAddStatic(&d->h.o); break;
    case GEO_PHYS_DYNAMIC:
      d->dispFlags |= DISP_NO_ANIMATION;
      h->physAddDynamic(&d->h.o, p.density);
      break;
    case GEO_PHYS_STATIC_PARTS:
      d->dispFlags |= DISP_NO_ANIMATION;
      h->physAddStaticParts(&d->h.o, PARTS_MODE, kPartsValue);
      break;
    // An unlisted kind has registered no body in this switch, so the material call below is
    // skipped.
    default: return;
  }
  h->physSetMaterial(&d->h.o, p.restitution, p.staticFriction, p.dynamicFriction);
}

void AttachDestructCollision(ObjDisp* d, const char* text) {
  char name[WORD_SIZE];
  // The default is built from the object's name: "crate" looks for "crate_col". MakeDisplay must
  // therefore set the name before it calls TriggerWords.
  if (!Value(text, "colname", name, sizeof name)) snprintf(name, sizeof name, "%s_col", d->h.name);
  Res* col = ResFind(nullptr, name, RES_COL, nullptr);
  if (!col) return;
  ObjColr* c = nullptr;
  if (ObjAllocT(&c, OBJ_COLR, OBJA_UNLINKED) < 0) return;
  NodeListAppend(ObjKids(&d->h.o), &c->h.o.lnk);
  // The collider hangs below its display object but starts inactive, and it isn't passed to the
  // physics hooks here.
  c->h.o.lnk.flags |= OBJF_INACTIVE;
  c->colrFlags |= COLR_PLACED;
  c->h.res = col;
  SetName(&c->h.o, col->name, NAME_SIZE);
  const auto* cd = static_cast<const ColData*>(col->data);
  // The kind of the collider is noted on the display object, not on the collider itself.
  if (cd && cd->kind == COL_KIND_SKINNED) d->dispFlags |= DISP_SKIN_COLLIDE;
  if (cd && cd->kind == COL_KIND_RIGID) d->dispFlags |= DISP_RIGID_COLLIDE;
}

void TriggerWords(ObjDisp* d, const char* text) {
  char value[TRIGGER_SIZE];
  // The trigger is given the object's id, not its address.
  if (Value(text, "kill_trigger", value, sizeof value))
    respGetHooks()->teventKillObj(value, d->h.o.oid);
  if (!Value(text, "destruct", value, sizeof value)) return;
  ObjExeContext* ctx = nullptr;
  if (ObjRunProgram(&ctx, &d->h.o, kDestructProgram, nullptr, nullptr) < 0 || !ctx) return;
  ctx->ctxFlags |= SMCTX_KEEP_AFTER_END;
  // The parameters are cast only when the machine declares a block at least as large as the
  // struct; a smaller one is left untouched, as writing would run past its end.
  if (ctx->sm.params && ctx->sm.machine &&
      ctx->sm.machine->paramSize >= sizeof(SM_DestructSM_Params)) {
    auto* p = static_cast<SM_DestructSM_Params*>(ctx->sm.params);
    StrCopy(p->templateName, value, DESTRUCT_NAME_SIZE);
    if (Has(text, "destruct_remain")) p->keep = 1;
  }
  // Done even when the parameters were not filled in, but not when the program failed to start.
  AttachDestructCollision(d, text);
}

// The order matters: record and name come before the animation hook, the physics and the trigger
// words, which work on the object as filled in so far. The object is allocated with a child list
// because a destruct collider may be appended to it.
int MakeDisplay(const Walk& w, const Piece& pc) {
  ObjDisp* d = nullptr;
  if (int e = ObjAllocT(&d, OBJ_DISP, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_AFTER_MARK)) return e;
  d->h.res = pc.geometry;
  SetName(&d->h.o, pc.self->name, NAME_SIZE);
  ObjGetHooks()->attachAnimations(&d->h.o);
  d->h.o.lnk.flags |= OBJF_ANIMS_ATTACHED;
  // An instance overrides the shader only when its own text says "shader="; otherwise the
  // geometry's choice holds.
  bool ownShader = pc.instance && Has(pc.text, "shader=");
  d->shader = ResPickShader(ownShader ? pc.instance : pc.geometry);
  d->lightGroup = uint8_t(ResLightGroupOf(pc.text));
  // For a d2i these are the instance's options; the geometry's own text is not consulted.
  d->dispFlags |= DcFlags(pc.text);
  char group[SGROUP_SIZE];
  if (Value(pc.text, "sgroup", group, sizeof group)) {
    StrCopy(d->groupName, group, sizeof d->groupName);
    d->dispFlags |= DISPF_HIDDEN;  // until its show group is shown
  } else {
    StrCopy(d->groupName, w.start->name, sizeof d->groupName);
  }
  Physics(d, pc.geometry);
  d->instance = pc.instance;
  TriggerWords(d, pc.text);
  return 0;
}

// A d1, d2, d3 or d2i. *below: the record whose children the walk goes on with.
int PlaceDisplay(const Walk& w, Res* r, N2* group, Res** below) {
  // Geometry and self both start as the record. A d2i replaces only the geometry below, so the
  // name and text stay the instance's.
  Piece pc = {r, nullptr, r, TextOf(r)};
  // Skips this record only: the walk still goes on to its children.
  if (Has(pc.text, "noadd")) return 0;
  if (r->lnk.sub == RES_D2I) {
    if (!r->data) return 0;
    pc.instance = r;
    pc.geometry = InstanceGeometry(w, r, group);
    if (!pc.geometry) return 0;
    *below = r;
  }
  if (!pc.geometry->data) return 0;
  char trigger[TRIGGER_SIZE];
  // With a trigger the piece is only registered by name and no object is made yet. RES_PLACE_NOW
  // bypasses this, so a caller can place such a record directly instead of registering it again.
  if (!(w.flags & RES_PLACE_NOW) && Value(pc.text, "create_trigger", trigger, sizeof trigger)) {
    // The group name goes along with the record name; it is null for a geometry at the top level.
    Res* holder = GroupOf(pc.geometry);
    respGetHooks()->teventAddRes(trigger, pc.self->name, holder ? holder->name : nullptr);
    return 0;
  }
  return MakeDisplay(w, pc);
}

int PlaceOne(const Walk& w, Res* r, N2* group, Res** below) {
  switch (r->lnk.sub) {
    case RES_F1:
    case RES_F2:
    case RES_F3: return PlaceFunc(r);
    case RES_LIGHT: return r->data ? PlaceLight(r) : 0;
    case RES_COL: return r->data ? PlaceCollider(r) : 0;
    case RES_D1:
    case RES_D2:
    case RES_D3:
    case RES_D2I: return PlaceDisplay(w, r, group, below);
    // Groups and other types make no object but return 0, so the walk continues into their
    // children.
    default: return 0;
  }
}

// Depth first in list order, at most WALK_LEVELS below the start. group: the child list the
// record lies in when it lies below the start.
int WalkTree(const Walk& w, Res* r, N2* group, int level) {
  Res* below = r;
  if (int e = PlaceOne(w, r, group, &below)) return e;
  // The start is level 0. A record at level WALK_LEVELS is still placed, but its children are not
  // visited.
  if (level >= WALK_LEVELS || !ResHasKids(below)) return 0;
  N2* head = ResKids(below);
  for (N2* n = head->next; n != head; n = n->next)
    if (n->type == N2_RES)
      if (int e = WalkTree(w, reinterpret_cast<Res*>(n), head, level + 1)) return e;
  return 0;
}

// ---- Selection by name ----------------------------------------------------------------------------

bool Matches(const char* pattern, const N2* n) {
  return n->type == N2_RES && ResNameMatch(pattern, nullptr, reinterpret_cast<const Res*>(n)->name);
}

N2* TopHead() { return &ResGetState()->root; }

// The n-th match (0-based) in the list from head, at most levels below it.
Res* NthMatch(N2* head, const char* pattern, int levels, int* n) {
  // The counter is shared by all levels of the recursion and falls by one per match, a record
  // before its children. With *n at 1, the first match lowers it to 0 and the second is returned.
  for (N2* p = head->next; p != head; p = p->next) {
    if (Matches(pattern, p) && (*n)-- == 0) return reinterpret_cast<Res*>(p);
    Res* r = reinterpret_cast<Res*>(p);
    if (levels > 0 && p->type == N2_RES && ResHasKids(r))
      if (Res* found = NthMatch(ResKids(r), pattern, levels - 1, n)) return found;
  }
  return nullptr;
}

// For names like "props.crate": group "props", pattern "crate". Places the first match only.
int AddFromGroup(const char* name, const char* dot, int keepMark, int flags) {
  if (!keepMark) ObjSetMark(kAddMark);
  // Read after ObjSetMark, so that it is the new mark unless keepMark is set.
  N2* anchor = ObjGetMark() ? &ObjGetMark()->lnk : nullptr;
  char groupName[RES_ADD_NAME_MAX + 1];
  StrCopyRange(groupName, name, dot, sizeof groupName);
  Res* g = ResFind(nullptr, groupName, RES_GROUP, nullptr);
  if (!g) return RES_ADD_NO_GROUP;
  const char* pattern = dot + 1;
  N2* top = TopHead();
  // Starts at the group record itself and goes on through the records after it, so the match may
  // come from a later group.
  for (N2* n = &g->lnk; n != top; n = n->next) {
    Res* match = Matches(pattern, n) ? reinterpret_cast<Res*>(n) : nullptr;
    if (!match && n->type == N2_RES && ResHasKids(reinterpret_cast<Res*>(n))) {
      int first = 0;
      // Level 0 limits the search to direct children of the record.
      match = NthMatch(ResKids(reinterpret_cast<Res*>(n)), pattern, 0, &first);
    }
    if (match) {
      int r = ResPlaceObjects(match, flags, anchor);
      return r < 0 ? r : 0;
    }
  }
  return RES_ADD_NO_MATCH;
}

// Places every match, unlike the dotted form, and returns 0 even when nothing matched.
int AddPlain(const char* pattern, int depth, int keepMark, int flags, Obj** outGroup) {
  N2* anchor = ObjGetMark() ? &ObjGetMark()->lnk : nullptr;
  if (!keepMark) {
    ObjSetMark(kAddMark);
    ObjGrp* g = nullptr;
    if (int e = ObjAllocT(&g, OBJ_GRP, OBJA_KIDS | OBJA_AFTER_MARK)) return e;
    SetName(&g->h.o, pattern, NAME_SIZE);
    if (outGroup) *outGroup = &g->h.o;
    // The objects go into the new group's child list. With keepMark there is no group and they go
    // to the current mark.
    anchor = ObjKids(&g->h.o);
  }
  // Clamped to 0..WALK_LEVELS: -1 becomes 0, which searches the top level only.
  int levels = depth < 0 ? 0 : depth > WALK_LEVELS ? WALK_LEVELS : depth;
  // Each round searches again from the top for match number "placed". With two matches, rounds 0
  // and 1 place them and round 2 finds none and ends.
  for (int placed = 0;; placed++) {
    int n = placed;
    Res* match = NthMatch(TopHead(), pattern, levels, &n);
    if (!match) return 0;
    int r = ResPlaceObjects(match, flags, anchor);
    if (r < 0) return r;
  }
}

}  // namespace

int ResLightGroupOf(const char* text) {
  char value[WORD_SIZE];
  if (!Value(text, "lgroup", value, sizeof value)) return 0;
  // A value that is no number reads as 0, which is the default group too.
  long g = strtol(value, nullptr, 10);
  // Outside the group table on either side: the default group.
  return g < RES_LIGHT_GROUP_GLOBAL || g > RES_LIGHT_GROUP_MAX ? 0 : int(g);
}

int ResPlaceObjects(Res* res, int flags, N2* anchor) {
  if (!res) return 0;
  Obj* saved = ObjGetMark();
  // The anchor may be the head of a child list, not an object; it is passed as one only to serve
  // as the mark.
  if (anchor) ObjSetMarkObj(reinterpret_cast<Obj*>(anchor));
  Walk w = {res, flags};
  // The null group marks the start as not lying below anything walked, so a d2i given as the start
  // searches all resources for its geometry.
  int r = WalkTree(w, res, nullptr, 0);
  // Restored on failure as well, so an aborted walk doesn't leave the caller's mark moved.
  ObjSetMarkObj(saved);
  return r;
}

int ResAddByName(const char* name, int depth, int keepMark, int flags, Obj** outGroup) {
  // Cleared first, because only the plain form without keepMark sets it.
  if (outGroup) *outGroup = nullptr;
  if (!name || !*name) return RES_ADD_NO_MATCH;
  // The first dot splits the name: "a.b.c" is group "a" and pattern "b.c". This form uses neither
  // depth nor outGroup.
  if (const char* dot = strchr(name, '.')) return AddFromGroup(name, dot, keepMark, flags);
  return AddPlain(name, depth, keepMark, flags, outGroup);
}

// ---- The words ------------------------------------------------------------------------------------

namespace {

enum { RW_ADD = 41, RW_ADDCURLNK = 96 };
enum { ADD_LOCKUP_NOT_STR = 2, ADD_LOCKUP_STR_NUMBER = 1 };

// The one word of the list into name: 0, or the word's result.
int ReadName(RespCtx* ctx, char* name, int size) {
  if (int r = respExpectOpen(ctx)) return r;
  RespArg a = respReadArg(ctx);
  // The length limit matches the callers' buffer of RES_ADD_NAME_MAX + 1 bytes, so a literal name
  // is refused when too long, never cut.
  if (a.code < 0 || a.closed || a.e - a.s > RES_ADD_NAME_MAX || respExpectClose(ctx) != 0) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  if (*a.s != '$') {
    StrCopyRange(name, a.s, a.e, size);
    return 0;
  }
  long n = -1;
  // Needs at least one digit after the prefix: "$str12" gives 12, while "$str" alone fails the
  // length test.
  if (a.e - a.s <= 4 || strncmp(a.s, "$str", 4) != 0 || !respParseDecimal(a.s + 4, a.e, &n) || n < 0)
    return respFault(ADD_LOCKUP_NOT_STR);
  if (n >= RESP_STR_COUNT) return respFault(ADD_LOCKUP_STR_NUMBER);
  StrCopy(name, respStrVar(int(n)), size);
  return 0;
}

int AddWord(RespCtx* ctx, int keepMark) {
  char name[RES_ADD_NAME_MAX + 1];
  if (int r = ReadName(ctx, name, sizeof name)) return r;
  // A failed add is logged but the word still returns 0, so it doesn't count as an error of the
  // word. Depth 0 keeps plain names to top-level records.
  if (ResAddByName(name, 0, keepMark, 0, nullptr) < 0) {
    char line[RES_ADD_NAME_MAX + 32];
    snprintf(line, sizeof line, "Couldn't add %s", name);
    SysErrLog(line);
  }
  return 0;
}

int respAdd(RespCtx* ctx, Res*) { return AddWord(ctx, 0); }
int respAddCurLnk(RespCtx* ctx, Res*) { return AddWord(ctx, 1); }

}  // namespace

void respInstallAddWords() {
  respSetHandler(RW_ADD, respAdd);
  respSetHandler(RW_ADDCURLNK, respAddCurLnk);
}
