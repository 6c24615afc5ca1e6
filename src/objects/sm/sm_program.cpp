// Program records: the instruction, event-action and preset lists, labels and presets.
#include <cstring>

#include "objects/sm/sm_local.h"

namespace {

// The argument lies in the same allocation as its record, directly behind it, so argData is worked
// out from the record's own address and must never be taken over from the caller's record. An
// argSize of 0 or less gives null.
SM_Instruction* Fixup(DListNode* n) {
  SM_Instruction* in = static_cast<SM_Instruction*>(n->data);
  in->argData = in->argSize > 0 ? reinterpret_cast<char*>(in) + sizeof(SM_Instruction) : nullptr;
  return in;
}

// Names are compared exactly, case included. The adding functions accept duplicates, and then the
// earliest entry is the one found.
DListNode* FindEventNode(const DList* list, const char* event) {
  for (DListNode* n = list->first; n; n = n->next)
    if (strcmp(static_cast<SM_EventAction*>(n->data)->event, event) == 0) return n;
  return nullptr;
}

DListNode* FindParamNode(const DList* list, const char* path) {
  for (DListNode* n = list->first; n; n = n->next)
    if (strcmp(static_cast<SM_Param*>(n->data)->path, path) == 0) return n;
  return nullptr;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Appends one entry holding the record and its argument, then moves it in front of before when
// that is given; before must be a node of this list. A null argData or a size of 0 or less is
// stored as no argument with argSize 0.
SM_Instruction* SmListAddInstruction(DList* list, const SM_Instruction* rec, DListNode* before) {
  int argSize = rec->argData && rec->argSize > 0 ? rec->argSize : 0;
  DListNode* n = DListPushBack(list, nullptr, int(SmInstrEntrySize(argSize)));
  if (!n) return nullptr;
  SM_Instruction* in = static_cast<SM_Instruction*>(n->data);
  memcpy(in->name, rec->name, SM_NAME_MAX);
  // A name that fills all SM_NAME_MAX bytes loses its last character, so that strcmp on stored
  // names always finds an end.
  in->name[SM_NAME_MAX - 1] = 0;
  in->id = rec->id;
  in->argSize = argSize;
  if (argSize) memcpy(in + 1, rec->argData, size_t(argSize));
  if (before) DListMoveBefore(list, n, before);
  return Fixup(n);
}

// The argument goes behind the whole SM_EventAction, not behind the instr member inside it. Fixup
// therefore does not fit here, since it expects the node's data to start with an SM_Instruction,
// and argData is set by hand.
SM_EventAction* SmListAddEventAction(DList* list, const SM_EventAction* rec) {
  int argSize = rec->instr.argData && rec->instr.argSize > 0 ? rec->instr.argSize : 0;
  DListNode* n = DListPushBack(list, nullptr, int(SmEventEntrySize(argSize)));
  if (!n) return nullptr;
  SM_EventAction* ea = static_cast<SM_EventAction*>(n->data);
  SmCopyName(ea->event, rec->event, SM_NAME_MAX);
  memcpy(ea->instr.name, rec->instr.name, SM_NAME_MAX);
  ea->instr.name[SM_NAME_MAX - 1] = 0;
  ea->instr.id = rec->instr.id;
  ea->instr.argSize = argSize;
  ea->instr.argData = argSize ? reinterpret_cast<char*>(ea + 1) : nullptr;
  if (argSize) memcpy(ea + 1, rec->instr.argData, size_t(argSize));
  return ea;
}

// The structure is zeroed without being read, so a program that still holds entries must go
// through sm_program_clear first or its lists are lost. Without a machineName that field stays
// empty.
int sm_program_init(SM_Program* program, const char* name, const char* machineName, AllocFn alloc,
                    FreeFn free) {
  if (!program || !name) return SM_EARGS;
  memset(program, 0, sizeof(*program));
  // The hooks must be in place before the three lists, which are initialised with them.
  program->hooks = SmHooksWith(alloc, free);
  SmCopyName(program->name, name, SM_NAME_MAX);
  if (machineName) SmCopyName(program->machineName, machineName, SM_NAME_MAX);
  SmListInit(&program->instructions, program->hooks);
  SmListInit(&program->eventActions, program->hooks);
  SmListInit(&program->params, program->hooks);
  program->registry = SmGetDefaults()->registry;
  return SM_OK;
}

// A negative index appends. Otherwise every record is moved before the same node, which keeps
// their order: X and Y added at index 1 of A, B give A, X, Y, B. When memory runs out, the records
// already added stay in the list.
int sm_program_add_instructions(SM_Program* program, const SM_Instruction* records, int count,
                                int index) {
  if (!program || !records || count < 0) return SM_EARGS;
  DListNode* before = index < 0 ? nullptr : DListGetNode(&program->instructions, index);
  // Raised before the loop, so that an addition that fails halfway still counts as a change.
  program->revision++;
  for (int i = 0; i < count; i++)
    if (!SmListAddInstruction(&program->instructions, &records[i], before)) return SM_ENOMEM;
  return SM_OK;
}

// A count that reaches past the end removes what is there and still gives SM_OK, but an index
// without an instruction is an error.
int sm_program_remove_instructions(SM_Program* program, int count, int index) {
  if (!program || index < 0) return SM_EARGS;
  DListNode* n = DListGetNode(&program->instructions, index);
  if (!n) return SM_EARGS;
  program->revision++;
  for (int i = 0; i < count && n; i++) {
    // The successor is read first, because the node is gone after DListFreeNode.
    DListNode* next = n->next;
    DListFreeNode(DListUnlink(&program->instructions, n));
    n = next;
  }
  return SM_OK;
}

SM_Instruction* sm_program_get_instruction(const SM_Program* program, int index) {
  if (!program || index < 0) return nullptr;
  DListNode* n = DListGetNode(&program->instructions, index);
  return n ? static_cast<SM_Instruction*>(n->data) : nullptr;
}

int sm_program_add_event_actions(SM_Program* program, const SM_EventAction* records, int count) {
  if (!program || !records || count < 0) return SM_EARGS;
  for (int i = 0; i < count; i++)
    if (!SmListAddEventAction(&program->eventActions, &records[i])) return SM_ENOMEM;
  return SM_OK;
}

// Removes only the first entry of that name; a later duplicate then becomes the one found. An
// unknown event is not an error.
int sm_program_remove_event_action(SM_Program* program, const char* event) {
  if (!program || !event) return SM_EARGS;
  DListNode* n = FindEventNode(&program->eventActions, event);
  if (n) DListFreeNode(DListUnlink(&program->eventActions, n));
  return SM_OK;
}

SM_EventAction* sm_program_find_event_action(const SM_Program* program, const char* event) {
  if (!program || !event) return nullptr;
  DListNode* n = FindEventNode(&program->eventActions, event);
  return n ? static_cast<SM_EventAction*>(n->data) : nullptr;
}

int sm_program_add_params(SM_Program* program, const SM_Param* records, int count) {
  if (!program || !records || count < 0) return SM_EARGS;
  for (int i = 0; i < count; i++) {
    DListNode* n = DListPushBack(&program->params, &records[i], sizeof(SM_Param));
    if (!n) return SM_ENOMEM;
    SM_Param* p = static_cast<SM_Param*>(n->data);
    // The record was taken over whole, so both texts are ended here for the strcmp in
    // FindParamNode and for the writer.
    p->path[SM_PATH_MAX - 1] = 0;
    p->value[SM_NAME_MAX - 1] = 0;
  }
  return SM_OK;
}

int sm_program_remove_param(SM_Program* program, const char* path) {
  if (!program || !path) return SM_EARGS;
  DListNode* n = FindParamNode(&program->params, path);
  if (n) DListFreeNode(DListUnlink(&program->params, n));
  return SM_OK;
}

SM_Param* sm_program_find_param(const SM_Program* program, const char* path) {
  if (!program || !path) return nullptr;
  DListNode* n = FindParamNode(&program->params, path);
  return n ? static_cast<SM_Param*>(n->data) : nullptr;
}

// A null value removes the entry, a known path has its value overwritten in place, and a new path
// is appended. Setting a path repeatedly thus does not lengthen the list.
int sm_program_set_param(SM_Program* program, const char* path, const char* value) {
  if (!program || !path) return SM_EARGS;
  if (!value) return sm_program_remove_param(program, path);
  if (SM_Param* p = sm_program_find_param(program, path)) {
    SmCopyName(p->value, value, SM_NAME_MAX);
    return SM_OK;
  }
  SM_Param p;
  memset(&p, 0, sizeof(p));
  SmCopyName(p.path, path, SM_PATH_MAX);
  SmCopyName(p.value, value, SM_NAME_MAX);
  return sm_program_add_params(program, &p, 1);
}

// Values are written in list order, so of two entries with the same path the later one stands. The
// result of each write is not looked at: SM_OK says that the list was walked, not that every path
// was found in paramType.
int sm_apply_params(const SM_Program* program, const char* paramType, void* params) {
  if (!program || !paramType || !params || !program->registry) return SM_EARGS;
  for (DListNode* n = program->params.first; n; n = n->next) {
    const SM_Param* p = static_cast<const SM_Param*>(n->data);
    dndt_set_member_text(program->registry, paramType, p->path, params, p->value);
  }
  return SM_OK;
}

// Returns the position among all instructions, not among the labels: with WAIT, LABEL a, LABEL b,
// looking for b gives 2. The program is not const because label texts are cut in place as the
// search passes them.
int sm_find_label(SM_Program* program, const char* label) {
  if (!program || !label) return SM_LABEL_NOT_FOUND;
  int index = 0;
  for (DListNode* n = program->instructions.first; n; n = n->next, index++) {
    SM_Instruction* in = static_cast<SM_Instruction*>(n->data);
    if (strcmp(in->name, "LABEL") != 0 || !in->argData || in->argSize <= 0) continue;
    char* text = static_cast<char*>(in->argData);
    int i = 0;
    while (i < in->argSize && text[i] && !IsSpace(text[i])) i++;
    // Ends the text at its first blank or line end, so "loop \r\n" is compared as "loop". When no
    // end lies within the argument its last byte is overwritten, which keeps the terminator inside
    // argSize.
    if (i < in->argSize) text[i] = 0;
    else text[in->argSize - 1] = 0;
    if (strcmp(text, label) == 0) return index;
  }
  return SM_LABEL_NOT_FOUND;
}

// Name, machine name, hooks and registry are kept, so the program can be filled again without
// another init.
int sm_program_clear(SM_Program* program) {
  if (!program) return SM_ENULL;
  program->revision++;
  DListClear(&program->instructions);
  DListClear(&program->eventActions);
  DListClear(&program->params);
  // Cleared along with the instructions, so the emptied program no longer names anything it was
  // resolved for.
  program->resolvedFor = nullptr;
  return SM_OK;
}
