// The set and cat words: string variables, registers and a handful of engine settings.
#include <cmath>
#include <cstring>

#include "cmdlang/resp_local.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"
#include "objects/objects.h"

namespace {

// Runs one set or cat statement: reads a key, picks a reader for it from the tables, and lets that
// reader store the value in the state below, in the owning sequence or behind the engine hooks.
// SetOrCat opens the list and passes over what is left of it; SetKey sends list keys to readers
// that take their own arguments and gives the others one value, already read. The append mark of
// cat matters to the cfg and flags texts; other keys act the same under both words. Readers share
// a closed flag, which must be true once the ")" has been consumed.
char gCfg[RESP_CFG_SIZE];
char gFlags[RESP_CFG_SIZE];
RespKeyMacro gMacros[RESP_KEYMACROS];
RespShadow gShadow;

enum : uint32_t { SHAD_BIT_A = 1u << 21, SHAD_BIT_B = 1u << 22 };
// "nul" and "-" clear a variable.
bool IsClear(const RespArg& a) {
  // A missing value is not a clear: callers that treat the two alike test closed themselves.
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
    // Stops growing at six digits, so a long digit string cannot overflow and the result still
    // fits an int. "v12" with prefix 1 gives 12; "strx" with prefix 3 gives -1.
    if (n < 100000) n = n * 10 + (*s - '0');
  }
  return n;
}

bool IsSeqObj(const Obj* o) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == OBJ_SEQ; }

// Without a value the old text stays, for set as well as cat. A set empties the buffer first, so
// that the join starts from nothing.
void SetText(char* dst, const RespArg& a, bool append) {
  if (a.code < 0 || a.closed) return;
  if (!append) dst[0] = 0;
  StrJoinPath(dst, a.s, a.e, nullptr, nullptr, RESP_CFG_SIZE);
}

int RestartAll(Obj* obj, void* data) { return ObjRestartTimeCb(obj, data); }

int SetTime(const RespArg& a) {
  float t = 0;
  if (a.code >= 0 && !a.closed) StrParseNumber(a.s, a.e, 'f', 10, &t);
  // The value counts units of 16 clock ticks: 2.5 sets the clock to 40.
  respGetHooks()->gameClockOp(RESP_CLOCK_SET, int(t * 16.f));
  // Time 0, which is also what a missing value gives, is a full restart: processes are woken, and
  // sequences and animations get new start times through ObjRestartTimeCb.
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
  const uint32_t both = RESP_FRAME_PAUSE | RESP_FRAME_STEP;
  // "pause" leaves the step bit as it was, "step" sets both bits and "run" clears both. Another
  // word writes the flags back unchanged.
  if (StrCompareNoCaseRange(a.s, a.e, "pause", nullptr, 8) == 0) f |= RESP_FRAME_PAUSE;
  else if (StrCompareNoCaseRange(a.s, a.e, "step", nullptr, 8) == 0) f |= both;
  else if (StrCompareNoCaseRange(a.s, a.e, "run", nullptr, 8) == 0) f &= ~both;
  h->setFrameFlags(f);
  return 0;
}

// Moves the owner's program to a label. If the owner is no sequence or the label is not found, the
// lockup is reported, position and wait stay as they were, and the statement still counts as done.
int SetSeqJump(RespCtx* ctx, const RespArg& a) {
  if (!IsSeqObj(ctx->owner)) {
    SysLockup(RESP_LOCKUP_BR_OWNER);
    return 0;
  }
  auto* seq = reinterpret_cast<ObjSeq*>(ctx->owner);
  const RespLabel* table;
  int count;
  const char* target = nullptr;
  if (a.code < 0 || a.closed || !respSeqLabels(seq->h.res, &table, &count) ||
      respFindLabel(table, count, a.s, a.e, &target) != 0) {
    SysLockup(RESP_LOCKUP_BR_LABEL);
    return 0;
  }
  seq->pos = target;
  // A nonzero counter means a wait under way, so a timed word at the target would take over the
  // old count instead of reading its own arguments.
  seq->wait = 0;
  return 0;
}

// ---- shad: one reader per option letter ---------------------------------------------------------

// The shadow list under way: the statement's ')' read, or the code that ended the text.
struct ShadowList {
  RespCtx* ctx;
  bool* closed;
  int err;
};

