// The waiting words of sequence programs (hold, sleep, rtsleep, sloop, frame, nbload_sleep,
// trigger_sleep, swatch), handled by the unknown-word callback of a sequence run, and the player
// input that may end a wait early.
#include <cstring>

#include "cmdlang/cmdlang.h"
#include "cmdlang/resp_local.h"
#include "core/clock.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum { FRAME_MS = 16, WAIT_FOREVER = -1, WAIT_NAME_MAX = 64 };

// The inputs whose event counts end an armed wait, one per mark.
const int kBreakInputs[OBJ_SEQ_INPUT_MARKS] = {7, 8, 17, 19, 20, 22, 0, 0};

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

// The run stops, and resumes at this statement next frame.
int Wait(RespCtx* ctx) {
  ctx->pos = StrSkipSpace(ctx->stmt);
  return RESP_SUSPENDED;
}

// The word is done: what is left of its list is passed over.
int GoOn(RespCtx* ctx, bool closed) {
  if (!closed && respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  return 0;
}

bool Paused() { return respGetHooks()->getFrameFlags() & RESP_FRAME_PAUSE; }

// ---- hold, sleep, rtsleep, sloop: a counter kept across frames ---------------------------------

enum TimedKind { TIMED_HOLD, TIMED_SLEEP, TIMED_RTSLEEP, TIMED_SLOOP };

uint32_t NowMs() { return uint32_t(SysTimeMs()); }

bool IsBreakArg(const RespArg& a) {
  return a.e - a.s >= 2 && a.s[0] == '-' && a.s[1] == 't' && (a.e - a.s == 2 || a.s[2] == '=');
}

// The value of a timed word: a "$" variable or an unsigned decimal number.
uint32_t TimedValue(RespCtx* ctx, const RespArg& a) {
  if (*a.s == '$') {
    RespCell v = 0;
    respVarGetInt(ctx, a.s, a.e, &v);
    return uint32_t(v);
  }
  uint32_t v = 0;
  StrParseNumber(a.s, a.e, 'u', 10, &v);
  return v;
}

void SetBreakValue(RespCtx* ctx, ObjSeq* seq, const char* s, const char* e) {
  RespCell v = 0;
  respVarGetInt(ctx, s, e, &v);
  seq->inputBreakValue = int32_t(v);
}

// After "-t": "=" and the input-break value, joined to it or apart ("-t=5", "-t = 5").
void ReadBreakValue(RespCtx* ctx, ObjSeq* seq, const RespArg& t) {
  const char* s = t.s + 2;
  const char* e = t.e;
  if (s == e) {  // "-t" alone: an "=" may follow as a word of its own
    const char* at = ctx->pos;
    RespArg eq = respReadArg(ctx);
    if (eq.code < 0 || eq.closed || *eq.s != '=') {
      ctx->pos = at;
      return;
    }
    s = eq.s;
    e = eq.e;
  }
  s++;  // past the '='
  if (s == e) {  // the number is the next word
    const char* at = ctx->pos;
    RespArg n = respReadArg(ctx);
    if (n.code < 0 || n.closed) {
      ctx->pos = at;
      return;
    }
    s = n.s;
    e = n.e;
  }
  SetBreakValue(ctx, seq, s, e);
}

// The arguments up to the list's ")": the value, and "-t" (input may break the wait) with an
// optional "=" and the input-break value.
int ReadTimedArgs(RespCtx* ctx, ObjSeq* seq, uint32_t* value) {
  for (;;) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0) return a.code;
    if (a.closed) return 0;
    if (!IsBreakArg(a)) {
      *value = TimedValue(ctx, a);
      continue;
    }
    seq->seqFlags |= SEQF_INPUT_BREAKABLE;
    ReadBreakValue(ctx, seq, a);
  }
}

