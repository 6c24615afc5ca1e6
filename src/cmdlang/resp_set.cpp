// The set and cat words: string variables, registers and a handful of engine settings.
#include <cmath>
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

char gCfg[RESP_CFG_SIZE];
char gFlags[RESP_CFG_SIZE];
RespKeyMacro gMacros[RESP_KEYMACROS];
RespShadow gShadow;

enum : uint32_t { SHAD_BIT_A = 1u << 21, SHAD_BIT_B = 1u << 22 };
// "nul" and "-" clear a variable.
bool IsClear(const RespArg& a) {
  if (a.code < 0 || a.closed) return false;
  if (a.e - a.s == 1) return *a.s == '-';
  return a.e - a.s == 3 && StrCompareNoCaseRange(a.s, a.e, "nul", nullptr, 3) == 0;
}

// A number after a prefix of the key ("str3", "v12"); -1 when there is none.
long KeySuffix(const char* s, const char* e, int prefix) {
  s += prefix;
  if (s >= e) return -1;
  long n = 0;
  for (; s < e; s++) {
    if (*s < '0' || *s > '9') return -1;
    if (n < 100000) n = n * 10 + (*s - '0');
  }
  return n;
}

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

void SetText(char* dst, const RespArg& a, bool append) {
  if (a.code < 0 || a.closed) return;
  if (!append) dst[0] = 0;
  StrJoinPath(dst, a.s, a.e, nullptr, nullptr, RESP_CFG_SIZE);
}

int RestartAll(Obj* obj, void* data) { return ObjRestartTimeCb(obj, data); }

int SetTime(const RespArg& a) {
  float t = 0;
  if (a.code >= 0 && !a.closed) StrParseNumber(a.s, a.e, 'f', 10, &t);
  respGetHooks()->gameClockOp(2, int(t * 16.f));
  if (t == 0.f) {
    ProcControl(nullptr, PROC_OP_WAKE_ALL, 0);
    ObjForEach(RestartAll, nullptr, 0, 0);
  }
  return 0;
}

int SetGame(const RespArg& a) {
  const RespHooks* h = respGetHooks();
  uint32_t f = h->getFrameFlags();
  if (a.code < 0 || a.closed) return 0;
  if (StrCompareNoCaseRange(a.s, a.e, "pause", nullptr, 8) == 0) f |= 0x1;
  else if (StrCompareNoCaseRange(a.s, a.e, "step", nullptr, 8) == 0) f |= 0x3;
  else if (StrCompareNoCaseRange(a.s, a.e, "run", nullptr, 8) == 0) f &= ~0x3u;
  h->setFrameFlags(f);
  return 0;
}

int SetSeqJump(RespCtx* ctx, const RespArg& a) {
  if (!IsSeqObj(ctx->owner)) {
    SysLockup(1076);
    return 0;
  }
  auto* seq = reinterpret_cast<ObjSeq*>(ctx->owner);
  const RespLabel* table;
  int count;
  const char* target = nullptr;
  if (a.code < 0 || a.closed || !respSeqLabels(seq->h.res, &table, &count) ||
      respFindLabel(table, count, a.s, a.e, &target) != 0) {
    SysLockup(1077);
    return 0;
  }
  seq->pos = target;
  seq->wait = 0;
  return 0;
}

// Reads the value word of a shadow item; false when the list or the text ended first.
bool ShadowValue(RespCtx* ctx, RespArg* v, bool* closed, int* err) {
  *v = respReadArg(ctx);
  if (v->code < 0) *err = v->code;
  if (v->closed) *closed = true;
  return v->code >= 0 && !v->closed;
}

void NormaliseShadow() {
  if ((gShadow.mode & (SHAD_BIT_A | SHAD_BIT_B)) != (SHAD_BIT_A | SHAD_BIT_B)) return;
  float* v = gShadow.vec;
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0) v[0] /= len, v[1] /= len, v[2] /= len;
}

// "shad" items up to the closing ')': c colour, s size, v vector, d / p / l mode. Result 1.
int SetShadow(RespCtx* ctx, bool* closed) {
  int err = 0;
  RespArg v;
  while (!*closed && !err) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0) return a.code;
    if (a.closed) break;
    char c = (a.e - a.s == 1) ? *a.s : 0;
    if (c == 'c' && ShadowValue(ctx, &v, closed, &err)) {
      uint32_t argb = 0;
      StrParseNumber(v.s, v.e, 'u', 16, &argb);
      gShadow.color[0] = uint8_t(argb >> 16);
      gShadow.color[1] = uint8_t(argb >> 8);
      gShadow.color[2] = uint8_t(argb);
      gShadow.color[3] = uint8_t(argb >> 24);
    } else if (c == 's' && ShadowValue(ctx, &v, closed, &err)) {
      StrParseNumber(v.s, v.e, 'i', 10, &gShadow.size);
    } else if (c == 'v') {
      for (float& f : gShadow.vec)
        if (ShadowValue(ctx, &v, closed, &err)) StrParseNumber(v.s, v.e, 'f', 10, &f);
        else break;
    } else if (c == 'd') {
      gShadow.mode |= SHAD_BIT_A | SHAD_BIT_B;
    } else if (c == 'p') {
      gShadow.mode = (gShadow.mode | SHAD_BIT_A) & ~SHAD_BIT_B;
    } else if (c == 'l') {
      gShadow.mode &= ~SHAD_BIT_A;
    }
  }
  if (err) return err;
  *closed = true;
  NormaliseShadow();
  return 1;
}

