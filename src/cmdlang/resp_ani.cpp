// The animation words: ani starts an instance of a compiled sequence under an object, ban drives
// the joint animations of a display object.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/text.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/util.h"

namespace {

enum { NAME_SIZE = 128, SLOT_SEQ = 3 };

// ---- ani -------------------------------------------------------------------------------------

// The words of "ani(" parent sequence ")", read before any is looked at; a missing word is empty.
struct AniWords {
  int parentCode = 0;
  const char *parent = nullptr, *parentEnd = nullptr;
  const char *seq = nullptr, *seqEnd = nullptr;
  bool closed = false;  // the list's ")" was read
  bool third = false;   // a third word stood where the ")" belongs
};

bool ReadAniWord(RespCtx* ctx, AniWords* w, int* code, const char** s, const char** e) {
  *code = respNextToken(ctx, s, e, nullptr);
  if (*code == RW_CLOSE) w->closed = true;
  return *code >= 0 && *code != RW_CLOSE;
}

void ReadAniWords(RespCtx* ctx, AniWords* w) {
  const char *s, *e;
  int code;
  if (!ReadAniWord(ctx, w, &code, &s, &e)) return;
  w->parentCode = code, w->parent = s, w->parentEnd = e;
  if (!ReadAniWord(ctx, w, &code, &s, &e)) return;
  w->seq = s, w->seqEnd = e;
  if (!ReadAniWord(ctx, w, &code, &s, &e)) return;
  w->third = true;
}

// An object given by a parameter or a literal: it must be a live object with a child list.
int CheckParent(Obj* obj, N2** out) {
  if (!obj) return OBJ_ERR_NOT_OBJECT;
  if (int r = ObjValidate(obj, 0); r < 0) return r;
  if (!ObjHasKids(&obj->lnk)) return respFault(Q7_ERR_SYNTAX);
  *out = ObjKids(obj);
  return 0;
}

// A display object found by its resource's name: RESP_NOTHING_MADE when there is none.
int NamedParent(const char* name, N2** out) {
  Obj* obj = ObjFindByResName(name);
  if (!obj) return RESP_NOTHING_MADE;
  if (!ObjHasKids(&obj->lnk)) return respFault(Q7_ERR_SYNTAX);
  *out = ObjKids(obj);
  return 0;
}

int ParamParent(RespCtx* ctx, const char* s, const char* e, N2** out) {
  long n;
  respParseDecimal(s + 1, e, &n);
  if (!ctx->params) return RESP_ERR_NO_PARAMS;
  if (n < 0 || n + RESP_BLOCK_HEAD >= ctx->params[0]) return RESP_ERR_PARAM;
  return CheckParent(respCellObj(ctx->params[n + RESP_BLOCK_HEAD]), out);
}

bool IsDigits(const char* s, const char* e) {
  if (s >= e) return false;
  for (; s < e; s++)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// The parent's child list (null: none). 0, RESP_NOTHING_MADE, or an error.
int AniParent(RespCtx* ctx, const AniWords& w, N2** out) {
  *out = nullptr;
  const char* s = w.parent;
  const char* e = w.parentEnd;
  if (!s || w.parentCode == RW_DASH || w.parentCode == RW_NUL) return 0;
  if (*s == '$' && IsDigits(s + 1, e)) return ParamParent(ctx, s, e, out);
  if (const char* text = respStrVarText(s, e)) return NamedParent(text, out);
  if (e - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    intptr_t v = 0;
    StrParseNumber(s + 2, e, 'p', 16, &v);
    return CheckParent(respCellObj(v), out);
  }
  char name[NAME_SIZE];
  StrCopyRange(name, s, e, sizeof(name));
  return NamedParent(name, out);
}

// The sequence resource: RESP_NOTHING_MADE for an empty name, and (reported) for a missing one.
int AniSequence(const AniWords& w, Res** out) {
  char name[NAME_SIZE] = {};
  if (w.seq) respNameOrStrVar(w.seq, w.seqEnd, name, sizeof(name));
  if (!name[0]) return RESP_NOTHING_MADE;
  *out = ResFind(nullptr, name, RES_SEQUENCE, nullptr);
  return *out ? 0 : respFault(RESP_LOCKUP_NOT_FOUND);
}

// A word that gives nothing passes over the rest of its list, so that the run goes on after it.
int AniNothing(RespCtx* ctx, const AniWords& w, int result) {
  if (!w.closed && respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  return result;
}

// ---- ban -------------------------------------------------------------------------------------

// What the list names and asks for; applied at its end.
struct Ban {
  RespCtx* ctx;
  Obj* obj = nullptr;
  Res* ani = nullptr;
  Res* bridge = nullptr;
  Res* next = nullptr;
  float t = 0, r = 0;
};
constexpr float kBanFrameMs = 16.0f;

bool Prefix(const RespArg& a, const char* p) {
  size_t n = strlen(p);
  return size_t(a.e - a.s) >= n && memcmp(a.s, p, n) == 0;
}

bool IsLiteral(const char* s, const char* e) {
  return e - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}
RespCell Literal(const char* s, const char* e) {
  intptr_t v = 0;
  StrParseNumber(s + 2, e, 'p', 16, &v);
  return v;
}

Res* FindGroup(const char* s, const char* e) {
  char name[NAME_SIZE];
  StrCopyRange(name, s, e, sizeof(name));
  return name[0] ? ResFind(nullptr, name, RES_GROUP, nullptr) : nullptr;
}

float Number(const char* s, const char* e) {
  float f = 0;
  StrParseNumber(s, e, 'f', 10, &f);
  return f;
}

// "fl=" options joined by ',': applied at once. 0, or a negative result of the control.
int BanOptions(Ban* b, const char* s, const char* e) {
  int op = ANICTL_NOTHING;
  for (const char* p = s; p <= e;) {
    const char* comma = static_cast<const char*>(memchr(p, ',', size_t(e - p)));
    const char* end = comma ? comma : e;
    int idx = respOptIndex(RESP_OPT_BAN, p, end);
    if (idx) op |= int(respOptBits(RESP_OPT_BAN, idx));
    else SysLockup(RESP_LOCKUP_BAN_OPTION);
    if (!comma) break;
    p = comma + 1;
  }
  if (!b->obj) {
    SysLockup(RESP_LOCKUP_BAN_NO_OBJECT);
    return 0;
  }
  int r = ObjBanControl(b->obj, nullptr, op, 0.0f);
  return r < 0 ? r : 0;
}

// "b=" and "n=": a variable holding the record, a literal naming a live one, or a group's name.
int BanResource(const char* s, const char* e, Res** out, RespCtx* ctx) {
  if (s < e && *s == '$') {
    RespCell* cell = respVarRef(ctx, s + 1, e);
    *out = cell ? respCellRes(*cell) : nullptr;
    return 0;
  }
  *out = IsLiteral(s, e) ? respCellRes(Literal(s, e)) : FindGroup(s, e);
  return *out ? 0 : respFault(RESP_ERR_ARG);
}

// A plain word names the object while none is known. A variable that names nothing leaves it
// unknown, for the next word to name.
int BanObject(Ban* b, const char* s, const char* e) {
  if (*s == '$') {
    RespCell* cell = respVarRef(b->ctx, s + 1, e);
    b->obj = cell ? respCellObj(*cell) : nullptr;
    return 0;
  }
  if (IsLiteral(s, e)) {
    b->obj = respCellObj(Literal(s, e));
  } else {
    char name[NAME_SIZE];
    StrCopyRange(name, s, e, sizeof(name));
    b->obj = ObjFindByResName(name);
  }
  return b->obj ? 0 : respFault(RESP_ERR_ARG);
}

// The text a variable holds, when it holds a string slot: its first word.
bool VarText(RespCtx* ctx, const char* s, const char* e, char* out, int size) {
  RespCell* cell = respVarRef(ctx, s + 1, e);
  for (int i = 0; cell && i < RESP_STR_COUNT; i++) {
    const char* text = respStrVar(i);
    if (*cell != reinterpret_cast<RespCell>(text)) continue;
    const char* start = StrSkipSpace(text);
    const char* end = start;
    while (*end && !strchr(" \t\r\n)", *end)) end++;
    StrCopyRange(out, start, end, size);
    return true;
  }
  return false;
}

// Then the animation resource, a group of that name. A variable that holds no text names none.
int BanAnimation(Ban* b, const char* s, const char* e) {
  char name[NAME_SIZE] = {};
  if (*s == '$') {
    if (!VarText(b->ctx, s, e, name, sizeof(name))) return respFault(RESP_ERR_ARG);
  } else {
    StrCopyRange(name, s, e, sizeof(name));
  }
  b->ani = name[0] ? ResFind(nullptr, name, RES_GROUP, nullptr) : nullptr;
  return b->ani ? 0 : respFault(RESP_ERR_ARG);
}

int BanNamed(Ban* b, const RespArg& a) {
  if (!b->obj) return BanObject(b, a.s, a.e);
  if (!b->ani) return BanAnimation(b, a.s, a.e);
  return respFault(RESP_ERR_ARG);
}

// "cp" $from $to: copies the animation state and ends the word; what the list chose before is
// not applied. A list that does not go on with a variable is left to be read as statements.
void BanCopy(Ban* b) {
  RespArg from = respReadArg(b->ctx);
  RespCell* cell = (from.code >= 0 && !from.closed && *from.s == '$')
                       ? respVarRef(b->ctx, from.s + 1, from.e)
                       : nullptr;
  if (!cell) return;
  Obj* source = respCellObj(*cell);
  RespArg to = respReadArg(b->ctx);
  if (to.code < 0 || to.closed) return;
  if (*to.s == '$') {
    RespCell* toCell = respVarRef(b->ctx, to.s + 1, to.e);
    Obj* target = toCell ? respCellObj(*toCell) : nullptr;
    if (source && target) ObjCopyAniState(source, target);
  }
  respSkipArgs(b->ctx);
}

// One word of the list: 0 to read on, 1 when the word is over with result 0, or an error.
int BanWord(Ban* b, const RespArg& a) {
  if (Prefix(a, "cp")) {
    BanCopy(b);
    return 1;
  }
  if (Prefix(a, "fl=")) return BanOptions(b, a.s + 3, a.e);
  if (Prefix(a, "t=")) {
    b->t = Number(a.s + 2, a.e) * kBanFrameMs;
    return 0;
  }
  if (Prefix(a, "r=")) {
    b->r = Number(a.s + 2, a.e);
    return 0;
  }
  if (Prefix(a, "b=")) return BanResource(a.s + 2, a.e, &b->bridge, b->ctx);
  if (Prefix(a, "n=")) return BanResource(a.s + 2, a.e, &b->next, b->ctx);
  return BanNamed(b, a);
}

int BanApply(const Ban& b) {
  if (!b.obj || ObjValidate(b.obj, OBJ_DISP) < 0) return RESP_NOTHING_MADE;
  int r = 0;
  if (b.ani) {
    r = b.t == 0 ? ObjBanControl(b.obj, b.ani, ANICTL_SET, 0.0f)
                 : ObjBanControl(b.obj, b.ani, ANICTL_SET | ANICTL_BRIDGE_TIME, b.t);
    if (r < 0) return r;
  }
  if (b.next) {
    r = ObjBanControl(b.obj, b.next, ANICTL_SECOND, 0.0f);
    if (r < 0) return r;
  }
  if (b.bridge) {
    if (b.t != 0) {
      r = ObjBanControl(b.obj, nullptr, ANICTL_NOTHING | ANICTL_LAYER_TIME, b.t);
      if (r < 0) return r;
    }
    r = b.r == 0 ? ObjBanControl(b.obj, b.bridge, ANICTL_BRIDGE, 0.0f)
                 : ObjBanControl(b.obj, b.bridge, ANICTL_BRIDGE | ANICTL_LAYER_WEIGHT, b.r);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

int respAni(RespCtx* ctx, Res*) {
  respSlot(ctx, RESP_BLOCK_HEAD, 0);
  if (int r = respExpectOpen(ctx)) return r;
  AniWords w;
  ReadAniWords(ctx, &w);
  N2* parent = nullptr;
  int r = AniParent(ctx, w, &parent);
  if (r == RESP_NOTHING_MADE) return AniNothing(ctx, w, r);
  if (r) return r;
  Res* seq = nullptr;
  r = AniSequence(w, &seq);
  if (r) return AniNothing(ctx, w, r);
  if (!w.closed) return respFault(Q7_ERR_SYNTAX);
  ObjSeq* made = nullptr;
  if (ObjCreateSeq(parent, seq, &made) < 0 || !made) return RESP_NOTHING_MADE;
  respSlot(ctx, SLOT_SEQ, reinterpret_cast<RespCell>(made));
  return 0;
}

int respBan(RespCtx* ctx, Res*) {
  if (int r = respExpectOpen(ctx)) return r;
  Ban b;
  b.ctx = ctx;
  for (;;) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0 || a.closed) break;
    int r = BanWord(&b, a);
    if (r < 0) return r;
    if (r > 0) return 0;
  }
  return BanApply(b);
}
