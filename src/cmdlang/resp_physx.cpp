// The "physx" word: gravity, materials, actors, damping, velocities, collision groups and a full
// reset of the physics world. It only parses; every effect is a physics hook. An object argument
// must name a live object, or be 0 for none: anything else is reported and nothing is called.
#include <cstring>

#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum { RW_PHYSX = 107, SUBCOMMAND_MAX = 127, PHYSX_ARGS_MAX = 4, PHYSX_DONE = 1 };

// What each argument is: an object or a number.
enum ArgKind : char { OBJ_ARG = 'o', NUM_ARG = 'f' };

struct Args {
  RespCell object;
  float num[PHYSX_ARGS_MAX];
  Obj* obj;
};

typedef void (*CallFn)(const RespHooks* h, const Args& a);

struct SubCommand {
  const char* word;
  const char* kinds;  // one letter an argument, in their order
  CallFn call;
};

const SubCommand kSubCommands[] = {
    {"grav", "fff", [](const RespHooks* h, const Args& a) { h->physSetGravity(a.num[0], a.num[1], a.num[2]); }},
    {"mat", "offf", [](const RespHooks* h, const Args& a) { h->physSetMaterial(a.obj, a.num[1], a.num[2], a.num[3]); }},
    {"addStatic", "o", [](const RespHooks* h, const Args& a) { h->physAddStatic(a.obj); }},
    {"addDyn", "of", [](const RespHooks* h, const Args& a) { h->physAddDynamic(a.obj, a.num[1]); }},
    {"addSimple", "of", [](const RespHooks* h, const Args& a) { h->physAddSimple(a.obj, a.num[1]); }},
    {"remove", "o", [](const RespHooks* h, const Args& a) { h->physRemove(a.obj); }},
    // The group is cut toward zero.
    {"setNonCollideGroup", "of", [](const RespHooks* h, const Args& a) { h->physSetNonCollideGroup(a.obj, int(a.num[1])); }},
    {"setDamp", "of", [](const RespHooks* h, const Args& a) { h->physSetDamping(a.obj, a.num[1]); }},
    {"setVel", "offf", [](const RespHooks* h, const Args& a) { h->physSetVelocity(a.obj, a.num[1], a.num[2], a.num[3]); }},
    {"setVelMag", "of", [](const RespHooks* h, const Args& a) { h->physSetVelocityMagnitude(a.obj, a.num[1]); }},
    {"reset", "", [](const RespHooks* h, const Args&) { h->physReset(); }},
};

const SubCommand* Find(const char* s, const char* e) {
  if (e - s > SUBCOMMAND_MAX) return nullptr;
  for (const SubCommand& c : kSubCommands)
    if (respWordIs(s, e, c.word)) return &c;
  return nullptr;
}

// A "$" word gives its stored value unchanged (0 when it names nothing).
RespCell StoredValue(RespCtx* ctx, const char* s, const char* e) {
  RespCell* c = respVarRef(ctx, s, e);
  return c ? *c : 0;
}

void ReadObject(RespCtx* ctx, const RespArg& w, Args* a) {
  if (*w.s == '$') {
    a->object = StoredValue(ctx, w.s, w.e);
    return;
  }
  int32_t v = 0;
  StrParseNumber(w.s, w.e, 'i', 10, &v);
  a->object = v;
}

float ReadNumber(RespCtx* ctx, const RespArg& w) {
  float f = 0.0f;
  if (*w.s == '$') {
    uint32_t bits = uint32_t(StoredValue(ctx, w.s, w.e));
    memcpy(&f, &bits, 4);
    return f;
  }
  StrParseNumber(w.s, w.e, 'f', 10, &f);
  return f;
}

// The object a value names: a live object itself, or a live object's id. False for anything
// else; 0 is none.
bool LiveObject(RespCell value, Obj** out) {
  *out = nullptr;
  if (value == 0) return true;
  if (Obj* o = respCellObj(value)) {
    *out = o;
    return true;
  }
  if (value < 0 || value > RespCell(UINT32_MAX)) return false;
  Obj* o = ObjFindById(uint32_t(value));
  if (!o || (o->lnk.flags & OBJF_KILLED)) return false;
  *out = o;
  return true;
}

int Syntax() { return respFault(Q7_ERR_SYNTAX); }

int respPhysX(RespCtx* ctx, Res*) {
  if (respExpectOpen(ctx) < 0) return Q7_ERR_SYNTAX;
  RespArg word = respReadArg(ctx);
  if (word.code < 0) return word.code;
  if (word.closed) return PHYSX_DONE;
  const SubCommand* cmd = Find(word.s, word.e);
  Args a = {};
  for (int i = 0; cmd && cmd->kinds[i]; i++) {
    RespArg w = respReadArg(ctx);
    if (w.code < 0) return w.code;
    if (w.closed) return Syntax();  // an argument is missing
    if (cmd->kinds[i] == OBJ_ARG) ReadObject(ctx, w, &a);
    else a.num[i] = ReadNumber(ctx, w);
  }
  RespArg close = respReadArg(ctx);
  if (close.code < 0) return close.code;
  if (!close.closed) return Syntax();
  if (!cmd) return PHYSX_DONE;
  if (strchr(cmd->kinds, OBJ_ARG) && !LiveObject(a.object, &a.obj)) {
    SysLockup(RESP_LOCKUP_PHYSX_OBJECT);
    return PHYSX_DONE;
  }
  cmd->call(respGetHooks(), a);
  return PHYSX_DONE;
}

}  // namespace

void respPhysXInstall() { respSetHandler(RW_PHYSX, respPhysX); }
