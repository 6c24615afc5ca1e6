// Program flow, events and kills: starting and switching programs, sleeps, random and
// conditional jumps, recovery points, events and triggers, names and the trace file, kills of
// objects and groups, and the two speed factors.
#include <algorithm>
#include <cstring>

#include "core/rand.h"
#include "objects/actions/sm_act_local.h"
#include "objects/util.h"

namespace smact {

namespace {

// A name that names nothing: empty, "NULL" or "(null)".
bool NoName(const char* s) { return Empty(s) || strcmp(s, "NULL") == 0 || strcmp(s, "(null)") == 0; }
// The text "NULL" passes as a real label here, whereas NoName rejects it.
bool EmptyOrNull(const char* s) { return Empty(s) || strcmp(s, "(null)") == 0; }

// Gives the object id of the new context. When the start fails it gives back keep, so the caller's
// stored contextId stays as it was.
uint32_t StartOn(Obj* owner, const char* program, uint32_t keep) {
  ObjExeContext* ctx = nullptr;
  return ObjRunProgram(&ctx, owner, program, nullptr, nullptr) == 0 && ctx ? ctx->h.o.oid : keep;
}

// A null owner or a zero id counts as gone, so a handler waiting on the result goes on instead of
// waiting forever.
bool StillInSubtree(Obj* owner, uint32_t id) { return owner && id && ObjFindKidById(owner, id); }

// The number of leading labels that count (2 to 10), or 0 when the first two are not both set.
int LabelCount(SM_GosubRnd_Params* a, bool (*empty)(const char*)) {
  // Terminated in place before anything is read, since empty() and the later label copy treat each
  // one as a string.
  for (auto& label : a->labels) Term(label);
  if (empty(a->labels[0]) || empty(a->labels[1])) return 0;
  // Counting stops at the first gap: labels A, B, empty, D give 2, and D is never chosen.
  int n = 2;
  while (n < SM_LIST_NAMES && !empty(a->labels[n])) n++;
  return n;
}

int RandomJump(SM_Instance* inst, void* arg, uns32 id, bool (*empty)(const char*)) {
  if (!arg) return kFail;
  auto* a = static_cast<SM_GosubRnd_Params*>(arg);
  int n = LabelCount(a, empty);
  // With no valid pair the first label is the target without a draw, so "A" followed by an empty
  // label behaves as a plain jump to A.
  int index = n ? int(RandInt(uint32_t(n))) : 0;
  char label[32];
  // Copied to the stack first because the load replaces the current instruction, whose argument
  // holds the labels.
  memcpy(label, a->labels[index], sizeof(label));
  return LoadJump(inst, id, label);
}

// Two lookups: the scene turns the name into an id, and the id is then looked up among the
// objects. A zero id means no such actor and gives null.
Obj* Actor(const char* name) {
  uint32_t id = gSmAct.sceneObjIdByName(name);
  return id ? ObjFindById(id) : nullptr;
}

// Handles direct children only. Each context gets its "killProg" event before ObjKill, so its
// program can still react, and one already marked killed is not told twice.
void KillContextsOf(Obj* actor) {
  if (!ObjHasKids(&actor->lnk)) return;
  N2* head = ObjKids(actor);
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD;) {
    // Read before the event and the kill, so the walk does not depend on the links of a node that
    // has just been killed.
    N2* next = n->next;
    if (n->type == N2_OBJ && n->sub == OBJ_EXECONTEXT && !(n->flags & OBJF_KILLED)) {
      sm_send_event(&reinterpret_cast<ObjExeContext*>(n)->sm, "killProg", nullptr);
      ObjKill(reinterpret_cast<Obj*>(n));
    }
    n = next;
  }
}

int GroupOp(void* params, void* arg, void (*op)(const char*)) {
  if (!params || !arg) return kFail;
  op(Term(static_cast<SM_Name*>(arg)->name));
  return kDone;
}

int TriggerOp(void* arg, int (*op)(uint32_t, const char*)) {
  if (!arg) return kFail;
  const char* name = Term(static_cast<SM_Name*>(arg)->name);
  // A missing name gives kFailLoad, while a missing argument gives kFail. The result of op itself
  // is ignored.
  if (Empty(name)) return kFailLoad;
  op(0, name);
  return kDone;
}

// The bytes a member path names: one element for an indexed path, else the whole member.
size_t MemberBytes(const char* path, const DNDataType* type, const DNDataMember* member) {
  // Only the part after the last dot decides. For a member b of 3 elements of 4 bytes, "a[2].b"
  // gives 12 bytes and "a.b[2]" gives 4.
  const char* last = strrchr(path, '.');
  bool indexed = strchr(last ? last : path, '[') != nullptr;
  return size_t(type->size) * size_t(indexed || !member ? 1 : member->count);
}

}  // namespace

