// Program loading from the enciphered program folder, execution contexts on objects, events.
#include <cstdio>
#include <cstring>

#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/actions/sm_engine_local.h"

namespace {

// A program or folder name that becomes part of a path: a plain name, short enough for the
// program record, without separators or parent references.
// Why a name from program data cannot name a file, or null when it can.
const char* RefusedWhy(const char* name) {
  if (strlen(name) >= SM_NAME_MAX) return "too long";
  if (strchr(name, '/') || strchr(name, '\\') || strstr(name, "..")) return "no plain name";
  return nullptr;
}

// The class named by the first line that begins with "STATEMACHINE"; false when there is none.
bool FindMachineLine(const char* text, char out[SM_NAME_MAX]) {
  for (const char* line = text; line && *line;) {
    if (strncmp(line, "STATEMACHINE", 12) == 0) {
      const char* p = line + 12;
      while (*p == ' ' || *p == '\t') p++;
      int n = 0;
      while (*p && *p != '\n' && n < SM_NAME_MAX - 1) {
        if (*p != '\r') out[n++] = *p;
        p++;
      }
      while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t')) n--;
      out[n] = 0;
      return true;
    }
    line = strchr(line, '\n');
    if (line) line++;
  }
  return false;
}

bool IsContext(const N2* n) { return n && n->type == N2_OBJ && n->sub == OBJ_EXECONTEXT; }
bool IsLive(const N2* n) { return !(n->flags & OBJF_KILLED); }
ObjExeContext* AsContext(N2* n) { return reinterpret_cast<ObjExeContext*>(n); }

void ReportBadKids(Obj* obj, const char* event) {
  if (obj->lnk.sub == OBJ_DISP || obj->lnk.sub == OBJ_GRP)
    SysLog("%s ", reinterpret_cast<ObjHead*>(obj)->name);
  SysLog("OBJECT WARNING: ObjDoEventActions performed on invalid kidlist %s\n", event);
}

// Where a new context goes among its owner's children: right after the last context, or at the
// front; also the trace-file name the first traced context hands on.
N2* PlaceAmongKids(Obj* owner, const char** trace) {
  N2* head = ObjKids(owner);
  N2* at = head;
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD; n = n->next) {
    if (!IsContext(n)) continue;
    at = n;
    if (!*trace && AsContext(n)->sm.tracePath[0]) *trace = AsContext(n)->sm.tracePath;
  }
  return at;
}

// The registered program of that name. Resource names hold 15 characters, so a lookup that falls
// back on them can give another program that shares the first 15: only the full name counts.
Res* FindProgramRes(const char* name) {
  Res* r = SmGetResHooks()->find(name, RES_PROGRAM);
  SM_Program* prog = SmResProgram(r);
  return prog && StrEqualNoCase(prog->name, name) == 0 ? r : nullptr;
}

// The record of a program being loaded: made outside the root list and the lookup, which it joins
// once it has compiled.
int NewProgramRecord(Res** out, const char* name) {
  if (!SmGetEngine()->programs) return SM_ERR_NO_RECORD;
  int rc = SmGetResHooks()->alloc(out, RES_PROGRAM, sizeof(Res) + sizeof(SM_Program),
                                  RESA_NO_LINK | RESA_NO_REGISTER, name);
  return (rc != 0 || !*out) ? SM_ERR_NO_RECORD : 0;
}

}  // namespace

