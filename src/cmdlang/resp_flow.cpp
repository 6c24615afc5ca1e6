// Program flow: if, br and sub, and the labels of compiled sequences they jump into.
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum { BR_TABLE_LIMIT = 1048575, SEQ_FLAG_FJ = 0x4 };

// Reads the next word; true when it is the ')' that closes the statement.
bool ReadWord(RespCtx* ctx, const char** s, const char** e, int* code) {
  *code = respNextWord(ctx, s, e, nullptr);
  return *code == RESP_TOK_WORD && *e - *s == 1 && **s == ')';
}

// The statement is over: skip what is left of its list unless its ')' was read already.
int Finish(RespCtx* ctx, bool closed, int result) {
  if (!closed && respSkipArgs(ctx) < 0) return RESP_END;
  return result;
}

// "$n": parameter n (n >= 0) or, with registers allowed, register -n-1 (n from -1 to -32).
int ReadValue(RespCtx* ctx, const char* s, const char* e, bool registers, RespCell* out) {
  long n;
  if (e - s < 2 || *s != '$' || !respParseDecimal(s + 1, e, &n)) {
    SysLockup(RESP_ERR_SYNTAX);
    return RESP_ERR_SYNTAX;
  }
  if (n >= 0) {
    if (!ctx->params) return RESP_ERR_NO_PARAMS;
    if (n + RESP_BLOCK_HEAD >= ctx->params[0]) return RESP_ERR_PARAM;
    *out = ctx->params[n + RESP_BLOCK_HEAD];
    return 0;
  }
  if (!registers || n < -RESP_REG_COUNT) return RESP_ERR_PARAM;
  *out = *respRegister(int(-n - 1));
  return 0;
}

// Splits "sequence.label" at its first dot after the first character; false without one.
bool SplitSeqLabel(const char* s, const char* e, char seqName[16], const char** label) {
  const char* dot = s + 1 < e ? static_cast<const char*>(memchr(s + 1, '.', size_t(e - s - 1)))
                              : nullptr;
  if (!dot || dot + 1 >= e) return false;
  StrCopyRange(seqName, s, dot, 16);
  *label = dot + 1;
  return true;
}

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

// Looks the label up in the context's table, then as "sequence.label". 0 with *target; 1 when not
// found (reported).
int FindTarget(RespCtx* ctx, const char* s, const char* e, const char** target) {
  if (respFindLabel(ctx->labels, ctx->labelCount, s, e, target) == 0) return 0;
  char seqName[16];
  const char* label;
  if (!SplitSeqLabel(s, e, seqName, &label)) {
    SysLockup(1092);
    return 1;
  }
  const RespLabel* table;
  int count;
  Res* seq = ResFind(nullptr, seqName, RES_SEQUENCE, nullptr);
  if (!seq || !respSeqLabels(seq, &table, &count)) {
    SysLockup(1);
    return 1;
  }
  if (respFindLabel(table, count, label, e, target) != 0) {
    SysLockup(1092);
    return 1;
  }
  return 0;
}

// Whether a br condition word takes the jump for the value.
bool Test(const char* s, const char* e, RespCell v) {
  bool inclusive = e - s >= 3 && s[2] == 'e';
  switch (s[1]) {
    case 'g': return inclusive ? v >= 0 : v > 0;
    case 'l': return inclusive ? v <= 0 : v < 0;
    case 'n': return v != 0;
    case 'z': return v == 0;
    default: return false;
  }
}

}  // namespace

bool respSeqLabels(Res* seq, const RespLabel** table, int* count) {
  if (!seq || seq->lnk.sub != RES_SEQUENCE || !seq->data) return false;
  const uint8_t* d = static_cast<const uint8_t*>(seq->data);
  uint16_t textSize, labels;
  memcpy(&textSize, d + 4, 2);
  memcpy(&labels, d + 12, 2);
  *table = reinterpret_cast<const RespLabel*>(d + 16 + textSize);
  *count = labels;
  return true;
}

