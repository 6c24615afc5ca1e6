// State machines: classes with their action sets, compiled text programs, running instances with
// the 16 built-in instructions, and the engine's set-up: the four engine classes, program loading
// from the enciphered program folder, execution-context objects, events and their bindings.
//
// The sm_ functions are a library of their own: caller-owned records, small positive result
// codes. The Sm and Obj functions are the engine's side and return negative codes on failure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/alloc.h"
#include "core/base/dlist.h"
#include "core/base/stopwatch.h"
#include "core/result.h"
#include "objects/dndt.h"
#include "objects/obj.h"
#include "objects/res.h"

struct SM_Instance;

// ---- Result codes of the library ------------------------------------------------------------------

enum {
  SM_OK = 0,
  SM_STEP_LIMIT = 1,      // sm_step: more jumps in one step than the jump limit
  SM_ENULL = 2,           // null record (initialise, clear); sm_step: no instance
  SM_EARGS = 3,           // bad arguments
  SM_EEVENTMEM = 4,       // no memory for an event argument
  SM_ENOMEM = 5,
  SM_EFILE = 6,           // file cannot be read or created
  SM_EREGISTRY = 7,       // sm_init could not make its own registry
  SM_STEP_NO_CURRENT = 8, // running, but nothing current while ip lies inside the program
  SM_STEP_ENDED = 9,
  SM_ENOACTION = 10,      // an event action's word is not an action of the class
};

// Handler results.
enum { SM_WAIT = 0, SM_JUMPED = 1, SM_NEXT = 2, SM_END = 3, SM_ERROR = -1 };

// Built-in instruction ids.
enum {
  SM_MSLEEP = 0, SM_SLOOP = 1, SM_LABEL = 2, SM_GOTO = 3, SM_GOSUB = 4, SM_RETURN = 5,
  SM_INTERRUPT = 6, SM_DO = 7, SM_LOOP = 8, SM_EXIT = 9, SM_SET_PARAM = 10, SM_PRINT = 11,
  SM_COMMENT_LINE = 12, SM_COMMENT_BEGIN = 13, SM_COMMENT_TEXT = 14, SM_COMMENT_END = 15,
  SM_BUILTIN_COUNT = 16,
};

enum {
  SM_NAME_MAX = 32,      // names hold 31 characters
  SM_PATH_MAX = 128,     // preset paths hold 127
  SM_LINE_MAX = 1024,    // program lines hold 1023
  SM_ARG_MAX = 1024,     // an argument type above this drops its line
};

// ---- Records --------------------------------------------------------------------------------------

// handler(instance, parameter block, argument, elapsed milliseconds in and out).
typedef int (*SM_Handler)(SM_Instance* inst, void* params, void* arg, uns32* elapsed);

struct SM_ActionDef {
  uns32 id;
  char name[SM_NAME_MAX];
  char paramType[SM_NAME_MAX];
  uns32 paramSize;  // 0 in static rows; registration fills it from the type
  uns32 flag;
  SM_Handler handler;
};

struct SM_Machine {
  char name[SM_NAME_MAX];
  char paramType[SM_NAME_MAX];
  uns32 paramSize;
  DList actions;  // owned SM_ActionDef copies
  DNDataRegistry* registry;
  AllocHooks hooks;
};

// One list entry: this head, then argSize argument bytes at argData.
struct SM_Instruction {
  char name[SM_NAME_MAX];
  uns32 id;
  void* argData;
  int argSize;
};

struct SM_EventAction {
  char event[SM_NAME_MAX];
  SM_Instruction instr;  // its argument bytes follow the record
};

struct SM_Param {
  char path[SM_PATH_MAX];
  char value[SM_NAME_MAX];
};

struct SM_Program {
  char name[SM_NAME_MAX];  // first: the resource tree keys programs by this text
  char machineName[SM_NAME_MAX];
  DList instructions;      // SM_Instruction entries; the index is the jump address
  DList eventActions;      // SM_EventAction entries
  DList params;            // SM_Param entries
  DNDataRegistry* registry;
  AllocHooks hooks;
  uns32 revision;          // counts changes of the instruction list
  const SM_Machine* resolvedFor;  // the class whose ids sm_resolve_ids wrote, or null
};

struct SM_Loop {
  int start;
  int remaining;
};

