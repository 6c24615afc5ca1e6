// The interpreter: statements, the star prefix, command and option mode, the dispatcher with its
// table of handlers, and the run-string entry points.
#include <cstring>

#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

RespHandler gHandlers[RESP_WORD_COUNT];
bool gHandlersReady;
int gStrict;
int gNesting;  // runs inside one another right now
Res* gRunSources[RESP_MAX_NESTING];  // the source record of each of them, outermost first
const RespCtx* gRunCtx[RESP_MAX_NESTING];  // and where each of them reads

bool Inside(const void* p, const char* begin, const char* end) {
  auto* c = static_cast<const char*>(p);
  return c >= begin && c <= end;
}

// Whether the run reads in [begin, end]: its position, its labels or a position it returns to.
bool ReadsIn(const RespCtx* ctx, const char* begin, const char* end) {
  if (Inside(ctx->pos, begin, end) || Inside(ctx->labels, begin, end)) return true;
  for (int i = 0; i < ctx->retDepth && i < RESP_RETURN_DEPTH; i++)
    if (Inside(ctx->retStack[i], begin, end)) return true;
  return false;
}

void FillHandlers() {
  gHandlersReady = true;
  const struct {
    int code;
    RespHandler fn;
  } kBuilt[] = {
      {RW_RAN, respRan},       {RW_RUN, respRun},       {RW_SET, respSet},
      {RW_CAT, respCat},       {RW_IF, respIf},         {RW_VERS, respVers},
      {RW_BR, respBr},         {RW_FIND, respFind},     {RW_RETURN, respReturn},
      {RW_FAIL, respFail},     {RW_SUB, respSub},       {RW_SOUND, respSound},
  };
  for (const auto& b : kBuilt)
    if (!gHandlers[b.code]) gHandlers[b.code] = b.fn;
}

RespRunParams* RunParams(Res* source) {
  return (source && source->lnk.sub == RES_CMDPROG) ? static_cast<RespRunParams*>(source->data)
                                                    : nullptr;
}

void SetPauseBits(uint32_t bits, bool on) {
  const RespHooks* h = respGetHooks();
  uint32_t f = h->getFrameFlags();
  h->setFrameFlags(on ? (f | bits) : (f & ~bits));
}

// A word with no handler: the source's callback, else a syntax error.
int Unknown(int code, RespCtx* ctx, Res* source) {
  RespRunParams* rp = RunParams(source);
  if (rp && rp->unknown) {
    int r = rp->unknown(code, ctx, source, rp->user);
    return r == Q7_END_OF_TEXT ? r : (r > 0 ? 0 : r);
  }
  if (gStrict) SysLockup(RESP_LOCKUP_UNKNOWN_WORD);
  return Q7_ERR_SYNTAX;
}