SMACT_HANDLER(RunProgram) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_RunProgram_Params*>(arg);
  Obj* owner = Owner(params);
  if (!owner) return kFail;
  // The handler is called again while it waits, so the start is tied to the first call. Without
  // this test each further call would start another copy. The id is kept in the argument for those
  // later calls.
  if (inst->instrCalls == 0) a->contextId = StartOn(owner, Term(a->program), a->contextId);
  return a->wait && StillInSubtree(owner, a->contextId) ? kWait : kDone;
}

SMACT_HANDLER(RunFreeProgram) {
  if (!arg) return kFail;
  auto* a = static_cast<SM_RunProgram_Params*>(arg);
  if (inst->instrCalls == 0) a->contextId = StartOn(nullptr, Term(a->program), a->contextId);
  // A free program has no owner to search beneath, so the wait looks its id up among all objects.
  return a->wait && a->contextId && ObjFindById(a->contextId) ? kWait : kDone;
}

// The parameter block handed over must be one the engine made: the starter's own, which is what
// SmLoadRunProgramWithParams puts there. A pointer from program text is not followed, and no more
// is copied than both classes' blocks hold.
SMACT_HANDLER(RunProgramWithParams) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_RunProgWithParamsPtr_Params*>(arg);
  Obj* owner = Owner(params);
  if (!owner && !a->free) return kFail;
  if (inst->instrCalls == 0) {
    ObjExeContext* ctx = nullptr;
    if (ObjRunProgram(&ctx, a->free ? nullptr : owner, Term(a->program), nullptr, nullptr) == 0 && ctx) {
      a->contextId = ctx->h.o.oid;
      // The pointer is only compared with the starter's own block, and on a mismatch the new
      // program simply runs with the parameters it has. With blocks of 64 and 48 bytes, 48 are
      // copied.
      if (a->params && a->params == inst->params && ctx->sm.params && ctx->sm.machine)
        memcpy(ctx->sm.params, a->params, std::min(inst->machine->paramSize, ctx->sm.machine->paramSize));
    }
  }
  return a->wait && StillInSubtree(owner, a->contextId) ? kWait : kDone;
}

SMACT_HANDLER(SwitchProgram) {
  if (!arg) return kFail;
  SM_Program* prog = SmResProgram(SmFindProgram(Term(static_cast<SM_Name*>(arg)->name)));
  // An unknown program or a refused switch is not an error: the current program carries on with
  // its next instruction.
  if (!prog || sm_switch_program(inst, prog) != SM_OK) return kDone;
  // The instance now stands in the new program, so its instruction there has to be loaded before
  // kJumped lets the same step take it.
  sm_load_current(inst);
  return kJumped;
}

SMACT_HANDLER(Sleep) {
  if (!arg) return kFail;
  // The argument counts ticks and MSLEEP takes milliseconds. The loaded instruction does the
  // waiting, so this handler does not return kWait itself.
  uns32 ms = *static_cast<uns32*>(arg) * uns32(SM_TICK_MS);
  return Load(inst, SM_MSLEEP, "MSLEEP", &ms, sizeof(ms));
}

SMACT_HANDLER(SleepRnd) {
  if (!arg) return kFail;
  auto* p = static_cast<SM_SleepRnd_Params*>(arg);
  int a = p->ticksA, b = p->ticksB;
  // The spread is taken in 64 bits: ticks of opposite signs must not overflow it.
  int64_t lo = std::min(a, b), spread = int64_t(std::max(a, b)) - lo;
  // The bounds may come in either order: 30 and 10 give lo 10 and spread 20. The widest int range
  // spreads 4294967295, exactly UINT32_MAX, so the clamp cuts nothing.
  uns32 ticks = uns32(lo + int64_t(RandInt(uint32_t(std::min<int64_t>(spread, UINT32_MAX)))));
  return Load(inst, 26, "SLEEP", &ticks, sizeof(ticks));
}

SMACT_HANDLER(GosubRnd) { return RandomJump(inst, arg, SM_GOSUB, Empty); }
// "(null)" ends the list for GOTO but is an ordinary label for GOSUB. With "A" and "(null)", GOTO
// always takes A.
SMACT_HANDLER(GotoRnd) { return RandomJump(inst, arg, SM_GOTO, EmptyOrNull); }