struct SM_Instance {
  SM_Machine* machine;
  void* params;
  SM_Program* program;
  int ip;
  void* argBuffer;
  uns32 accountedMs;
  int handlerCalls;
  void* eventData;
  DNDataRegistry* registry;
  DList eventActions;  // own SM_EventAction copies
  DList allocations;   // borrowed pointers of the blocks the instance owns
  DList callStack;     // int return indexes, newest first
  DList loopStack;     // SM_Loop, newest first
  int jumpLimit;
  uns32 instrMs;
  uns32 instrCalls;
  const SM_ActionDef* curDef;
  void* curArgs;
  uns32 curArgSize;
  Stopwatch stopwatch;
  AllocHooks hooks;
  char tracePath[SM_NAME_MAX];
  // The program's instructions and their definitions in this instance's own class, resolved at
  // start: a shared program may run under several classes, whose ids from 118 up differ.
  SM_Instruction** code;
  const SM_ActionDef** defs;
  int codeCount;
  uns32 codeRevision;
  uns32 argBufferSize;
  uns32 loadSerial;  // counts sm_load_current calls, so a step can tell a handler made one
};

// ---- Classes (sm_machine.cpp) ---------------------------------------------------------------------

int sm_init(DNDataRegistry* registry, AllocFn alloc, FreeFn free);
DNDataRegistry* sm_default_registry();
int sm_machine_init(SM_Machine* machine, const char* name, const char* paramType,
                    DNDataRegistry* registry, AllocFn alloc, FreeFn free);
int sm_add_instructions(SM_Machine* machine, const SM_ActionDef* rows, int count);
int sm_add_builtins(SM_Machine* machine);
SM_ActionDef* sm_find_instruction(const SM_Machine* machine, const char* name);
SM_ActionDef* sm_find_instruction_by_id(const SM_Machine* machine, uns32 id);
uns32 sm_max_param_size(const SM_Machine* machine);
int sm_machine_clear(SM_Machine* machine);
int sm_action_def_init(SM_ActionDef* row, uns32 id, const char* name, const char* paramType,
                       uns32 paramSize, SM_Handler handler);
// The 16 built-in rows.
const SM_ActionDef* sm_builtin_rows(int* count);

// ---- Programs (sm_program.cpp, sm_compile.cpp, sm_write.cpp) --------------------------------------

int sm_program_init(SM_Program* program, const char* name, const char* machineName, AllocFn alloc,
                    FreeFn free);
int sm_compile(SM_Program* program, const SM_Machine* machine, const char* text);
int sm_compile_file(SM_Program* program, const SM_Machine* machine, const char* path);
int sm_program_add_instructions(SM_Program* program, const SM_Instruction* records, int count,
                                int index);
int sm_program_remove_instructions(SM_Program* program, int count, int index);
SM_Instruction* sm_program_get_instruction(const SM_Program* program, int index);
int sm_program_add_event_actions(SM_Program* program, const SM_EventAction* records, int count);
int sm_program_remove_event_action(SM_Program* program, const char* event);
SM_EventAction* sm_program_find_event_action(const SM_Program* program, const char* event);
int sm_program_add_params(SM_Program* program, const SM_Param* records, int count);
int sm_program_remove_param(SM_Program* program, const char* path);
SM_Param* sm_program_find_param(const SM_Program* program, const char* path);
int sm_program_set_param(SM_Program* program, const char* path, const char* value);
int sm_apply_params(const SM_Program* program, const char* paramType, void* params);
// The index of the LABEL instruction of that name, or SM_LABEL_NOT_FOUND.
enum { SM_LABEL_NOT_FOUND = -1 };
int sm_find_label(SM_Program* program, const char* label);
int sm_program_clear(SM_Program* program);
int sm_dump_machine(const SM_Machine* machine, const char* path, int withTypes);
int sm_write_program(const SM_Program* program, const SM_Machine* machine, const char* path);

// ---- Instances (sm_instance.cpp, sm_builtins.cpp) -------------------------------------------------

int sm_context_init(SM_Instance* inst, SM_Machine* machine, void* params, SM_Program* program,
                    AllocFn alloc, FreeFn free);
int sm_step(SM_Instance* inst, uns32* elapsed);
int sm_send_event(SM_Instance* inst, const char* event, void* data);
SM_EventAction* sm_find_event_action(const SM_Instance* inst, const char* event);
int sm_context_add_event_actions(SM_Instance* inst, const SM_EventAction* records, int count);
int sm_context_remove_event_action(SM_Instance* inst, const char* event);
int sm_context_clear_event_actions(SM_Instance* inst);
int sm_set_jump_limit(SM_Instance* inst, int limit);
void sm_load_current(SM_Instance* inst);
int sm_context_free(SM_Instance* inst);
// Makes an instruction that is not the one at ip current: the class's definition of that id, else
// of that name, with a copy of the argument (cut or zero-filled to the definition's size; it may
// lie in the instance's own argument buffer). ip stays, so when the loaded instruction gives next
// the program goes on after the line that loaded it. SM_ENOACTION when the class has neither.
int sm_load_instruction(SM_Instance* inst, uns32 id, const char* name, const void* arg,
                        uns32 argSize);
