// The engine's state-machine set-up: the type registry and its header, the four engine classes,
// their resources and the resource hooks the command language installs.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/cryptstream.h"
#include "core/hooks.h"
#include "core/mem.h"
#include "core/result.h"
#include "core/sys.h"
#include "objects/actions/sm_engine_local.h"

// The parameter structures as data/ordwyndata/eheaders/core_statemachines_datatypes.h declares
// them (natural x86-64 layout); programs read them by member path, so the two must agree.
static_assert(offsetof(SM_Common_Params, owner) == 0 && offsetof(SM_Common_Params, context) == 8 &&
              offsetof(SM_Common_Params, vel) == 16 && offsetof(SM_Common_Params, ani) == 24 &&
              offsetof(SM_Common_Params, channel) == 32 &&
              offsetof(SM_Common_Params, recoveryPoint) == 36 &&
              offsetof(SM_Common_Params, recoveryCount) == 40 && sizeof(SM_Common_Params) == 48);
static_assert(sizeof(SM_GP_Params) == sizeof(SM_Common_Params));
// timerStart takes the four bytes that are tail padding in the common block, so the scene block is
// no larger than the common one: 44 + 4 = 48.
static_assert(offsetof(SM_Scene_Params, timerStart) == 44 && sizeof(SM_Scene_Params) == 48);
// The members are checked one by one because a shift in the middle could leave the total size
// unchanged. The piece names, for instance, must span 1304 - 280 = 1024 bytes.
static_assert(offsetof(SM_DestructSM_Params, templateName) == 44 &&
              offsetof(SM_DestructSM_Params, keep) == 76 &&
              offsetof(SM_DestructSM_Params, baseName) == 84 &&
              offsetof(SM_DestructSM_Params, receiverName) == 212 &&
              offsetof(SM_DestructSM_Params, pieceCount) == 276 &&
              offsetof(SM_DestructSM_Params, pieceNames) == 280 &&
              offsetof(SM_DestructSM_Params, hitsPerStage) == 1304 &&
              offsetof(SM_DestructSM_Params, totalDamage) == 1688 &&
              offsetof(SM_DestructSM_Params, receiverId) == 1696 &&
              offsetof(SM_DestructSM_Params, destroyedMask) == 1700 &&
              sizeof(SM_DestructSM_Params) == 1704);

