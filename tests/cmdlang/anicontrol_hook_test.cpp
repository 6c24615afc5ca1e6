// The command words reach the object layer's animation control once the resource manager is up.
#include <cstdio>

#include "cmd_fixture.h"
#include "objects/control.h"

using cmdtest::CmdTest;

namespace {

TEST_F(CmdTest, RanDrivesTheObjectLayersAnimationControl) {
  ASSERT_EQ(ResInit(), 0);  // the fixture put the least hooks back; the manager installs its own
  ASSERT_EQ(ResTreeInit(0), 0);
  EXPECT_EQ(respGetHooks()->aniControl, ObjAniControl);
  Obj* disp = nullptr;
  ASSERT_EQ(ObjAlloc(&disp, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
  reinterpret_cast<ObjDisp*>(disp)->dispFlags = 0x18;
  ObjAniRes* ani = nullptr;
  ASSERT_EQ(ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(disp), &ani->h.o.lnk);
  *respRegister(0) = reinterpret_cast<RespCell>(disp);
  EXPECT_EQ(respExecString("ran($-1 -hold)"), 0);
  EXPECT_TRUE(ani->aniFlags & ANIF_HELD);
  EXPECT_TRUE(ani->aniFlags & ANIF_APPLIED);
  EXPECT_EQ(respExecString("ran($-1 -run)"), 0);
  EXPECT_FALSE(ani->aniFlags & ANIF_HELD);
}

}  // namespace