int Inline(int code, RespCtx* ctx, Res* source, bool* handled) {
  *handled = true;
  switch (code) {
    case RW_GND:
    case RW_DONTCULL:
      if (source && source->lnk.sub == RES_D2 && source->data)
        *static_cast<uint16_t*>(source->data) |= code == RW_GND ? 0x200 : 0x2000;
      return 0;
    case RW_LOOP:
      if (source) source->dataFlags |= RESD_LOOP;
      return 0;
    case RW_DONTLOOP:
      if (source) source->dataFlags &= uint16_t(~RESD_LOOP);
      return 0;
    case RW_HELP:
      if (RunParams(source) && ctx->msg) StrFormat(ctx->msg, ctx->msgSize, "commands: (see doc)");
      return 0;
    case RW_GEO:
    case RW_BOZORET:
    case RESP_TOK_LABEL:
      return 0;
    case RW_PAUSE: {
      const RespHooks* h = respGetHooks();
      h->setFrameFlags(h->getFrameFlags() ^ RESP_FRAME_PAUSE);
      return 0;
    }
    case RW_STEP:
      if (respGetHooks()->getFrameFlags() & RESP_FRAME_PAUSE)
        SetPauseBits(RESP_FRAME_PAUSE | RESP_FRAME_STEP, true);
      return 0;
    case RW_DEER:
      SysLockup(RESP_LOCKUP_DEER);
      return RESP_ERR_DEER;
    case RW_OPEN:
      ctx->depth++;
      return 0;
    case RW_CLOSE:
      ctx->depth--;
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

// Skips an argument list when the next token opens one. Returns true when the statement is over;
// otherwise the token read is left in *code and its range.
int PassOver(RespCtx* ctx, int* code, const char** s, const char** e) {
  *code = respNextToken(ctx, s, e, nullptr);
  if (*code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
  if (*code == RW_OPEN) return respSkipArgs(ctx) < 0 ? Q7_END_OF_TEXT : 1;
  return 0;
}

// Chooses the statement word: its code in *code, or 1 when the statement is over.
int ChooseWord(RespCtx* ctx, bool commandMode, int code, const char* s, const char* e) {
  while (true) {
    bool dotted = (code == RESP_TOK_WORD || (code > 0 && code < RESP_WORD_COUNT)) && *s == '.';
    if (commandMode) {
      if (!dotted) {
        ctx->stmtWord = s;
        ctx->stmtWordEnd = e;
        return code == RESP_TOK_WORD ? respKeywordIndex(s, e) : code;
      }
      if (respNextWord(ctx, nullptr, nullptr, nullptr) == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    } else if (dotted) {
      ctx->stmtWord = s;
      ctx->stmtWordEnd = e;
      return e - s > 1 ? respKeywordIndex(s + 1, e) : 0;
    }
    int r = PassOver(ctx, &code, &s, &e);
    if (r == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (r == 1) return -1;  // the statement was passed over
    if (code > 0 && code < RESP_WORD_COUNT) code = RESP_TOK_WORD;  // examined as a raw word
  }
}

void StripStar(RespCtx* ctx, const char** s, const char* e) {
  if (*s >= e || **s != '*') return;
  ctx->star = RESP_STAR_PLAIN;
  (*s)++;
  if (e - *s >= 2 && (*s)[1] == '*') {
    ctx->star = (*s)[0] == 'p' ? RESP_STAR_PAUSE : RESP_STAR_PLAIN;
    *s += 2;
  }
}

int RunLoop(RespCtx* ctx, Res* source) {
  bool commandMode = source && (source->dataFlags & RESD_COMMAND);
  while (true) {
    ctx->stmt = ctx->pos;
    const char* s;
    const char* e;
    int raw = respNextWord(ctx, &s, &e, nullptr);
    if (raw < 0) return raw;
    if (raw == RESP_TOK_WORD) {
      StripStar(ctx, &s, e);
      if (s >= e) continue;
    }
    int code = ChooseWord(ctx, commandMode, raw, s, e);
    if (code == Q7_END_OF_TEXT) return Q7_END_OF_TEXT;
    if (code >= 0 && code != RESP_TOK_LABEL) {
      int r = respDispatch(code, ctx, source);
      if (r < 0) {
        RespRunParams* rp = RunParams(source);
        if (r == Q7_ERR_SYNTAX && rp && ctx->msg)
          StrFormat(ctx->msg, ctx->msgSize, "syntax '%S'", ctx->stmtWord, ctx->stmtWordEnd);
        return r;
      }
    }
    if (ctx->depth < 0) return ctx->failed ? RESP_FAILED : 0;
  }
}

// The temporary command-mode source record of the entry points.
struct TempSource {
  Res res;
  RespRunParams params;
  TempSource() {
    memset(&res, 0, sizeof(res));
    memset(&params, 0, sizeof(params));
    res.lnk.type = N2_RES;
    res.lnk.sub = RES_CMDPROG;
    res.dataFlags = RESD_COMMAND;
    res.data = &params;
  }
};

bool EmptyArgs(RespCtx* ctx) {
  return respNextToken(ctx, nullptr, nullptr, nullptr) == RW_OPEN &&
         respNextToken(ctx, nullptr, nullptr, nullptr) == RW_CLOSE;
}

int Hide(int r) { return (r >= 0 || r == Q7_END_OF_TEXT) ? 0 : r; }

}  // namespace

void respSetStrict(int on) { gStrict = on != 0; }
int respGetStrict() { return gStrict; }

void respSetHandler(int code, RespHandler fn) {
  if (!gHandlersReady) FillHandlers();
  if (code > 0 && code < RESP_WORD_COUNT) gHandlers[code] = fn;
}

RespHandler respGetHandler(int code) {
  if (!gHandlersReady) FillHandlers();
  return (code > 0 && code < RESP_WORD_COUNT) ? gHandlers[code] : nullptr;
}

int respDispatch(int code, RespCtx* ctx, Res* source) {
  if (!ctx) return Q7_ERR_SYNTAX;
  if (ctx->star == RESP_STAR_PAUSE) {
    SetPauseBits(RESP_FRAME_PAUSE, true);
  } else if (ctx->star == RESP_STAR_PLAIN) {
    ctx->star = RESP_STAR_NONE;
    SysLockup(RESP_LOCKUP_STAR);
  }
  bool handled;
  int r = Inline(code, ctx, source, &handled);
  if (handled) return r;
  RespHandler fn = respGetHandler(code);
  if (!fn) return Unknown(code, ctx, source);
  r = fn(ctx, source);
  // A render texture that cannot be made does not end the run.
  if (code == RW_CREATERT) return 0;
  return r > 0 ? 0 : r;
}

int respRunTextFrom(Res* source, const char* text, const char** stop) {
  RespCtx ctx;
  memset(&ctx, 0, sizeof(ctx));
  ctx.pos = text ? text : "";
  ctx.source = source;
  if (RespRunParams* rp = RunParams(source)) {
    ctx.msg = rp->msg;
    ctx.msgSize = rp->msgSize;
    if (ctx.msg && ctx.msgSize > 0) ctx.msg[0] = 0;
    ctx.results = rp->results;
    ctx.params = rp->params;
    ctx.labelCount = rp->labelCount;
    ctx.labels = rp->labels;
    ctx.owner = rp->owner;
    if (rp->flags & RESP_RUN_SINGLE) ctx.depth = -1;
  }
  // A command file that runs itself, or sequences that call each other, must not exhaust the
  // stack: past a fixed depth the run is refused.
  if (gNesting >= RESP_MAX_NESTING) {
    SysLockup(RESP_ERR_NESTING);
    if (stop) *stop = ctx.pos;
    return RESP_ERR_NESTING;
  }
  gRunSources[gNesting] = source;
  gRunCtx[gNesting++] = &ctx;
  // A run on an object's behalf: the owner, or an object it walks, may be killed by the text and
  // must stay until the run is over; the killed go with a later sweep.
  Obj* owner = ctx.owner;
  if (owner) ObjSweepHold();
  int r = RunLoop(&ctx, source);
  if (owner) ObjSweepRelease();
  gRunCtx[--gNesting] = nullptr;
  gRunSources[gNesting] = nullptr;
  if (stop) *stop = ctx.pos;
  return r;
}

bool respIsRunning(const Res* record) {
  if (!record) return false;
  const char *begin = nullptr, *end = nullptr;
  bool sequence = respSeqExtent(record, &begin, &end);
  for (int i = 0; i < gNesting; i++) {
    if (gRunSources[i] == record) return true;
    if (sequence && ReadsIn(gRunCtx[i], begin, end)) return true;
  }
  return false;
}

int respRunText(Res* source, const char* text) { return respRunTextFrom(source, text, nullptr); }

int respRunObjText(RespRunParams* program, const char** stop) {
  if (!program) return Q7_ERR_SYNTAX;
  TempSource t;
  t.res.data = program;
  return respRunTextFrom(&t.res, program->text, stop);
}

int respExecString(const char* text) {
  TempSource t;
  return Hide(respRunText(&t.res, text));
}

int respExecStringEx(Obj* owner, RespCell* results, RespCell* params, const char* text,
                     const char* end) {
  TempSource t;
  t.params.owner = owner;
  t.params.results = results;
  t.params.params = params;
  if (!text || !end) return Hide(respRunText(&t.res, text));
  // A range is run from a terminated copy: the reader never looks past a terminator.
  size_t n = end > text ? size_t(end - text) : 0;
  char* copy = static_cast<char*>(MemAlloc(n + 1));
  if (!copy) return Q7_ERR_NO_MEMORY;
  memcpy(copy, text, n);
  copy[n] = 0;
  int r = Hide(respRunText(&t.res, copy));
  MemFree(copy);
  return r;
}

// "return()": pops the return stack, else lowers the block depth.
int respReturn(RespCtx* ctx, Res*) {
  if (!EmptyArgs(ctx)) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  if (ctx->retDepth > 0) ctx->pos = ctx->retStack[--ctx->retDepth];
  else ctx->depth--;
  return 0;
}

int respFail(RespCtx* ctx, Res*) {
  if (!EmptyArgs(ctx)) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  ctx->failed = 1;
  return 0;
}

int respVers(RespCtx* ctx, Res*) {
  if (ctx->msg) StrFormat(ctx->msg, ctx->msgSize, "<-cat>%d.%d.%d", 1, 80, 0);
  return 0;
}
