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
  if (!last.closed && respSkipArgs(ctx) < 0) return RESP_END;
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

// A reference to an object or a resource: "$" and a variable, or a "0x" address. The value must
// name a live object or resource; anything else is refused.
N2* ReadNodeRef(RespCtx* ctx, const RespArg& a, bool* bad) {
  *bad = false;
  if (Missing(a)) return *bad = true, nullptr;
  RespCell* cell = nullptr;
  if (*a.s == '$') cell = respVarRef(ctx, a.s + 1, a.e);
  else if (a.e - a.s > 2 && a.s[0] == '0' && a.s[1] == 'x') cell = respVarRef(ctx, a.s, a.e);
  else return *bad = true, nullptr;
  if (!cell) return *bad = true, nullptr;
  return respLiveNode(*cell);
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

int FindRelativeItem(RespCtx* ctx, bool kids, N2** found, RespArg* last) {
  RespArg kind = respReadArg(ctx);
  *last = kind;
  if (Missing(kind)) {
    SysLockup(*found ? 1100 : 1099);
    return 0;
  }
  // The name is read in every case, so that it is never taken for an item of its own.
  RespArg name = respReadArg(ctx);
  *last = name;
  if (!*found) {
    SysLockup(1099);
    return 0;
  }
  if (Missing(name)) return 0;
  int sub;
  if ((*found)->type == N2_OBJ) {
    sub = ResObjKindIndex(kind.s, kind.e);
    if (!sub) return SysLockup(1101), 0;
  } else if ((*found)->type == N2_RES) {
    sub = ResTypeIndex(kind.s, kind.e);
    if (!sub) return SysLockup(1102), 0;
  } else {
    return SysLockup(1103), 0;
  }
  *found = FindRelative(*found, kids, sub, name);
  return 0;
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

}  // namespace

int respFind(RespCtx* ctx, Res*) {
  PutSlot2(ctx, 0);
  if (int rc = respExpectOpen(ctx)) return rc;
  N2* found = nullptr;
  RespArg last = {nullptr, nullptr, 0, false};
  while (true) {
    RespArg item = respReadArg(ctx);
    last = item;
    if (Missing(item)) break;
    char c = *item.s;
    if (c == 'o' && item.e - item.s >= 2 && item.s[1] == 'b') {
      const char* eq = static_cast<const char*>(memchr(item.s, '=', size_t(item.e - item.s)));
      if (!eq) {
        SysLockup(1095);
        continue;
      }
      RespArg ref = {eq + 1, item.e, 0, false};
      if (ref.s >= ref.e) ref = last = respReadArg(ctx);
      if (Missing(ref)) {
        SysLockup(1096);
        break;
      }
      bool bad;
      RespCell* cell = *ref.s == '$' ? respVarRef(ctx, ref.s + 1, ref.e) : nullptr;
      if (!cell) {
        SysLockup(1097);
        continue;
      }
      if (!*cell) {
        SysLockup(1098);
        continue;
      }
      found = ReadNodeRef(ctx, ref, &bad);
    } else if (c == 'i') {
      RespArg id = last = respReadArg(ctx);
      if (Missing(id)) break;
      RespCell v = 0;
      respVarGetInt(ctx, id.s, id.e, &v);
      found = reinterpret_cast<N2*>(ObjFindById(uint32_t(v)));
    } else if (c == 'o') {
      RespArg kind = last = respReadArg(ctx);
      if (Missing(kind)) {
        SysLockup(1093);
        break;
      }
      int sub = ResObjKindIndex(kind.s, kind.e);
      if (!sub) {
        SysLockup(1094);
        continue;
      }
      RespArg name = last = respReadArg(ctx);
      if (Missing(name)) break;
      found = reinterpret_cast<N2*>(FindObjOfKind(sub, name));
    } else if (c == 'r') {
      RespArg type = last = respReadArg(ctx);
      if (Missing(type)) break;
      RespArg name = last = respReadArg(ctx);
      if (Missing(name)) break;
      char nm[16];
      StrCopyRange(nm, name.s, name.e, sizeof(nm));
      found = reinterpret_cast<N2*>(ResFind(nullptr, nm, ResTypeIndex(type.s, type.e), nullptr));
    } else if (c == 's') {
      FindRelativeItem(ctx, item.e - item.s >= 2 && item.s[1] == 'k', &found, &last);
      if (Missing(last)) break;
    } else if (c == 'l') {
      RespArg mode = last = respReadArg(ctx);
      found = FindByOwner(ctx, mode);
      break;
    }
  }
  PutSlot2(ctx, reinterpret_cast<RespCell>(found));
  if (found) PrintAddress(ctx, found);
  return Finish(ctx, last, 0);
}

int respRan(RespCtx* ctx, Res*) {
  PutSlot2(ctx, 0);
  if (int rc = respExpectOpen(ctx)) return rc;
  RespArg objArg = respReadArg(ctx);
  bool bad;
  N2* node = ReadNodeRef(ctx, objArg, &bad);
  if (bad) {
    SysLockup(RESP_ERR_ARG);
    return Finish(ctx, objArg, 1);
  }
  if (!node || node->type != N2_OBJ) {
    SysLockup(-1);
    return Finish(ctx, objArg, 1);
  }
  RespArg w = respReadArg(ctx);
  if (Missing(w)) return Finish(ctx, w, 1);
  int op = 0, value = 0;
  Res* kan = nullptr;
  RespArg last = w;
  if (w.e - w.s == 1 && *w.s == '-') {
    op = 2;
  } else if (*w.s == '-') {
    static const int kOps[] = {0, 2, 2, 4, 3, 5, 9, 10};
    int idx = respOptIndex(RESP_OPT_STEP, w.s + 1, w.e);
    op = kOps[idx];
    if (!idx) SysLockup(1072);
    if (op == 9 || op == 10) {
      RespArg t = last = respReadArg(ctx);
      float f = 0;
      if (!Missing(t)) StrParseNumber(t.s, t.e, 'f', 10, &f);
      value = int(f * 16.f);
    }
  } else {
    char name[RESP_STR_SIZE];
    if (*w.s == '$') {
      RespCell* cell = respVarRef(ctx, w.s + 1, w.e);
      const char* text = nullptr;
      for (int i = 0; cell && i < RESP_STR_COUNT; i++)
        if (*cell == reinterpret_cast<RespCell>(respStrVar(i))) text = respStrVar(i);
      StrCopy(name, text ? text : "", sizeof(name));
    } else {
      StrCopyRange(name, w.s, w.e, sizeof(name));
    }
    kan = name[0] ? ResFind(nullptr, name, RES_KAN, nullptr) : nullptr;
    if (!kan) {
      SysLockup(RESP_ERR_ARG);
      return Finish(ctx, last, 1);
    }
    op = 1 | 0x100;
  }
  Obj* ani = nullptr;
  respGetHooks()->aniControl(reinterpret_cast<Obj*>(node), kan, op, value, &ani);
  PutSlot2(ctx, reinterpret_cast<RespCell>(ani));
  return Finish(ctx, last, 1);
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
