// Particle and destructable actions: the effect group's emitters launched, aged and killed; the
// destructable's templates, stage passes and model swaps with their collision, keep, splash
// zones, the receiver's damage event, and a destroyed piece counted once.
#include "act_fixture.h"
#include "objects/disp.h"

namespace {

using namespace objtest;

class ActDestruct : public ActTest {
 protected:
  void SetUp() override {
    ActTest::SetUp();
    gAct.templates = {{"default.HITS", "3"}, {"default.HITFX", "spark"}, {"default.DMGFX", "crack"},
                      {"default.DIEFX", "boom"}};
    gDamage.clear();
    ObjHooks h = {};
    h.particleEmitterUpdate = [](PartEmitter* e, float ms) {
      Note("age " + std::string(e->name) + " " + F(ms));
      return 0;
    };
    ObjSetHooks(&h);
  }

 public:
  // A model whose text names its collision.
  Res* Model(const char* name, const char* text = nullptr) {
    D3Data* d = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    d->optionText = text;
    return Keep(pay.D3Res(name, d));
  }
  // A plain destructable at the origin made from "crate_s1", with the program's extra lines.
  ObjDisp* Crate(const std::string& extra = "") {
    ObjDisp* d = Disp();
    snprintf(d->h.name, sizeof d->h.name, "crate");
    d->h.res = Model("crate_s1");
    ObjBuildRenderData(d);
    Vel(&d->h.o, {0, 0, 0}, {0, 0, 0});
    ctx = Start(&d->h.o, extra + "INIT\nMSLEEP 0\n", "Destructable");
    Frame();
    return d;
  }
  SM_DestructSM_Params* Params() { return P<SM_DestructSM_Params>(ctx); }
  static void Shoot(Obj* target, int weapon, Obj* hitObj = nullptr) {
    GunHitRecord hit = {};
    hit.weapon = weapon;
    hit.point[0] = 1;
    hit.direction[0] = 4;
    hit.object = hitObj ? hitObj : target;
    ObjDoEventActions(target, "shot", &hit);
  }
  static void Grenade(Obj* target, float x, Obj* struck = nullptr) {
    GunHitRecord hit = {};
    hit.point[0] = x;
    hit.object = struck;
    ObjDoEventActions(target, "grenade", &hit);
  }
  static std::string ModelOf(ObjDisp* d) { return d->h.res ? d->h.res->name : "<none>"; }

  ObjExeContext* ctx = nullptr;
  static inline std::vector<SM_DamageEvent> gDamage;
};

TEST_F(ActDestruct, ParticleActionsDriveTheOwnersEmitters) {
  auto* g = Kid<ObjFxGroup>(nullptr, OBJ_FXGROUP, OBJA_KIDS);
  snprintf(g->h.name, sizeof g->h.name, "fx");
  for (const char* n : {"e1", "e2"}) {
    ObjPartEmitter* e = ExecTest::Emitter(n, &g->h.o);
    snprintf(e->e.name, sizeof e->e.name, "%s", n);
  }
  Start(&g->h.o, "LAUNCH_PARTICLES\nAGE_PARTICLES 250\nKILL_PARTICLES\nMSLEEP 0\n", "FXGroups");
  Frame();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"launch fx", "age e1 250", "age e2 250"}));
  EXPECT_EQ(ObjFindKid(&g->h.o, OBJ_PARTEMITTER), nullptr);  // swept
}