// Runs another program in the instance from its first instruction, each instruction bound to the
// instance's own class. Parameters, event actions and the trace stay; call and loop stacks go.
// Nothing is made current: the caller loads instruction 0.
int sm_switch_program(SM_Instance* inst, SM_Program* program);

// A sink takes each trace line (with its file name) instead of the trace file: a harness that
// runs programs millions of times keeps nothing. Null gives the lines back to the files.
typedef void (*SmTraceSinkFn)(const char* file, const char* line);
void SmSetTraceSink(SmTraceSinkFn sink);

int sm_resolve_ids(SM_Program* program, const SM_Machine* machine);
// The number of instructions of the instance's program (0 without one).
int sm_instruction_count(const SM_Instance* inst);

// ---- The engine's parameter structures ------------------------------------------------------------
// data/ordwyndata/eheaders/core_statemachines_datatypes.h declares the same structures; the
// static_asserts in sm_setup.cpp and a test of the parsed header keep the two in step.

struct ObjVel;
struct ObjAniRes;
struct ObjExeContext;

struct SM_Common_Params {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
};

struct SM_GP_Params {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
};

struct SM_Scene_Params {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  uns32 timerStart;
};

enum { SM_DESTRUCT_PIECES = 32 };

struct SM_DestructSM_Params {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  char templateName[32];
  int keep;
  int randomTint;
  char baseName[32];
  char hitFx[32];
  char dmgFx[32];
  char dieFx[32];
  char receiverName[32];
  char damageEvent[32];
  int pieceCount;
  char pieceNames[SM_DESTRUCT_PIECES][32];
  float hitsPerStage[SM_DESTRUCT_PIECES];
  int stage[SM_DESTRUCT_PIECES];
  float damage[SM_DESTRUCT_PIECES];
  float totalDamage;
  int destroyedCount;
  uns32 receiverId;
  uns32 destroyedMask;  // bit i: piece i is destroyed, so it is counted and killed for once
};

// ---- Execution contexts ---------------------------------------------------------------------------

// Context flags.
enum : uint32_t {
  SMCTX_KEEP_AFTER_END = 0x1,
  SMCTX_KILL_OWNER = 0x2,
  SMCTX_NO_LISTENERS = 0x4,  // bound trigger events are not run
};

// Object kind 25: runs one program; its name is the program's name.
struct ObjExeContext {
  ObjHead h;
  uint32_t ctxFlags;
  SM_Instance sm;
};

// ---- The engine's side (objects/actions/) ---------------------------------------------------------

#define SM_HEADER_PATH "/q7/ordwyndata/eheaders/core_statemachines_datatypes.h"
#define SM_PROGRAM_DIR "/q7/ordwyndata/eprograms"
#define SM_GP_VOCABULARY_FILE "GeneralPurposeStateMachine.txt"
#define SM_FOLDER_MACHINES "StateMachines"
#define SM_FOLDER_PROGRAMS "Programs"

// Results of the engine's side (negative; the library's codes above are positive). A program
// file or the type header that cannot be read gives the reader's code (Q7_ERR_OPEN, Q7_ERR_READ,
// Q7_ERR_NO_MEMORY), a header that cannot be parsed the parser's (DNDT_*).
enum SmEngineResult : int {
  SM_ERR_FAILED = -1,        // a null or bad argument or name, or nothing to act on
  SM_ERR_SETUP = -1,         // SmInit: a folder, the registry or a class cannot be made
  SM_ERR_ENGINE_TYPES = -2,  // SmInit: the engine's own types cannot be registered
  SM_ERR_NO_CLASS = -2,      // the class named is not registered
  SM_ERR_NO_CLASS_NAME = -3,  // SmLoadProgram: no class given or named, or a class record empty
  SM_ERR_NO_RECORD = -4,     // SmLoadProgram: the program's record cannot be made
  SM_ERR_NO_INSTANCE = -4,   // ObjRunProgram: the instance cannot be set up
  SM_ERR_PROGRAM_INIT = -5,  // SmLoadProgram: the program cannot be initialised
  SM_ERR_COMPILE = -6,       // SmLoadProgram: the program text does not compile
};

enum {
  SM_JUMP_LIMIT = 100,
  SM_PROGRAM_PATH_MAX = 128,  // program paths are built in a buffer of this size
};