// Reads the value word of a shadow item; false when the list or the text ended first.
bool ShadowValue(ShadowList* l, RespArg* v) {
  *v = respReadArg(l->ctx);
  if (v->code < 0) l->err = v->code;
  // Passes the end of the list on to SetShadow, whose loop would otherwise read beyond the ")".
  if (v->closed) *l->closed = true;
  return v->code >= 0 && !v->closed;
}

typedef void (*ShadowReader)(ShadowList* l);

// "c" 0xAARRGGBB: the bytes r, g, b, a.
void ShadowColour(ShadowList* l) {
  RespArg v;
  if (!ShadowValue(l, &v)) return;
  uint32_t argb = 0;
  StrParseNumber(v.s, v.e, 'u', 16, &argb);
  // 0x80FF4020 is stored as FF, 40, 20, 80: alpha comes first in the number but last in the array.
  gShadow.color[0] = uint8_t(argb >> 16);
  gShadow.color[1] = uint8_t(argb >> 8);
  gShadow.color[2] = uint8_t(argb);
  gShadow.color[3] = uint8_t(argb >> 24);
}

void ShadowSize(ShadowList* l) {
  RespArg v;
  if (ShadowValue(l, &v)) StrParseNumber(v.s, v.e, 'i', 10, &gShadow.size);
}

void ShadowVector(ShadowList* l) {
  RespArg v;
  // Takes the next three words as numbers, whatever they are. A list that ends early leaves the
  // remaining components at their earlier values.
  for (float& f : gShadow.vec) {
    if (!ShadowValue(l, &v)) break;
    StrParseNumber(v.s, v.e, 'f', 10, &f);
  }
}

// Both bits together mark the mode whose vector NormaliseShadow scales to length 1; the point mode
// keeps its vector as given.
void ShadowDirectional(ShadowList*) { gShadow.mode |= SHAD_BIT_A | SHAD_BIT_B; }
void ShadowPoint(ShadowList*) { gShadow.mode = (gShadow.mode | SHAD_BIT_A) & ~SHAD_BIT_B; }
void ShadowOff(ShadowList*) { gShadow.mode &= ~SHAD_BIT_A; }

// The option letters; a longer word, or another letter, is passed over.
const struct {
  char letter;
  ShadowReader read;
} kShadowItems[] = {
    {'c', ShadowColour},      {'s', ShadowSize},  {'v', ShadowVector},
    {'d', ShadowDirectional}, {'p', ShadowPoint}, {'l', ShadowOff},
};

ShadowReader ShadowReaderOf(const RespArg& a) {
  if (a.e - a.s != 1) return nullptr;
  for (const auto& item : kShadowItems)
    if (item.letter == *a.s) return item.read;
  return nullptr;
}

void NormaliseShadow() {
  if ((gShadow.mode & (SHAD_BIT_A | SHAD_BIT_B)) != (SHAD_BIT_A | SHAD_BIT_B)) return;
  float* v = gShadow.vec;
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero, which avoids a division by zero. (3, 0, 4) has length 5 and becomes
  // (0.6, 0, 0.8).
  if (len <= 0) return;
  for (float& f : gShadow.vec) f /= len;
}

// "shad" items up to the closing ')'. Result 1.
int SetShadow(RespCtx* ctx, bool* closed) {
  // Items change gShadow as they are read, so settings not named keep their values from earlier
  // statements, and items before a failure remain in force.
  ShadowList l = {ctx, closed, 0};
  while (!*closed && !l.err) {
    RespArg a = respReadArg(ctx);
    if (a.code < 0) return a.code;
    if (a.closed) break;
    if (ShadowReader read = ShadowReaderOf(a)) read(&l);
  }
  if (l.err) return l.err;
  *closed = true;
  // Done after the whole list, because "v" may stand before or after "d".
  NormaliseShadow();
  return 1;
}

// The first character of the key word selects the macro. An existing slot for it is reused, so a
// key never takes a second one; otherwise the first slot with key 0 is taken.
int SetKeyMacro(RespCtx* ctx, const RespArg& key) {
  if (key.code < 0 || key.closed) return 0;
  char k = *key.s;
  RespArg text = respReadArg(ctx);
  RespKeyMacro* slot = nullptr;
  for (auto& m : gMacros)
    if (m.key == k) slot = &m;
  // Clearing a key that has no macro does nothing and takes no slot.
  if (IsClear(text)) {
    if (slot) memset(slot, 0, sizeof(*slot));
    return 0;
  }
  if (!slot)
    for (auto& m : gMacros)
      if (!m.key && !slot) slot = &m;
  if (!slot) {
    SysLockup(RESP_LOCKUP_KEYMACRO_FULL);
    return 0;
  }
  // Wipes the former text, so a shorter macro leaves no remains of a longer one.
  memset(slot, 0, sizeof(*slot));
  slot->key = k;
  slot->blank = ' ';
  if (text.code >= 0 && !text.closed) StrCopyRange(slot->text, text.s, text.e, 14);
  return 0;
}

