// The obj word, the field editor of object programs: two-letter codes with an operator that set,
// change or read the transform of an object's vel, its colour, flags, level, geometry and the
// speed of its animations.
#include <cstring>
#include <initializer_list>

#include "cmdlang/resp_local.h"
#include "core/text.h"
#include "objects/control.h"
#include "objects/obj.h"
#include "objects/util.h"

namespace {

// Edits objects by reading a list one code at a time: ReadCode splits off the letters, operator
// and value, Apply runs them, and respObj loops until the ")" or a negative result. ObjState
// carries the current object and its vel from code to code, so "oi" or "ob" must stand before the
// codes meant for that object; with neither, the first code picks the owner. Codes starting with
// x, y or z go through kFields, the rest through kCodes. A code that does not fit the object is
// usually reported and skipped, and the list goes on.
enum ObjOp { OP_NONE, OP_SET, OP_ADD, OP_SUB, OP_STORE };
enum { OBJ_VALUE_SIZE = 64, GEOMETRY_NAME_SIZE = 16 };
enum : uint32_t { VEL_OFF = 0x4 };  // the vel flag of "on", "of" and "ot"
// Duration multiplies its value by this and Rate divides by it.
constexpr float kFrameMs = 16.0f;
constexpr float kByte = 255.0f;

struct ObjState {
  RespCtx* ctx;
  // Choose replaces obj and vel together, so vel is null or belongs to the current obj.
  Obj* obj = nullptr;  // the current object
  bool chosen = false;
  ObjVel* vel = nullptr;
  ObjSeq* seq = nullptr;
};

// One code: its two letters, the operator and the value word.
struct Code {
  // The second letter is 0 when the word has only one.
  char c[2];
  ObjOp op;
  // The range [v, ve) has no terminator of its own, and it is empty when the ")" came where a
  // value was due.
  const char* v;
  const char* ve;
};

// ---- Choosing the object and its companions --------------------------------------------------

N2* ListHead(N2* n) {
  while (n && n->type != N2_HEAD) n = n->next;
  return n;
}

// The first object of a kind among the members of a list (start: any member or the head).
Obj* FirstOfKind(N2* head, int kind, const N2* skip) {
  if (!head) return nullptr;
  // The node passed in is not tested itself: the walk starts after it and ends on coming back to
  // it or at a null link. Objects already marked killed are passed over.
  for (N2* n = head->next; n && n != head; n = n->next)
    if (n != skip && n->type == N2_OBJ && n->sub == kind && !(n->flags & OBJF_KILLED))
      return reinterpret_cast<Obj*>(n);
  return nullptr;
}

void Companions(ObjState* st) {
  Obj* o = st->obj;
  N2* own = ListHead(o->lnk.next);
  // An object with children is searched downward. A vel, a seq or a childless object is searched
  // among its siblings instead, so a program on a sequence finds the vel beside it.
  N2* search = (o->lnk.sub != OBJ_SEQ && o->lnk.sub != OBJ_VEL && ObjHasKids(&o->lnk)) ? ObjKids(o)
                                                                                     : own;
  Obj* vel = o->lnk.sub == OBJ_VEL ? o : FirstOfKind(search, OBJ_VEL, &o->lnk);
  Obj* seq = o->lnk.sub == OBJ_SEQ ? o : FirstOfKind(search, OBJ_SEQ, &o->lnk);
  st->vel = reinterpret_cast<ObjVel*>(vel);
  st->seq = reinterpret_cast<ObjSeq*>(seq);
  // Choosing an object is enough to restart its vel's elapsed time, even if the codes that follow
  // only store values.
  if (st->vel) st->vel->elapsed = 0;
}

void Choose(ObjState* st, Obj* obj) {
  // Set even when obj turns out null, so a failed "oi" or "ob" does not fall back to the owner;
  // later codes then report that the object is missing.
  st->chosen = true;
  st->obj = (obj && obj->lnk.type == N2_OBJ) ? obj : nullptr;
  st->vel = nullptr;
  st->seq = nullptr;
  if (st->obj) Companions(st);
}

void ChooseById(ObjState* st, const Code& k) {
  RespCell id = 0;
  respVarGetInt(st->ctx, k.v, k.ve, &id);
  Choose(st, ObjFindById(uint32_t(id)));
}

// "$" a register, a word beginning with a digit an address ("0x" hexadecimal), "-" the owner.
void ChooseByRef(ObjState* st, const Code& k) {
  // Stays null for any word that fits none of the three forms, and Choose then leaves no current
  // object.
  Obj* obj = nullptr;
  if (k.v < k.ve && *k.v == '$') {
    RespCell* cell = respVarRef(st->ctx, k.v + 1, k.ve);
    obj = cell ? respCellObj(*cell) : nullptr;
  } else if (k.v < k.ve && *k.v >= '0' && *k.v <= '9') {
    intptr_t v = 0;
    StrParseNumber(k.v, k.ve, 'p', 0, &v);
    // The number goes through respCellObj, so it counts only if it names a live object.
    obj = respCellObj(v);
  } else if (k.ve - k.v == 1 && *k.v == '-') {
    obj = st->ctx->owner;
  }
  Choose(st, obj);
}

// ---- Values ----------------------------------------------------------------------------------

float Value(const ObjState* st, const Code& k) {
  float f = 0;
  respVarGetFloat(st->ctx, k.v, k.ve, &f);
  return f;
}

// The register a '>' names receives the value's bits.
void StoreBits(const ObjState* st, const Code& k, float value) {
  // The "$" is optional here, since an operator ">" already says that a register follows.
  const char* s = (k.v < k.ve && *k.v == '$') ? k.v + 1 : k.v;
  uint32_t bits;
  // The cell gets the float's bit pattern, not its rounded number: 1.0 is stored as 1065353216.
  memcpy(&bits, &value, 4);
  if (RespCell* cell = respVarRef(st->ctx, s, k.ve)) *cell = RespCell(bits);
}

// Callers deal with OP_STORE before they get here, so the default case serves "=".
float Operate(ObjOp op, float old, float v) {
  switch (op) {
    case OP_ADD: return old + v;
    case OP_SUB: return old - v;
    default: return v;
  }
}

// ---- Transform fields ------------------------------------------------------------------------

enum FieldMode { FIELD_PLAIN, FIELD_ALWAYS_ADD, FIELD_RELATIVE, FIELD_SCALE };

struct Field {
  char letter;
  // Gives an array of three floats, indexed by the code's first letter.
  float* (*of)(ObjVel* v);
  float divisor;  // 0: undivided
  FieldMode mode;
};

float* Translation(ObjVel* v) { return v->translation; }
float* Angles(ObjVel* v) { return v->angles; }
float* Scale(ObjVel* v) { return v->scale; }
float* AngVelocity(ObjVel* v) { return v->angVelocity; }
float* Velocity(ObjVel* v) { return v->velocity; }
float* AngAcceleration(ObjVel* v) { return v->angAcceleration; }
float* Acceleration(ObjVel* v) { return v->acceleration; }

// Several letters may reach one array with different divisors: "xv=32" sets velocity[0] to 2,
// while "xe=32" sets it to 32.
const Field kFields[] = {
    {'r', Translation, 1, FIELD_PLAIN},      {'c', Translation, 0, FIELD_ALWAYS_ADD},
    {'p', Angles, 1, FIELD_PLAIN},           {'q', Angles, 1, FIELD_RELATIVE},
    {'s', Scale, 1, FIELD_SCALE},            {'t', AngVelocity, 16, FIELD_PLAIN},
    {'v', Velocity, 16, FIELD_PLAIN},        {'e', Velocity, 1, FIELD_PLAIN},
    {'w', AngAcceleration, 16, FIELD_PLAIN}, {'a', Acceleration, 16, FIELD_PLAIN},
    {'b', Acceleration, 1, FIELD_PLAIN},
};

const Field* FieldOf(const Code& k) {
  if (k.c[0] != 'x' && k.c[0] != 'y' && k.c[0] != 'z') return nullptr;
  for (const Field& f : kFields)
    if (f.letter == k.c[1]) return &f;
  return nullptr;
}

void ApplyField(ObjState* st, const Code& k, const Field& f) {
  // FieldOf has limited the first letter to x, y or z, so the index is 0 to 2. The caller must
  // have checked that vel is not null.
  float& x = f.of(st->vel)[k.c[0] - 'x'];
  // The stored value is the field as it stands, with the divisor not undone: after "xv=32", "xv>"
  // stores 2.
  if (k.op == OP_STORE) {
    StoreBits(st, k, x);
    return;
  }
  float v = Value(st, k);
  if (f.divisor != 0) v /= f.divisor;
  switch (f.mode) {
    // The operator plays no part, so "xc=5" moves x by 5 instead of placing it at 5.
    case FIELD_ALWAYS_ADD: x += v; break;
    // With "=" the value is an offset: an angle of 10 and a value of 5 give 15.
    case FIELD_RELATIVE: x += Operate(k.op, x, v); break;
    case FIELD_SCALE:
      x = Operate(k.op, x, v);
      // The flag goes up with a scale write only; a store has returned before this point.
      st->vel->velFlags |= VELF_SCALE;
      break;
    default: x = Operate(k.op, x, v); break;
  }
}

// ---- The other codes -------------------------------------------------------------------------

typedef int (*CodeFn)(ObjState* st, const Code& k);

bool IsKind(const Obj* o, int kind) { return o && o->lnk.sub == kind; }

// A fault that skips the code and lets the list go on.
int Skip(int code) {
  SysLockup(code);
  return 0;
}
int Missing() { return Skip(RESP_LOCKUP_OBJ_CODE); }

int Stop(ObjState* st, const Code&) {
  if (!st->vel) return Missing();
  // Translation, angles and scale are left alone, so the object halts where it is.
  for (float* f : {st->vel->angVelocity, st->vel->velocity, st->vel->angAcceleration,
                   st->vel->acceleration})
    f[0] = f[1] = f[2] = 0;
  return 0;
}

int StartTime(ObjState* st, const Code& k) {
  if (!st->vel) return Missing();
  // A float holds whole numbers exactly only up to 16,777,216, so a larger time may be rounded.
  if (k.op == OP_STORE) StoreBits(st, k, float(st->vel->updateMs));
  else respGetHooks()->gameClockOp(RESP_CLOCK_GET, intptr_t(&st->vel->updateMs));
  return 0;
}

int Duration(ObjState* st, const Code& k) {
  if (!st->vel) return Missing();
  // "v1=10" makes life 160, and "v1>" then stores 160, not 10.
  if (k.op == OP_STORE) StoreBits(st, k, st->vel->life);
  else st->vel->life = Operate(k.op, st->vel->life, Value(st, k) * kFrameMs);
  return 0;
}

// "on", "of": the vel's off flag, and a display or text object shown or hidden with it.
void Show(ObjState* st, bool on) {
  // On and Off have checked vel before calling, so it is used here without a test.
  if (on) st->vel->velFlags &= ~VEL_OFF;
  else st->vel->velFlags |= VEL_OFF;
  if (IsKind(st->obj, OBJ_DISP)) {
    uint32_t& f = reinterpret_cast<ObjDisp*>(st->obj)->dispFlags;
    f = on ? (f & ~DISPF_HIDDEN) : (f | DISPF_HIDDEN);
  } else if (IsKind(st->obj, OBJ_STR)) {
    uint8_t& f = reinterpret_cast<ObjStr*>(st->obj)->strFlags;
    f = on ? uint8_t(f & ~STRF_NOT_DRAWN) : uint8_t(f | STRF_NOT_DRAWN);
  }
}
int On(ObjState* st, const Code&) {
  if (!st->vel) return Missing();
  Show(st, true);
  return 0;
}
int Off(ObjState* st, const Code&) {
  if (!st->vel) return Missing();
  Show(st, false);
  return 0;
}
int Toggle(ObjState* st, const Code&) {
  if (!st->vel) return Missing();
  // Unlike Show, this touches the vel alone and leaves the hidden flag of a display or text object
  // as it was.
  st->vel->velFlags ^= VEL_OFF;
  return 0;
}

int Colour(ObjState* st, const Code& k) {
  if (!IsKind(st->obj, OBJ_DISP)) return Skip(RESP_LOCKUP_OBJ_COLOUR);
  uint32_t argb = 0;
  if (k.v < k.ve && *k.v == '$') {
    RespCell* cell = respVarRef(st->ctx, k.v + 1, k.ve);
    argb = cell ? uint32_t(*cell) : 0;
  } else {
    StrParseNumber(k.v, k.ve, 'u', 0, &argb);
  }
  // The top byte is alpha, then red, green and blue, each scaled to 0 to 1. 0x80FF0000 gives red
  // 1, green and blue 0 and alpha about 0.5; alpha is passed last.
  auto byte = [argb](int shift) { return float((argb >> shift) & 0xFF) / kByte; };
  int op = k.op == OP_ADD ? COLOR_ADD : k.op == OP_SUB ? COLOR_SUB : COLOR_SET;
  ObjSetColor(st->obj, op, byte(16), byte(8), byte(0), byte(24));
  return 0;
}

// The flag word of an object and the names it takes.
uint32_t* FlagWord(Obj* o, int* table) {
  switch (o ? o->lnk.sub : 0) {
    case OBJ_ANI: *table = RESP_OPT_ANI; return &reinterpret_cast<ObjAniRes*>(o)->aniFlags;
    case OBJ_DISP: *table = RESP_OPT_DISP; return &reinterpret_cast<ObjDisp*>(o)->dispFlags;
    case OBJ_LIT: *table = RESP_OPT_LIGHT; return &reinterpret_cast<ObjLit*>(o)->litFlags;
    case OBJ_VEL: *table = RESP_OPT_VEL; return &reinterpret_cast<ObjVel*>(o)->velFlags;
    default: return nullptr;
  }
}

int Flags(ObjState* st, const Code& k) {
  int table = 0;
  uint32_t* word = FlagWord(st->obj, &table);
  if (!word) return Missing();
  // Both masks are gathered before the flag word changes. The clear mask is applied first, so a
  // bit named both ways ends up set.
  uint32_t set = 0, clear = 0;
  // Names are split at commas and "-" marks one to clear. An empty name, as in "a,,b", is reported
  // while its neighbours still count; a trailing comma is harmless.
  for (const char* p = k.v; p < k.ve;) {
    const char* comma = static_cast<const char*>(memchr(p, ',', size_t(k.ve - p)));
    const char* end = comma ? comma : k.ve;
    bool off = p < end && *p == '-';
    const char* name = off ? p + 1 : p;
    int idx = name < end ? respOptIndex(table, name, end) : 0;
    if (idx) (off ? clear : set) |= respOptBits(table, idx);
    else SysLockup(RESP_LOCKUP_OBJ_FLAG);
    p = comma ? comma + 1 : k.ve;
  }
  *word = (*word & ~clear) | set;
  return 0;
}

int Level(ObjState* st, const Code& k) {
  if (!st->obj) return Missing();
  RespCell n = 0;
  respVarGetInt(st->ctx, k.v, k.ve, &n);
  ObjSetLevel(st->obj, int(n));
  return 0;
}

// "ds": the display object shows another geometry of the type it shows now.
int Geometry(ObjState* st, const Code& k) {
  if (!IsKind(st->obj, OBJ_DISP)) return Skip(RESP_LOCKUP_OBJ_DS_KIND);
  Res* now = reinterpret_cast<ObjDisp*>(st->obj)->h.res;
  if (!now) return Skip(RESP_LOCKUP_OBJ_DS_NONE);
  // The new geometry is looked up under the present one's type, so a D2 can only give way to a D2
  // and a D3 to a D3.
  int type = now->lnk.sub;
  if (type != RES_D2 && type != RES_D3) return Skip(RESP_LOCKUP_OBJ_DS_TYPE);
  char name[GEOMETRY_NAME_SIZE];
  StrCopyRange(name, k.v, k.ve, sizeof(name));
  // Looking the name up first means an unknown one leaves the present geometry in place.
  if (!ResFind(nullptr, name, type, nullptr)) return Skip(RESP_LOCKUP_OBJ_DS_NAME);
  ObjSwapGeometry(name, st->obj);
  return 0;
}

int Hold(ObjState* st, const Code&) {
  if (!IsKind(st->obj, OBJ_DISP)) return Missing();
  Obj* used = nullptr;
  int r = respGetHooks()->aniControl(st->obj, nullptr, RESP_ANI_HOLD, 0, &used);
  // A negative result from the hook is passed on and ends the whole list, where the other faults
  // here skip one code.
  return r < 0 ? r : 0;
}

int Rate(ObjState* st, const Code& k) {
  if (!IsKind(st->obj, OBJ_ANI)) return Skip(RESP_LOCKUP_OBJ_RATE);
  // "rm=8" gives a rate of 0.5.
  reinterpret_cast<ObjAniRes*>(st->obj)->rate = Value(st, k) / kFrameMs;
  return 0;
}

// The time factor of one animation: 1 / value, or its inverse into the register.
void SpeedOf(ObjState* st, const Code& k, ObjAniRes* a) {
  // Value and speed are reciprocals: "sp=2" makes speed 0.5 and "sp>" gives 2 back. Zero maps to
  // zero both ways, which avoids a division by zero.
  if (k.op == OP_STORE) {
    StoreBits(st, k, a->speed != 0 ? 1.0f / a->speed : 0.0f);
    return;
  }
  float v = Value(st, k);
  a->speed = v != 0 ? 1.0f / v : 0.0f;
}

// Every animation child of a list (joint animations only, for a display object's channel).
void SpeedOfKids(ObjState* st, const Code& k, Obj* owner, bool joints) {
  if (!owner || !ObjHasKids(&owner->lnk)) return;
  // With ">" each animation writes the same register, so the last one in the list decides what
  // remains there.
  for (N2* n = ObjKids(owner)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_ANI) continue;
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    if (!joints || (a->aniFlags & ANIF_JOINT)) SpeedOf(st, k, a);
  }
}

