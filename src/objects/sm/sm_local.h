// Insides of the state-machine library shared by its files.
#pragma once
#include "objects/sm.h"

// The runtime defaults: the registry and allocator pair that new classes, programs and instances
// start from.
struct SmDefaults {
  DNDataRegistry* registry;
  DNDataRegistry own;  // the registry sm_init makes when given none
  int ownReady;
  AllocHooks hooks;
};
SmDefaults* SmGetDefaults();

// Copies at most size - 1 characters and terminates.
void SmCopyName(char* dst, const char* src, int size);
// A default pair with each non-null argument replacing its hook.
AllocHooks SmHooksWith(AllocFn alloc, FreeFn free);
void SmListInit(DList* list, const AllocHooks& hooks);

// Size of one instruction entry with its argument behind it.
inline size_t SmInstrEntrySize(int argSize) {
  return sizeof(SM_Instruction) + (argSize > 0 ? size_t(argSize) : 0);
}
inline size_t SmEventEntrySize(int argSize) {
  return sizeof(SM_EventAction) + (argSize > 0 ? size_t(argSize) : 0);
}
// Appends a copy of an instruction (with its argument bytes) to a list; null without memory.
SM_Instruction* SmListAddInstruction(DList* list, const SM_Instruction* rec, DListNode* before);
SM_EventAction* SmListAddEventAction(DList* list, const SM_EventAction* rec);

// The definition an instruction runs as in a class. With trustIds (the program's ids were
// resolved for this class) the id decides and the name is the fallback. Otherwise the name
// decides, so that a program resolved for another class never runs this class's action of a
// foreign id; an unknown word without an argument then runs as the id-0 action, as its
// unresolved id asks, and one with an argument is passed over. An argument whose size the definition does not take is passed over as a
// no-op, never handed to a handler that would read past it.
const SM_ActionDef* SmResolveDef(const SM_Machine* machine, const SM_Instruction* instr,
                                 bool trustIds);
extern const SM_ActionDef kSmSkipDef;

// Appends a line of text to the instance's trace file.
void SmTrace(const SM_Instance* inst, const char* text);
