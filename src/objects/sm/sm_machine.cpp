// State-machine classes: the runtime defaults, action tables and their lookups.
#include <cstring>

#include "objects/sm/sm_local.h"

namespace {

// Holds the runtime defaults and the tables of actions that make up a class. sm_init sets the
// default registry and allocator, sm_machine_init copies them into a new class, and
// sm_add_instructions fills its table, which the lookups by name and id then search from the
// front. Lookups return pointers into the table's nodes, and instances store them, so a class
// should be complete before instances are built on it. This record starts zeroed, as static data
// does.
SmDefaults gDefaults;

}  // namespace

SmDefaults* SmGetDefaults() { return &gDefaults; }

// A null source gives an empty string. With size 5, "ABCDEF" becomes "ABCD".
void SmCopyName(char* dst, const char* src, int size) {
  int i = 0;
  for (; src && src[i] && i < size - 1; i++) dst[i] = src[i];
  dst[i] = 0;
}

AllocHooks SmHooksWith(AllocFn alloc, FreeFn free) {
  AllocHooks h = gDefaults.hooks;
  if (alloc) h.alloc = alloc;
  if (free) h.free = free;
  return h;
}

void SmListInit(DList* list, const AllocHooks& hooks) {
  DListInit(list);
  list->hooks = hooks;
}

// May be called again: a null hook keeps the earlier one, and a null registry selects the
// library's own. Classes that already exist keep the registry and hooks they copied.
int sm_init(DNDataRegistry* registry, AllocFn alloc, FreeFn free) {
  if (registry) {
    gDefaults.registry = registry;
  } else {
    // The own registry is made once and reused by later calls. If making it fails, the defaults
    // are left as they were.
    if (!gDefaults.ownReady) {
      if (dndt_init(&gDefaults.own, 4, nullptr, nullptr) != DNDT_OK) return SM_EREGISTRY;
      gDefaults.ownReady = 1;
    }
    gDefaults.registry = &gDefaults.own;
  }
  if (alloc) gDefaults.hooks.alloc = alloc;
  if (free) gDefaults.hooks.free = free;
  return SM_OK;
}

DNDataRegistry* sm_default_registry() { return gDefaults.registry; }

int sm_machine_init(SM_Machine* machine, const char* name, const char* paramType,
                    DNDataRegistry* registry, AllocFn alloc, FreeFn free) {
  if (!machine) return SM_ENULL;
  // Forgets any earlier contents without freeing them; sm_machine_clear has to run first on a
  // class in use.
  memset(machine, 0, sizeof(*machine));
  machine->hooks = SmHooksWith(alloc, free);
  machine->registry = registry ? registry : gDefaults.registry;
  SmCopyName(machine->name, name, SM_NAME_MAX);
  SmCopyName(machine->paramType, paramType, SM_NAME_MAX);
  // Measured once, here, so the parameter type has to be in the registry beforehand.
  machine->paramSize = machine->registry ? dndt_type_size(machine->registry, machine->paramType) : 0;
  SmListInit(&machine->actions, machine->hooks);
  return SM_OK;
}

static DListNode* FindNodeById(const SM_Machine* machine, uns32 id) {
  for (DListNode* n = machine->actions.first; n; n = n->next)
    if (static_cast<SM_ActionDef*>(n->data)->id == id) return n;
  return nullptr;
}

int sm_add_instructions(SM_Machine* machine, const SM_ActionDef* rows, int count) {
  if (!machine || !rows || count < 1) return SM_EARGS;
  for (int i = 0; i < count; i++) {
    const SM_ActionDef& row = rows[i];
    if (row.id == 0 && row.name[0] == 0) continue;  // blank rows and end markers
    // A row with a known id replaces the old one and moves to the end of the table. The old
    // definition is freed, and pointers to it end with it.
    if (DListNode* old = FindNodeById(machine, row.id))
      DListFreeNode(DListUnlink(&machine->actions, old));
    DListNode* n = DListPushBack(&machine->actions, &row, sizeof(row));
    if (!n) return SM_ENOMEM;
    SM_ActionDef* def = static_cast<SM_ActionDef*>(n->data);
    // Rows are copied whole from the caller; the last byte is forced to zero because lookups
    // compare these names with strcmp.
    def->name[SM_NAME_MAX - 1] = 0;
    def->paramType[SM_NAME_MAX - 1] = 0;
    // A size of 0 means "ask the registry", as the built-in rows do; a size given in the row is
    // kept.
    if (def->paramSize == 0 && machine->registry)
      def->paramSize = dndt_type_size(machine->registry, def->paramType);
  }
  return SM_OK;
}

int sm_add_builtins(SM_Machine* machine) {
  int count = 0;
  const SM_ActionDef* rows = sm_builtin_rows(&count);
  return sm_add_instructions(machine, rows, count);
}

// When two ids share a name, the row nearer the front is found and the other can be reached only
// by its id.
SM_ActionDef* sm_find_instruction(const SM_Machine* machine, const char* name) {
  if (!machine || !name) return nullptr;
  for (DListNode* n = machine->actions.first; n; n = n->next) {
    SM_ActionDef* def = static_cast<SM_ActionDef*>(n->data);
    if (strcmp(def->name, name) == 0) return def;
  }
  return nullptr;
}

SM_ActionDef* sm_find_instruction_by_id(const SM_Machine* machine, uns32 id) {
  if (!machine) return nullptr;
  DListNode* n = FindNodeById(machine, id);
  return n ? static_cast<SM_ActionDef*>(n->data) : nullptr;
}

// Gives sm_context_init the size of an instance's argument buffer; 0 means no buffer is made.
uns32 sm_max_param_size(const SM_Machine* machine) {
  uns32 best = 0;
  if (!machine) return 0;
  for (DListNode* n = machine->actions.first; n; n = n->next) {
    uns32 s = static_cast<SM_ActionDef*>(n->data)->paramSize;
    if (s > best) best = s;
  }
  return best;
}

// Empties the table but keeps registry, hooks and paramSize. The definitions are freed, so
// instances that still point to them must not be stepped afterwards.
int sm_machine_clear(SM_Machine* machine) {
  if (!machine) return SM_ENULL;
  machine->name[0] = 0;
  machine->paramType[0] = 0;
  DListClear(&machine->actions);
  return SM_OK;
}

// Prepares a caller's row for sm_add_instructions. Names are cut to fit, and a null handler makes
// an instruction that sm_step passes over.
int sm_action_def_init(SM_ActionDef* row, uns32 id, const char* name, const char* paramType,
                       uns32 paramSize, SM_Handler handler) {
  if (!row) return SM_ENULL;
  memset(row, 0, sizeof(*row));
  row->id = id;
  SmCopyName(row->name, name, SM_NAME_MAX);
  SmCopyName(row->paramType, paramType, SM_NAME_MAX);
  row->paramSize = paramSize;
  row->handler = handler;
  return SM_OK;
}