int respIf(RespCtx* ctx, Res*) {
  if (int rc = respExpectOpen(ctx)) return rc;
  const char* s;
  const char* e;
  int code;
  bool closed = ReadWord(ctx, &s, &e, &code);
  if (code < 0) return code;
  RespCell v = 0;
  if (!closed && *s == '$') {
    int r = ReadValue(ctx, s, e, false, &v);
    if (r < 0) return r;
  } else if (!closed && *s >= '0' && *s <= '9') {
    uint32_t u = 0;
    StrParseNumber(s, e, 'u', 10, &u);
    v = u;
  }
  if (closed) return 0;
  if (v != 0) {
    ctx->depth++;
    return 0;
  }
  return Finish(ctx, false, 0);
}

int respBr(RespCtx* ctx, Res*) {
  if (int rc = respExpectOpen(ctx)) return rc;
  if (!ctx->labels || ctx->labelCount < 1) return Finish(ctx, false, -1);
  const char* s;
  const char* e;
  int code;
  bool closed = ReadWord(ctx, &s, &e, &code);
  if (code < 0) return code;
  if (closed) return 1;
  bool jump = true;
  if (*s == '.' && e - s >= 2) {
    char c = s[1];
    if (strchr("glnzt", c)) {
      const char* vs;
      const char* ve;
      if (ReadWord(ctx, &vs, &ve, &code)) return RESP_ERR_SYNTAX;
      if (code < 0) return code;
      RespCell v;
      int r = ReadValue(ctx, vs, ve, true, &v);
      if (r < 0) return r;
      if (c == 't') {
        if (v < -1 || v >= BR_TABLE_LIMIT) {
          SysLockup(1091);
          return Finish(ctx, false, 1);
        }
        if (v == -1) return Finish(ctx, false, 1);
        for (RespCell i = 0; i < v; i++) {
          if (ReadWord(ctx, &s, &e, &code)) return 1;
          if (code < 0) return code;
        }
      } else {
        jump = Test(s, e, v);
      }
    } else {
      jump = c == 'f' && e - s >= 3 && s[2] == 'j' && IsSeqObj(ctx->owner) &&
             (reinterpret_cast<ObjSeq*>(ctx->owner)->seqFlags & SEQ_FLAG_FJ);
    }
    if (!jump) return Finish(ctx, false, 1);
    closed = ReadWord(ctx, &s, &e, &code);
    if (code < 0) return code;
    if (closed) return 1;
  }
  const char* target;
  if (FindTarget(ctx, s, e, &target) != 0) return Finish(ctx, false, 1);
  ctx->pos = target;
  return 0;
}

int respSub(RespCtx* ctx, Res*) {
  if (int rc = respExpectOpen(ctx)) return rc;
  const char* s;
  const char* e;
  int code;
  bool closed = ReadWord(ctx, &s, &e, &code);
  if (code < 0) return code;
  if (closed || e <= s) {
    SysLockup(1);
    return Finish(ctx, closed, 1);
  }
  char name[RESP_STR_SIZE];
  if (*s == '$') {
    long n;
    if (e - s < 5 || memcmp(s + 1, "str", 3) != 0 || !respParseDecimal(s + 4, e, &n) || n < 0 ||
        n >= RESP_STR_COUNT) {
      SysLockup(1);
      return Finish(ctx, false, 1);
    }
    StrCopy(name, respStrVar(int(n)), sizeof(name));
    s = name;
    e = name + strlen(name);
    if (s == e) {
      SysLockup(1);
      return Finish(ctx, false, 1);
    }
  }
  const RespLabel* table = ctx->labels;
  int count = ctx->labelCount;
  char seqName[16];
  const char* label;
  if (SplitSeqLabel(s, e, seqName, &label)) {
    Res* seq = ResFind(nullptr, seqName, RES_SEQUENCE, nullptr);
    if (!seq || !respSeqLabels(seq, &table, &count)) {
      SysLockup(1);
      return Finish(ctx, false, 1);
    }
    s = label;
  } else if (!table || count < 1) {
    SysLockup(-1);
    return -1;
  }
  // The name may live in a string variable that a nested run overwrites: find the label first.
  const char* target = nullptr;
  int found = respFindLabel(table, count, s, e, &target);
  if (respSkipArgs(ctx) < 0) return RESP_END;
  if (found != 0 || ctx->retDepth >= RESP_RETURN_DEPTH) {
    SysLockup(1);
    return 1;
  }
  ctx->retStack[ctx->retDepth++] = ctx->pos;
  ctx->pos = target;
  return 0;
}