int SetKeyMacro(RespCtx* ctx, const RespArg& key) {
  if (key.code < 0 || key.closed) return 0;
  char k = *key.s;
  RespArg text = respReadArg(ctx);
  RespKeyMacro* slot = nullptr;
  for (auto& m : gMacros)
    if (m.key == k) slot = &m;
  if (IsClear(text)) {
    if (slot) memset(slot, 0, sizeof(*slot));
    return 0;
  }
  if (!slot)
    for (auto& m : gMacros)
      if (!m.key && !slot) slot = &m;
  if (!slot) {
    SysLockup(1073);
    return 0;
  }
  memset(slot, 0, sizeof(*slot));
  slot->key = k;
  slot->blank = ' ';
  if (text.code >= 0 && !text.closed) StrCopyRange(slot->text, text.s, text.e, 14);
  return 0;
}

// One key with its value. Sets *closed when the statement's ')' was read.
int SetKey(RespCtx* ctx, bool append, bool* closed) {
  const char* ks;
  const char* ke;
  int key = respNextToken(ctx, &ks, &ke, nullptr);
  if (key < 0) return key;
  if (key == RW_CLOSE) return *closed = true, 0;
  if (key == RW_SHAD) return SetShadow(ctx, closed);
  RespArg a = respReadArg(ctx);
  if (a.code < 0) return a.code;
  *closed = a.closed;
  if (key == RESP_TOK_WORD && ke - ks >= 4 && memcmp(ks, "str", 3) == 0) {
    long n = KeySuffix(ks, ke, 3);
    char* slot = respStrVar(int(n));
    if (!slot) return 0;
    if (IsClear(a) || a.closed) slot[0] = 0;
    else StrCopyRange(slot, a.s, a.e, RESP_STR_SIZE);
    return 0;
  }
  if (key == RESP_TOK_WORD && ke - ks >= 2 && *ks == 'v') {
    RespCell* reg = respRegister(int(KeySuffix(ks, ke, 1)));
    if (!reg) return 0;
    RespCell v = 0;
    if (!IsClear(a) && !a.closed) respVarGetInt(ctx, a.s, a.e, &v);
    *reg = v;
    return 0;
  }
  switch (key) {
    case RW_CFG: return SetText(gCfg, a, append), 0;
    case RW_FLAGS: return SetText(gFlags, a, append), 0;
    case RW_TIME: return SetTime(a);
    case RW_LEVEL: {
      int32_t level = 0;
      if (!a.closed) StrParseNumber(a.s, a.e, 'i', 10, &level);
      ObjSetCreateLevel(level);
      return 0;
    }
    case RW_TAG: {
      int32_t tag = 0;
      if (!a.closed) StrParseNumber(a.s, a.e, 'i', 10, &tag);
      ObjSetDefaultDispTag(uint8_t(tag));
      return 0;
    }
    case RW_GAME: return SetGame(a);
    case RW_BR: return SetSeqJump(ctx, a);
    case RW_ELF:
      // The every-step handler needs a field the sequence object does not have yet.
      if (!IsSeqObj(ctx->owner)) SysLockup(1074);
      else SysLockup(1075);
      return 0;
    case RW_GUNSPEED: {
      float v = 0;
      if (!a.closed) StrParseNumber(a.s, a.e, 'f', 10, &v);
      respGetHooks()->setGunSpeed(0, v / 16.f);
      respGetHooks()->setGunSpeed(1, v / 16.f);
      return 0;
    }
    case RW_KEYMACRO: return SetKeyMacro(ctx, a);
    default:
      SysLockup(RESP_ERR_SYNTAX);
      return RESP_ERR_SYNTAX;
  }
}

int SetOrCat(RespCtx* ctx, bool append) {
  if (int rc = respExpectOpen(ctx)) return rc;
  bool closed = false;
  int r = SetKey(ctx, append, &closed);
  if (r < 0) return r;
  if (!closed && respSkipArgs(ctx) < 0) return RESP_END;
  return r;
}

}  // namespace

int respSet(RespCtx* ctx, Res*) { return SetOrCat(ctx, false); }
int respCat(RespCtx* ctx, Res*) { return SetOrCat(ctx, true); }

const char* respGetCfg() { return gCfg; }
const char* respGetFlags() { return gFlags; }
const RespKeyMacro* respGetKeyMacro(int n) {
  return (n >= 0 && n < RESP_KEYMACROS) ? &gMacros[n] : nullptr;
}
RespShadow* respGetShadow() { return &gShadow; }

void respWordsReset() {
  memset(gCfg, 0, sizeof(gCfg));
  memset(gFlags, 0, sizeof(gFlags));
  memset(gMacros, 0, sizeof(gMacros));
  memset(&gShadow, 0, sizeof(gShadow));
}

int ObjRestartTimeCb(Obj* obj, void*) {
  if (IsSeqObj(obj)) {
    auto* seq = reinterpret_cast<ObjSeq*>(obj);
    seq->startMs = SysTimeMs();
    seq->wait = 0;
  }
  return 1;
}
