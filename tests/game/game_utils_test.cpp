// The look-ups by name, the players' entries and the camera shake process on a real world and
// process list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/proc.h"
#include "game/game_slots.h"
#include "game/gcon.h"
#include "objects/obj.h"
#include "scene/scene.h"

namespace {

class GameUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcInit();
    ObjSetIdCounter(0);
    ASSERT_EQ(ObjWorldReset(0), 0);
  }
  void TearDown() override {
    ProcInit();
    SceneSetCurrent(nullptr);
    ObjClose();
  }
  static Obj* Make(int kind, size_t size, const char* name, Obj* parent = nullptr) {
    Obj* o = nullptr;
    EXPECT_EQ(ObjAlloc(&o, kind, size, parent ? OBJA_KIDS : OBJA_ROOT | OBJA_KIDS), 0);
    if (parent) NodeListAppend(ObjKids(&parent->lnk), &o->lnk);
    snprintf(reinterpret_cast<ObjHead*>(o)->name, sizeof(ObjHead::name), "%s", name);
    return o;
  }
};

TEST_F(GameUtils, FindByNameLooksAtTheTopLevelOnlyForTheType) {
  Obj* group = Make(OBJ_GRP, sizeof(ObjGrp), "holder");
  Make(OBJ_MRK, sizeof(ObjMrk), "inner", group);
  Obj* hud = Make(OBJ_MRK, sizeof(ObjMrk), "HUDFunc");
  struct Case {
    const char* name;
    int type;
    Obj* found;
  } cases[] = {{"hudfunc", OBJ_MRK, hud}, {"HUD*", OBJ_MRK, hud},  {"HUDFunc", OBJ_GRP, nullptr},
               {"inner", OBJ_MRK, nullptr}, {"hold*", OBJ_GRP, group}, {nullptr, OBJ_MRK, nullptr}};
  for (const Case& c : cases)
    EXPECT_EQ(GameObjFindByName(c.name, c.type), c.found) << (c.name ? c.name : "null");
}

TEST_F(GameUtils, SceneIdsComeFromTheCurrentScenesLiveObjects) {
  EXPECT_EQ(SceneObjIdByName("piece"), 0u) << "no current scene";
  Scene* s = nullptr;
  ASSERT_EQ(SceneCreate(&s), 0);
  SceneSetCurrent(s);
  Obj* a = Make(OBJ_MRK, sizeof(ObjMrk), "a");
  SceneAddObject(s, a->oid, "piece", nullptr);
  EXPECT_EQ(SceneObjIdByName("piece"), a->oid);
  ObjKill(a);
  EXPECT_EQ(SceneObjIdByName("piece"), 0u);
  SceneSetCurrent(nullptr);
  SceneDestroy(s);
}

TEST_F(GameUtils, PlayerEntriesClearOnlyTheirOwnThreeWords) {
  for (int p : {0, 1})
    for (int i = 0; i < GAME_PLAYER_ENTRY_WORDS; i++) GamePlayerEntry(p)[i] = 7;
  GamePlayerEntryClear(1);
  GamePlayerEntryClear(2);
  GamePlayerEntryClear(-1);
  EXPECT_EQ(GamePlayerEntry(2), nullptr);
  for (int i = 0; i < GAME_PLAYER_ENTRY_WORDS; i++) {
    EXPECT_EQ(GamePlayerEntry(0)[i], 7);
    EXPECT_EQ(GamePlayerEntry(1)[i], 0);
  }
}

TEST_F(GameUtils, TheShakeMovesTheFirstCameraEveryTwoPassesAndPutsItBack) {
  Obj* cam = Make(OBJ_CAM, sizeof(ObjCam), "cam");
  float* off = reinterpret_cast<ObjCam*>(cam)->eyeOffset[0];
  ASSERT_EQ(GameCamShakeStart(), 0);
  EXPECT_EQ(GameCamShakeStart(), 0) << "a second start leaves the running shake alone";
  // Strength 0.2 + 1.0 for the first repeat; the offset after each move. A sleep of two passes
  // skips two and moves in the third.
  const float b = 1.2f;
  const float moves[8][2] = {{0.5f, 0.2f}, {-0.3f, -0.3f}, {0.2f, 0.4f}, {-0.3f, -0.3f},
                             {0.3f, 0.5f}, {-0.3f, -0.3f}, {0.2f, 0.1f}, {-0.3f, -0.3f}};
  float x = 0, y = 0;
  ProcSchedule();  // starts and sleeps before the first move
  for (int k = 0; k < 7; k++) {
    ProcSchedule();
    ProcSchedule();
    EXPECT_NEAR(off[0], x, 1e-5f) << "no move between, move " << k;
    ProcSchedule();
    x += moves[k][0] * b;
    y += moves[k][1] * b;
    EXPECT_NEAR(off[0], x, 1e-5f) << k;
    EXPECT_NEAR(off[1], y, 1e-5f) << k;
  }
  off[0] = 3.0f;  // wherever the last move leaves it, the clean-up puts it at (0, 0)
  for (int i = 0; i < 3; i++) ProcSchedule();
  EXPECT_EQ(ProcFindById(GAME_CAM_SHAKE_ID), nullptr);
  EXPECT_EQ(off[0], 0.0f);
  EXPECT_EQ(off[1], 0.0f);
}

}  // namespace