namespace {

// The one engine state behind every function here. The machines are embedded in it and hold the
// address of its registry, so it must stay in place, and SmClose has to take it apart in the
// reverse order of use.
SmEngine gSm;

struct TableSlot {
  const SM_ActionDef* rows;
  int count;
};
// Filled through SmSetActionTable and read while SmInit defines the classes, so a table set later
// has no effect until the next SmInit. SmClose leaves the slots alone, and a restart finds them
// again. Only the pointer to the rows is stored: the array must outlive its use.
TableSlot gTables[SM_TABLE_COUNT];

// ---- Default resource hooks: records kept in the two folders alone ------------------------------

enum : uint16_t { kRegistered = 0x4000 };

// Makes a zeroed record. With RESA_KIDS an N2 list head lies directly in front of the Res, which
// is why the rest of the code reaches a folder's list as &res->lnk - 1 and why freeing must start
// from that head. The record is not linked anywhere, whatever the flags say; the caller appends
// it.
int DefaultAlloc(Res** out, int type, size_t size, int flags, const char* name) {
  if (size < sizeof(Res)) size = sizeof(Res);
  size_t front = (flags & RESA_KIDS) ? sizeof(N2) : 0;
  uint8_t* block = static_cast<uint8_t*>(MemAllocZero(size + front));
  if (!block) return Q7_ERR_NO_MEMORY;
  Res* r = reinterpret_cast<Res*>(block + front);
  if (front) {
    NodeListInit(reinterpret_cast<N2*>(block));
    r->lnk.flags |= RESF_KIDS;
  }
  r->lnk.type = N2_RES;
  r->lnk.sub = uint8_t(type);
  r->lnk.flags |= ObjGetNewFlags();
  SmCopyName(r->name, name, sizeof(r->name));
  // Without this flag DefaultFind passes over the record until DefaultRegister sets it.
  if (!(flags & RESA_NO_REGISTER)) r->lnk.flags |= kRegistered;
  *out = r;
  return 0;
}

int DefaultRegister(Res* res, int) {
  if (!res) return SM_ERR_FAILED;
  res->lnk.flags |= kRegistered;
  return 0;
}

// Only hides the record from DefaultFind and flags it. It stays linked in its folder and keeps its
// memory until the folder is freed.
int DefaultMarkUnload(Res* res) {
  if (!res) return SM_ERR_FAILED;
  res->lnk.flags = uint16_t((res->lnk.flags & ~kRegistered) | RESF_UNLOAD);
  return 0;
}

// Compares at most 15 characters, ignoring ASCII case, because resource names are cut to that
// length: "CoreSceneDispatch" still matches a record stored as "CoreSceneDispat". Shorter names
// must end at the same place.
bool NameEq15(const char* wanted, const char* name) {
  for (int i = 0; i < 15; i++) {
    char a = wanted[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (b >= 'A' && b <= 'Z') b = char(b + 32);
    if (a != b) return false;
    if (!a) return true;
  }
  return true;
}

Res* DefaultFind(const char* name, int type) {
  Res* folder = type == RES_STATEMACHINE ? gSm.machines : type == RES_PROGRAM ? gSm.programs
                                                                                  : nullptr;
  if (!folder || !name) return nullptr;
  N2* head = &folder->lnk - 1;
  for (N2* n = head->next; n && n != head; n = n->next) {
    Res* r = reinterpret_cast<Res*>(n);
    // SmLoadProgram links a program before compiling it and registers it afterwards, so the flag
    // test keeps half-loaded programs from being found.
    if (n->type != N2_RES || !(n->flags & kRegistered) || n->sub != type) continue;
    // Programs are compared by the full name in their own record, with case; classes only have the
    // shortened resource name. The data test skips a program record that has nothing attached yet.
    if (type == RES_PROGRAM ? r->data && strcmp(SmResProgram(r)->name, name) == 0
                              : NameEq15(name, r->name))
      return r;
  }
  return nullptr;
}

void DefaultSetFolders(Res*, Res*) {}
// Reports success without binding, so programs also run when no command language has installed its
// hooks; their events then arrive only by direct sending.
int DefaultBindEvent(const char*, ObjExeContext*, int) { return 0; }
int DefaultLoadGroup(Res** out, const char*) {
  if (out) *out = nullptr;
  return SM_ERR_FAILED;
}

const SmResHooks kDefaultHooks = {
    .alloc = DefaultAlloc,
    .registerRes = DefaultRegister,
    .markUnload = DefaultMarkUnload,
    .find = DefaultFind,
    .setFolders = DefaultSetFolders,
    .bindEvent = DefaultBindEvent,
    .loadGroup = DefaultLoadGroup,
};
SmResHooks gHooks = kDefaultHooks;

// Frees a record with everything below it. Each child is unlinked before it is freed, so the list
// stays valid during the loop, and a program's contents are released while its record still
// exists.
void FreeDefaultRecord(Res* r) {
  if (r->lnk.flags & RESF_KIDS) {
    N2* head = &r->lnk - 1;
    while (!NodeListIsEmpty(head)) FreeDefaultRecord(reinterpret_cast<Res*>(NodeListRemove(head->next)));
  }
  if (r->lnk.sub == RES_PROGRAM) SmReleaseProgramRes(r);
  // A record with children was allocated from its list head on, so that address, not the Res, goes
  // back to the allocator.
  MemFree((r->lnk.flags & RESF_KIDS) ? static_cast<void*>(&r->lnk - 1) : r);
}

// ---- Failure report ------------------------------------------------------------------------------

// The game retries its start, and with it SmInit, every frame: a failure is logged when it differs
// from the one logged last, so a damaged file gives one line and not one a frame.
char gReported[256];

const char* HeaderReason(int rc) {
  switch (rc) {
    case Q7_ERR_OPEN: return "cannot be opened";
    case Q7_ERR_READ: return "is damaged or cut short";
    case Q7_ERR_NO_MEMORY: case DNDT_ENOMEM: return "no memory for its text";
    case DNDT_EPARSE: return "does not parse";
    case DNDT_ETYPE: return "declares a member of a type it never declares";
    default: return "is refused by the header parser";
  }
}

int ReportFailure(int rc, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns rc unchanged, logged or not, so that callers can report and return in one statement.
// Overlong text is cut to fit the buffers.
int ReportFailure(int rc, const char* format, ...) {
  char what[200];
  va_list ap;
  va_start(ap, format);
  vsnprintf(what, sizeof what, format, ap);
  va_end(ap);
  char line[sizeof gReported];
  snprintf(line, sizeof line, "SmInit(): %s (%d)\n", what, rc);
  // Only the last line is remembered: the same failure on every frame is logged once, while
  // failures alternating between two causes are logged each time.
  if (strcmp(line, gReported) != 0) {
    SysLog("%s", line);
    memcpy(gReported, line, sizeof gReported);
  }
  return rc;
}

// ---- Set-up steps ---------------------------------------------------------------------------------

int AddEngineTypes(DNDataRegistry* reg) {
  struct Row {
    const char* name;
    uns32 size;
  };
  // These types are entered by name and size alone, without members. They must be in the registry
  // before the header is parsed, since a structure member of an unknown type makes the parse fail.
  const Row rows[] = {{"N2", sizeof(N2)},         {"Obj", sizeof(Obj)},
                      {"Obj*", sizeof(Obj*)},      {"ObjVel*", sizeof(void*)},
                      {"ObjExeContext*", sizeof(void*)}, {"ObjAniRes*", sizeof(void*)}};
  for (const Row& row : rows) {
    DNDataType t;
    memset(&t, 0, sizeof(t));
    SmCopyName(t.name, row.name, sizeof(t.name));
    t.size = row.size;
    t.align = alignof(void*);
    if (dndt_add_type(reg, &t) < 0) return SM_ERR_ENGINE_TYPES;
  }
  return 0;
}

int ReadHeader(DNDataRegistry* reg) {
  char* text = nullptr;
  int length = 0;
  int rc = FsReadCipherFile(SM_HEADER_PATH, &text, &length);
  // The reader returns -1 for a path it refuses; it is reported as a file that cannot be opened.
  if (rc == -1) rc = Q7_ERR_OPEN;
  if (rc == 0) {
    rc = dndt_parse_header(reg, text);
    MemFree(text);
  }
  // The failure is logged here, so SmInit passes the code on without a second report.
  if (rc != 0) ReportFailure(rc, "%s %s", SM_HEADER_PATH, HeaderReason(rc));
  return rc;
}

int AddTable(SM_Machine* m, int which) {
  const TableSlot& t = gTables[which];
  // An empty slot counts as success: the class is then defined with the actions it already has.
  return t.rows && t.count > 0 ? sm_add_instructions(m, t.rows, t.count) : 0;
}

// The code of the failed step goes into the log text only; callers always get SM_ERR_SETUP.
int ClassFailure(const char* name, const char* step, int code) {
  return ReportFailure(SM_ERR_SETUP, "class %s: %s failed (%d)", name, step, code);
}

// A header cut short at a structure's end still parses: the class structures it lost must fail
// the set-up, or their classes would run with no parameter block.
int CheckParamType(const char* name, const char* paramType, uns32 size) {
  uns32 declared = dndt_type_size(&gSm.registry, paramType);
  if (declared == size) return 0;
  if (declared == 0)
    return ReportFailure(SM_ERR_SETUP, "class %s: %s does not declare %s", name, SM_HEADER_PATH, paramType);
  return ReportFailure(SM_ERR_SETUP, "class %s: %s declares %s with %u bytes, the engine's has %u", name,
                       SM_HEADER_PATH, paramType, declared, size);
}

// Builds one class completely before publishing it. The parameter type is checked first, while
// there is nothing to undo, and the resource is registered last, so a lookup cannot return a class
// that lacks some of its actions. A negative table means the class has no actions of its own.
int DefineClass(SM_Machine* m, const char* name, const char* paramType, uns32 size, int table) {
  if (CheckParamType(name, paramType, size) != 0) return SM_ERR_SETUP;
  int rc = sm_machine_init(m, name, paramType, &gSm.registry, MemAlloc, MemFree);
  if (rc != 0) return ClassFailure(name, "set-up", rc);
  if ((rc = SmRegisterGPActions(m)) != 0) return ClassFailure(name, "general-purpose actions", rc);
  if (table >= 0 && (rc = AddTable(m, table)) != 0) return ClassFailure(name, "own actions", rc);
  return SmRegisterMachine(m) != 0 ? ClassFailure(name, "class resource", SM_ERR_SETUP) : 0;
}

// The vocabulary file goes beside the system log, never into the working folder.
void WriteVocabulary(const SM_Machine* m) {
  const char* dir = SysGetState()->logDir[0] ? SysGetState()->logDir : SYS_LOG_DEFAULT_DIR;
  size_t n = strlen(dir);
  char path[512];
  // Adds a slash only where the folder lacks one: "logs" and "logs/" lead to the same file.
  int len = snprintf(path, sizeof(path), "%s%s%s", dir, n && dir[n - 1] == '/' ? "" : "/",
                     SM_GP_VOCABULARY_FILE);
  // A path that does not fit is dropped without a message; the vocabulary is an aid and its
  // absence does not fail the set-up.
  if (len > 0 && size_t(len) < sizeof(path)) sm_dump_machine(m, path, 0);
}

// Installed as the object system's release hook. It frees what the state-machine library holds for
// a context, not the object itself, and ignores objects of other kinds.
void ReleaseContext(Obj* obj) {
  if (obj && obj->lnk.sub == OBJ_EXECONTEXT) sm_context_free(&reinterpret_cast<ObjExeContext*>(obj)->sm);
}

}  // namespace

SmEngine* SmGetEngine() { return &gSm; }

void SmSetResHooks(const SmResHooks* h) {
  HookInstall(gHooks, kDefaultHooks, h, &SmResHooks::alloc, &SmResHooks::registerRes,
              &SmResHooks::markUnload, &SmResHooks::find, &SmResHooks::setFolders,
              &SmResHooks::bindEvent, &SmResHooks::loadGroup);
}

const SmResHooks* SmGetResHooks() { return &gHooks; }

// The count is not checked here; AddTable treats null rows or a count of 0 or less as an empty
// slot.
void SmSetActionTable(int which, const SM_ActionDef* rows, int count) {
  if (which >= 0 && which < SM_TABLE_COUNT) gTables[which] = {rows, count};
}

// Becomes non-null as soon as the registry exists, which is before the header has been read into
// it.
DNDataRegistry* SmGetRegistry() { return gSm.ready ? &gSm.registry : nullptr; }
Res* SmGetFolder(int programs) { return programs ? gSm.programs : gSm.machines; }

// For whoever destroys a folder from outside: clearing the pointer keeps SmClose from freeing it
// again and later lookups from walking it.
void SmForgetFolder(const Res* folder) {
  if (!folder) return;
  if (gSm.machines == folder) gSm.machines = nullptr;
  if (gSm.programs == folder) gSm.programs = nullptr;
}

int SmRegisterMachine(SM_Machine* machine) {
  if (!machine || !gSm.machines) return SM_ERR_FAILED;
  Res* r = nullptr;
  if (gHooks.alloc(&r, RES_STATEMACHINE, sizeof(Res) + sizeof(SM_Machine*),
                   RESA_KIDS | RESA_NO_LINK, machine->name) != 0 ||
      !r)
    return SM_ERR_FAILED;
  // The resource holds only a pointer to the machine, stored right behind the Res. Freeing the
  // record therefore leaves the machine alone, and the machine must stay alive as long as the
  // record can be found.
  SM_Machine** slot = reinterpret_cast<SM_Machine**>(r + 1);
  *slot = machine;
  r->data = slot;
  NodeListAppend(&gSm.machines->lnk - 1, &r->lnk);
  return 0;
}

int SmRegisterGPActions(SM_Machine* machine) {
  int rc = sm_add_builtins(machine);
  // The library's built-in actions go in first, then the engine's general-purpose table; a failure
  // of the former skips the latter.
  return rc != 0 ? rc : AddTable(machine, SM_TABLE_GP);
}

int SmRegisterSceneActions(SM_Machine* machine) {
  if (!machine) return SM_EARGS;
  return AddTable(machine, SM_TABLE_SCENE);
}

SM_Machine* SmFindMachine(const char* name) {
  return name ? SmResMachine(gHooks.find(name, RES_STATEMACHINE)) : nullptr;
}

// Clears the compiled program but leaves the record to its owner. Records of another kind, or
// without data, are ignored.
void SmReleaseProgramRes(Res* res) {
  if (res && res->lnk.sub == RES_PROGRAM && res->data) sm_program_clear(SmResProgram(res));
}

int SmInit() {
  // A failed start can leave folders behind without ready being set, so either sign leads to a
  // full clean-up first. This is what allows SmInit to be called again after any failure.
  if (gSm.ready || gSm.machines) SmClose();
  // Recorded now, because the hooks may be replaced before SmClose, which must free the folders
  // only if the default allocator made them.
  gSm.ownFolders = gHooks.alloc == DefaultAlloc;
  if (gHooks.alloc(&gSm.machines, RES_GROUP, sizeof(Res), RESA_KIDS, SM_FOLDER_MACHINES) != 0 ||
      gHooks.alloc(&gSm.programs, RES_GROUP, sizeof(Res), RESA_KIDS, SM_FOLDER_PROGRAMS) != 0)
    return ReportFailure(SM_ERR_SETUP, "the folders %s and %s cannot be made", SM_FOLDER_MACHINES,
                         SM_FOLDER_PROGRAMS);
  // The engine's own folders outlive the levels of the data: a level unload takes the programs
  // of its level out of "Programs", never the folders and the classes.
  gSm.machines->lnk.flags |= RESF_KEEP;
  gSm.programs->lnk.flags |= RESF_KEEP;
  gHooks.setFolders(gSm.machines, gSm.programs);
  // Natural layout: the header's structures hold pointers and must match the compiled ones.
  if (dndt_init(&gSm.registry, DNDT_ALIGN_NATIVE, MemAlloc, MemFree) != DNDT_OK)
    return ReportFailure(SM_ERR_SETUP, "the type registry cannot be made");
  // Set before the remaining steps so that SmClose also clears the registry when one of them
  // fails.
  gSm.ready = 1;
  if (AddEngineTypes(&gSm.registry) != 0) return ReportFailure(SM_ERR_ENGINE_TYPES, "the engine types cannot be added");
  int rc = ReadHeader(&gSm.registry);
  if (rc != 0) return rc;
  if (sm_init(&gSm.registry, MemAlloc, MemFree) != 0)
    return ReportFailure(SM_ERR_SETUP, "the state-machine library cannot be set up");
  const ObjHooks oh = {.smInstanceRelease = ReleaseContext};
  ObjSetHooks(&oh);
  if (DefineClass(&gSm.gp, "GeneralPurpose", "SM_GP_Params", sizeof(SM_GP_Params), SM_TABLE_NONE) != 0)
    return SM_ERR_SETUP;
  // Written right after the first class, so the file lists the actions every class gets, without
  // those of the special tables.
  WriteVocabulary(&gSm.gp);
  if (DefineClass(&gSm.scene, "CoreSceneDispatch", "SM_Scene_Params", sizeof(SM_Scene_Params),
                  SM_TABLE_SCENE) != 0)
    return SM_ERR_SETUP;
  if (DefineClass(&gSm.fx, "FXGroups", "SM_Common_Params", sizeof(SM_Common_Params),
                  SM_TABLE_PARTICLES) != 0)
    return SM_ERR_SETUP;
  if (DefineClass(&gSm.destruct, "Destructable", "SM_DestructSM_Params",
                  sizeof(SM_DestructSM_Params), SM_TABLE_DESTRUCT) != 0)
    return SM_ERR_SETUP;
  // After a successful start the last failure is forgotten, so the same one is logged again if a
  // later start runs into it.
  gReported[0] = 0;
  return 0;
}

// Works on a complete or a partly finished set-up. Programs go first, then the classes they were
// compiled against, and last the registry the classes refer to. Folders made by installed hooks
// are only forgotten here, not freed.
int SmClose() {
  if (gSm.ownFolders) {
    if (gSm.machines) FreeDefaultRecord(gSm.machines);
    if (gSm.programs) FreeDefaultRecord(gSm.programs);
  }
  gSm.machines = gSm.programs = nullptr;
  sm_machine_clear(&gSm.gp);
  sm_machine_clear(&gSm.scene);
  sm_machine_clear(&gSm.fx);
  sm_machine_clear(&gSm.destruct);
  // The library's defaults may still point at this registry; the pointer is dropped before the
  // registry is cleared so that nobody follows it afterwards.
  if (SmGetDefaults()->registry == &gSm.registry) SmGetDefaults()->registry = nullptr;
  if (gSm.ready) dndt_clear(&gSm.registry);
  gSm.ready = 0;
  gSm.ownFolders = 0;
  return 0;
}
