// The value and report words: "bin" (arithmetic on variables), "time" (the frame clock), "info",
// "print" and "mem" (reports into the message buffer), and "dc", "game", "nop" and "tool", whose
// lists only other readers use.
#include <cstdio>
#include <cstring>

#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/mem.h"
#include "core/rand.h"
#include "core/result.h"
#include "core/sys.h"
#include "core/text.h"

namespace {

enum { RW_BIN = 38, RW_WAVE = 44, RW_INFO = 49, RW_LOG = 50, RW_PRINT = 54, RW_MEM = 75,
       RW_NOP = 76, RW_TOOL = 77, RW_DC = 6, RW_ANI_WORD = 34, RW_LIGHTCREATE = 13, RW_COL = 83 };
enum { PRINT_MAX = 127, NAME_MAX = 127, DC_TOKEN_LIMIT = 100 };

int Syntax() { return respFault(Q7_ERR_SYNTAX); }

// ---- bin ------------------------------------------------------------------------------------------

struct BinList {
  RespCtx* ctx;
  int err;      // the first failure, 0 while the list goes on
  bool closed;  // the ')' was read
};

// The next operand word; false at the list's end (also noted in the list).
bool Operand(BinList* l, RespArg* a) {
  *a = respReadArg(l->ctx);
  if (a->code < 0) {
    l->err = a->code;
    return false;
  }
  if (a->closed) {
    l->closed = true;
    return false;
  }
  return true;
}

// The cell an operand names; null (after the syntax LOCKUP) when it resolves to nothing.
RespCell* Var(BinList* l) {
  RespArg a;
  if (!Operand(l, &a)) return nullptr;
  RespCell* c = respVarRef(l->ctx, a.s, a.e);
  if (!c) l->err = Syntax();
  return c;
}

bool IntOperand(BinList* l, RespCell* out) {
  RespArg a;
  if (!Operand(l, &a)) return false;
  respVarGetInt(l->ctx, a.s, a.e, out);
  return true;
}

bool FloatOperand(BinList* l, float* out) {
  RespArg a;
  if (!Operand(l, &a)) return false;
  respVarGetFloat(l->ctx, a.s, a.e, out);
  return true;
}

float CellFloat(RespCell c) {
  uint32_t bits = uint32_t(c);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

RespCell FloatCell(float f) {
  uint32_t bits;
  memcpy(&bits, &f, 4);
  return RespCell(bits);
}

// The cell after c when it still lies in the block it belongs to: the parameters or the registers.
RespCell* NextCell(RespCtx* ctx, RespCell* c) {
  RespCell* p = ctx->params;
  if (p && c >= p + RESP_BLOCK_HEAD && c < p + p[0]) return c + 1 < p + p[0] ? c + 1 : nullptr;
  RespCell* r0 = respRegister(0);
  RespCell* rEnd = respRegister(RESP_REG_COUNT - 1) + 1;
  if (c >= r0 && c < rEnd) return c + 1 < rEnd ? c + 1 : nullptr;
  return nullptr;
}

void BinAddFloat(BinList* l) {
  RespCell* c = Var(l);
  float v;
  if (c && FloatOperand(l, &v)) *c = FloatCell(CellFloat(*c) + v);
}

void BinAddInt(BinList* l) {
  RespCell* c = Var(l);
  RespCell v;
  if (c && IntOperand(l, &v)) *c += v;
}

void BinClear(BinList* l) {
  if (RespCell* c = Var(l)) *c = 0;
}

void BinCopy(BinList* l) {
  RespCell* c = Var(l);
  RespCell v;
  if (c && IntOperand(l, &v)) *c = v;
}

// Result slot n; a slot the block does not hold is refused (slot n + 2 must lie inside it).
void BinMove(BinList* l) {
  RespCell* c = Var(l);
  RespCell n;
  if (!c || !IntOperand(l, &n)) return;
  RespCell* r = l->ctx->results;
  if (n < 0 || n + RESP_BLOCK_HEAD >= r[0]) {
    l->err = RESP_ERR_PARAM;
    return;
  }
  *c = r[n + RESP_BLOCK_HEAD];
}

void BinRandFloat(BinList* l) {
  RespCell* c = Var(l);
  float a, b;
  if (c && FloatOperand(l, &a) && FloatOperand(l, &b)) *c = FloatCell(RandRange(a, b));
}

// a + a draw below (b - a + 1); a range that is empty or reversed gives a.
void BinRandInt(BinList* l) {
  RespCell* c = Var(l);
  RespCell a, b;
  if (!c || !IntOperand(l, &a) || !IntOperand(l, &b)) return;
  RespCell span = b - a + 1;
  *c = a + (span > 0 && span <= RespCell(UINT32_MAX) ? RespCell(RandInt(uint32_t(span))) : 0);
}

void BinWordRange(BinList* l, bool both) {
  RespCell* c = Var(l);
  RespArg w;
  if (!c || !Operand(l, &w)) return;
  RespCell* next = both ? NextCell(l->ctx, c) : nullptr;
  if (both && !next) {
    SysLockup(RESP_LOCKUP_BIN_RANGE);
    return;
  }
  *c = reinterpret_cast<RespCell>(w.s);
  if (next) *next = reinterpret_cast<RespCell>(w.e);
}

void BinSetFloat(BinList* l) {
  RespCell* c = Var(l);
  float v;
  if (c && FloatOperand(l, &v)) *c = FloatCell(v);
}

void BinSetInt(BinList* l) {
  RespCell* c = Var(l);
  RespCell v;
  if (c && IntOperand(l, &v)) *c = v;
}

void BinOp(BinList* l, const RespArg& op) {
  RespCtx* ctx = l->ctx;
  if (op.e - op.s != 2) return;
  switch (op.s[0] << 8 | op.s[1]) {
    case 'a' << 8 | 'f': BinAddFloat(l); break;
    case 'a' << 8 | 'i': BinAddInt(l); break;
    case 'c' << 8 | 'l': BinClear(l); break;
    case 'c' << 8 | 'p': BinCopy(l); break;
    case 'm' << 8 | 'v': BinMove(l); break;
    case 'r' << 8 | 'P': ctx->retDepth = 0; break;
    case 'r' << 8 | 'b': ctx->results[1] = RESP_BLOCK_HEAD; break;
    case 'r' << 8 | 'f': BinRandFloat(l); break;
    case 'r' << 8 | 'i': BinRandInt(l); break;
    case 'r' << 8 | 'p': if (ctx->retDepth > 0) ctx->retDepth--; break;
    case 's' << 8 | '2': BinWordRange(l, true); break;
    case 's' << 8 | 'f': BinSetFloat(l); break;
    case 's' << 8 | 'i': BinSetInt(l); break;
    case 's' << 8 | 's': BinWordRange(l, false); break;
    default: break;
  }
}

int respBin(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  if (!ctx->results) return respSkipArgs(ctx) < 0 ? Q7_END_OF_TEXT : 1;
  BinList l = {ctx, 0, false};
  for (;;) {
    RespArg op;
    if (!Operand(&l, &op)) return l.err ? l.err : 0;
    BinOp(&l, op);
    if (l.err) return l.err;
    if (l.closed) return 0;
  }
}

// ---- time -----------------------------------------------------------------------------------------

// Past the next "=": 0, or the end-of-text code.
int SkipToEquals(RespCtx* ctx) {
  for (;;) {
    const char* s = nullptr;
    const char* e = nullptr;
    if (respNextWord(ctx, &s, &e, nullptr) == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (e - s == 1 && *s == '=') return 0;
  }
}

int respTime(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  for (;;) {
    int code = respNextToken(ctx, nullptr, nullptr, nullptr);
    if (code == RW_CLOSE) return 0;
    if (code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (code != RW_WAVE) continue;
    if (SkipToEquals(ctx) < 0) return Q7_END_OF_TEXT;
    RespArg v = respReadArg(ctx);
    if (v.code < 0) return v.code;
    if (v.closed) return 0;  // "wave=" with no number: the list has ended
    uint32_t value = 0;
    StrParseNumber(v.s, v.e, 'u', 10, &value);
    respGetHooks()->gameClockOp(RESP_CLOCK_SET, int(value));
  }
}

// ---- info -----------------------------------------------------------------------------------------

// The free room at the end of the message buffer.
struct Room {
  char* at;
  int size;
};
Room FreeRoom(RespCtx* ctx) {
  if (!ctx->msg || ctx->msgSize <= 0) return {nullptr, 0};
  int used = int(strnlen(ctx->msg, size_t(ctx->msgSize - 1)));
  return {ctx->msg + used, ctx->msgSize - used};
}

// The resource an argument names: a "$" variable that holds a live resource, else the first
// resource of that name among the types given (0 ends the list).
Res* NamedRes(RespCtx* ctx, const RespArg& a, const int* types) {
  if (a.s < a.e && *a.s == '$') {
    RespCell* c = respVarRef(ctx, a.s, a.e);
    return c ? respCellRes(*c) : nullptr;
  }
  char name[NAME_MAX + 1];
  StrCopyRange(name, a.s, a.e, sizeof(name));
  for (; *types; types++)
    if (Res* r = ResFind(nullptr, name, *types, nullptr)) return r;
  return nullptr;
}

bool HasType(const Res* r, int type) { return r && ResType(r) == type; }

void InfoSeq(const RespArg& a, Room room) {
  char name[NAME_MAX + 1];
  StrCopyRange(name, a.s, a.e, sizeof(name));
  void* data = nullptr;
  if (ResInfo(RES_INFO_SEQ_DATA, name, &data) < 0) return;
  const char* found = nullptr;
  if (ResInfo(RES_INFO_NAME, ResFind(nullptr, name, RES_SEQUENCE, nullptr), &found) < 0) return;
  StrFormat(room.at, room.size, "<-cat>%s", found);
}

void InfoAni(RespCtx* ctx, const RespArg& a, Room room) {
  static const int kTypes[] = {RES_KAN, RES_GROUP, 0};
  Res* r = NamedRes(ctx, a, kTypes);
  int listing = room.size << 8;
  if (HasType(r, RES_KAN)) ResInfo(RES_INFO_KAN_LIST | listing, r, room.at);
  else if (HasType(r, RES_GROUP)) ResInfo(RES_INFO_GROUP_LIST | listing, r, room.at);
}

void InfoLight(RespCtx* ctx, const RespArg& a, Room room) {
  static const int kTypes[] = {RES_LIGHT, 0};
  Res* r = NamedRes(ctx, a, kTypes);
  if (HasType(r, RES_LIGHT) && r->data) ResInfo(RES_INFO_LIGHT_LIST | room.size << 8, r->data, room.at);
}

void InfoCol(const RespArg& a, Room room) {
  char name[NAME_MAX + 1];
  StrCopyRange(name, a.s, a.e, sizeof(name));
  void* data = nullptr;
  if (ResInfo(RES_INFO_COL_DATA, name, &data) == 0) ResInfo(RES_INFO_COL_LIST | room.size << 8, data, room.at);
}

void InfoWord(RespCtx* ctx, int code, const RespArg& a, Room room) {
  const RespHooks* h = respGetHooks();
  switch (code) {
    case RW_DISP: {
      int32_t count = 0, bytes = 0;
      h->textureCounts(&count, &bytes);
      StrFormat(room.at, room.size, "<-cat>texAllocs=%d\n", count);
      StrFormat(room.at, room.size, "<-cat>texMem=%d\n", bytes);
      break;
    }
    case RW_SEQ: InfoSeq(a, room); break;
    case RW_ANI_WORD: InfoAni(ctx, a, room); break;
    case RW_LIGHTCREATE: InfoLight(ctx, a, room); break;
    case RW_COL: InfoCol(a, room); break;
    // The engine keeps no log text in memory: its log goes to the log file.
    case RW_LOG: StrFormat(room.at, room.size, "<-cat>%s", ""); break;
    case RW_MEM: MemPrintStats(); break;
    case RW_SOUND: h->sndListBanks(room.at, room.size); break;
    default: break;
  }
}

bool TakesArgument(int code) {
  return code == RW_SEQ || code == RW_ANI_WORD || code == RW_LIGHTCREATE || code == RW_COL;
}

int respInfo(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  const char* s = nullptr;
  const char* e = nullptr;
  int code = respNextToken(ctx, &s, &e, nullptr);
  if (code == RW_CLOSE) return 0;
  if (code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
  RespArg arg = {nullptr, nullptr, 0, false};
  if (TakesArgument(code)) {
    arg = respReadArg(ctx);
    if (arg.code < 0) return arg.code;
    if (arg.closed) arg.s = arg.e;  // no argument: an empty name
  }
  Room room = FreeRoom(ctx);
  if (room.at) InfoWord(ctx, code, arg, room);
  if (arg.closed) return 0;
  return respSkipArgs(ctx) < 0 ? Q7_END_OF_TEXT : 0;
}

// ---- print, mem -----------------------------------------------------------------------------------

int respPrint(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  RespArg w = respReadArg(ctx);
  if (w.code < 0) return w.code;
  if (w.closed) return 0;
  if (ctx->msg && ctx->msgSize > 0) StrFormat(ctx->msg, ctx->msgSize, "<-cat>%S", w.s, w.e);
  // Plain text: the word is never a format.
  size_t n = size_t(w.e - w.s) < PRINT_MAX ? size_t(w.e - w.s) : size_t(PRINT_MAX);
  fwrite(w.s, 1, n, stdout);
  fputc('\n', stdout);
  fflush(stdout);
  return respSkipArgs(ctx) < 0 ? Q7_END_OF_TEXT : 0;
}

int respMem(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  RespArg word = respReadArg(ctx);
  if (word.code < 0) return word.code;
  if (word.closed) return 0;
  int32_t number = 0;
  RespArg n = respReadArg(ctx);
  if (n.code < 0) return n.code;
  if (n.closed) return 0;
  StrParseNumber(n.s, n.e, 'i', 10, &number);
  return respSkipArgs(ctx) < 0 ? Q7_END_OF_TEXT : 0;
}

// ---- dc, game, nop, tool --------------------------------------------------------------------------

// Passes over the list to its matching ')', at most limit tokens (0: no limit).
int PassList(RespCtx* ctx, int limit) {
  int depth = 1;
  for (int n = 0; depth > 0 && (limit == 0 || n < limit); n++) {
    int code = respNextToken(ctx, nullptr, nullptr, nullptr);
    if (code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (code == RW_OPEN) depth++;
    else if (code == RW_CLOSE) depth--;
  }
  return 0;
}

int respDc(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  PassList(ctx, DC_TOKEN_LIMIT);
  return 0;
}

int respGame(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  PassList(ctx, 0);
  return 0;
}

int respNop(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  return PassList(ctx, 0);
}

}  // namespace

void respValueWordsInstall() {
  const struct {
    int code;
    RespHandler fn;
  } kWords[] = {
      {RW_BIN, respBin}, {RW_TIME, respTime}, {RW_INFO, respInfo}, {RW_PRINT, respPrint},
      {RW_MEM, respMem}, {RW_DC, respDc},     {RW_GAME, respGame}, {RW_NOP, respNop},
      {RW_TOOL, respNop},
  };
  for (const auto& w : kWords) respSetHandler(w.code, w.fn);
}
