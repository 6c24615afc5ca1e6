// Instances: start, the per-instance code tables, making an instruction current, stepping,
// events and the trace file.
#include <cstdio>
#include <cstring>

#include "core/sys.h"
#include "core/base/file.h"
#include "objects/sm/sm_local.h"

// Runs a program for one instance at a time. sm_context_init builds two tables indexed by ip, the
// instructions and their definitions in the instance's class; sm_load_current makes one entry
// current and copies its argument into argBuffer; sm_step calls its handler until it waits, ends
// or reaches the jump limit. sm_send_event runs a handler beside that path, without moving ip
// itself. Blocks an instance owns are recorded in its allocations list, which sm_context_free
// empties. This definition has no handler, so an instruction resolved to it simply passes.
const SM_ActionDef kSmSkipDef = {SM_COMMENT_TEXT, "", "NULL", 0, 0, nullptr};

namespace {

// Shared by all instances; while it is null, trace lines go to the file.
SmTraceSinkFn gTraceSink;

// A set-up that ran out of memory: what it made so far is released.
int NoMemory(SM_Instance* inst) {
  sm_context_free(inst);
  return SM_ENOMEM;
}

void* OwnBlock(SM_Instance* inst, size_t size) {
  void* p = AllocHooksAlloc(&inst->hooks, size);
  if (!p) return nullptr;
  memset(p, 0, size);
  // Size 0 stores the pointer itself, so the block and its list node are freed separately. If the
  // node cannot be made, the block is released at once, as nothing would own it.
  if (!DListPushBack(&inst->allocations, p, 0)) {
    AllocHooksFree(&inst->hooks, p);
    return nullptr;
  }
  return p;
}

void DropBlock(SM_Instance* inst, void* p) {
  if (!p) return;
  // The node has to leave the list too, or sm_context_free would free the block a second time.
  if (DListNode* n = DListUnlinkByData(&inst->allocations, p)) DListFreeNode(n);
  AllocHooksFree(&inst->hooks, p);
}

bool HasArg(const SM_Instruction* in) { return in->argData && in->argSize > 0; }

// Index tables of the program's instructions and their definitions in this instance's class.
int BuildCode(SM_Instance* inst) {
  DropBlock(inst, inst->code);
  DropBlock(inst, inst->defs);
  inst->code = nullptr;
  inst->defs = nullptr;
  // Set again only after both tables are filled. A failed build thus leaves a count of 0, and
  // sm_load_current finds nothing current instead of reading half a table.
  inst->codeCount = 0;
  SM_Program* prog = inst->program;
  if (!prog) return SM_OK;
  inst->codeRevision = prog->revision;
  int count = prog->instructions.count;
  if (count <= 0) return SM_OK;
  inst->code = static_cast<SM_Instruction**>(OwnBlock(inst, sizeof(SM_Instruction*) * count));
  inst->defs = static_cast<const SM_ActionDef**>(OwnBlock(inst, sizeof(SM_ActionDef*) * count));
  if (!inst->code || !inst->defs) return SM_ENOMEM;
  // Ids in the program belong to the class it was resolved for; an instance of another class has
  // to go by name.
  bool trust = prog->resolvedFor == inst->machine;
  int i = 0;
  for (DListNode* n = prog->instructions.first; n && i < count; n = n->next, i++) {
    // The tables point into the program's list nodes and the class's definitions, so both must
    // outlive their use here.
    inst->code[i] = static_cast<SM_Instruction*>(n->data);
    inst->defs[i] = SmResolveDef(inst->machine, inst->code[i], trust);
  }
  inst->codeCount = i;
  return SM_OK;
}

void TraceInstruction(SM_Instance* inst) {
  const SM_ActionDef* def = inst->curDef;
  if (!def || !inst->program) return;
  char line[160];
  int n = snprintf(line, sizeof(line), "%s - INSTRUCTION - %s", inst->program->name, def->name);
  if (def->name[0] && inst->curArgs && inst->registry) {
    char arg[64];
    if (dndt_to_text(inst->registry, def->paramType, inst->curArgs, arg, sizeof(arg), ",",
                     nullptr) == DNDT_OK)
      snprintf(line + n, sizeof(line) - size_t(n), "  %s", arg);
  }
  strncat(line, "\n", sizeof(line) - strlen(line) - 1);
  SmTrace(inst, line);
}

// Puts ip behind the last instruction, so that later calls of sm_step find nothing current and
// report SM_STEP_ENDED again.
int Ended(SM_Instance* inst) {
  inst->ip = sm_instruction_count(inst);
  inst->curDef = nullptr;
  inst->curArgs = nullptr;
  inst->curArgSize = 0;
  return SM_STEP_ENDED;
}

}  // namespace

