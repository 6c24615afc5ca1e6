// Scene-dispatch actions: loads and their failures, post effects, the camera move, light groups,
// the global ambient light, the gun lights and their per-frame callback, the reticles, the
// letterbox and the scene switches handed to the layers above.
#include <algorithm>

#include "act_fixture.h"

namespace {

using namespace objtest;

// Every test starts with a context of class CoreSceneDispatch whose own program merely sleeps.
// Call then runs single actions on that context, so results and side effects come from the action
// under test.
class ActScene : public ActTest {
 protected:
  void SetUp() override {
    ActTest::SetUp();
    ctx = Start(NamedOwner("scene"), "MSLEEP 0\n", "CoreSceneDispatch");
  }

 public:
  // Slot 0 of the record holds group 202, and group n sits in slot n + 1: group 0 is slot 1, group
  // 3 is slot 4. Nothing checks the range.
  static N2* Group(int n) { return ObjGetWorldRecord()->lightGroup[n == 202 ? 0 : n + 1]; }
  static ObjLit* Light(int group, const char* name) {
    auto* l = Kid<ObjLit>(nullptr, OBJ_LIT, OBJA_KIDS);
    // Kid has already linked the light into a list, and a node can be in one list at a time, so it
    // is taken out before it joins the group. Appending keeps the order of the calls, which the
    // swap test relies on.
    NodeListRemove(&l->h.o.lnk);
    NodeListAppend(Group(group), &l->h.o.lnk);
    snprintf(l->h.name, sizeof l->h.name, "%s", name);
    return l;
  }
  static ObjLit* Find(int group, const char* name) {
    return ObjFindLightChild(reinterpret_cast<Obj*>(Group(group) + 1), name);
  }
  ObjExeContext* ctx = nullptr;
};

TEST_F(ActScene, LoadsGiveMinusTwoWhenTheyFail) {
  SM_Name n = {"level1"};
  for (const char* a : {"LOAD", "ADD", "LOADSHADER", "RUNCF"}) {
    gAct.loadResult = -1;
    EXPECT_EQ(Call(ctx, a, &n), -2) << a;
    gAct.loadResult = 0;
    EXPECT_EQ(Call(ctx, a, &n), SM_NEXT) << a;
    EXPECT_EQ(Call(ctx, a, nullptr), -1) << a;
  }
  // Two, because the call that was made to fail reached the loader as well; the one without
  // arguments returned -1 before it.
  EXPECT_EQ(Count("load level1"), 2);
  EXPECT_EQ(Count("runcf level1"), 2);
  EXPECT_EQ(Call(ctx, "CREATE"), -1);
  SM_Create_Params c = {"x"};
  EXPECT_EQ(Call(ctx, "CREATE", &c), SM_NEXT);
}

TEST_F(ActScene, InitTheSwitchesAndTheGunSettings) {
  ObjSetFrameClock(16, 5000);
  EXPECT_EQ(Call(ctx, "INIT"), SM_NEXT);
  EXPECT_EQ(P<SM_Scene_Params>(ctx)->timerStart, 5000u);
  Call(ctx, "SCENELIGHTS_OFF");
  Call(ctx, "SCENELIGHTS_ON");
  SM_Cam_GMotion_Params m = {{1, 2, 3, 4}};
  Call(ctx, "CAM_GMOTION", &m);
  int group = 7;
  Call(ctx, "SET_PROJ_LGROUP", &group);
  SM_PostFx_Params fx = {"RESTORE", 0.5f};
  Call(ctx, "POSTFX", &fx);
  fx = {"flash1", 0.25f};
  Call(ctx, "POSTFX", &fx);
  // The value handed on for the scene lights is inverted: OFF passes 1 and ON passes 0. The preset
  // RESTORE arrives as the base effect, while other names pass through unchanged.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"scenehook", "scenelights 1", "scenelights 0", "cammotion 1,4",
                                               "projlgroup 7", "postfx base 0.5", "postfx flash1 0.25"}));
}

