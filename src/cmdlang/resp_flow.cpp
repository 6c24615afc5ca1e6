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
  if (!closed && respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  return result;
}

// "$n": parameter n (n >= 0) or, with registers allowed, register -n-1 (n from -1 to -32).
int ReadValue(RespCtx* ctx, const char* s, const char* e, bool registers, RespCell* out) {
  long n;
  if (e - s < 2 || *s != '$' || !respParseDecimal(s + 1, e, &n)) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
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
    SysLockup(RESP_LOCKUP_NO_LABEL);
    return 1;
  }
  const RespLabel* table;
  int count;
  Res* seq = ResFind(nullptr, seqName, RES_SEQUENCE, nullptr);
  if (!seq || !respSeqLabels(seq, &table, &count)) {
    SysLockup(RESP_LOCKUP_NOT_FOUND);
    return 1;
  }
  if (respFindLabel(table, count, label, e, target) != 0) {
    SysLockup(RESP_LOCKUP_NO_LABEL);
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

namespace {

// ---- br: one reader per condition word -----------------------------------------------------------

// A br statement under way: the word last read, and the handler's result once it is decided
// without a jump.
struct BrCall {
  RespCtx* ctx;
  const char* s;
  const char* e;
  int result;
};

// Reads the next word into b; false (with the result) when the list or the text ended.
bool BrReadWord(BrCall* b) {
  int code;
  bool closed = ReadWord(b->ctx, &b->s, &b->e, &code);
  if (code < 0 || closed) b->result = code < 0 ? code : 1;
  return code >= 0 && !closed;
}

// The statement ends without a jump: the rest of its list is skipped, result 1.
bool BrNoJump(BrCall* b) {
  b->result = Finish(b->ctx, false, 1);
  return false;
}

// The value word of a condition: "$" and a parameter or register number.
bool BrReadValue(BrCall* b, RespCell* v) {
  const char* vs;
  const char* ve;
  int code;
  if (ReadWord(b->ctx, &vs, &ve, &code)) {
    b->result = Q7_ERR_SYNTAX;
    return false;
  }
  int r = code < 0 ? code : ReadValue(b->ctx, vs, ve, true, v);
  if (r < 0) b->result = r;
  return r >= 0;
}

// A condition word's reader takes what follows it; true when the jump is taken (the label is the
// next word).
typedef bool (*BrCondition)(BrCall* b);

// ".g", ".ge", ".l", ".le", ".n", ".z" and a value.
bool BrCompare(BrCall* b) {
  RespCell v;
  if (!BrReadValue(b, &v)) return false;
  if (Test(b->s, b->e, v)) return true;
  return BrNoJump(b);
}

// ".t" and a value: the label is that many words further on; -1 jumps nowhere.
bool BrTable(BrCall* b) {
  RespCell v;
  if (!BrReadValue(b, &v)) return false;
  if (v < -1 || v >= BR_TABLE_LIMIT) {
    SysLockup(RESP_LOCKUP_BR_TABLE);
    return BrNoJump(b);
  }
  if (v == -1) return BrNoJump(b);
  for (RespCell i = 0; i < v; i++)
    if (!BrReadWord(b)) return false;
  return true;
}

// ".fj": when the owning sequence object carries its flag 0x4.
bool BrFlag(BrCall* b) {
  bool jump = b->e - b->s >= 3 && b->s[2] == 'j' && IsSeqObj(b->ctx->owner) &&
              (reinterpret_cast<ObjSeq*>(b->ctx->owner)->seqFlags & SEQ_FLAG_FJ);
  if (jump) return true;
  return BrNoJump(b);
}

// Condition words by their letter after the dot; any other letter never jumps.
const RespReaderRow<BrCondition> kBrConditions[] = {
    {".g", BrCompare}, {".l", BrCompare}, {".n", BrCompare}, {".z", BrCompare},
    {".t", BrTable},   {".f", BrFlag},    {".", BrNoJump},
};

// ---- sub: the name word and the labels it is looked up in ---------------------------------------

// A sub call under way: the label name, and the table it is looked up in.
struct SubCall {
  RespCtx* ctx;
  const char* s;
  const char* e;
  char name[RESP_STR_SIZE];  // a name taken from a string variable
  const RespLabel* table;
  int count;
};

// The call is refused: LOCKUP 1, the rest of the list skipped, result 1.
int SubRefuse(RespCtx* ctx) {
  SysLockup(RESP_LOCKUP_NOT_FOUND);
  return Finish(ctx, false, 1);
}

// Reads a name form of the word; false refuses the call.
typedef bool (*SubNameReader)(SubCall* c);

// "$str" and 0 to 7: the name is that string variable's text.
bool SubNameFromVar(SubCall* c) {
  long n;
  if (c->e - c->s < 5 || memcmp(c->s + 1, "str", 3) != 0 || !respParseDecimal(c->s + 4, c->e, &n) ||
      n < 0 || n >= RESP_STR_COUNT)
    return false;
  StrCopy(c->name, respStrVar(int(n)), sizeof(c->name));
  c->s = c->name;
  c->e = c->name + strlen(c->name);
  return c->s != c->e;
}

bool SubNameAsWritten(SubCall*) { return true; }

const RespReaderRow<SubNameReader> kSubNames[] = {{"$", SubNameFromVar}, {"", SubNameAsWritten}};

// The labels to look in: "sequence.label" names a compiled sequence's; otherwise the context's.
// 0; 1 for a missing sequence; -1 when the context has no labels.
int SubLabels(SubCall* c) {
  c->table = c->ctx->labels;
  c->count = c->ctx->labelCount;
  char seqName[16];
  const char* label;
  if (SplitSeqLabel(c->s, c->e, seqName, &label)) {
    Res* seq = ResFind(nullptr, seqName, RES_SEQUENCE, nullptr);
    if (!seq || !respSeqLabels(seq, &c->table, &c->count)) return 1;
    c->s = label;
    return 0;
  }
  return (!c->table || c->count < 1) ? -1 : 0;
}

}  // namespace

int respBr(RespCtx* ctx, Res*) {
  if (int rc = respExpectOpen(ctx)) return rc;
  if (!ctx->labels || ctx->labelCount < 1) return Finish(ctx, false, RESP_ERR_NO_LABELS);
  BrCall b = {ctx, nullptr, nullptr, 0};
  if (!BrReadWord(&b)) return b.result;
  if (*b.s == '.' && b.e - b.s >= 2) {
    if (!respReaderRow(kBrConditions, b.s, b.e)->read(&b)) return b.result;
    if (!BrReadWord(&b)) return b.result;
  }
  const char* target;
  if (FindTarget(ctx, b.s, b.e, &target) != 0) return Finish(ctx, false, 1);
  ctx->pos = target;
  return 0;
}

int respSub(RespCtx* ctx, Res*) {
  if (int rc = respExpectOpen(ctx)) return rc;
  SubCall c = {};
  c.ctx = ctx;
  int code;
  bool closed = ReadWord(ctx, &c.s, &c.e, &code);
  if (code < 0) return code;
  if (closed || c.e <= c.s) {
    SysLockup(RESP_LOCKUP_NOT_FOUND);
    return Finish(ctx, closed, 1);
  }
  if (!respReaderRow(kSubNames, c.s, c.e)->read(&c)) return SubRefuse(ctx);
  int labels = SubLabels(&c);
  if (labels > 0) return SubRefuse(ctx);
  if (labels < 0) {
    SysLockup(RESP_ERR_NO_LABELS);
    return RESP_ERR_NO_LABELS;
  }
  // The name may live in a string variable that a nested run overwrites: find the label first.
  const char* target = nullptr;
  int found = respFindLabel(c.table, c.count, c.s, c.e, &target);
  if (respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  if (found != 0 || ctx->retDepth >= RESP_RETURN_DEPTH) {
    SysLockup(RESP_LOCKUP_NOT_FOUND);
    return 1;
  }
  ctx->retStack[ctx->retDepth++] = ctx->pos;
  ctx->pos = target;
  return 0;
}