int Speed(ObjState* st, const Code& k) {
  if (!st->obj) return Skip(RESP_LOCKUP_OBJ_SPEED);
  // An animation is changed directly, a display object through the joint animations of its channel
  // 0, and other objects through all their animation children.
  if (IsKind(st->obj, OBJ_ANI)) SpeedOf(st, k, reinterpret_cast<ObjAniRes*>(st->obj));
  else if (IsKind(st->obj, OBJ_DISP)) SpeedOfKids(st, k, ObjFindAniChannel(st->obj, 0), true);
  else SpeedOfKids(st, k, st->obj, false);
  return 0;
}

// "sh": three decimal words, the value word and the next two.
int Shake(ObjState* st, const Code& k) {
  // Words left out count as 0: "sh=1 2 )" gives 1, 2, 0.
  float v[3] = {Value(st, k), 0, 0};
  for (int i = 1; i < 3; i++) {
    const char* at = st->ctx->pos;
    RespArg a = respReadArg(st->ctx);
    if (a.code < 0 || a.closed) {
      // Steps back so that ReadCode meets the ")" or the end of the text itself and finishes the
      // list.
      st->ctx->pos = at;
      break;
    }
    StrParseNumber(a.s, a.e, 'f', 10, &v[i]);
  }
  // The kind is tested only after the extra words are read; otherwise a skipped "sh" would leave
  // its numbers behind to be taken for codes.
  if (!IsKind(st->obj, OBJ_CAM)) return Skip(RESP_LOCKUP_OBJ_SHAKE);
  memcpy(reinterpret_cast<ObjCam*>(st->obj)->eyeOffset[0], v, sizeof(v));
  return 0;
}