TEST_F(ActScene, SwapLightGroupsExchangesMembersInOrder) {
  ObjLit* a = Light(0, "a");
  ObjLit* b = Light(0, "b");
  ObjLit* g = Light(202, "g");
  Light(3, "c");
  // Three cases: a group with itself, two real groups, and a number past the last group, which
  // must leave group 0 as it was.
  SM_intAB same = {3, 3}, swap = {202, 0}, out = {203, 0};
  Call(ctx, "SWAP_LIGHTGROUPS", &same);
  EXPECT_EQ(Names(Group(3)), (std::vector<std::string>{"c"}));
  Call(ctx, "SWAP_LIGHTGROUPS", &swap);
  EXPECT_EQ(Names(Group(202)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Names(Group(0)), (std::vector<std::string>{"g"}));
  Call(ctx, "SWAP_LIGHTGROUPS", &out);
  EXPECT_EQ(Names(Group(0)), (std::vector<std::string>{"g"}));
  (void)a, (void)b, (void)g;
  Call(ctx, "WIPE_LIGHTS");
  // After the swap a is in group 202 and g in group 0, so the two checks cover both groups. The
  // objects can still be read because a kill only marks them at first.
  EXPECT_TRUE(a->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_TRUE(g->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(ActScene, TheGlobalAmbientLightIsMadeOnceAndReused) {
  SM_GlobalAmbient_Params on = {1, 0.1f, 0.2f, 0.3f, 2}, off = {0, 1, 1, 1, 1};
  Call(ctx, "GLOBAL_AMBIENT", &on);
  ObjLit* l = Find(202, "gambient");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->lightType, 1);
  EXPECT_EQ(l->colour[2], 0.3f);
  EXPECT_EQ(l->intensity, 2.0f);
  EXPECT_FALSE(l->litFlags & 0x4);
  Call(ctx, "GLOBAL_AMBIENT", &off);
  // Switching off sets bit 0x4 on the existing light. The same pointer and a single name in the
  // group show that no second light was made.
  EXPECT_EQ(Find(202, "gambient"), l);
  EXPECT_EQ(Names(Group(202)), (std::vector<std::string>{"gambient"}));
  EXPECT_TRUE(l->litFlags & 0x4);
}

TEST_F(ActScene, GunLightsFollowThePlayersAim) {
  SM_GunLightsOn_Params a = {1, 0.5f, 0.25f, 3, {0.9f, 0.8f}, {0.1f, 0.01f}, 5};
  Call(ctx, "GUNLIGHTS_ON", &a);
  Call(ctx, "GUNLIGHTS_ON", &a);  // the lights and their callbacks are not made twice
  // The list order is part of the check: each partner stands right before its light, and player
  // 2's pair before player 1's.
  EXPECT_EQ(Names(Group(202)), (std::vector<std::string>{"p2_gl_sp", "p2_gl", "p1_gl_sp", "p1_gl"}));
  ObjLit* p1 = Find(202, "p1_gl");
  ObjLit* sp = Find(202, "p1_gl_sp");
  EXPECT_EQ(p1->lightType, 4);
  EXPECT_EQ(p1->partnerId, sp->h.o.oid);
  EXPECT_EQ(p1->cone[1], 0.8f);
  // The light's attenuation has one more leading place than the argument: index 2 receives the
  // argument's second value, 0.01.
  EXPECT_EQ(p1->attenuation[2], 0.01f);
  EXPECT_EQ(sp->intensity, 5.0f);
  EXPECT_EQ(sp->litFlags, 0x4u);
  EXPECT_EQ(Names(ObjKids(&p1->h.o)), (std::vector<std::string>{"update"}));
  Frame();
  EXPECT_TRUE(p1->litFlags & 0x4);  // player 1 is not in the game
  // The array counts players from 0, so entry 0 is player 1.
  gAct.playing[0] = true;
  Frame();
  EXPECT_FALSE(p1->litFlags & 0x4);
  // The aim (10, 20) unprojected at the depths 0.01 and 1 (the stand-in scales depth by 100).
  EXPECT_TRUE(Near3(p1->position, {10, 20, 1}));
  // The direction is the far point minus the near one and is not normalised: depths 1 and 100
  // leave 99, and the equal x and y cancel.
  EXPECT_TRUE(Near3(p1->direction, {0, 0, 99}));
  Call(ctx, "GUNLIGHTS_OFF");
  Frame();
  // The shots' light is switched with the gun lights.
  EXPECT_EQ(std::count(gAct.calls.begin(), gAct.calls.end(), "shotlight 1"), 2);
  EXPECT_EQ(std::count(gAct.calls.begin(), gAct.calls.end(), "shotlight 0"), 1);
  EXPECT_EQ(Find(202, "p1_gl"), nullptr);
  EXPECT_EQ(Find(202, "p2_gl_sp"), nullptr);
}

TEST_F(ActScene, MountedGunsForThePlayersInTheGame) {
  ObjDisp* reticle = Disp();
  gUtil.created = &reticle->h.o;
  gAct.playing[1] = true;
  Call(ctx, "MOUNTEDGUNS_ON");
  EXPECT_EQ(gUtil.calls, (std::vector<std::string>{"create(p2_turret_ret .f=d2 .shader=shader1 .v .nsr .blend .la)"}));
  auto* cb = reinterpret_cast<SmPlayerCallback*>(ObjFindKid(&reticle->h.o, OBJ_FUNC));
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->player, 2);
  Call(ctx, "MOUNTEDGUNS_OFF");
  // OFF kills the reticles of both players, though only player 2 is in the game here.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"exec kill(p1_turret_ret)", "exec kill(p2_turret_ret)",
                                               "exec kill(p1_htskr_ret)", "exec kill(p2_htskr_ret)"}));
}