// ---- set and cat: one reader per key -------------------------------------------------------------

// A key's value: the argument after the key and, for "str<n>" and "v<n>", the number n (-1 when
// the rest of the key is no number).
struct SetValue {
  RespCtx* ctx;
  RespArg a;
  long number;
  bool append;  // cat
};

typedef int (*SetValueReader)(const SetValue& v);

int SetStrVar(const SetValue& v) {
  // A number without a variable, such as the -1 of "strx", is expected to yield null here, and the
  // statement is then ignored.
  char* slot = respStrVar(int(v.number));
  if (!slot) return 0;
  if (IsClear(v.a) || v.a.closed) slot[0] = 0;
  else StrCopyRange(slot, v.a.s, v.a.e, RESP_STR_SIZE);
  return 0;
}

int SetRegister(const SetValue& v) {
  RespCell* reg = respRegister(int(v.number));
  if (!reg) return 0;
  RespCell value = 0;
  // The value may itself be a variable, as respVarGetInt resolves it. A clear word or a missing
  // value stores 0.
  if (!IsClear(v.a) && !v.a.closed) respVarGetInt(v.ctx, v.a.s, v.a.e, &value);
  *reg = value;
  return 0;
}

int SetCfg(const SetValue& v) {
  SetText(gCfg, v.a, v.append);
  return 0;
}

int SetFlagsText(const SetValue& v) {
  SetText(gFlags, v.a, v.append);
  return 0;
}

int SetTimeKey(const SetValue& v) { return SetTime(v.a); }

int SetLevel(const SetValue& v) {
  int32_t level = 0;
  if (!v.a.closed) StrParseNumber(v.a.s, v.a.e, 'i', 10, &level);
  ObjSetCreateLevel(level);
  return 0;
}

int SetTag(const SetValue& v) {
  int32_t tag = 0;
  if (!v.a.closed) StrParseNumber(v.a.s, v.a.e, 'i', 10, &tag);
  // Keeps the low eight bits: 300 becomes 44.
  ObjSetDefaultDispTag(uint8_t(tag));
  return 0;
}

int SetGameKey(const SetValue& v) { return SetGame(v.a); }
int SetBr(const SetValue& v) { return SetSeqJump(v.ctx, v.a); }

// The owner's per-frame text: a label of its sequence; "nul" or "-" removes it.
int SetElf(const SetValue& v) {
  if (!IsSeqObj(v.ctx->owner)) {
    SysLockup(RESP_LOCKUP_ELF_OWNER);
    return 0;
  }
  auto* seq = reinterpret_cast<ObjSeq*>(v.ctx->owner);
  // Tested before the label lookup, so a label named "nul" cannot be selected.
  if (IsClear(v.a)) {
    seq->frameText = nullptr;
    return 0;
  }
  const RespLabel* table;
  int count;
  const char* target = nullptr;
  if (v.a.code < 0 || v.a.closed || !respSeqLabels(seq->h.res, &table, &count) ||
      respFindLabel(table, count, v.a.s, v.a.e, &target) != 0) {
    SysLockup(RESP_LOCKUP_ELF_LABEL);
    return 0;
  }
  // ObjSeqRun runs this text ahead of the program on each call, with a separate wait counter, and
  // drops it if it fails.
  seq->frameText = target;
  return 0;
}

int SetGunSpeed(const SetValue& v) {
  float speed = 0;
  if (!v.a.closed) StrParseNumber(v.a.s, v.a.e, 'f', 10, &speed);
  // Given per 16 ms frame and passed on per millisecond: 8 becomes 0.5, for both indices.
  respGetHooks()->setGunSpeed(0, speed / 16.f);
  respGetHooks()->setGunSpeed(1, speed / 16.f);
  return 0;
}

int SetKeyMacroKey(const SetValue& v) { return SetKeyMacro(v.ctx, v.a); }