TEST_F(ActDestruct, InitFindsThePiecesTheTemplateAndTheReceiver) {
  ObjDisp* hud = Disp();
  snprintf(hud->h.name, sizeof hud->h.name, "HUD");
  ObjDisp* d = Crate("SMPARAM receiverName hud\n");
  SM_DestructSM_Params* p = Params();
  EXPECT_STREQ(p->baseName, "crate");
  EXPECT_EQ(p->pieceCount, 1);
  EXPECT_STREQ(p->pieceNames[0], "crate_s1");
  EXPECT_STREQ(p->templateName, "default");
  EXPECT_EQ(p->hitsPerStage[0], 3.0f);
  EXPECT_STREQ(p->hitFx, "spark");
  EXPECT_STREQ(p->dieFx, "boom");
  EXPECT_EQ(p->receiverId, hud->h.o.oid);
  EXPECT_TRUE(ctx->ctxFlags & SMCTX_KEEP_AFTER_END);
  Frames(3);
  EXPECT_FALSE(Gone(ctx->h.o.oid));
  EXPECT_NE(sm_find_event_action(&ctx->sm, "shot"), nullptr);
  EXPECT_EQ(ModelOf(d), "crate_s1");
  // A part group: one piece a part.
  ObjDisp* g = PartGroup("cart", {0, 0, 0}, {"wheel", "axle"});
  g->h.res = Model("cart_s1");
  ObjExeContext* gc = Start(&g->h.o, "INIT\nMSLEEP 0\n", "Destructable");
  Frame();
  SM_DestructSM_Params* gp = P<SM_DestructSM_Params>(gc);
  EXPECT_EQ(gp->pieceCount, 2);
  EXPECT_STREQ(gp->pieceNames[1], "axle");
  // A missing owner model: -1, nothing found.
  ObjExeContext* bad = Start(NamedOwner("nodisp"), "MSLEEP 0\n", "Destructable");
  EXPECT_EQ(Call(bad, "INIT"), -1);
}

TEST_F(ActDestruct, HitsPassStagesAndSwapTheModelWithItsCollision) {
  Model("crate_s2", "colname=crate_col2");
  Model("crate_s4");
  Keep(pay.ColRes("crate_col2", COL_KIND_RIGID, {}));
  ObjDisp* d = Crate();
  Shoot(&d->h.o, 1);
  Shoot(&d->h.o, 1);
  EXPECT_EQ(ModelOf(d), "crate_s1");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fxhit spark 2,0,0 linked", "fxhit spark 2,0,0 linked"}));
  Shoot(&d->h.o, 1);  // the third: one stage
  EXPECT_EQ(ModelOf(d), "crate_s2");
  EXPECT_TRUE(Called("fxhit crack 2,0,0 linked"));
  auto* col = reinterpret_cast<ObjColr*>(ObjFindColr(&d->h.o));
  ASSERT_NE(col, nullptr);
  EXPECT_STREQ(col->h.res->name, "crate_col2");
  EXPECT_TRUE(d->dispFlags & DISPF_RIGID_COLLIDE);
  // 7 at once: two stages, 1 kept. Stage 3's model is missing, so stage 2's last existing one
  // between old and new is taken ("crate_s4" is stage 3 + 1).
  gAct.damage[4] = 7;
  Shoot(&d->h.o, 4);
  SM_DestructSM_Params* p = Params();
  EXPECT_EQ(p->stage[0], 3);
  EXPECT_EQ(p->damage[0], 1.0f);
  EXPECT_EQ(p->totalDamage, 10.0f);
  EXPECT_EQ(ModelOf(d), "crate_s4");
  // No model for the next stage: destroyed, and the owner with its last piece.
  gAct.calls.clear();
  gAct.damage[4] = 2;
  Shoot(&d->h.o, 4);
  EXPECT_EQ(p->destroyedCount, 1);
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fxhit boom 2,0,0"}));
}