const SM_ActionDef* SmResolveDef(const SM_Machine* machine, const SM_Instruction* in,
                                 bool trustIds) {
  const SM_ActionDef* def = nullptr;
  if (trustIds) {
    def = sm_find_instruction_by_id(machine, in->id);
    if (!def) def = sm_find_instruction(machine, in->name);
  } else {
    def = sm_find_instruction(machine, in->name);
    // A word this class lacks is passed over like any unknown word; one that carries another
    // class's argument would otherwise leave nothing current and stall the program.
    if (!def) return HasArg(in) ? &kSmSkipDef : sm_find_instruction_by_id(machine, 0);
  }
  // An instruction with 4 argument bytes for a definition that takes 32 is skipped. One without an
  // argument passes this test, and its handler gets a null argument.
  if (def && HasArg(in) && uns32(in->argSize) != def->paramSize) return &kSmSkipDef;
  return def;
}

void SmTrace(const SM_Instance* inst, const char* text) {
  const char* path = inst->tracePath;
  if (!path[0]) return;
  // The name comes from program data: it stays a plain name in the working folder.
  if (strchr(path, '/') || strchr(path, '\\') || strstr(path, "..")) {
    SysLogDamaged(path, SM_DAMAGE_TRACE_NAME, "trace file name refused (no plain name), nothing is traced");
    return;
  }
  if (gTraceSink) gTraceSink(path, text);
  else FileWriteText(path, text, 1);
}

void SmSetTraceSink(SmTraceSinkFn sink) { gTraceSink = sink; }

// Writes ids into the program itself, which instances may share. A word the class lacks keeps the
// id it had. Event actions are left out, because sm_send_event looks them up by name.
int sm_resolve_ids(SM_Program* program, const SM_Machine* machine) {
  if (!program || !machine) return SM_EARGS;
  for (DListNode* n = program->instructions.first; n; n = n->next) {
    SM_Instruction* in = static_cast<SM_Instruction*>(n->data);
    if (const SM_ActionDef* def = sm_find_instruction(machine, in->name)) in->id = def->id;
  }
  program->resolvedFor = machine;
  return SM_OK;
}

int sm_instruction_count(const SM_Instance* inst) {
  return inst && inst->program ? inst->program->instructions.count : 0;
}