SMACT_HANDLER(SetRecoveryPoint) {
  if (!params) return kFail;
  Common(params)->recoveryPoint = inst->ip;
  // Cleared with each new point, so the count covers only the returns made to this one.
  Common(params)->recoveryCount = 0;
  return kDone;
}

SMACT_HANDLER(GotoRecoveryPoint) {
  if (!params) return kFail;
  // Must be set before sm_load_current, which loads the instruction that ip points at.
  inst->ip = Common(params)->recoveryPoint;
  Common(params)->recoveryCount++;
  sm_load_current(inst);
  return kJumped;
}

SMACT_HANDLER(BrOnFlag) {
  if (!arg || !params || !inst->machine) return kFail;
  auto* a = static_cast<SM_BrOnFlag_Params*>(arg);
  Term(a->path);
  Term(a->label);
  const uint8_t* at = static_cast<const uint8_t*>(
      dndt_member_ptr(inst->machine->registry, inst->machine->paramType, a->path, params, nullptr, nullptr));
  // One byte is compared, so a value outside 0 to 255 never matches. A path that does not resolve
  // or an empty label falls through to the next instruction.
  if (at && int(*at) == a->value && !Empty(a->label)) return LoadGoto(inst, a->label);
  return kDone;
}

SMACT_HANDLER(BrOnTrigger) {
  if (!arg) return kFail;
  auto* a = static_cast<SM_BrOnTrig_Params*>(arg);
  Term(a->trigger);
  Term(a->label);
  if (!Empty(a->trigger) && gObjHooks.trigIsFired(0, a->trigger) == 1) return LoadGoto(inst, a->label);
  return kDone;
}

SMACT_HANDLER(SetName) {
  Obj* owner = Owner(params);
  if (!arg || !owner) return kFail;
  // The cast made by Head is used for these two kinds only. An owner of another kind keeps its
  // name, and the instruction still succeeds.
  if (IsKind(owner, OBJ_DISP) || IsKind(owner, OBJ_GRP))
    SmCopyName(Head(owner)->name, Term(static_cast<SM_Name*>(arg)->name), sizeof(Head(owner)->name));
  return kDone;
}

SMACT_HANDLER(SendLocalEvent) {
  Obj* owner = Owner(params);
  if (!arg || !owner) return kFail;
  ObjDoEventActions(owner, Term(static_cast<SM_Name*>(arg)->name), nullptr);
  return kDone;
}

SMACT_HANDLER(SendActorEvent) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_SendActorEvent_Params*>(arg);
  // Term works in place, so a->actor and a->event are terminated for the calls below as well.
  if (NoName(Term(a->actor)) || NoName(Term(a->event))) return kFail;
  Obj* actor = Actor(a->actor);
  if (!actor) return kFail;
  ObjDoEventActions(actor, a->event, nullptr);
  return kDone;
}

SMACT_HANDLER(SetTrigger) { return TriggerOp(arg, gObjHooks.trigFire); }
SMACT_HANDLER(ClrTrigger) { return TriggerOp(arg, gObjHooks.trigMarkDone); }

SMACT_HANDLER(GameSpeed) {
  if (!arg || !params) return kFail;
  gSmAct.setGameSpeed(static_cast<SM_Speed*>(arg)->speed);
  return kDone;
}

SMACT_HANDLER(GunSpeed) {
  if (!arg || !params) return kFail;
  gSmAct.setGunSpeed(static_cast<SM_Speed*>(arg)->speed);
  return kDone;
}

SMACT_HANDLER(KillPrime) {
  Obj* owner = Owner(params);
  if (!owner) return kFail;
  // Sent before the kill so that the owner's "die" actions run while it is still live. kEnd then
  // ends this program too.
  ObjDoEventActions(owner, "die", nullptr);
  ObjKill(owner);
  return kEnd;
}

// Every live actor of each name: the scene gives the next one once the one before is killed.
SMACT_HANDLER(KillActor) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_ActorNames_Params*>(arg);
  for (auto& name : a->names) {
    // An empty entry is skipped and does not end the list, so a name after a gap is still handled.
    if (Empty(Term(name))) continue;
    // The killed flag ends the loop if the scene still answers with the actor just killed. Without
    // that test the same actor would be found again without end.
    for (Obj* actor = Actor(name); actor && !(actor->lnk.flags & OBJF_KILLED); actor = Actor(name)) {
      KillContextsOf(actor);
      ObjKill(actor);
    }
  }
  return kDone;
}

SMACT_HANDLER(KillByName) {
  // The owner only has to exist. It is not passed on, so the name alone selects what is killed.
  if (!arg || !Owner(params)) return kFail;
  ObjKillDispByName(Term(static_cast<SM_Name*>(arg)->name));
  return kDone;
}

