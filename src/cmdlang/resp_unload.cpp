// The command words "restag" (the load tag, and everything that carries a tag) and "kill"
// (objects or resources by kind and name, one target, a level, a display tag).
#include <strings.h>

#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum { WORD_MAX = 63, PATTERN_MAX = 31 };
enum KillTree { TREE_NONE = 0, TREE_RES = 2, TREE_OBJ = 3 };

const char* const kTrees[] = {"", "unk", "res", "obj", "proc", "msg", "l2", "trigger", nullptr};

bool Is(const char* s, const char* e, const char* word) {
  size_t n = strlen(word);
  return size_t(e - s) == n && memcmp(s, word, n) == 0;
}

bool StartsWith(const char* s, const char* e, const char* prefix) {
  size_t n = strlen(prefix);
  return size_t(e - s) >= n && memcmp(s, prefix, n) == 0;
}

int Syntax(RespCtx* ctx, bool closed) {
  SysLockup(Q7_ERR_SYNTAX);
  if (!closed) respSkipArgs(ctx);
  return Q7_ERR_SYNTAX;
}

// ---- restag -------------------------------------------------------------------------------------

void TagOp(const char* s, const char* e, const char* arg) {
  ResTagState t;
  ResGetTagState(&t);
  char tag[2] = {arg[0], arg[0] ? arg[1] : char(0)};
  if (Is(s, e, "restore")) {
    memcpy(t.tag, t.saved, 2);
  } else if (Is(s, e, "clear")) {
    memcpy(t.saved, t.tag, 2);
    t.tag[0] = t.tag[1] = 0;
  } else if (Is(s, e, "set")) {
    memcpy(t.saved, t.tag, 2);
    memcpy(t.tag, tag, 2);
  } else if (Is(s, e, "kill")) {
    ResUnloadByTag(tag[0], tag[1]);
  } else if (Is(s, e, "hide")) {
    ResHideTagged(tag);
  } else if (Is(s, e, "unhide") || Is(s, e, "show")) {
    ResUnhideTagged(tag);
  }
  ResSetTagState(&t);
}

// ---- kill ---------------------------------------------------------------------------------------

struct KillArgs {
  N2* target = nullptr;
  bool haveTarget = false;
  int tree = TREE_OBJ;
  int kind = OBJ_DISP;
  char pattern[PATTERN_MAX + 1] = {};
  bool havePattern = false;
};

// A resource target must still sit in its list: its neighbours point back to it.
int MarkTarget(Res* r) {
  if (!r->lnk.next || r->lnk.next->prev != &r->lnk) return RES_ERR_NEXT_LINK;
  if (!r->lnk.prev || r->lnk.prev->next != &r->lnk) return RES_ERR_PREV_LINK;
  int rc = ResMarkUnload(r);
  return rc == RES_ALREADY_MARKED ? 0 : rc;
}

int KillTarget(N2* n) {
  if (ResIsRes(n)) return MarkTarget(reinterpret_cast<Res*>(n));
  Obj* o = reinterpret_cast<Obj*>(n);
  int rc = ObjValidate(o, 0);
  if (rc < 0) return rc;
  rc = ObjKill(o);
  return rc < 0 ? rc : 0;
}

int KillMatches(const KillArgs& a) {
  if (a.tree == TREE_NONE) return 1;
  if (a.tree != TREE_RES && a.tree != TREE_OBJ) {
    SysLockup(RES_LOCKUP_KILL_BAD_TREE);
    return RES_LOCKUP_KILL_BAD_TREE;
  }
  ObjFindCtx find = {};
  find.pattern = a.havePattern ? a.pattern : nullptr;
  uint32_t mask = uint32_t(OBJFIND_KIND) | uint32_t(a.kind & OBJFIND_KIND_MASK) |
                  uint32_t(OBJFIND_NO_DESCENT) | (a.havePattern ? uint32_t(OBJFIND_NAME) : 0u);
  N2* start = a.tree == TREE_RES ? ResGetRoot() : ObjGetWorld();
  if (!start || start->type == N2_HEAD) return 0;
  for (N2* n = ObjFind(&find, mask | OBJFIND_FIRST, start); n; n = ObjFind(&find, mask, n)) {
    if (a.tree == TREE_RES ? !ResIsRes(n) : !ObjIsObj(n)) continue;
    int rc = KillTarget(n);
    if (rc < 0) return rc;
  }
  return 0;
}

// The kind word of ".t=": a resource type with the tree "res", an object kind with "obj".
int KindWord(const KillArgs& a, const char* s, const char* e, int* kind) {
  if (a.tree == TREE_RES) *kind = ResTypeIndex(s, e);
  else if (a.tree == TREE_OBJ) *kind = ResObjKindIndex(s, e);
  else return RES_LOCKUP_KILL_TREE;
  return 0;
}

// "*=n": the level's objects and resources go now, the resources freed in this frame.
void KillLevel(long level) {
  ObjKillLevel(int(level));
  ResUnloadLevel(int(level));
  ObjSweep();
  ResFlushUnloaded();
}