int sm_context_init(SM_Instance* inst, SM_Machine* machine, void* params, SM_Program* program,
                    AllocFn alloc, FreeFn free) {
  if (!inst || !machine) return SM_EARGS;
  // Wipes the record without releasing anything, so an instance already in use must go through
  // sm_context_free first. It also leaves jumpLimit at 0, with which the first jump ends a step.
  memset(inst, 0, sizeof(*inst));
  inst->hooks = SmHooksWith(alloc, free);
  SmListInit(&inst->eventActions, inst->hooks);
  SmListInit(&inst->allocations, inst->hooks);
  SmListInit(&inst->callStack, inst->hooks);
  SmListInit(&inst->loopStack, inst->hooks);
  StopwatchReset(&inst->stopwatch);
  inst->machine = machine;
  inst->program = program;
  // A program already resolved for another class keeps that class's ids; this instance resolves
  // its own code by name below.
  if (program && (!program->resolvedFor || program->resolvedFor == machine))
    sm_resolve_ids(program, machine);
  // One buffer serves all instructions, sized for the largest argument the class takes now. An
  // instruction added to the class later with a larger one would be loaded without its argument.
  uns32 argSize = sm_max_param_size(machine);
  if (argSize > 0) {
    inst->argBuffer = OwnBlock(inst, argSize);
    if (!inst->argBuffer) return NoMemory(inst);
    inst->argBufferSize = argSize;
  }
  if (BuildCode(inst) != SM_OK) return NoMemory(inst);
  if (program) {
    for (DListNode* n = program->eventActions.first; n; n = n->next)
      if (!SmListAddEventAction(&inst->eventActions, static_cast<SM_EventAction*>(n->data)))
        return NoMemory(inst);
  }
  inst->params = params;
  // Without a caller's block the instance gets a zeroed one of its own, freed with it; a caller's
  // block stays the caller's.
  if (!params && machine->paramSize > 0) {
    inst->params = OwnBlock(inst, machine->paramSize);
    if (!inst->params) return NoMemory(inst);
  }
  inst->registry = SmGetDefaults()->registry;
  // Comes last because it writes into the parameter block, including one the caller passed in.
  if (program && inst->params) sm_apply_params(program, machine->paramType, inst->params);
  return SM_OK;
}

int sm_context_free(SM_Instance* inst) {
  if (!inst) return SM_EARGS;
  DListClear(&inst->eventActions);
  DListClear(&inst->callStack);
  DListClear(&inst->loopStack);
  while (DListNode* n = DListPopFront(&inst->allocations)) {
    AllocHooksFree(&inst->hooks, n->data);
    DListFreeNode(n);
  }
  // The hooks live in the record too, so it can be wiped only after the blocks are freed.
  memset(inst, 0, sizeof(*inst));
  return SM_OK;
}

int sm_set_jump_limit(SM_Instance* inst, int limit) {
  if (inst) inst->jumpLimit = limit;
  return SM_OK;
}

void sm_load_current(SM_Instance* inst) {
  if (!inst) return;
  // Lets sm_step see that a handler loaded something, even when the same definition is current
  // again.
  inst->loadSerial++;
  // Instructions were added since the tables were built; ip stays where it is.
  if (inst->program && inst->program->revision != inst->codeRevision) BuildCode(inst);
  int ip = inst->ip;
  // An ip outside the table, such as -1 from GOTO 0, leaves nothing current.
  SM_Instruction* in = (ip >= 0 && ip < inst->codeCount) ? inst->code[ip] : nullptr;
  inst->curDef = in ? inst->defs[ip] : nullptr;
  inst->curArgs = nullptr;
  inst->curArgSize = 0;
  if (in && HasArg(in) && inst->argBuffer && uns32(in->argSize) <= inst->argBufferSize) {
    // Handlers may write into their argument, so each load takes a new copy from the program.
    memcpy(inst->argBuffer, in->argData, size_t(in->argSize));
    inst->curArgs = inst->argBuffer;
    inst->curArgSize = uns32(in->argSize);
  }
  if (inst->tracePath[0]) TraceInstruction(inst);
  inst->instrMs = 0;
  inst->instrCalls = 0;
}