uint32_t TimedCounter(TimedKind kind, uint32_t m, uint64_t elapsedMs) {
  if (!m) return 0;
  switch (kind) {
    case TIMED_HOLD: return m;
    case TIMED_SLEEP: return uint32_t(elapsedMs) + FRAME_MS * m;
    case TIMED_RTSLEEP: return NowMs() + FRAME_MS * m;
    case TIMED_SLOOP: return m;
  }
  return 0;
}

// A wait under way: it ends when its time has come or input breaks it.
int CheckTimed(RespCtx* ctx, RespSeqRun* run, TimedKind kind, bool closed) {
  int32_t* wait = run->wait;
  if (kind == TIMED_SLOOP) {
    (*wait)--;
    return GoOn(ctx, closed);
  }
  uint32_t until = uint32_t(*wait);
  bool waiting = *wait == WAIT_FOREVER ||
                 (kind == TIMED_RTSLEEP ? NowMs() < until : until > uint32_t(run->elapsedMs));
  ObjSeq* seq = run->seq;
  if (waiting && (seq->seqFlags & SEQF_INPUT_BREAKABLE) &&
      respInputBreak(RESP_INPUT_CHECK, &seq->h.o) == RESP_INPUT_BROKEN) {
    seq->seqFlags |= SEQF_INPUT_BROKEN;
    waiting = false;
  }
  if (waiting) return Wait(ctx);
  *wait = 0;
  return GoOn(ctx, closed);
}

// The first encounter sets the counter from the arguments and arms the input break. A counter
// of 0 waits every frame. A hold whose time has already passed goes on at once; sloop always
// yields once.
int StartTimed(RespCtx* ctx, RespSeqRun* run, TimedKind kind) {
  ObjSeq* seq = run->seq;
  seq->seqFlags &= ~(SEQF_INPUT_BREAKABLE | SEQF_INPUT_BROKEN);
  uint32_t m = 0;
  if (int r = ReadTimedArgs(ctx, seq, &m)) return r;
  *run->wait = int32_t(TimedCounter(kind, m, run->elapsedMs));
  if (seq->seqFlags & SEQF_INPUT_BREAKABLE) respInputBreak(RESP_INPUT_ARM, &seq->h.o);
  if (kind == TIMED_SLOOP || *run->wait == 0) return Wait(ctx);
  return CheckTimed(ctx, run, kind, true);
}

int Timed(RespCtx* ctx, RespSeqRun* run, TimedKind kind) {
  if (respExpectOpen(ctx)) return Q7_ERR_SYNTAX;
  if (*run->wait != 0) return CheckTimed(ctx, run, kind, false);
  return StartTimed(ctx, run, kind);
}

int Hold(RespCtx* ctx, RespSeqRun* run) { return Timed(ctx, run, TIMED_HOLD); }
int Sleep(RespCtx* ctx, RespSeqRun* run) { return Timed(ctx, run, TIMED_SLEEP); }
int RtSleep(RespCtx* ctx, RespSeqRun* run) { return Timed(ctx, run, TIMED_RTSLEEP); }
int Sloop(RespCtx* ctx, RespSeqRun* run) { return Timed(ctx, run, TIMED_SLOOP); }

// ---- frame, nbload_sleep, trigger_sleep: conditions checked each frame ------------------------

// frame(n): until n frames of 16 ms have passed since the start; at once for none or "-...".
int Frame(RespCtx* ctx, RespSeqRun* run) {
  if (respExpectOpen(ctx)) return Q7_ERR_SYNTAX;
  RespArg a = respReadArg(ctx);
  if (a.code < 0) return a.code;
  if (a.closed || *a.s == '-') return GoOn(ctx, a.closed);
  RespCell n = 0;
  respVarGetInt(ctx, a.s, a.e, &n);
  if (int64_t(n) * FRAME_MS > int64_t(run->elapsedMs)) return Wait(ctx);
  return GoOn(ctx, false);
}