// A "$n" parameter word: the node its cell names.
int ParamTarget(RespCtx* ctx, const char* s, const char* e, KillArgs* a) {
  long n;
  if (!respParseDecimal(s + 1, e, &n)) return 1;  // no number: a name pattern
  if (!ctx->params) return RESP_ERR_NO_PARAMS;
  if (n < 0 || n + RESP_BLOCK_HEAD >= ctx->params[0]) return RESP_ERR_PARAM;
  a->haveTarget = true;
  a->target = respLiveNode(ctx->params[n + RESP_BLOCK_HEAD]);
  return 0;
}

void SetPattern(KillArgs* a, const char* s, const char* e) {
  StrCopyRange(a->pattern, s, e, sizeof(a->pattern));
  a->havePattern = true;
}

// One word of the list; 0 to go on, or a negative code that ends the word.
int KillWord(RespCtx* ctx, const char* s, const char* e, KillArgs* a) {
  Obj* owner = ctx->owner;
  if (Is(s, e, "-")) {
    a->haveTarget = true;
    a->target = owner ? &owner->lnk : nullptr;
  } else if (Is(s, e, "!") || (e - s == 5 && strncasecmp(s, "prime", 5) == 0)) {
    a->haveTarget = true;
    a->target = owner ? ObjGetParent(&owner->lnk) : nullptr;
  } else if (*s == '$' && e - s > 1 && s[1] != 's') {
    int rc = ParamTarget(ctx, s, e, a);
    if (rc != 1) return rc;
    SetPattern(a, s, e);
  } else if (StartsWith(s, e, "0x")) {
    intptr_t v = 0;
    StrParseNumber(s, e, 'p', 16, &v);
    a->haveTarget = true;
    a->target = respLiveNode(v);  // only a live object or a record of the tree
  } else if (StartsWith(s, e, ".T") || StartsWith(s, e, ".t")) {
    if (e - s < 3 || s[2] != '=') return Q7_ERR_SYNTAX;
    if (s[1] == 'T') {
      a->tree = StrTableIndex(kTrees, s + 3, e);
    } else if (int rc = KindWord(*a, s + 3, e, &a->kind); rc != 0) {
      SysLockup(rc);
    }
  } else if (*s == '.') {
    // other options are ignored
  } else if (StartsWith(s, e, "*=") || StartsWith(s, e, "^=")) {
    long n = 0;
    if (!respParseDecimal(s + 2, e, &n)) n = 0;
    if (*s == '*') KillLevel(n);
    else ObjKillByTag(int(n));
  } else {
    SetPattern(a, s, e);
  }
  return 0;
}

int KillBody(RespCtx* ctx) {
  if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_OPEN) return Syntax(ctx, true);
  KillArgs a;
  for (;;) {
    RespArg w = respReadArg(ctx);
    if (w.code < 0) return w.code;
    if (w.closed) break;
    int rc = KillWord(ctx, w.s, w.e, &a);
    if (rc == Q7_ERR_SYNTAX) return Syntax(ctx, false);
    if (rc < 0) {
      SysLockup(rc);
      respSkipArgs(ctx);
      return rc;
    }
  }
  if (a.haveTarget) return a.target ? KillTarget(a.target) : 0;
  return KillMatches(a);
}

}  // namespace

int respResTag(RespCtx* ctx, Res*) {
  if (respNextToken(ctx, nullptr, nullptr, nullptr) != RW_OPEN) return Syntax(ctx, true);
  RespArg sub = respReadArg(ctx);
  if (sub.code < 0) return sub.code;
  if (sub.closed || sub.e - sub.s > WORD_MAX) return Syntax(ctx, sub.closed);
  RespArg arg = respReadArg(ctx);
  if (arg.code < 0) return arg.code;
  char tag[WORD_MAX + 1] = {};
  if (!arg.closed) {
    if (arg.e - arg.s > WORD_MAX) return Syntax(ctx, false);
    StrCopyRange(tag, arg.s, arg.e, sizeof(tag));
    RespArg close = respReadArg(ctx);
    if (close.code < 0) return close.code;
    if (!close.closed) return Syntax(ctx, false);
  }
  TagOp(sub.s, sub.e, tag);
  return 0;
}

int respKill(RespCtx* ctx, Res*) {
  Obj* owner = ctx->owner;
  uint32_t oid = owner ? owner->oid : 0;
  bool kept = owner && (owner->lnk.flags & OBJF_PERMANENT);
  if (owner) owner->lnk.flags |= OBJF_PERMANENT;
  int rc = KillBody(ctx);
  // The owner may be gone by now (a sweep ran): only a live one is touched again.
  Obj* live = oid ? ObjFindById(oid) : nullptr;
  if (live == owner && owner && !kept && !(owner->lnk.flags & OBJF_KILLED))
    owner->lnk.flags &= uint16_t(~OBJF_PERMANENT);
  return rc;
}
