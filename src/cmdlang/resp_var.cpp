// Command text: value blocks, the shared variables, parameters, key values and label look-up.
#include <cstring>

#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/base/hash.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

char gStr[RESP_STR_COUNT][RESP_STR_SIZE];
RespCell gRegs[RESP_REG_COUNT];
RespCell gHexScratch;  // receives a "0x..." constant named as a variable
RespCell gStrScratch;  // receives the address of a string slot

const char* RangeEnd(const char* start, const char* end) {
  return end ? end : start + strlen(start);
}

}  // namespace

bool respParseDecimal(const char* s, const char* e, long* out) {
  bool neg = false;
  if (s < e && *s == '-') {
    neg = true;
    s++;
  }
  if (s >= e) return false;
  long v = 0;
  for (; s < e; s++) {
    if (*s < '0' || *s > '9') return false;
    if (v < 100000000) v = v * 10 + (*s - '0');
  }
  *out = neg ? -v : v;
  return true;
}

namespace {

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

// Why the owner's pending value cannot be read; 0 when it can.
int OwnerFault(const RespCtx* ctx) {
  if (!ctx) return RESP_ERR_NO_CONTEXT;
  if (!ctx->owner) return RESP_ERR_NO_OWNER;
  if (!IsSeqObj(ctx->owner)) return RESP_ERR_NOT_SEQ_OWNER;
  return 0;
}

struct LiveSearch {
  RespCell value;
  N2* found;
};

int MatchObj(HashEntry* e, void* user) {
  auto* s = static_cast<LiveSearch*>(user);
  if (reinterpret_cast<RespCell>(e->data) != s->value) return 0;
  s->found = static_cast<N2*>(e->data);
  return -1;
}

}  // namespace

void RespBlockInit(RespValueBlock* block, int size) {
  if (!block || size < RESP_BLOCK_HEAD) return;
  memset(block, 0, sizeof(RespCell) * size_t(size));
  block[0] = size;
  block[1] = RESP_BLOCK_HEAD;
}

int RespBlockAppend(RespValueBlock* block, RespCell value) {
  if (!block || block[1] < RESP_BLOCK_HEAD || block[1] >= block[0]) return RESP_ERR_BLOCK;
  block[block[1]++] = value;
  return 0;
}

int RespBlockSetSlot(RespValueBlock* block, int slot, RespCell value) {
  if (!block || slot < RESP_BLOCK_HEAD || block[0] <= slot) return RESP_ERR_BLOCK;
  block[slot] = value;
  return 0;
}

char* respStrVar(int n) { return (n >= 0 && n < RESP_STR_COUNT) ? gStr[n] : nullptr; }
RespCell* respRegister(int n) { return (n >= 0 && n < RESP_REG_COUNT) ? &gRegs[n] : nullptr; }

void respVarsReset() {
  memset(gStr, 0, sizeof(gStr));
  memset(gRegs, 0, sizeof(gRegs));
  gHexScratch = 0;
  gStrScratch = 0;
}

N2* respLiveNode(RespCell value) {
  if (!value) return nullptr;
  ObjWorld* w = ObjGetWorldRecord();
  if (w && w->ids) {
    LiveSearch s = {value, nullptr};
    HashForEach(w->ids, MatchObj, &s);
    if (s.found && !(s.found->flags & OBJF_KILLED)) return s.found;
  }
  Res* r = ResFindLive(value);
  return (r && !(r->lnk.flags & RESF_UNLOAD)) ? &r->lnk : nullptr;
}

RespCell* respVarRef(RespCtx* ctx, const char* start, const char* end) {
  if (!start) return nullptr;
  end = RangeEnd(start, end);
  if (end - start >= 2 && start[0] == '0' && start[1] == 'x') {
    // Pointer-sized: an address printed by find or seq comes back whole.
    intptr_t v = 0;
    StrParseNumber(start, end, 'p', 16, &v);
    gHexScratch = v;
    return &gHexScratch;
  }
  if (start < end && (*start == '@' || *start == '$')) start++;
  if (end - start >= 3 && memcmp(start, "str", 3) == 0) {
    long n;
    if (!respParseDecimal(start + 3, end, &n) || n < 0 || n >= RESP_STR_COUNT) {
      SysLockup(RESP_LOCKUP_STR_VAR);
      return nullptr;
    }
    gStrScratch = reinterpret_cast<RespCell>(gStr[n]);
    return &gStrScratch;
  }
  long n;
  if (!respParseDecimal(start, end, &n)) return nullptr;
  if (n >= 0) {
    RespCell* p = ctx ? ctx->params : nullptr;
    if (!p || n + RESP_BLOCK_HEAD >= p[0]) return nullptr;
    return &p[n + RESP_BLOCK_HEAD];
  }
  if (n >= -RESP_REG_COUNT) return &gRegs[-n - 1];
  return nullptr;
}