// Makes an instruction current that need not be in the program. The id is tried first, then the
// name; ip stays, so when the instruction is done the program goes on at ip + 1. If neither is
// found, the current instruction is kept.
int sm_load_instruction(SM_Instance* inst, uns32 id, const char* name, const void* arg,
                        uns32 argSize) {
  if (!inst || !inst->machine) return SM_EARGS;
  const SM_ActionDef* def = sm_find_instruction_by_id(inst->machine, id);
  if (!def && name) def = sm_find_instruction(inst->machine, name);
  if (!def) return SM_ENOACTION;
  inst->loadSerial++;
  inst->curDef = def;
  inst->curArgs = nullptr;
  inst->curArgSize = 0;
  // The handler reads its whole type: a shorter argument is zero-filled to it, a longer one cut.
  if (def->paramSize > 0 && inst->argBuffer && def->paramSize <= inst->argBufferSize) {
    uns32 n = argSize < def->paramSize ? argSize : def->paramSize;
    // memmove, since arg may point into argBuffer itself.
    if (arg && n > 0) memmove(inst->argBuffer, arg, n);
    memset(static_cast<uint8_t*>(inst->argBuffer) + n, 0, def->paramSize - n);
    inst->curArgs = inst->argBuffer;
    inst->curArgSize = def->paramSize;
  }
  if (inst->tracePath[0]) TraceInstruction(inst);
  inst->instrMs = 0;
  inst->instrCalls = 0;
  return SM_OK;
}

// Changes the program but keeps the instance's parameters and event actions. curDef is not touched
// either: the new first instruction becomes current only when sm_load_current runs.
int sm_switch_program(SM_Instance* inst, SM_Program* program) {
  if (!inst || !inst->machine || !program) return SM_EARGS;
  if (!program->resolvedFor) sm_resolve_ids(program, inst->machine);
  SM_Program* old = inst->program;
  inst->program = program;
  if (BuildCode(inst) != SM_OK) {
    // Goes back to the old program and rebuilds its tables, which the failed build had dropped; ip
    // and both stacks are still unchanged at this point.
    inst->program = old;
    BuildCode(inst);
    return SM_ENOMEM;
  }
  // Return addresses and open loops point into the old program's code.
  DListClear(&inst->callStack);
  DListClear(&inst->loopStack);
  inst->ip = 0;
  return SM_OK;
}

int sm_step(SM_Instance* inst, uns32* elapsed) {
  if (!inst) return SM_ENULL;
  // Before the first handler call the clock starts at zero. An instruction already made current,
  // for example by sm_load_instruction, is kept.
  if (inst->handlerCalls == 0) {
    StopwatchReset(&inst->stopwatch);
    StopwatchStart(&inst->stopwatch);
    inst->accountedMs = 0;
    if (!inst->curDef) sm_load_current(inst);
  }
  uns32 local = 0;
  if (!elapsed) {
    // The stopwatch runs on from the first step, so the new time is its reading less what was
    // accounted for: 150 ms with 100 accounted gives 50.
    local = uns32(StopwatchMillis(&inst->stopwatch)) - inst->accountedMs;
    elapsed = &local;
  }
  uns32& e = *elapsed;
  int jumps = 0;
  while (const SM_ActionDef* def = inst->curDef) {
    inst->accountedMs += e;
    inst->instrMs += e;
    uns32 serial = inst->loadSerial;
    int r = def->handler ? def->handler(inst, inst->params, inst->curArgs, &e) : SM_NEXT;
    inst->handlerCalls++;
    // A handler that loaded another instruction has reset instrCalls; counting this call would
    // charge it to the new one.
    if (inst->loadSerial == serial && inst->curDef == def) inst->instrCalls++;
    // Errors and results no handler should give count as done, so no step can spin on them.
    if (r < 0 || r > SM_END) r = SM_NEXT;
    if (r == SM_WAIT) {
      e = 0;
    } else if (r == SM_JUMPED) {
      // The jump is already made when the limit stops the step, so the next step goes on at the
      // target. A limit of 3 allows three jumps and stops at the fourth.
      if (++jumps > inst->jumpLimit) return SM_STEP_LIMIT;
    } else if (r == SM_NEXT) {
      inst->ip++;
      sm_load_current(inst);
    } else {
      return Ended(inst);
    }
    // With no time left the step ends even after SM_NEXT or a jump. A step given 0 ms therefore
    // calls just one handler.
    if (e == 0) return SM_WAIT;
    inst->instrMs -= e;
    // Takes back the unused time, which the next pass adds again: 150 ms with 50 left goes to 100
    // and then back to 150.
    inst->accountedMs -= e;
  }
  // Nothing is current: at or behind the end the program is over, while any other ip means it
  // stopped on a position without a definition.
  return inst->ip < sm_instruction_count(inst) ? SM_STEP_NO_CURRENT : SM_STEP_ENDED;
}

