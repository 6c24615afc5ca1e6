// A sequence object waiting in trigger_sleep on the real trigger system.
#include <gtest/gtest.h>

#include "cmdlang/cmdlang.h"
#include "core/proc.h"
#include "objects/obj.h"
#include "scene/scene.h"
#include "support/testroot.h"

namespace {

TEST(TrigSeq, TriggerSleepGoesOnOnceTheTriggerFired) {
  qtest::TempRoot root;
  ProcInit();
  ObjSetHooks(nullptr);
  ASSERT_EQ(ObjWorldReset(0), 0);
  ASSERT_EQ(ResInit(), 0);
  ASSERT_EQ(ResTreeInit(0), 0);
  respVarsReset();
  // This comes after ObjSetHooks(nullptr) because it installs the trigger hooks in the object
  // layer; the other order would wipe them out.
  ASSERT_EQ(TriggersInit(), 0);
  ASSERT_EQ(respExecString("seq t( start() trigger_sleep(go) set(str1 fired) sleep(0) )"), 0);
  ObjSeq* seq = nullptr;
  ASSERT_EQ(ObjCreateSeqByName(nullptr, "t", &seq), 0);
  // The first step stops in trigger_sleep, so str1 is still empty. Firing alone does not advance
  // the sequence: the next step sees the fired trigger and goes on to set str1.
  ObjSeqStep(seq, seq->program);
  EXPECT_STREQ(respStrVar(1), "");
  EXPECT_EQ(TrigFire(0, "go"), TRIG_FIRED);
  ObjSeqStep(seq, seq->program);
  EXPECT_STREQ(respStrVar(1), "fired");
  TrigClearAll();
  ResTreeClose();
  ObjClose();
  ObjSetHooks(nullptr);
}

}  // namespace