void respVarSet(RespCtx* ctx, const char* start, const char* end, RespCell value) {
  if (!start) return;
  if (*start == '$') start++;
  if (RespCell* c = respVarRef(ctx, start, end)) *c = value;
}

void respVarGetInt(RespCtx* ctx, const char* start, const char* end, RespCell* out) {
  if (!out) return;
  *out = 0;
  if (!start) return;
  if (*start == '$') {
    RespCell* c = respVarRef(ctx, start, end);
    *out = c ? *c : 0;
    return;
  }
  int32_t v = 0;
  StrParseNumber(start, RangeEnd(start, end), 'i', 10, &v);
  *out = v;
}

void respVarGetFloat(RespCtx* ctx, const char* start, const char* end, float* out) {
  if (!out) return;
  *out = 0.f;
  if (!start) return;
  if (*start == '$') {
    RespCell* c = respVarRef(ctx, start, end);
    if (c) {
      uint32_t bits = uint32_t(*c);
      memcpy(out, &bits, 4);
    }
    return;
  }
  StrParseNumber(start, RangeEnd(start, end), 'f', 10, out);
}

int respGetParam(RespCtx* ctx, int kind, void* out) {
  switch (kind) {
    case 1: {
      if (!ctx) return RESP_ERR_PARAM_NO_CONTEXT;
      if (!ctx->params) {
        if (out) *static_cast<RespCell**>(out) = nullptr;
        return 0;
      }
      if (out) *static_cast<RespCell**>(out) = ctx->params + RESP_BLOCK_HEAD;
      return int(ctx->params[0] - RESP_BLOCK_HEAD);
    }
    case 2:
    case 3: {
      if (!ctx) return RESP_ERR_NO_CONTEXT;
      const char* s;
      const char* e;
      int code = respNextWord(ctx, &s, &e, nullptr);
      if (code < 0) return code;
      long n;
      if (*s != '$' || !respParseDecimal(s + 1, e, &n)) return RESP_ERR_PARAM_WORD;
      if (!ctx->params) return RESP_ERR_NO_PARAMS;
      if (n < 0 || n + RESP_BLOCK_HEAD >= ctx->params[0]) return RESP_ERR_PARAM;
      RespCell* cell = &ctx->params[n + RESP_BLOCK_HEAD];
      if (kind == 2 && out) *static_cast<RespCell*>(out) = *cell;
      if (kind == 3 && out) *static_cast<RespCell**>(out) = cell;
      return 0;
    }
    case 4:
    case 5: {
      int fault = OwnerFault(ctx);
      if (fault) {
        SysLockup(fault);
        return fault;
      }
      ObjSeq* seq = reinterpret_cast<ObjSeq*>(ctx->owner);
      if (out) *static_cast<RespCell*>(out) = seq->signalData;
      if (kind == 4) seq->signalData = 0;
      return 0;
    }
    default:
      return RESP_ERR_PARAM_KIND;
  }
}

int respFindKeyValue(const char* text, const char* key, char* out, int size) {
  if (!key || !text || !out || size <= 0) return RESP_ERR_KEY_ARGS;
  memset(out, 0, size_t(size));
  size_t klen = strlen(key);
  const char* p = text;
  while ((p = strstr(p, key)) != nullptr) {
    p += klen;
    if (*p != '=') continue;
    p++;
    int n = 0;
    while (n < size - 2 && p[n] && p[n] != ')' && p[n] != ' ' && p[n] != '\t' && p[n] != '\r' &&
           p[n] != '\n')
      n++;
    memcpy(out, p, size_t(n));
    out[n] = 0;
    return n;
  }
  return 0;
}

int respFindLabel(const RespLabel* table, int count, const char* start, const char* end,
                  const char** out) {
  if (!start) return RESP_LABEL_NOT_FOUND;
  end = RangeEnd(start, end);
  if (end - start == 1 && *start == '-') return RESP_LABEL_NONE;
  if (!table) return RESP_LABEL_NOT_FOUND;
  for (int i = 0; i < count; i++) {
    if (StrCompareNoCaseRange(start, end, table[i].name, nullptr, 16) == 0) {
      if (out) *out = RespLabelTarget(&table[i]);
      return 0;
    }
  }
  return RESP_LABEL_NOT_FOUND;
}

int respExpectOpen(RespCtx* ctx) {
  if (respNextToken(ctx, nullptr, nullptr, nullptr) == RW_OPEN) return 0;
  SysLockup(Q7_ERR_SYNTAX);
  return Q7_ERR_SYNTAX;
}

RespArg respReadArg(RespCtx* ctx) {
  RespArg a = {nullptr, nullptr, 0, false};
  a.code = respNextWord(ctx, &a.s, &a.e, " )\t\n\r");
  if (a.code == RESP_TOK_LABEL) a.e--;
  a.closed = a.code == RESP_TOK_WORD && a.e - a.s == 1 && *a.s == ')';
  return a;
}