// None of these codes starts with x, y or z, so they cannot clash with the transform fields that
// Apply tries first.
const struct {
  const char* code;
  CodeFn fn;
  bool needsVel;
} kCodes[] = {
    {"st", Stop, true},   {"v0", StartTime, true}, {"v1", Duration, true}, {"on", On, true},
    {"of", Off, true},    {"ot", Toggle, true},    {"cl", Colour, false},  {"fl", Flags, false},
    {"lv", Level, false}, {"ds", Geometry, false}, {"rh", Hold, false},    {"rm", Rate, false},
    {"sp", Speed, false}, {"sh", Shake, false},
};

int Apply(ObjState* st, const Code& k) {
  // Handled before the owner is chosen by default, so a list that opens with "ob" or "oi" does not
  // reset the elapsed time of the owner's vel.
  if (k.c[0] == 'o' && (k.c[1] == 'i' || k.c[1] == 'b')) {
    if (k.c[1] == 'i') ChooseById(st, k);
    else ChooseByRef(st, k);
    return 0;
  }
  if (!st->chosen) Choose(st, st->ctx->owner);
  if (const Field* f = FieldOf(k)) {
    if (!st->vel) return Missing();
    ApplyField(st, k, *f);
    return 0;
  }
  for (const auto& c : kCodes)
    if (c.code[0] == k.c[0] && c.code[1] == k.c[1]) return c.fn(st, k);
  return Missing();
}