// Keys that are command words.
const struct {
  int code;
  SetValueReader read;
} kSetWords[] = {
    {RW_CFG, SetCfg},         {RW_FLAGS, SetFlagsText}, {RW_TIME, SetTimeKey},
    {RW_LEVEL, SetLevel},     {RW_TAG, SetTag},         {RW_GAME, SetGameKey},
    {RW_BR, SetBr},           {RW_ELF, SetElf},         {RW_GUNSPEED, SetGunSpeed},
    {RW_KEYMACRO, SetKeyMacroKey},
};

// Keys that are a prefix and a number ("str3", "v12"); the prefix alone is no key.
const RespReaderRow<SetValueReader> kSetNumbered[] = {{"str", SetStrVar}, {"v", SetRegister}};

// The reader of a key, with *number for the numbered keys; null for no key.
SetValueReader SetReaderOf(int key, const char* ks, const char* ke, long* number) {
  if (key == RESP_TOK_WORD) {
    const RespReaderRow<SetValueReader>* row = respReaderRow(kSetNumbered, ks, ke);
    long prefix = row ? long(strlen(row->prefix)) : 0;
    // "str" or "v" alone is refused here, while "strx" still gets its reader, with number -1.
    if (!row || ke - ks <= prefix) return nullptr;
    *number = KeySuffix(ks, ke, int(prefix));
    return row->read;
  }
  for (const auto& w : kSetWords)
    if (w.code == key) return w.read;
  return nullptr;
}

// Keys that read their own list: its end, and "shad".
int SetListEnd(RespCtx*, bool* closed) {
  *closed = true;
  return 0;
}

const struct {
  int code;
  int (*read)(RespCtx* ctx, bool* closed);
} kSetLists[] = {{RW_CLOSE, SetListEnd}, {RW_SHAD, SetShadow}};

// One key with its value. Sets *closed when the statement's ')' was read.
int SetKey(RespCtx* ctx, bool append, bool* closed) {
  const char* ks;
  const char* ke;
  int key = respNextToken(ctx, &ks, &ke, nullptr);
  if (key < 0) return key;
  // List keys come first: reading a value beforehand would swallow the first shadow item, or run
  // past a ")" that has already been read.
  for (const auto& list : kSetLists)
    if (list.code == key) return list.read(ctx, closed);
  SetValue v = {ctx, respReadArg(ctx), -1, append};
  if (v.a.code < 0) return v.a.code;
  *closed = v.a.closed;
  SetValueReader read = SetReaderOf(key, ks, ke, &v.number);
  if (!read) {
    SysLockup(Q7_ERR_SYNTAX);
    return Q7_ERR_SYNTAX;
  }
  return read(v);
}

int SetOrCat(RespCtx* ctx, bool append) {
  if (int rc = respExpectOpen(ctx)) return rc;
  bool closed = false;
  int r = SetKey(ctx, append, &closed);
  if (r < 0) return r;
  // Skipping after the ")" was read would eat into the next statement, hence the test. In "set(v12
  // 5)" the value 5 leaves closed false, and the skip consumes the ")".
  if (!closed && respSkipArgs(ctx) < 0) return Q7_END_OF_TEXT;
  return r;
}

}  // namespace

int respSet(RespCtx* ctx, Res*) { return SetOrCat(ctx, false); }
int respCat(RespCtx* ctx, Res*) { return SetOrCat(ctx, true); }

const char* respGetCfg() { return gCfg; }
const char* respGetFlags() { return gFlags; }
// The slot returned may be an unused one, recognisable by key 0.
const RespKeyMacro* respGetKeyMacro(int n) {
  return (n >= 0 && n < RESP_KEYMACROS) ? &gMacros[n] : nullptr;
}
RespShadow* respGetShadow() { return &gShadow; }

// Clears the state held here; string variables and registers live elsewhere and keep their values.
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
    // A sleep stores its end as a point in elapsed time, which means nothing after a restart. With
    // 0, the waiting word reads its arguments again; the program position is not moved.
    seq->wait = 0;
  } else if (obj && obj->lnk.type == N2_OBJ && obj->lnk.sub == OBJ_ANI) {
    auto* ani = reinterpret_cast<ObjAniRes*>(obj);
    // Animations are timed by the game clock, unlike sequences, which take the system time.
    ani->start = GameClockMsFloat;
    ani->timeOffset = 0.f;
  }
  return 1;
}