int SmLoadProgram(Res** out, const char* name, const char* folder, const char* machineName) {
  if (out) *out = nullptr;
  if (!name || !name[0]) return SM_ERR_FAILED;
  if (folder && !folder[0]) folder = nullptr;
  // Program data names the files: a name refused is told once, as the data gave it.
  if (const char* why = RefusedWhy(name)) {
    SysLogDamaged(name, SM_DAMAGE_PROGRAM_NAME, "program file name refused (%s), not loaded", why);
    return SM_ERR_FAILED;
  }
  if (const char* why = folder ? RefusedWhy(folder) : nullptr) {
    SysLogDamaged(folder, SM_DAMAGE_PROGRAM_FOLDER, "program folder name refused (%s), %s not loaded", why, name);
    return SM_ERR_FAILED;
  }
  char path[SM_PROGRAM_PATH_MAX];
  int n = folder ? snprintf(path, sizeof(path), "%s/%s/%s.txt", SM_PROGRAM_DIR, folder, name)
                 : snprintf(path, sizeof(path), "%s/%s.txt", SM_PROGRAM_DIR, name);
  if (n < 0 || size_t(n) >= sizeof(path)) {
    SysLogDamaged(name, SM_DAMAGE_PROGRAM_PATH, "program path of %d characters refused (the most is %d), not loaded",
                  n, int(sizeof(path)) - 1);
    return SM_ERR_FAILED;
  }
  char* text = nullptr;
  int length = 0;
  int rc = FsReadCipherFile(path, &text, &length);
  if (rc != 0) return rc == -1 ? Q7_ERR_OPEN : rc;  // -1: a path the reader refuses
  char className[SM_NAME_MAX];
  if (machineName) {
    SmCopyName(className, machineName, SM_NAME_MAX);
  } else if (!FindMachineLine(text, className)) {
    MemFree(text);
    return SM_ERR_NO_CLASS_NAME;
  }
  const SmResHooks* h = SmGetResHooks();
  SmEngine* sm = SmGetEngine();
  Res* cls = h->find(className, RES_STATEMACHINE);
  SM_Machine* machine = SmResMachine(cls);
  rc = !cls ? SM_ERR_NO_CLASS : !machine ? SM_ERR_NO_CLASS_NAME : 0;
  Res* res = nullptr;
  if (rc == 0) rc = NewProgramRecord(&res, name);
  if (rc != 0) {
    MemFree(text);
    return rc;
  }
  SM_Program* prog = reinterpret_cast<SM_Program*>(res + 1);
  res->data = prog;
  NodeListAppend(&sm->programs->lnk - 1, &res->lnk);
  if (sm_program_init(prog, name, nullptr, MemAlloc, MemFree) != 0) rc = SM_ERR_PROGRAM_INIT;
  else if (sm_compile(prog, machine, text) != 0) rc = SM_ERR_COMPILE;
  MemFree(text);
  if (rc != 0) {
    sm_program_clear(prog);
    h->markUnload(res);
    return rc;
  }
  h->registerRes(res, 0);
  if (out) *out = res;
  return 0;
}

int SmLoadProgramTop(Res** out, const char* name, const char* machineName) {
  return SmLoadProgram(out, name, nullptr, machineName);
}

Res* SmFindProgram(const char* name) {
  if (!name) return nullptr;
  Res* r = FindProgramRes(name);
  if (!r && SmLoadProgramTop(&r, name, nullptr) != 0) r = nullptr;
  return r;
}

int ObjRunProgram(ObjExeContext** out, Obj* owner, const char* name, const char* machineName,
                  const void* params) {
  if (out) *out = nullptr;
  if (!name) return SM_ERR_FAILED;
  const SmResHooks* h = SmGetResHooks();
  Res* res = FindProgramRes(name);
  if (!res && SmLoadProgramTop(&res, name, machineName) != 0) return SM_ERR_FAILED;
  SM_Program* prog = SmResProgram(res);
  if (!prog) return SM_ERR_FAILED;
  SM_Machine* machine = SmResMachine(h->find(machineName ? machineName : prog->machineName,
                                             RES_STATEMACHINE));
  if (!machine) return SM_ERR_NO_CLASS;
  const char* trace = nullptr;
  N2* at = nullptr;
  if (owner) {
    if (!ObjHasKids(&owner->lnk)) return SM_ERR_FAILED;
    at = PlaceAmongKids(owner, &trace);
  } else {
    ObjGrp* d = ObjGetWorldRecord()->dispatchers;
    if (!d || !ObjHasKids(&d->h.o.lnk)) return SM_ERR_FAILED;
  }
  ObjExeContext* ctx = nullptr;
  int rc = ObjAllocT(&ctx, OBJ_EXECONTEXT, OBJA_UNLINKED);
  if (rc != 0 || !ctx) return rc != 0 ? rc : SM_ERR_FAILED;
  if (at) NodeListInsertAfter(at, &ctx->h.o.lnk);
  else NodeListAppend(ObjKids(&ObjGetWorldRecord()->dispatchers->h.o), &ctx->h.o.lnk);
  SmCopyName(ctx->h.name, prog->name, sizeof(ctx->h.name));
  if (sm_context_init(&ctx->sm, machine, nullptr, prog, MemAlloc, MemFree) != 0) {
    ObjKill(&ctx->h.o);
    return SM_ERR_NO_INSTANCE;
  }
  sm_set_jump_limit(&ctx->sm, SM_JUMP_LIMIT);
  if (trace) SmCopyName(ctx->sm.tracePath, trace, SM_NAME_MAX);
  if (params && ctx->sm.params) memcpy(ctx->sm.params, params, machine->paramSize);
  if (out) *out = ctx;
  SmBindGlobalEvents(ctx);
  return 0;
}

