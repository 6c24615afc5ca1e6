// Small classes and programs for the state-machine tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/sm.h"

namespace smtest {

// A class with the built-ins over the library's own registry, freed at the end.
struct Machine {
  SM_Machine m;
  // The checks are EXPECT_ because gtest's fatal ASSERT_ checks return from the function and
  // cannot be used in a constructor. A failed set-up is reported and the test body still runs.
  explicit Machine(const char* name = "Test", const char* paramType = "") {
    EXPECT_EQ(sm_init(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sm_machine_init(&m, name, paramType, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(sm_add_builtins(&m), 0);
  }
  ~Machine() { sm_machine_clear(&m); }
};

// Without a class and a text the program stays initialised but empty, ready for sm_compile_file.
// Declare an Instance after the Program and Machine it is given, so that it is freed before they
// are cleared.
struct Program {
  SM_Program p;
  explicit Program(const SM_Machine* m = nullptr, const char* text = nullptr, const char* name = "prog") {
    EXPECT_EQ(sm_program_init(&p, name, nullptr, nullptr, nullptr), 0);
    if (m && text) {
      EXPECT_EQ(sm_compile(&p, m, text), 0);
    }
  }
  ~Program() { sm_program_clear(&p); }
  int count() const { return p.instructions.count; }
  SM_Instruction* at(int i) { return sm_program_get_instruction(&p, i); }
  std::vector<std::string> names() {
    std::vector<std::string> v;
    for (int i = 0; i < count(); i++) v.push_back(at(i)->name);
    return v;
  }
};

struct Instance {
  SM_Instance i;
  Instance(SM_Machine* m, SM_Program* p, int jumpLimit = 100) {
    EXPECT_EQ(sm_context_init(&i, m, nullptr, p, nullptr, nullptr), 0);
    sm_set_jump_limit(&i, jumpLimit);
  }
  ~Instance() { sm_context_free(&i); }
  // sm_step writes the time left over back through its pointer. That lands in the by-value copy,
  // so a test that wants the rest calls sm_step itself.
  int step(uns32 ms) { return sm_step(&i, &ms); }
};

inline const char* ArgText(SM_Instruction* in) { return static_cast<const char*>(in->argData); }

}  // namespace smtest