// The name argument of a sleep word, cut to its limit.
int ReadName(RespCtx* ctx, char name[WAIT_NAME_MAX + 1], bool* closed) {
  RespArg a = respReadArg(ctx);
  if (a.code < 0) return a.code;
  *closed = a.closed;
  name[0] = 0;
  if (!a.closed) StrCopyRange(name, a.s, a.e, WAIT_NAME_MAX + 1);
  return 0;
}

typedef bool (*NameReady)(const char* name);
bool LoadDone(const char* name) { return NBLoadStatusByName(name, nullptr) != 0; }
bool TriggerFired(const char* name) { return ObjGetHooks()->trigIsFired(0, name) == 1; }

// Waits while the game is paused, then until the name is ready.
int SleepOnName(RespCtx* ctx, NameReady ready) {
  if (respExpectOpen(ctx)) return Q7_ERR_SYNTAX;
  char name[WAIT_NAME_MAX + 1];
  bool closed = false;
  if (int r = ReadName(ctx, name, &closed)) return r;
  if (Paused() || !ready(name)) return Wait(ctx);
  return GoOn(ctx, closed);
}

int NbloadSleep(RespCtx* ctx, RespSeqRun*) { return SleepOnName(ctx, LoadDone); }
int TriggerSleep(RespCtx* ctx, RespSeqRun*) { return SleepOnName(ctx, TriggerFired); }

// ---- swatch($object time): until an animation is done or has run long enough --------------------

// The object a "$" variable or a "0x" address names, taken only when it is a live object.
Obj* LiveObject(RespCtx* ctx, const RespArg& a) {
  if (a.code < 0 || a.closed) return nullptr;
  RespCell* cell = nullptr;
  if (*a.s == '$') cell = respVarRef(ctx, a.s + 1, a.e);
  else if (a.e - a.s > 2 && a.s[0] == '0' && a.s[1] == 'x') cell = respVarRef(ctx, a.s, a.e);
  N2* node = cell ? respLiveNode(*cell) : nullptr;
  return ObjIsObj(node) ? reinterpret_cast<Obj*>(node) : nullptr;
}

// The object itself when it is an animation, else the first animation below it.
ObjAniRes* AnimationOf(Obj* obj) {
  if (obj->lnk.sub == OBJ_ANI) return reinterpret_cast<ObjAniRes*>(obj);
  ObjFindCtx fc;
  memset(&fc, 0, sizeof(fc));
  N2* n = ObjFind(&fc, OBJFIND_FIRST | OBJFIND_KIDS | OBJFIND_KIND | OBJ_ANI, &obj->lnk);
  return reinterpret_cast<ObjAniRes*>(n);
}

// The time: "$" and a parameter number of the sequence, or a number.
int SwatchTime(RespCtx* ctx, const RespArg& a, long* out) {
  *out = 0;
  if (a.closed) return 0;
  if (*a.s != '$') {
    int32_t v = 0;
    StrParseNumber(a.s, a.e, 'i', 10, &v);
    *out = v;
    return 0;
  }
  long n = -1;
  int fault = 0;
  if (!ctx->params) fault = RESP_ERR_NO_PARAMS;
  else if (!respParseDecimal(a.s + 1, a.e, &n) || n < 0 || n + RESP_BLOCK_HEAD >= ctx->params[0])
    fault = RESP_ERR_PARAM;
  if (fault) {
    SysLockup(fault);
    return fault;
  }
  *out = long(ctx->params[n + RESP_BLOCK_HEAD]);
  return 0;
}