void ObjKillPrograms(SM_Instance* spared, Obj* obj) {
  if (!obj || !ObjHasKids(&obj->lnk)) return;
  N2* head = ObjKids(obj);
  for (N2* n = head->next; n && n != head && n->type != N2_HEAD;) {
    N2* next = n->next;
    if (IsContext(n) && IsLive(n) && &AsContext(n)->sm != spared) {
      sm_send_event(&AsContext(n)->sm, "killProg", nullptr);
      ObjKill(reinterpret_cast<Obj*>(n));
    }
    n = next;
  }
}

int ObjDoEventActions(Obj* obj, const char* event, void* data) {
  if (!obj || !event) return SM_ERR_FAILED;
  if (obj->lnk.sub == OBJ_DISP && (reinterpret_cast<ObjDisp*>(obj)->partFlags & 0x10)) {
    obj = ObjGetPartOwner(obj);
    if (!obj) return SM_ERR_FAILED;
  }
  if (!ObjHasKids(&obj->lnk)) {
    ReportBadKids(obj, event);
    return 0;
  }
  N2* head = ObjKids(obj);
  for (N2* n = head->next; n != head;) {
    if (!n) {
      ReportBadKids(obj, event);
      return 0;
    }
    if (n->type == N2_HEAD) break;
    // Taken first: the event may start programs, which go in right behind this one.
    N2* next = n->next;
    if (IsContext(n) && IsLive(n)) sm_send_event(&AsContext(n)->sm, event, data);
    n = next;
  }
  return 0;
}

int SmBindGlobalEvents(ObjExeContext* context) {
  if (!context) return SM_ERR_FAILED;
  SM_Program* prog = context->sm.program;
  if (!prog) return 0;
  for (DListNode* n = prog->eventActions.first; n; n = n->next) {
    const SM_EventAction* ea = static_cast<const SM_EventAction*>(n->data);
    if (strncmp(ea->event, "local_", 6) == 0) continue;
    SmGetResHooks()->bindEvent(ea->event, context, 0);
  }
  return 0;
}

int SmRunBoundEvent(uint32_t contextId, const char* event, void* data) {
  Obj* o = ObjFindById(contextId);
  if (!o || !IsContext(&o->lnk) || !IsLive(&o->lnk) || !event) return SM_ERR_FAILED;
  ObjExeContext* ctx = reinterpret_cast<ObjExeContext*>(o);
  if (ctx->ctxFlags & SMCTX_NO_LISTENERS) return SM_ERR_FAILED;
  sm_send_event(&ctx->sm, event, data);
  return 0;
}

void SmFillCommonParams(ObjExeContext* context) {
  if (!context || !context->sm.params || !context->sm.machine ||
      context->sm.machine->paramSize < sizeof(SM_Common_Params))
    return;
  N2* parent = ObjFindParent(&context->h.o.lnk);
  Obj* owner = parent && parent->type == N2_OBJ ? reinterpret_cast<Obj*>(parent) : nullptr;
  SM_Common_Params* p = static_cast<SM_Common_Params*>(context->sm.params);
  p->owner = owner;
  p->context = context;
  p->vel = owner ? reinterpret_cast<ObjVel*>(ObjFindVel(owner)) : nullptr;
  p->ani = owner ? reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(owner)) : nullptr;
}