TEST_F(ActDestruct, KeepSurvivesEveryPieceAndAZeroHitsPieceNeverChanges) {
  ObjDisp* d = Crate("SMPARAM keep 1\n");
  for (int i = 0; i < 9; i++) Shoot(&d->h.o, 1);
  EXPECT_FALSE(d->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(Params()->stage[0], 3);
  EXPECT_EQ(Params()->destroyedCount, 0);
  gAct.templates["default.HITS"] = "0";
  ObjDisp* z = Crate();
  for (int i = 0; i < 5; i++) Shoot(&z->h.o, 1);
  EXPECT_EQ(Params()->stage[0], 0);
  EXPECT_EQ(Params()->damage[0], 5.0f);
  EXPECT_FALSE(z->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(ActDestruct, GrenadesDealByZoneOrFullyOnTheObjectStruck) {
  gAct.conf = {{"GRENADE_MAX_DAMAGE_ZONE", "1.5"}, {"GRENADE_DAMAGE_2_ZONE", "4"}, {"GRENADE_MAX_DAM_HITS", "2"},
               {"GRENADE_DAM_2_HITS", "0.5"}};
  gAct.templates["default.HITS"] = "100";
  ObjDisp* d = Crate();
  Grenade(&d->h.o, 2);
  EXPECT_EQ(Params()->damage[0], 0.5f);
  Grenade(&d->h.o, 2, &d->h.o);
  EXPECT_EQ(Params()->damage[0], 2.5f);
  Grenade(&d->h.o, 1);
  EXPECT_EQ(Params()->damage[0], 4.5f);
  Grenade(&d->h.o, 5);  // beyond the second zone: nothing
  EXPECT_EQ(Params()->damage[0], 4.5f);
  EXPECT_EQ(Params()->totalDamage, 0.0f);  // splash damage is not projectile damage
}

// SPLASH_DAM advances every piece: a piece destroyed once stays destroyed and counted once, so the
// owner lives while another piece is whole.
TEST_F(ActDestruct, ADestroyedPieceCountsOnce) {
  ObjDisp* g = PartGroup("cart", {0, 0, 0}, {"wheel", "axle"});
  g->h.res = Model("cart_s1");
  gAct.templates["default.HITS"] = "1";
  ctx = Start(&g->h.o, "INIT\nSET_PARAM hitsPerStage[1],5\nMSLEEP 0\n", "Destructable");
  Frame();
  SM_DestructSM_Params* p = Params();
  ASSERT_EQ(p->pieceCount, 2);
  ASSERT_EQ(p->hitsPerStage[1], 5.0f);
  for (int i = 0; i < 3; i++) Grenade(&g->h.o, 0);
  EXPECT_EQ(p->destroyedCount, 1);
  EXPECT_FALSE(g->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(p->damage[1], 3.0f);
  Grenade(&g->h.o, 0);
  Grenade(&g->h.o, 0);  // the axle's fifth: destroyed, the last whole piece
  EXPECT_EQ(p->destroyedCount, 2);
  EXPECT_TRUE(g->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(ActDestruct, TheReceiverGetsTheDamageEvent) {
  ObjDisp* hud = Disp();
  snprintf(hud->h.name, sizeof hud->h.name, "hud");
  Program("ears", "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION hurt SETTRIGGER hurt\n");
  RunProgram(&hud->h.o, "ears");
  ObjDisp* d = Crate("SMPARAM receiverName hud\nSMPARAM damageEvent hurt\n");
  Shoot(&d->h.o, 1);
  EXPECT_TRUE(gAct.fired["hurt"]);
  gAct.fired.clear();
  Grenade(&d->h.o, 0);
  EXPECT_TRUE(gAct.fired["hurt"]);
}

TEST_F(ActDestruct, SetDamSetsAStageDirectly) {
  Model("crate_s3");
  ObjDisp* d = Crate();
  ObjExeContext* c = ctx;
  SM_Destruct_SetDam_Params a = {"crate_s1", 3};
  EXPECT_EQ(Call(c, "SETDAM", &a), SM_NEXT);
  EXPECT_EQ(Params()->stage[0], 2);
  EXPECT_EQ(ModelOf(d), "crate_s3");
  a.stage = 2;  // already past
  Call(c, "SETDAM", &a);
  EXPECT_EQ(Params()->stage[0], 2);
  a.stage = 9;  // no model: destroyed
  Call(c, "SETDAM", &a);
  EXPECT_EQ(Params()->destroyedCount, 1);
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_KILLED);
  EXPECT_EQ(Call(c, "SETDAM", nullptr), -1);
}

}  // namespace