// What the state machines need of the resource tree, which lives in the command language above.
// The command language installs its functions at its init; the defaults keep the records in the
// two folders themselves, enough for the object layer on its own.
struct SmResHooks {
  // ResAlloc, with its RESA_* flags (objects/res.h).
  int (*alloc)(Res** out, int type, size_t size, int flags, const char* name);
  int (*registerRes)(Res* res, int recursive);
  int (*markUnload)(Res* res);
  // The table lookup by name and type; for type 25 the program table by the full program name.
  Res* (*find)(const char* name, int type);
  // Receives the two folders SmInit makes, so the tree can keep them.
  void (*setFolders)(Res* machines, Res* programs);
  // Listener on the trigger of the event's name (scenes): > 0 the key exists, 0, or negative.
  int (*bindEvent)(const char* event, ObjExeContext* context, int flag);
  // Loads the resource group of that name and waits for it (the LOAD action): 0 with *out the
  // group, or negative; the default loads nothing (-1).
  int (*loadGroup)(Res** out, const char* name);
};
// Each non-null member replaces its hook; null restores every default.
void SmSetResHooks(const SmResHooks* hooks);
const SmResHooks* SmGetResHooks();

// Action tables of the engine classes beyond the built-ins, set before SmInit defines the
// classes. Until they are set the classes hold the built-ins alone.
enum { SM_TABLE_NONE = -1, SM_TABLE_GP = 0, SM_TABLE_SCENE = 1, SM_TABLE_PARTICLES = 2,
       SM_TABLE_DESTRUCT = 3, SM_TABLE_COUNT = 4 };
void SmSetActionTable(int which, const SM_ActionDef* rows, int count);

// Needs the resource hooks installed first (the command language's ResInstallHooks), so that
// the folders and classes go into the resource tree.
int SmInit();
// Releases what SmInit made (classes, the registry, records kept by the default hooks).
int SmClose();
DNDataRegistry* SmGetRegistry();
Res* SmGetFolder(int programs);  // 0 "StateMachines", 1 "Programs"
// The tree frees a record that may be one of the two folders: the engine no longer names it, so
// no class or program is filed into freed memory (registering then fails until SmInit).
void SmForgetFolder(const Res* folder);

int SmRegisterMachine(SM_Machine* machine);
int SmRegisterGPActions(SM_Machine* machine);
int SmRegisterSceneActions(SM_Machine* machine);
SM_Machine* SmFindMachine(const char* name);  // the class of a registered class resource

// Resource payloads: the class pointer behind a type-24 record, the program behind type 25.
inline SM_Machine* SmResMachine(Res* res) {
  return res && res->data ? *static_cast<SM_Machine**>(res->data) : nullptr;
}
inline SM_Program* SmResProgram(Res* res) {
  return res ? static_cast<SM_Program*>(res->data) : nullptr;
}
// Release of a program resource's lists (the command language's type-25 release hook).
void SmReleaseProgramRes(Res* res);

// Causes of the reports of refused names (SysLogDamaged), told once per name.
enum SmDamageCause : int {
  SM_DAMAGE_PROGRAM_NAME = 1,
  SM_DAMAGE_TRACE_NAME,
  SM_DAMAGE_PROGRAM_FOLDER,
  SM_DAMAGE_PROGRAM_PATH,  // a path longer than its buffer
};
int SmLoadProgram(Res** out, const char* name, const char* folder, const char* machineName);
int SmLoadProgramTop(Res** out, const char* name, const char* machineName);
Res* SmFindProgram(const char* name);  // the registered program, else loaded; null
int ObjRunProgram(ObjExeContext** out, Obj* owner, const char* name, const char* machineName,
                  const void* params);
void ObjKillPrograms(SM_Instance* spared, Obj* obj);
int ObjDoEventActions(Obj* obj, const char* event, void* data);
int SmBindGlobalEvents(ObjExeContext* context);
// What a bound trigger listener runs when its trigger fires: the event action of that name in the
// context of that id, unless the context is gone or its flags hold SMCTX_NO_LISTENERS. 0 ran,
// SM_ERR_FAILED nothing to run.
int SmRunBoundEvent(uint32_t contextId, const char* event, void* data);
void SmFillCommonParams(ObjExeContext* context);
// The context object whose body holds the instance.
inline ObjExeContext* SmContextOf(SM_Instance* inst) {
  return inst ? reinterpret_cast<ObjExeContext*>(reinterpret_cast<char*>(inst) -
                                                 offsetof(ObjExeContext, sm))
              : nullptr;
}
