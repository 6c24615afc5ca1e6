// Reticles and calibration dots: who gets one, the marker following the tracker's aim each frame,
// the heat-seeker's grey search and its lock state, and which objects can be locked on.
#include <array>
#include <vector>

#include "cabinet/gun_aim.h"
#include "core/wnd.h"
#include "cabinet/inp.h"
#include "objects/control.h"
#include "objects/payload.h"
#include "objects/res.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

float gAim[2][2] = {{4000, 3000}, {2000, 1500}};

class Reticles : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CabHooks h = {};
    h.irtGetAimPoint = [](int player, float* x, float* y, int) {
      *x = gAim[player][0];
      *y = gAim[player][1];
      return 0;
    };
    CabSetHooks(&h);
  }
  void TearDown() override {
    CabSetHooks(nullptr);
    ShellTest::TearDown();
  }
};

TEST_F(Reticles, OnlyPlayingPlayersWithoutAContinueGetOneAndItFollowsTheAim) {
  Join(0);
  GunCreateReticles(GUN_RETICLES_TURRET);
  EXPECT_EQ(Count(gCalls.commands, "create(p1_turret_ret .f=d2 .shader=shader1 .v .nsr .blend .la)"), 1);
  EXPECT_EQ(gCalls.made.size(), 1u);  // player 2 is not playing
  Obj* ret = gCalls.made[0];
  auto* cb = reinterpret_cast<SmPlayerCallback*>(ObjFindKid(ret, OBJ_FUNC));
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->f.callKind, FUNC_CALL_OBJECT);
  EXPECT_EQ(cb->player, 1);
  ObjSetFrameClock(16, 2000);
  ObjExecAll();
  float x = 0, y = 0;
  ASSERT_EQ(GunGetAimScreen(0, &x, &y), 0);
  EXPECT_FLOAT_EQ(VelOf(ret)->translation[0], x);
  EXPECT_FLOAT_EQ(VelOf(ret)->translation[1], y);
  gAim[0][0] = 1000;
  ObjExecAll();
  ASSERT_EQ(GunGetAimScreen(0, &x, &y), 0);
  EXPECT_FLOAT_EQ(VelOf(ret)->translation[0], x);
  // A positive continue state keeps it off.
  gCalls.made.clear();
  GamePlayerSlot(0)->continueState = 1;
  GunCreateReticles(GUN_RETICLES_SEEKER);
  EXPECT_TRUE(gCalls.made.empty());
  GamePlayerSlot(0)->continueState = 0;
  GunCreateReticles(GUN_RETICLES_SEEKER);
  ASSERT_EQ(gCalls.made.size(), 1u);
  EXPECT_EQ(ObjGetName(gCalls.made[0]), std::string("p1_htskr_ret"));

  GunKillReticles();
  for (const char* k : {"kill(p1_turret_ret)", "kill(p2_turret_ret)", "kill(p1_htskr_ret)", "kill(p2_htskr_ret)"})
    EXPECT_EQ(Count(gCalls.commands, k), 1) << k;
  // Calibration dots come for both players, playing or not.
  gCalls.made.clear();
  GunShowCalibrationDots();
  EXPECT_EQ(Count(gCalls.commands, "load(calib)"), 1);
  ASSERT_EQ(gCalls.made.size(), 2u);
  EXPECT_EQ(reinterpret_cast<SmPlayerCallback*>(ObjFindKid(gCalls.made[1], OBJ_FUNC))->player, 2);
}

TEST_F(Reticles, TheSeekerGreysWithNothingUnderItAndKeepsItsTargetOnlyWhenHeld) {
  Join(0);
  GunCreateReticles(GUN_RETICLES_SEEKER);
  Obj* ret = gCalls.made.at(0);
  GunLockState[0] = {0, 555, 300};
  ObjSetFrameClock(16, 2000);
  ObjExecAll();
  float r, g, b, a;
  ObjGetColor(ret, &r, &g, &b, &a);
  EXPECT_FLOAT_EQ(r, 0.7f);
  EXPECT_FLOAT_EQ(a, 0.7f);
  EXPECT_EQ(GunLockState[0].targetId, 0);
  EXPECT_EQ(GunLockState[0].timer, 0);
  GunLockState[0] = {1, 555, 300};
  ObjExecAll();
  EXPECT_EQ(GunLockState[0].targetId, 555);
  EXPECT_EQ(GunLockState[0].timer, 284);
}

// The seeker picks at the window point under its aim, whatever the window's size: the pick's
// ray is cast through that point's ten-pixel cell (x across, y down from the top).
TEST_F(Reticles, TheSeekerPicksUnderItsAimInEveryWindowSize) {
  static std::vector<std::array<float, 2>> cast;
  ObjHooks h = *ObjGetHooks();
  h.unprojectScreen = [](const float* screen, float* out) {
    cast.push_back({screen[0], screen[1]});
    out[0] = out[1] = out[2] = 0;
    return 0;
  };
  ObjSetHooks(&h);
  const float saved[2] = {gAim[0][0], gAim[0][1]};
  Join(0);
  GunCreateReticles(GUN_RETICLES_SEEKER);
  ObjSetFrameClock(16, 2000);
  struct Row {
    const char* mode;
    float x, y;     // the aim's window pixel, y down from the top
    int cellX, cellY;  // its ten-pixel cell
  };
  const Row rows[] = {
      {"1366x768", 683, 384, 68, 38},  {"1366x768", 15, 755, 1, 75},  {"384x683", 195, 345, 19, 34},
      {"384x683", 375, 15, 37, 1},     {"768x1366", 195, 1025, 19, 102}, {"640x480", 85, 405, 8, 40},
      {"1024x768", 1015, 5, 101, 0},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(FbSetMode(FbModeByName(r.mode)), 0) << r.mode;
    int w = 0, hgt = 0;
    FbGetSize(&w, &hgt);
    gAim[0][0] = r.x * 800.0f / float(w);
    gAim[0][1] = r.y * 600.0f / float(hgt);
    cast.clear();
    ObjExecAll();
    ASSERT_FALSE(cast.empty()) << r.mode;
    EXPECT_EQ(int(cast[0][0]), r.cellX) << r.mode << " at " << r.x << "," << r.y;
    EXPECT_EQ(int(cast[0][1]), r.cellY) << r.mode << " at " << r.x << "," << r.y;
  }
  gAim[0][0] = saved[0], gAim[0][1] = saved[1];
}

TEST_F(Reticles, OnlyADisplayObjectWhoseLockBitsAreOneCanBeLocked) {
  D2Data geo = {};
  Res res = {};
  res.lnk.sub = RES_D2;
  res.data = &geo;
  Obj* o = MakeDisp("target", {0, 0, -10});
  reinterpret_cast<ObjHead*>(o)->res = &res;
  struct Row {
    const char* text;
    int lockable;
  };
  for (Row r : {Row{"lock=1", 1}, Row{"hitfx=wall lock=5", 1}, Row{"lock=2", 0}, Row{"lock=3", 0},
                Row{"hitfx=wall", 0}, Row{nullptr, 0}}) {
    geo.optionText = r.text;
    EXPECT_EQ(GunIsLockable(o), r.lockable) << (r.text ? r.text : "none");
  }
  EXPECT_EQ(GunIsLockable(nullptr), 0);
}

}  // namespace
}  // namespace shelltest
