// A fresh world, resource tree, command language and trigger system per test under a temporary
// root, with helpers that build resource records in code and write enciphered description files.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "cmdlang/cmdlang.h"
#include "core/cryptstream.h"
#include "core/proc.h"
#include "core/sys.h"
#include "objects/obj.h"
#include "objects/payload.h"
#include "render/render.h"
#include "render/res_fixup.h"
#include "scene/scene.h"
#include "support/testroot.h"

namespace scenetest {

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = new qtest::TempRoot();
    ProcInit();
    ObjSetHooks(nullptr);
    ObjSetIdCounter(0);
    ObjSetCreateLevel(0);
    respSetHooks(nullptr);
    SceneSetHooks(nullptr);
    ASSERT_EQ(ObjWorldReset(0), 0);
    ASSERT_EQ(ResInit(), 0);
    ASSERT_EQ(ResTreeInit(0), 0);
    ASSERT_EQ(DrawInit(), 0);  // the fix-ups of loaded records
    ASSERT_EQ(NBLoadInit(), 0);
    ASSERT_EQ(ObjWorldSetup(), 0);
    respVarsReset();
    ASSERT_EQ(TriggersInit(), 0);
  }
  void TearDown() override {
    TrigClearAll();
    NBLoadInit();
    ResTreeClose();
    ObjClose();
    ObjSetHooks(nullptr);
    ObjSetCreateLevel(0);
    respSetHooks(nullptr);
    SceneSetHooks(nullptr);
    SceneSetCurrent(nullptr);
    ResSetGlHooks(nullptr);
    delete root_;
  }

  // A record in the tree: top-level, or in group's child list.
  static Res* Make(int type, const char* name, void* data = nullptr, Res* group = nullptr) {
    Res* r = nullptr;
    int flags = (type == RES_GROUP ? RESA_KIDS : 0) | (group ? RESA_NO_LINK : 0);
    EXPECT_EQ(ResAlloc(&r, type, sizeof(Res), flags, name), 0);
    if (group) NodeListAppend(ResKids(group), &r->lnk);
    r->data = data;
    return r;
  }
  // An enciphered data file under the root.
  void WriteCipher(const std::string& path, const std::string& text) {
    root_->make(path.substr(1));
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), text.data(), int(text.size())), 0) << path;
  }
  std::string Log() const { return root_->read("ordwynuser/log/syslog_tz5.txt"); }

  qtest::TempRoot* root_ = nullptr;
};

// The same with one scene record for the description readers to fill.
class SceneReaderTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(SceneCreate(&s_), 0);
  }
  void TearDown() override {
    SceneDestroy(s_);
    SceneTest::TearDown();
  }
  const SceneActor* Actor(int i) { return static_cast<const SceneActor*>(DListGetData(&s_->actors, i)); }
  Scene* s_ = nullptr;
};

// Display objects of the world whose name is given, counted at any depth.
int CountDisp(const char* name);
Obj* FindDisp(const char* name);

}  // namespace scenetest
