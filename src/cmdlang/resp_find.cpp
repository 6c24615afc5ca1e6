// Look-up and control words: find, ran and sound.
#include <cstdio>
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

bool Missing(const RespArg& a) { return a.code < 0 || a.closed; }

int Finish(RespCtx* ctx, const RespArg& last, int result) {
  if (last.code < 0) return last.code;
  if (!last.closed && respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  return result;
}

void PutSlot2(RespCtx* ctx, RespCell v) { RespBlockSetSlot(ctx->results, 2, v); }

// "<-cat>0x<hex> " with the whole address.
void PrintAddress(RespCtx* ctx, const void* p) {
  if (!ctx->msg) return;
  char hex[24];
  snprintf(hex, sizeof(hex), "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  StrFormat(ctx->msg, ctx->msgSize, "<-cat>0x%s ", hex);
}

// The cell of a reference to an object or a resource: "$" and a variable, or a "0x" address;
// null when the word is no reference. The cell's value must still name a live node.
RespCell* NodeRefCell(RespCtx* ctx, const RespArg& a) {
  if (Missing(a)) return nullptr;
  if (*a.s == '$') return respVarRef(ctx, a.s + 1, a.e);
  if (a.e - a.s > 2 && a.s[0] == '0' && a.s[1] == 'x') return respVarRef(ctx, a.s, a.e);
  return nullptr;
}

Obj* FindObjOfKind(int kind, const RespArg& name) {
  ObjFindCtx fc;
  memset(&fc, 0, sizeof(fc));
  fc.pattern = name.s;
  fc.patternEnd = name.e;
  N2* n = ObjFind(&fc, OBJFIND_FIRST | OBJFIND_KIND | OBJFIND_NAME | OBJFIND_NO_DESCENT | kind,
                  ObjGetWorld());
  return reinterpret_cast<Obj*>(n);
}

// The name of a node, for the relative searches.
const char* NodeName(N2* n) {
  if (ResIsRes(n)) return reinterpret_cast<Res*>(n)->name;
  return ObjGetName(reinterpret_cast<Obj*>(n));
}

bool NameMatches(N2* n, const RespArg& name) {
  const char* nm = NodeName(n);
  return nm && StrWildMatch(name.s, name.e, nm, nullptr) == 0;
}

// The first node after `from` among its siblings (deep: among its children, all levels) of the
// wanted kind or type whose name matches.
N2* FindRelative(N2* from, bool kids, int sub, const RespArg& name, int depth = 0) {
  if (depth > 16) return nullptr;
  N2* first = nullptr;
  if (kids) {
    bool has = ResIsRes(from) ? ResHasKids(reinterpret_cast<Res*>(from)) : ObjHasKids(from);
    if (!has) return nullptr;
    first = (from - 1)->next;
  } else {
    first = from->next;
  }
  for (N2* n = first; n && n->type != N2_HEAD; n = n->next) {
    if (n->type == from->type && n->sub == sub && NameMatches(n, name)) return n;
    if (kids)
      if (N2* k = FindRelative(n, true, sub, name, depth + 1)) return k;
  }
  return nullptr;
}

// The kind (for an object) or type (for a resource) a relative search looks for; 0, reported,
// when the word names none or the node is neither.
int RelativeSub(const N2* found, const RespArg& kind) {
  int sub = 0;
  if (found->type == N2_OBJ) {
    sub = ResObjKindIndex(kind.s, kind.e);
    if (!sub) SysLockup(RESP_LOCKUP_FIND_OBJ_KIND);
  } else if (found->type == N2_RES) {
    sub = ResTypeIndex(kind.s, kind.e);
    if (!sub) SysLockup(RESP_LOCKUP_FIND_RES_TYPE);
  } else {
    SysLockup(RESP_LOCKUP_FIND_NOT_NODE);
  }
  return sub;
}

N2* FindByOwner(RespCtx* ctx, const RespArg& mode) {
  Obj* owner = ctx->owner;
  if (!owner || Missing(mode)) return nullptr;
  if (StrCompareNoCaseRange(mode.s, mode.e, "prime", nullptr, 8) == 0)
    return ObjGetParent(&owner->lnk);
  if (StrCompareNoCaseRange(mode.s, mode.e, "ran", nullptr, 8) != 0) return nullptr;
  // The root animation carries 0x80 in its own flags word; 0x80 of the link is "permanent".
  for (N2* n = owner->lnk.next; n && n != &owner->lnk; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_ANI &&
        (reinterpret_cast<ObjAniRes*>(n)->aniFlags & ANIF_APPLIED))
      return n;
  return nullptr;
}

// ---- find: one reader per item ----------------------------------------------------------------

// What a find has found so far and the last argument it read: the statement is finished after it.
struct FindState {
  RespCtx* ctx;
  N2* found;
  RespArg last;
};

RespArg FindNext(FindState* st) { return st->last = respReadArg(st->ctx); }

// An item's reader takes the words after the item word; false ends the list.
typedef bool (*FindItemReader)(FindState* st, const RespArg& item);

// "ob=" and a register reference; the reference may also stand apart after the '='.
bool FindItemRegister(FindState* st, const RespArg& item) {
  const char* eq = static_cast<const char*>(memchr(item.s, '=', size_t(item.e - item.s)));
  if (!eq) {
    SysLockup(RESP_LOCKUP_FIND_NO_EQUALS);
    return true;
  }
  RespArg ref = {eq + 1, item.e, 0, false};
  if (ref.s >= ref.e) ref = FindNext(st);
  if (Missing(ref)) {
    SysLockup(RESP_LOCKUP_FIND_NO_REF);
    return false;
  }
  RespCell* cell = *ref.s == '$' ? respVarRef(st->ctx, ref.s + 1, ref.e) : nullptr;
  if (!cell) {
    SysLockup(RESP_LOCKUP_FIND_BAD_REF);
    return true;
  }
  if (!*cell) {
    SysLockup(RESP_LOCKUP_FIND_EMPTY_REF);
    return true;
  }
  st->found = respLiveNode(*cell);
  return true;
}

// "i" and an id.
bool FindItemId(FindState* st, const RespArg&) {
  RespArg id = FindNext(st);
  if (Missing(id)) return false;
  RespCell v = 0;
  respVarGetInt(st->ctx, id.s, id.e, &v);
  st->found = reinterpret_cast<N2*>(ObjFindById(uint32_t(v)));
  return true;
}

// "o", a kind name and an object name among the top-level objects.
bool FindItemKind(FindState* st, const RespArg&) {
  RespArg kind = FindNext(st);
  if (Missing(kind)) {
    SysLockup(RESP_LOCKUP_FIND_NO_KIND);
    return false;
  }
  int sub = ResObjKindIndex(kind.s, kind.e);
  if (!sub) {
    SysLockup(RESP_LOCKUP_FIND_BAD_KIND);
    return true;
  }
  RespArg name = FindNext(st);
  if (Missing(name)) return false;
  st->found = reinterpret_cast<N2*>(FindObjOfKind(sub, name));
  return true;
}

// "r", a resource type name and a resource name.
bool FindItemRes(FindState* st, const RespArg&) {
  RespArg type = FindNext(st);
  if (Missing(type)) return false;
  RespArg name = FindNext(st);
  if (Missing(name)) return false;
  char nm[16];
  StrCopyRange(nm, name.s, name.e, sizeof(nm));
  st->found = reinterpret_cast<N2*>(ResFind(nullptr, nm, ResTypeIndex(type.s, type.e), nullptr));
  return true;
}

// A kind or type name and a name, relative to what was found so far.
bool FindRelativeItem(FindState* st, bool kids) {
  RespArg kind = FindNext(st);
  if (Missing(kind)) {
    SysLockup(st->found ? RESP_LOCKUP_FIND_NO_WORD : RESP_LOCKUP_FIND_NOTHING_YET);
    return false;
  }
  // The name is read in every case, so that it is never taken for an item of its own.
  RespArg name = FindNext(st);
  if (!st->found) {
    SysLockup(RESP_LOCKUP_FIND_NOTHING_YET);
    return !Missing(name);
  }
  if (Missing(name)) return false;
  int sub = RelativeSub(st->found, kind);
  if (sub) st->found = FindRelative(st->found, kids, sub, name);
  return true;
}

// "s": among the following siblings; "sk": among the children, all levels.
bool FindItemSiblings(FindState* st, const RespArg&) { return FindRelativeItem(st, false); }
bool FindItemKids(FindState* st, const RespArg&) { return FindRelativeItem(st, true); }

// "l" and a mode word relative to the context's owner; it ends the list.
bool FindItemOwner(FindState* st, const RespArg&) {
  st->found = FindByOwner(st->ctx, FindNext(st));
  return false;
}

// Items by the letters they begin with; any other word is passed over.
const RespReaderRow<FindItemReader> kFindItems[] = {
    {"ob", FindItemRegister}, {"i", FindItemId},         {"o", FindItemKind},
    {"r", FindItemRes},       {"sk", FindItemKids},      {"s", FindItemSiblings},
    {"l", FindItemOwner},
};

// Reads one item; false when the list is over.
bool FindReadItem(FindState* st) {
  RespArg item = FindNext(st);
  if (Missing(item)) return false;
  const RespReaderRow<FindItemReader>* row = respReaderRow(kFindItems, item.s, item.e);
  return row ? row->read(st, item) : true;
}

// ---- ran: the animation word and its step-word readers -----------------------------------------

// What ran hands to the animation control, and the last argument it read.
struct RanCall {
  RespCtx* ctx;
  int op;
  int value;
  Res* kan;
  RespArg last;
};

// Reads what follows the animation word; false refuses the statement (no control call).
typedef bool (*RanReader)(RanCall* c, const RespArg& word);

bool RanNothingMore(RanCall*, const RespArg&) { return true; }

bool RanUnknownStep(RanCall*, const RespArg&) {
  SysLockup(RESP_LOCKUP_RAN_STEP);
  return true;  // the control still runs, with operation 0
}

// "skipto" and "skip": a time in frames of 16 ms.
bool RanReadTime(RanCall* c, const RespArg&) {
  RespArg t = c->last = respReadArg(c->ctx);
  float f = 0;
  if (!Missing(t)) StrParseNumber(t.s, t.e, 'f', 10, &f);
  c->value = int(f * 16.f);
  return true;
}

// The step words after '-', by their index in the step-word table (0: no step word).
struct RanStep {
  int op;
  RanReader read;
};
const RanStep kRanSteps[] = {
    {RESP_ANI_NONE, RanUnknownStep},   // no step word
    {RESP_ANI_STOP, RanNothingMore},   // "nul"
    {RESP_ANI_STOP, RanNothingMore},   // "-"
    {RESP_ANI_STEP, RanNothingMore},   // "step"
    {RESP_ANI_HOLD, RanNothingMore},   // "hold"
    {RESP_ANI_RUN, RanNothingMore},    // "run"
    {RESP_ANI_SKIP_TO, RanReadTime},   // "skipto"
    {RESP_ANI_SKIP, RanReadTime},      // "skip"
};
enum { RAN_STEP_DASH = 2 };  // the index of "-", which a lone '-' stands for

// '-' and a step word.
bool RanReadStep(RanCall* c, const RespArg& w) {
  int idx = w.e - w.s == 1 ? int(RAN_STEP_DASH) : respOptIndex(RESP_OPT_STEP, w.s + 1, w.e);
  const RanStep& step = kRanSteps[idx];
  c->op = step.op;
  return step.read(c, w);
}

// The name of a kan resource, or "$" and a string variable holding it.
bool RanReadKan(RanCall* c, const RespArg& w) {
  char name[RESP_STR_SIZE];
  if (*w.s == '$') {
    RespCell* cell = respVarRef(c->ctx, w.s + 1, w.e);
    const char* text = nullptr;
    for (int i = 0; cell && i < RESP_STR_COUNT; i++)
      if (*cell == reinterpret_cast<RespCell>(respStrVar(i))) text = respStrVar(i);
    StrCopy(name, text ? text : "", sizeof(name));
  } else {
    StrCopyRange(name, w.s, w.e, sizeof(name));
  }
  c->kan = name[0] ? ResFind(nullptr, name, RES_KAN, nullptr) : nullptr;
  if (!c->kan) {
    SysLockup(RESP_ERR_ARG);
    return false;
  }
  c->op = RESP_ANI_PLAY | RESP_ANI_NEW;
  return true;
}

const RespReaderRow<RanReader> kRanWords[] = {{"-", RanReadStep}, {"", RanReadKan}};

}  // namespace

int respFind(RespCtx* ctx, Res*) {
  PutSlot2(ctx, 0);
  if (int rc = respExpectOpen(ctx)) return rc;
  FindState st = {ctx, nullptr, {nullptr, nullptr, 0, false}};
  while (FindReadItem(&st)) {
  }
  PutSlot2(ctx, reinterpret_cast<RespCell>(st.found));
  if (st.found) PrintAddress(ctx, st.found);
  return Finish(ctx, st.last, 0);
}

int respRan(RespCtx* ctx, Res*) {
  PutSlot2(ctx, 0);
  if (int rc = respExpectOpen(ctx)) return rc;
  RespArg objArg = respReadArg(ctx);
  RespCell* cell = NodeRefCell(ctx, objArg);
  if (!cell) {
    SysLockup(RESP_ERR_ARG);
    return Finish(ctx, objArg, 1);
  }
  N2* node = respLiveNode(*cell);
  if (!node || node->type != N2_OBJ) {
    SysLockup(RESP_LOCKUP_NOT_OBJECT);
    return Finish(ctx, objArg, 1);
  }
  RespArg w = respReadArg(ctx);
  if (Missing(w)) return Finish(ctx, w, 1);
  RanCall c = {ctx, 0, 0, nullptr, w};
  if (!respReaderRow(kRanWords, w.s, w.e)->read(&c, w)) return Finish(ctx, c.last, 1);
  Obj* ani = nullptr;
  respGetHooks()->aniControl(reinterpret_cast<Obj*>(node), c.kan, c.op, c.value, &ani);
  PutSlot2(ctx, reinterpret_cast<RespCell>(ani));
  return Finish(ctx, c.last, 1);
}

int respSound(RespCtx* ctx, Res*) {
  if (int rc = respExpectOpen(ctx)) return rc;
  const RespHooks* h = respGetHooks();
  int volume = -1;
  bool played = false;
  while (true) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0) return a.code;
    if (a.closed) break;
    bool flag = a.e - a.s == 2 && a.s[0] == '-';
    if (flag && (a.s[1] == 'v' || a.s[1] == 'l' || a.s[1] == 'u')) {
      RespArg v = respReadArg(ctx);
      if (v.code < 0) return v.code;
      if (v.closed) break;
      if (a.s[1] == 'v') {
        int32_t n = 0;
        StrParseNumber(v.s, v.e, 'i', 10, &n);
        volume = n;
        continue;
      }
      // A bank name becomes a file name: only a plain name is passed on.
      if (!respIsPlainName(v.s, v.e)) {
        SysLockup(RESP_ERR_ARG);
        continue;
      }
      char name[64];
      StrCopyRange(name, v.s, v.e, sizeof(name));
      if (a.s[1] == 'l') h->sndLoadBank(name);
      else h->sndUnloadBank(name);
    } else if (*a.s >= '0' && *a.s <= '9') {
      int32_t n = 0;
      StrParseNumber(a.s, a.e, 'i', 10, &n);
      if (volume >= 0) h->sndPlayNumVol(n, volume);
      else h->sndPlayNum(n);
      played = true;
    }
  }
  if (!played && volume >= 0) h->sndSetVolume(volume);
  return 0;
}
