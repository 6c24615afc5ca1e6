// A fresh object world per test, and small builders of trees.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "objects/obj.h"

namespace objtest {

class ObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjSetHooks(nullptr);
    ObjSetIdCounter(0);
    ObjSetCreateLevel(0);
    ASSERT_EQ(ObjWorldReset(0), 0);
  }
  void TearDown() override {
    ObjClose();
    ObjSetHooks(nullptr);
    ObjSetCreateLevel(0);
  }

 public:
  // A named object (ObjHead layout) at the placement of flags, or appended to parent's child list.
  static Obj* Make(int kind, const char* name, Obj* parent = nullptr,
                   uint32_t flags = OBJA_KIDS | OBJA_ROOT, size_t size = sizeof(ObjDisp)) {
    Obj* o = nullptr;
    EXPECT_EQ(ObjAlloc(&o, kind, size, parent ? flags & ~0xFu : flags), 0);
    if (name) snprintf(reinterpret_cast<ObjHead*>(o)->name, 32, "%s", name);
    if (parent) NodeListAppend(ObjKids(parent), &o->lnk);
    return o;
  }
  // A chain of `depth` grp objects, each the only child of the one before; returns them.
  static std::vector<Obj*> Chain(int depth) {
    std::vector<Obj*> v;
    Obj* parent = nullptr;
    for (int i = 0; i < depth; i++) {
      char name[16];
      snprintf(name, sizeof(name), "c%d", i);
      parent = Make(OBJ_GRP, name, parent);
      v.push_back(parent);
    }
    return v;
  }
  static std::string Name(N2* n) {
    if (!n) return "<null>";
    if (n->type != N2_OBJ) return "<head>";
    return reinterpret_cast<ObjHead*>(n)->name;
  }
  static std::vector<std::string> Names(N2* head) {
    std::vector<std::string> v;
    for (N2* n = head->next; n != head; n = n->next) v.push_back(Name(n));
    return v;
  }
  static N2* Root() { return &ObjGetWorldRecord()->root; }
};

}  // namespace objtest