// ---- Reading ---------------------------------------------------------------------------------

bool EndsWord(char c) { return !c || c == ')' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next code: 1 with it, 0 at the list's ")", or a negative token code at the end of the text.
int ReadCode(RespCtx* ctx, Code* k, bool* closed) {
  const char* p = StrSkipSpace(ctx->pos);
  if (!*p) {
    ctx->pos = p;
    return Q7_END_OF_TEXT;
  }
  if (*p == ')') {
    ctx->pos = p + 1;
    return 0;
  }
  k->c[0] = p[0];
  // A 0 here keeps the scan from stepping over the ")" or the terminator after a one-letter word.
  k->c[1] = EndsWord(p[1]) ? 0 : p[1];
  const char* q = p + (k->c[1] ? 2 : 1);
  k->op = OP_NONE;
  // A "+" or "-" counts as an operator only with "=" right behind it.
  if (q[0] == '=') k->op = OP_SET, q += 1;
  else if (q[0] == '+' && q[1] == '=') k->op = OP_ADD, q += 2;
  else if (q[0] == '-' && q[1] == '=') k->op = OP_SUB, q += 2;
  else if (q[0] == '>') k->op = OP_STORE, q += 1;
  if (k->op == OP_NONE) {
    // Without an operator the word is its own value, and reading goes on after its letters.
    const char* end = p;
    while (!EndsWord(*end)) end++;
    k->v = p, k->ve = end;
    k->op = OP_SET;
    // Only the letters are consumed, so codes can be run together: "onst" runs "on" and then "st".
    ctx->pos = q;
    return 1;
  }
  ctx->pos = q;
  RespArg v = respReadArg(ctx);
  if (v.code < 0) return v.code;
  *closed = v.closed;
  k->v = v.s;
  // When the word read was the ")" itself, the value is made empty so that the bracket is not
  // parsed as one.
  k->ve = v.closed ? v.s : v.e;
  return 1;
}

}  // namespace

int respObj(RespCtx* ctx, Res*) {
  if (int r = respExpectOpen(ctx)) return r;
  // The state is new for each statement, so a chosen object does not carry over to the next obj
  // word.
  ObjState st;
  st.ctx = ctx;
  for (;;) {
    Code k;
    bool closed = false;
    int r = ReadCode(ctx, &k, &closed);
    if (r <= 0) return r;
    r = Apply(&st, k);
    if (r < 0) return r;
    // Tested after Apply, so a code whose value read took the ")" still runs before the list ends.
    if (closed) return 0;
  }
}
