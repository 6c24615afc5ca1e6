// Any text through the program compiler, then run: a class with the built-ins and an action with
// a structure argument; the compiled program steps a bounded number of times, its events are
// sent and its labels looked up, so that every argument the compiler stored is also read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects/sm.h"

namespace {

int Poke(SM_Instance* inst, void* params, void* arg, uns32*) {
  if (arg && params) memcpy(params, arg, 8);
  return inst->instrCalls > 2 ? SM_NEXT : SM_WAIT;
}

SM_Machine* Machine() {
  static SM_Machine m;
  static bool ready = [] {
    if (!freopen("/dev/null", "w", stdout)) return false;  // PRINT output is of no interest
    if (sm_init(nullptr, nullptr, nullptr) != 0) return false;
    if (dndt_parse_header(sm_default_registry(),
                          "typedef struct { int a; float b; char c[12]; DNDataSmallString d; } Arg;\n"
                          "typedef struct { int x; char y[16]; Arg z; } Params;\n") != 0)
      return false;
    sm_machine_init(&m, "Fuzz", "Params", nullptr, nullptr, nullptr);
    SM_ActionDef row;
    sm_action_def_init(&row, 118, "POKE", "Arg", 0, Poke);
    return sm_add_builtins(&m) == 0 && sm_add_instructions(&m, &row, 1) == 0;
  }();
  return ready ? &m : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SM_Machine* m = Machine();
  if (!m || size > 65536) return 0;
  char* text = static_cast<char*>(malloc(size + 1));
  memcpy(text, data, size);
  text[size] = 0;
  SM_Program prog;
  sm_program_init(&prog, "fuzz", nullptr, nullptr, nullptr);
  sm_compile(&prog, m, text);
  SM_Instance inst;
  if (sm_context_init(&inst, m, nullptr, &prog, nullptr, nullptr) == 0) {
    sm_set_jump_limit(&inst, 20);
    for (int i = 0; i < 40; i++) {
      uns32 e = uns32(i % 3) * 16;
      if (sm_step(&inst, &e) == SM_STEP_ENDED) break;
      if (DListNode* n = DListGetNode(&prog.eventActions, i)) {
        const SM_EventAction* ea = static_cast<const SM_EventAction*>(n->data);
        sm_send_event(&inst, ea->event, nullptr);
      }
    }
    sm_context_free(&inst);
  }
  sm_find_label(&prog, text);
  sm_program_clear(&prog);
  free(text);
  return 0;
}