TEST_F(ActScene, TheLetterboxBarsGoBehind) {
  ObjDisp* bar = Disp();
  ObjVel* v = Vel(&bar->h.o, {0, 0, 0}, {1, 2, 3});
  gUtil.created = &bar->h.o;
  EXPECT_EQ(Call(ctx, "LETTERBOX"), SM_NEXT);
  // The old bars must go first: the pattern blackbar* would match the new ones too.
  EXPECT_EQ(gUtil.calls, (std::vector<std::string>{"kill(blackbar*)", "create(blackbar1 .v .f=d2 .la)",
                                                   "create(blackbar2 .v .f=d2 .la)"}));
  // Only the depth is replaced; x keeps the 1 it was given above.
  EXPECT_EQ(v->translation[2], -50.0f);
  EXPECT_EQ(v->translation[0], 1.0f);
}

TEST_F(ActScene, MoveCameraMovesTheFirstCamera) {
  EXPECT_EQ(Call(ctx, "MOVE_CAMERA", nullptr), -1);
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());  // the world's standing camera
  ASSERT_NE(cam, nullptr);
  cam->camFlags |= CAMF_FIXED;
  cam->position[0] = 1;
  SM_MoveCamera_Params none = {};
  EXPECT_EQ(Call(ctx, "MOVE_CAMERA", &none), SM_NEXT);  // nothing to move: done
  // The duration of 4 ticks is 64 ms at 16 ms a tick. The move begins with 0 ms in frame 1, so
  // frame 4 stands at 48 ms, still between 1 and 5, and frame 5 reaches the end.
  Start(NamedOwner("mover"), "// first\nMOVE_CAMERA 1,5,0,0,4,0,2,0,0,0,0,0,0,0\nSETTRIGGER there\nMSLEEP 0\n",
        "CoreSceneDispatch");
  Frames(4);
  EXPECT_FALSE(gAct.fired["there"]);
  EXPECT_GT(cam->position[0], 1.0f);
  EXPECT_LT(cam->position[0], 5.0f);
  Frame();  // 64 ms
  EXPECT_EQ(cam->position[0], 5.0f);
  EXPECT_TRUE(gAct.fired["there"]);
}

}  // namespace