SMACT_HANDLER(KillByResName) {
  if (!arg || !Owner(params)) return kFail;
  ObjKillProgDispByName(Term(static_cast<SM_Name*>(arg)->name));
  return kDone;
}

SMACT_HANDLER(Advance) {
  Obj* owner = Owner(params);
  if (!owner) return kFail;
  ObjKillPrograms(inst, owner);
  return kDone;
}

SMACT_HANDLER(KillGroup) {
  // The lambda must capture nothing, since GroupOp takes a plain function pointer.
  return GroupOp(params, arg, [](const char* name) {
    ObjKillGroup(name);
    ObjKillColrByName(name);
    ObjKillFxGroupByName(name);
  });
}

SMACT_HANDLER(HideGroup) {
  return GroupOp(params, arg, [](const char* name) {
    ObjHideGroup(name, DISPF_HIDDEN);
    // ShowGroup clears the same two flags, so a flag added here needs its counterpart there, or a
    // group shown again would keep it.
    ObjSetColrFlags(name, COLRF_NOT_TESTED);
  });
}

SMACT_HANDLER(ShowGroup) {
  return GroupOp(params, arg, [](const char* name) {
    ObjShowGroup(name, DISPF_HIDDEN);
    ObjClearColrFlags(name, COLRF_NOT_TESTED);
  });
}

// The member is copied no further than its own end (and the block's); dest is filled to len with
// zeros behind it.
SMACT_HANDLER(EaGetSmParam) {
  auto* rq = static_cast<SM_ParamRequest*>(inst->eventData);
  if (!rq || !rq->dest || rq->len <= 0) return kDone;
  Term(rq->path);
  Term(rq->typeName);
  // copy stays 0 whenever the lookup fails, so the fill at the end then zeroes the whole of dest
  // and the requester never reads stale bytes.
  size_t len = size_t(rq->len), copy = 0;
  DNDataType* type = nullptr;
  DNDataMember* member = nullptr;
  const uint8_t* at = params && inst->machine
                          ? static_cast<const uint8_t*>(dndt_member_ptr(inst->machine->registry, rq->typeName,
                                                                        rq->path, params, &type, &member))
                          : nullptr;
  if (at && type) {
    size_t offset = size_t(at - static_cast<const uint8_t*>(params));
    size_t block = inst->machine->paramSize;
    // Guards the unsigned subtraction, which would wrap for an offset past the block. With a block
    // of 64, an offset of 56, a member of 16 bytes and len 32, 8 bytes are copied and 24 zeroed.
    size_t room = offset < block ? block - offset : 0;
    copy = std::min({len, MemberBytes(rq->path, type, member), room});
    memcpy(rq->dest, at, copy);
  }
  memset(static_cast<uint8_t*>(rq->dest) + copy, 0, len - copy);
  return kDone;
}

SMACT_HANDLER(SetLogfile) {
  if (!inst || !arg) return kDone;
  const char* name = Term(static_cast<SM_Name*>(arg)->name);
  // An empty name leaves the earlier trace path in force.
  if (!Empty(name)) SmCopyName(inst->tracePath, name, SM_NAME_MAX);
  return kDone;
}

}  // namespace smact

namespace {

int LoadRun(ObjExeContext* ctx, uns32 id, const char* word, const void* arg, uns32 size) {
  if (!ctx) return SM_ERR_FAILED;
  return sm_load_instruction(&ctx->sm, id, word, arg, size) == SM_OK ? 0 : SM_ERR_FAILED;
}

}  // namespace

int SmLoadRunProgram(ObjExeContext* ctx, const char* program) {
  // Zeroed, so wait is off and contextId is 0: the loaded instruction starts the program and moves
  // on.
  SM_RunProgram_Params a = {};
  if (program) SmCopyName(a.program, program, sizeof(a.program));
  return LoadRun(ctx, 22, "RUN_PROGRAM", &a, sizeof(a));
}

int SmLoadRunProgramWithParams(ObjExeContext* ctx, const char* program) {
  SM_RunProgWithParamsPtr_Params a = {};
  if (program) SmCopyName(a.program, program, sizeof(a.program));
  // The same pointer the handler later sees as inst->params, which is what lets its comparison
  // succeed. ctx is tested here because LoadRun checks it only afterwards.
  a.params = ctx ? ctx->sm.params : nullptr;
  return LoadRun(ctx, 24, "RUN_PROGRAM_WITH_PARAMS_PTR", &a, sizeof(a));
}