int Swatch(RespCtx* ctx, RespSeqRun*) {
  if (respExpectOpen(ctx)) return Q7_ERR_SYNTAX;
  RespArg o = respReadArg(ctx);
  if (o.code < 0) return o.code;
  Obj* obj = LiveObject(ctx, o);
  if (!obj) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  ObjAniRes* ani = AnimationOf(obj);
  if (!ani) {
    SysLockup(RESP_LOCKUP_SWATCH_NO_ANI);
    return GoOn(ctx, false);
  }
  RespArg t = respReadArg(ctx);
  if (t.code < 0) return t.code;
  long time;
  if (int r = SwatchTime(ctx, t, &time)) return r;
  bool over = time < 0 ? (ani->aniFlags & ANIF_DONE) != 0
                       : time > 0 && ani->elapsedRaw >= float(FRAME_MS * time);
  return over ? GoOn(ctx, t.closed) : Wait(ctx);
}

// ---- Words that are not statements of a program ------------------------------------------------

// The declarations of a compiled sequence lie in its text too: they are passed over with their
// lists.
int PassDeclaration(RespCtx* ctx, RespSeqRun*) {
  const char* at = ctx->pos;
  if (respNextToken(ctx, nullptr, nullptr, nullptr) == RW_OPEN) return GoOn(ctx, false);
  ctx->pos = at;
  return 0;
}

typedef int (*WaitWordFn)(RespCtx* ctx, RespSeqRun* run);

const struct {
  int code;
  WaitWordFn fn;
} kWaitWords[] = {
    {RW_HOLD, Hold},
    {RW_SLEEP, Sleep},
    {RW_RTSLEEP, RtSleep},
    {RW_SLOOP, Sloop},
    {RW_FRAME, Frame},
    {RW_NBLOAD_SLEEP, NbloadSleep},
    {RW_TRIGGER_SLEEP, TriggerSleep},
    {RW_SWATCH, Swatch},
    {RW_ALLOC, PassDeclaration},
    {RW_SIZE, PassDeclaration},
    {RW_SIGNALS, PassDeclaration},
    {RW_SIGNAL, PassDeclaration},
    {RW_BEFORE, PassDeclaration},
    {RW_CLEANUP, PassDeclaration},
    {RW_START, PassDeclaration},
};

// A word no handler knows is reported as the dispatcher reports it and passed over with its
// list, so that the words inside the list do not run as statements of their own.
int UnknownWord(RespCtx* ctx) {
  if (respGetStrict()) SysLockup(RESP_LOCKUP_UNKNOWN_WORD);
  return PassDeclaration(ctx, nullptr);
}

}  // namespace

int ObjSeqWaitWord(int code, RespCtx* ctx, Res*, intptr_t user) {
  auto* run = reinterpret_cast<RespSeqRun*>(user);
  if (!ctx || !run || !run->seq) return Q7_ERR_SYNTAX;
  if (code == Q7_END_OF_TEXT) {
    run->seq->seqFlags |= SEQF_FINISHED;
    return Q7_END_OF_TEXT;
  }
  for (const auto& w : kWaitWords)
    if (w.code == code) return w.fn(ctx, run);
  return UnknownWord(ctx);
}

int respInputBreak(int kind, Obj* obj) {
  if ((kind != RESP_INPUT_ARM && kind != RESP_INPUT_CHECK) || !IsSeqObj(obj)) return 0;
  auto* seq = reinterpret_cast<ObjSeq*>(obj);
  uint32_t counts[OBJ_SEQ_INPUT_MARKS];
  for (int i = 0; i < OBJ_SEQ_INPUT_MARKS; i++)
    if (respGetHooks()->inputCount(kBreakInputs[i], &counts[i]) < 0) return 0;
  if (kind == RESP_INPUT_ARM) {
    for (int i = 0; i < OBJ_SEQ_INPUT_MARKS; i++) seq->inputMarks[i] = (counts[i] + 1) | 1;
    seq->seqFlags &= ~SEQF_INPUT_SEEN;
    return 0;
  }
  for (int i = 0; i < OBJ_SEQ_INPUT_MARKS; i++) {
    if (counts[i] >= seq->inputMarks[i]) {
      seq->seqFlags |= SEQF_INPUT_SEEN;
      return RESP_INPUT_BROKEN;
    }
  }
  return 0;
}