// The first match wins. The pointer leads into the instance's list and is valid until that entry
// is removed.
SM_EventAction* sm_find_event_action(const SM_Instance* inst, const char* event) {
  if (!inst || !event) return nullptr;
  for (DListNode* n = inst->eventActions.first; n; n = n->next) {
    SM_EventAction* ea = static_cast<SM_EventAction*>(n->data);
    if (strcmp(ea->event, event) == 0) return ea;
  }
  return nullptr;
}

// Runs the action at once, outside sm_step: the handler's result is ignored and no time or calls
// are counted. An event without an action is no error.
int sm_send_event(SM_Instance* inst, const char* event, void* data) {
  if (!inst || !event) return SM_EARGS;
  SM_EventAction* ea = sm_find_event_action(inst, event);
  if (!ea) return SM_OK;
  const SM_ActionDef* def = sm_find_instruction(inst->machine, ea->instr.name);
  if (!def) return SM_ENOACTION;
  // An argument made for another class's action of this word is passed over, as in a step: the
  // handler would read it as a type it is not.
  if (HasArg(&ea->instr) && uns32(ea->instr.argSize) != def->paramSize) return SM_OK;
  void* copy = nullptr;
  if (HasArg(&ea->instr)) {
    // The handler reads its whole argument type: never less than that.
    size_t size = size_t(ea->instr.argSize) > def->paramSize ? size_t(ea->instr.argSize)
                                                                : def->paramSize;
    copy = AllocHooksAlloc(&inst->hooks, size);
    if (!copy) return SM_EEVENTMEM;
    memset(copy, 0, size);
    memcpy(copy, ea->instr.argData, size_t(ea->instr.argSize));
  }
  // Handlers can read the event's data only while this call runs.
  inst->eventData = data;
  uns32 zero = 0;
  if (def->handler) def->handler(inst, inst->params, copy, &zero);
  inst->eventData = nullptr;
  if (inst->tracePath[0] && inst->program) {
    char line[160];
    char arg[64] = "";
    if (copy && inst->registry)
      dndt_to_text(inst->registry, def->paramType, copy, arg, sizeof(arg), ",", nullptr);
    snprintf(line, sizeof(line), "%s - EVENTACTION - %s%s%s\n", inst->program->name,
             ea->instr.name, copy ? "  " : "", arg);
    SmTrace(inst, line);
  }
  if (copy) AllocHooksFree(&inst->hooks, copy);
  return SM_OK;
}

int sm_context_add_event_actions(SM_Instance* inst, const SM_EventAction* records, int count) {
  if (!inst || !records || count < 0) return SM_EARGS;
  // If memory runs out, the records added before that stay in the list.
  for (int i = 0; i < count; i++)
    if (!SmListAddEventAction(&inst->eventActions, &records[i])) return SM_ENOMEM;
  return SM_OK;
}

int sm_context_remove_event_action(SM_Instance* inst, const char* event) {
  if (!inst || !event) return SM_EARGS;
  for (DListNode* n = inst->eventActions.first; n; n = n->next)
    if (strcmp(static_cast<SM_EventAction*>(n->data)->event, event) == 0) {
      // Only the first match goes, so a later action for the same event takes over. The loop has
      // to stop here, as n is freed.
      DListFreeNode(DListUnlink(&inst->eventActions, n));
      break;
    }
  return SM_OK;
}

int sm_context_clear_event_actions(SM_Instance* inst) {
  if (!inst) return SM_EARGS;
  DListClear(&inst->eventActions);
  return SM_OK;
}
