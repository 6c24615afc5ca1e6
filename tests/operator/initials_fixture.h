// The forms' world for their tests: the menus' world with the forms' pieces loaded on a portrait
// screen, a process time base the frames advance, fresh player stations and an empty form.
#pragma once
#include "cabinet/cab.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/wnd.h"
#include "diag_fixture.h"
#include "game/game_slots.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "operator/initials_form.h"

namespace diagtest {

// A display object of that name (a pattern) that is not killed.
inline Obj* Live(const char* name) {
  Obj* o = ObjFindDispByName("%s", name);
  return o && !(o->lnk.flags & OBJF_KILLED) ? o : nullptr;
}

class InitialsWorld : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    ProcInit();
    ProcControl(nullptr, PROC_OP_SET_TIMEBASE, reinterpret_cast<intptr_t>(&gameTime_));
    CabInit();
    mode_ = FbGetMode();
    FbSetMode(FbModeByName("768x1366"));
    MakeMenuObjects();
    ASSERT_EQ(respExecString("load(initBox)"), 0);
    InitialsResetForm();
  }
  void TearDown() override {
    ProcInit();
    InitialsResetForm();
    for (int p = 0; p < GAME_SLOTS; p++) GamePlayerSlot(p)->flags = 0;
    if (mode_ >= 0) FbSetMode(mode_);
    DiagTest::TearDown();
  }
  // One pass of the processes a frame of game time later.
  void Step() {
    ProcSchedule();
    gameTime_ += 16;
  }
  // A frame: this frame's texts afresh, the switches' and guns' callbacks, the processes.
  void Frame() {
    R().texts.clear();
    Poll();
    CabLoop();
    Step();
    AdvanceMs(16);
  }
  int mode_ = -1;
  uint32_t gameTime_ = 0;
};

}  // namespace diagtest
