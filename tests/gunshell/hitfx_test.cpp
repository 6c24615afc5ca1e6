// The hit handlers over real state machines: what each tells the object hit and with which
// record, the impact effect chosen by scenery templates, splash damage that spares the struck
// vehicle, ground hits, the sticky bomb, the fault of a wrong event and the gun pop.
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/cryptstream.h"
#include "objects/col.h"
#include "objects/payload.h"
#include "objects/sm.h"
#include "shell_fixture.h"
#include "sm_setup.h"

namespace shelltest {
namespace {

struct Heard {
  uint32_t oid;
  std::string event;
  const void* data;
};
std::vector<Heard> gHeard;

Obj* OwnerObj(SM_Instance* inst) {
  N2* owner = ObjFindParent(&SmContextOf(inst)->h.o.lnk);
  return owner && owner->type == N2_OBJ ? reinterpret_cast<Obj*>(owner) : nullptr;
}
template <int N>
int Note(SM_Instance* inst, void*, void*, uns32*) {
  static const char* const kEvents[] = {"shot", "grenade", "missile", "sbomb", "splashDam"};
  Obj* o = OwnerObj(inst);
  gHeard.push_back({o ? o->oid : 0, kEvents[N], inst->eventData});
  return SM_NEXT;
}
const SM_ActionDef kActions[] = {
    {910, "HEARSHOT", "", 0, 0, Note<0>}, {911, "HEARGRENADE", "", 0, 0, Note<1>},
    {912, "HEARMISSILE", "", 0, 0, Note<2>}, {913, "HEARSBOMB", "", 0, 0, Note<3>},
    {914, "HEARSPLASH", "", 0, 0, Note<4>},
};
const char kListener[] =
    "STATEMACHINE GeneralPurpose\nMSLEEP 0\nEVENTACTION shot HEARSHOT\nEVENTACTION grenade HEARGRENADE\n"
    "EVENTACTION missile HEARMISSILE\nEVENTACTION sbomb HEARSBOMB\nEVENTACTION splashDam HEARSPLASH\n";

class Hits : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SmSetResHooks(nullptr);
    SmSetActionTable(SM_TABLE_GP, kActions, 5);
    gunsmtest::WriteSmFiles(root);
    gunsmtest::WriteProgram("listener", kListener);
    ASSERT_EQ(SmInit(), 0);
    gHeard.clear();
  }
  void TearDown() override {
    ObjClose();
    SmClose();
    SmSetActionTable(SM_TABLE_GP, nullptr, 0);
    SmSetResHooks(nullptr);
    ShellTest::TearDown();
  }

 public:
  static void Listen(Obj* o) { ASSERT_EQ(ObjRunProgram(nullptr, o, "listener", nullptr, nullptr), 0); }
  // A shot of player 1 whose probe has hit `what` at point.
  static ObjCola* HitOn(Obj* what, std::array<float, 3> point, ObjColaHitFn handler, int kind = GUN_DAMAGE_GUN) {
    Obj* shot = MakeDisp("p2b3d", {0, 0, 0});
    ObjCola* p = nullptr;
    EXPECT_EQ(GunAttachProbe(shot, 1, kind, handler, VelOf(shot), &p), 0);
    p->probeFlags |= COLAF_HIT;
    p->hitObj = what;
    memcpy(p->hitPoint, point.data(), sizeof p->hitPoint);
    p->hitNormal[1] = 1;
    return p;
  }
  // A scenery collision object whose resource's option text is text.
  Obj* Scenery(const char* text) {
    col_ = ColData{};
    col_.optionText = text;
    res_ = Res{};
    res_.data = &col_;
    ObjColr* c = nullptr;
    EXPECT_EQ(ObjAllocT(&c, OBJ_COLR, OBJA_ROOT), 0);
    c->h.res = &res_;
    return &c->h.o;
  }
  ColData col_{};
  Res res_{};
};

TEST_F(Hits, AHitIsHandledOnceWithTheRecordFilledFromTheProbe) {
  Obj* target = MakeDisp("target", {0, 0, -30});
  Listen(target);
  ObjCola* p = HitOn(target, {1, 2, -30}, HitFxProj);
  ObjColaPreFrame(&p->h.o);
  ObjColaPreFrame(&p->h.o);  // killed by the first: not called again
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].oid, target->oid);
  EXPECT_EQ(gHeard[0].event, "shot");
  auto* rec = static_cast<const GunHitRecord*>(gHeard[0].data);
  ASSERT_EQ(rec, &GunHitRecords[1]);
  EXPECT_EQ(rec->object, target);
  EXPECT_EQ(rec->weapon, GUN_DAMAGE_GUN);
  EXPECT_EQ(rec->tag, 1);
  EXPECT_FLOAT_EQ(rec->point[1], 2.0f);
  EXPECT_TRUE(p->h.o.lnk.flags & OBJF_KILLED);
  // A wrong event is a fault and leaves the probe.
  ObjCola* q = HitOn(target, {0, 0, 0}, HitFxProj);
  EXPECT_EQ(HitFxProj(1, q), HITFX_FAULT_EVENT);
  EXPECT_EQ(HitFxGrenade(0x100, q), HITFX_FAULT_EVENT);
  EXPECT_FALSE(q->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(Hits, SceneryTemplatesPickTheImpactAndFallBack) {
  Templates("wall.HITFX.proj=fxWallProj\nbrick.HITFX=fxBrick\n");
  struct Row {
    const char* option;
    ObjColaHitFn handler;
    const char* effect;  // null: none launched
  };
  for (Row r : {Row{"hitfx=wall", HitFxProj, "rvel fxWallProj"}, Row{"hitfx=wall", HitFxMgun, "rvel shot"},
                Row{"hitfx=brick", HitFxTurret, "rvel fxBrick"}, Row{"hitfx=glass", HitFxProj, "rvel shot"},
                Row{"type(gnd)", HitFxProj, nullptr}}) {
    gCalls.effects.clear();
    Obj* wall = Scenery(r.option);
    ObjCola* p = HitOn(wall, {0, 0, -5}, r.handler);
    EXPECT_EQ(r.handler(COLA_CALLBACK_HIT, p), 0);
    if (r.effect) {
      EXPECT_EQ(gCalls.effects, std::vector<std::string>{r.effect}) << r.option;
    } else {
      EXPECT_TRUE(gCalls.effects.empty()) << r.option;
    }
    ObjKill(wall);
  }
}

TEST_F(Hits, AGroundHitTellsNobodyAndBurstsAsOnScenery) {
  Obj* near = MakeDisp("near", {0, 0, -10});
  Listen(near);
  ObjCola* p = HitOn(nullptr, {0, 0, -10}, HitFxProj);
  EXPECT_EQ(HitFxProj(COLA_CALLBACK_HIT, p), 0);
  EXPECT_TRUE(gHeard.empty());
  EXPECT_TRUE(gCalls.effects.empty());
  ObjCola* g = HitOn(nullptr, {0, 0, -10}, HitFxGrenade, GUN_DAMAGE_GRENADE);
  EXPECT_EQ(HitFxGrenade(COLA_CALLBACK_HIT, g), 0);
  EXPECT_EQ(gCalls.effects, std::vector<std::string>{"at fxgGrenadeBG"});
  EXPECT_TRUE(g->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(Hits, AGrenadeOnAVehiclesPartSplashesTheOthersButNotTheVehicle) {
  std::vector<Obj*> parts;
  Obj* vehicle = Vehicle("truck", {0, 0, -40}, {{2, 0, 0}}, &parts);
  Obj* crate = Vehicle("crate", {5, 0, -40}, {{0, 0, 0}});
  Obj* far = Vehicle("far", {100, 0, -40}, {{0, 0, 0}});
  for (Obj* o : {vehicle, crate, far}) Listen(o);
  ObjCola* p = HitOn(parts[0], {2, 0, -40}, HitFxGrenade, GUN_DAMAGE_GRENADE);
  EXPECT_EQ(HitFxGrenade(COLA_CALLBACK_HIT, p), 0);
  std::vector<std::pair<uint32_t, std::string>> heard;
  for (const Heard& h : gHeard) heard.push_back({h.oid, h.event});
  // The hit part's vehicle hears the grenade and no splash; the crate near it hears the splash.
  EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, std::string>>{{vehicle->oid, "grenade"},
                                                                  {crate->oid, "splashDam"}}));
  ASSERT_EQ(gHeard.size(), 2u);
  auto* ex = static_cast<const GunExplosionRecord*>(gHeard[1].data);
  EXPECT_EQ(ex, &GunSplashRecord[1]);
  EXPECT_EQ(ex->kind, GUN_EXPLOSION_GRENADE);
  EXPECT_EQ(ex->hit->object, parts[0]);
  EXPECT_FLOAT_EQ(ex->point[0], 2.0f);
  EXPECT_EQ(gCalls.effects, std::vector<std::string>{"at fxgGrenade"});

  // A missile on scenery splashes everything near with the missile's amount.
  gHeard.clear();
  Obj* wall = Scenery("hitfx=wall");
  ObjCola* m = HitOn(wall, {0, 0, -40}, HitFxMissile, GUN_DAMAGE_MISSILE);
  Obj* missile = reinterpret_cast<Obj*>(ObjGetParent(&m->h.o.lnk));
  EXPECT_EQ(HitFxMissile(COLA_CALLBACK_HIT, m), 0);
  int splashes = 0;
  for (const Heard& h : gHeard) splashes += h.event == "splashDam";
  EXPECT_EQ(splashes, 2);
  EXPECT_EQ(GunSplashRecord[1].kind, GUN_EXPLOSION_MISSILE);
  EXPECT_TRUE(missile->lnk.flags & OBJF_KILLED);  // the missile goes with its hit
}

TEST_F(Hits, AMissileFarFromTheCameraShowsTheLargeEffect) {
  Config("MISSILEHIT_LG_DIST=50\n");
  for (float z : {-30.0f, -80.0f}) {
    gCalls.effects.clear();
    Obj* target = MakeDisp("target", {0, 0, z});
    ObjCola* p = HitOn(target, {0, 0, z}, HitFxMissile, GUN_DAMAGE_MISSILE);
    EXPECT_EQ(HitFxMissile(COLA_CALLBACK_HIT, p), 0);
    ASSERT_FALSE(gCalls.effects.empty());
    EXPECT_EQ(gCalls.effects[0], z < -50 ? "at fxgMissileHitLg" : "at fxgMissileHit") << z;
  }
}

TEST_F(Hits, AStickyBombSticksToTheOwnerOfThePartItHits) {
  std::vector<Obj*> parts;
  Obj* vehicle = Vehicle("truck", {0, 0, -40}, {{2, 0, 0}}, &parts);
  Listen(vehicle);
  ObjCola* p = HitOn(parts[0], {2, 1, -40}, HitFxStickyBomb, GUN_DAMAGE_GRENADE);
  Obj* bomb = reinterpret_cast<Obj*>(ObjGetParent(&p->h.o.lnk));
  VelOf(bomb)->velocity[2] = -0.5f;
  EXPECT_EQ(HitFxStickyBomb(COLA_CALLBACK_HIT, p), 0);
  auto* a = reinterpret_cast<ObjAttachment*>(ObjFindAttachment(bomb));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->targetId, vehicle->oid);
  EXPECT_TRUE(a->attachFlags & ATTACHF_KILL_OWNER);
  EXPECT_FLOAT_EQ(VelOf(bomb)->velocity[2], 0.0f);
  ObjVel* at = VelOf(&a->h.o);
  ASSERT_NE(at, nullptr);
  EXPECT_FLOAT_EQ(at->translation[0], 2.0f);
  EXPECT_FLOAT_EQ(at->translation[1], 1.0f);
  EXPECT_TRUE(p->h.o.lnk.flags & OBJF_KILLED);
}

TEST_F(Hits, TheGunPopLandsUnderItsMoverAndAFlatMoverPopsBelowItself) {
  struct Row {
    std::array<float, 3> pos, vel;
    float x, z;
  };
  for (Row r : {Row{{4, 10, 6}, {1, -2, 3}, 9, 21}, Row{{4, 10, 6}, {1, 0, 3}, 4, 6}}) {
    gCalls.made.clear();
    Obj* thing = MakeDisp("thing", r.pos);
    memcpy(VelOf(thing)->velocity, r.vel.data(), sizeof(float) * 3);
    ObjSeq* seq = nullptr;
    ASSERT_EQ(ObjAllocT(&seq, OBJ_SEQ, OBJA_UNLINKED), 0);
    NodeListAppend(ObjKids(thing), &seq->h.o.lnk);
    EXPECT_EQ(GunPop(&seq->h.o), 0);
    ASSERT_EQ(gCalls.made.size(), 4u);  // the pop and three bits
    ObjVel* v = VelOf(gCalls.made[0]);
    EXPECT_FLOAT_EQ(v->translation[0], r.x);
    EXPECT_FLOAT_EQ(v->translation[1], 0.0f);
    EXPECT_FLOAT_EQ(v->translation[2], r.z);
    EXPECT_TRUE(std::isfinite(v->translation[0]));
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// "fc(ObjBelowGround $n)" through the command language and the shell's table "gun".
class BelowGround : public ShellTest {
 protected:
  RespCell params[2 + 3];
  void SetUp() override {
    ShellTest::SetUp();
    ObjSetHooks(nullptr);
    RespBlockInit(params, 2 + 3);
    ASSERT_EQ(GunRegisterScriptTable(), 0);
    ASSERT_EQ(GunRegisterScriptTable(), 0);  // once in the tree
  }
  int Run(const char* text) { return respExecStringEx(nullptr, nullptr, params, text, nullptr); }
};

TEST_F(BelowGround, AMissingMoverCountsAsOnTheGroundAndBadIndexesWriteNothing) {
  EXPECT_NE(ResFind(nullptr, "gun", RES_FUNCTABLE, nullptr), nullptr);
  params[2 + 1] = 7;
  EXPECT_EQ(Run("fc(ObjBelowGround $1)"), 0);  // a text run has no object: no mover
  EXPECT_EQ(int32_t(params[2 + 1]), 1);
  params[2 + 2] = 7;
  for (const char* bad : {"fc(ObjBelowGround $3)", "fc(ObjBelowGround 2)", "fc(ObjBelowGround $x)"}) {
    EXPECT_EQ(Run(bad), 0) << bad;
    EXPECT_EQ(int32_t(params[2 + 2]), 7) << bad;
  }
  EXPECT_EQ(Run("fc(ObjBelowGround)"), 0);  // no argument list: not called
  EXPECT_LT(ObjBelowGround(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace shelltest

#include <cstring>
#include <fstream>
#include <sstream>

#include "cmdlang/nbload.h"
#include "core/proc.h"
#include "q7write.h"

namespace shelltest {
namespace {

// The test data: the description the harness's view loads, written by the resource tool's writer
// and loaded into the tree as the game loads its files.
class ShotsData : public ShellTest {
 protected:
  std::vector<uint8_t> bytes_;
  void SetUp() override {
    ShellTest::SetUp();
    ProcInit();
    ASSERT_EQ(NBLoadInit(), 0);
    std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) + "/tests/gunshell/data/shots.q7d");
    std::ostringstream text;
    text << in.rdbuf();
    q7::File file;
    std::string error;
    ASSERT_TRUE(q7::Parse(text.str(), &file, &error)) << error;
    bytes_ = q7::Write(file);
    std::string report;
    EXPECT_EQ(q7::Check(bytes_, &report, false), 0) << report;
    uint32_t id = 0;
    ASSERT_EQ(NBLoadRequestBytes("shots", bytes_.data(), bytes_.size(), nullptr, &id), NBLOAD_QUEUED);
    NBLoadWait(id);
    ASSERT_EQ(NBLoadStatus(id, nullptr), NBLOAD_LOADED);
    NBLoadRelease(id);
    NBLoadStep();
  }
  void TearDown() override {
    NBLoadInit();
    ShellTest::TearDown();
  }
};

TEST_F(ShotsData, ItsWallNamesItsImpactItsDrumLocksAndItsLightsEndWithTheirAnimations) {
  Res* wallRes = ResFind(nullptr, "wall", RES_COL, nullptr);
  ASSERT_NE(wallRes, nullptr);
  ObjColr* wall = nullptr;
  ASSERT_EQ(ObjAllocT(&wall, OBJ_COLR, OBJA_ROOT), 0);
  wall->h.res = wallRes;
  Templates("wall.HITFX.proj=fxWallProj\n");
  ObjCola* p = nullptr;
  Obj* shot = MakeDisp("p1b3d", {0, 0, 0});
  ASSERT_EQ(GunAttachProbe(shot, 0, GUN_DAMAGE_GUN, HitFxProj, VelOf(shot), &p), 0);
  p->hitObj = &wall->h.o;
  EXPECT_EQ(HitFxProj(COLA_CALLBACK_HIT, p), 0);
  EXPECT_EQ(gCalls.effects, std::vector<std::string>{"rvel fxWallProj"});

  Obj* drum = MakeDisp("drum", {0, 0, -20});
  reinterpret_cast<ObjHead*>(drum)->res = ResFind(nullptr, "drum", RES_D2, nullptr);
  Obj* crate = MakeDisp("crate", {0, 0, -20});
  reinterpret_cast<ObjHead*>(crate)->res = ResFind(nullptr, "crate", RES_D2, nullptr);
  EXPECT_EQ(GunIsLockable(drum), 1);
  EXPECT_EQ(GunIsLockable(crate), 0);

  // A hit on the crate lights it with the impact light, which its animation ends.
  ObjCola* q = nullptr;
  Obj* shot2 = MakeDisp("p1b3d", {0, 0, 0});
  ASSERT_EQ(GunAttachProbe(shot2, 0, GUN_DAMAGE_GUN, HitFxProj, VelOf(shot2), &q), 0);
  q->hitObj = crate;
  const float hitPoint[3] = {0.5f, 1, -20}, hitNormal[3] = {0, 0, 1};
  memcpy(q->hitPoint, hitPoint, sizeof hitPoint);
  memcpy(q->hitNormal, hitNormal, sizeof hitNormal);
  EXPECT_EQ(HitFxProj(COLA_CALLBACK_HIT, q), 0);
  ObjLit* light = ObjFindLightChild(crate, "shotlight");
  ASSERT_NE(light, nullptr);
  // It stands over the hit, a little out from the struck face (on the face, a point light would
  // light none of it).
  auto* at = reinterpret_cast<ObjAttachment*>(ObjFindAttachment(&light->h.o));
  ASSERT_NE(at, nullptr);
  ObjVel* place = VelOf(&at->h.o);
  ASSERT_NE(place, nullptr);
  EXPECT_FLOAT_EQ(place->translation[0], 0.5f);
  EXPECT_FLOAT_EQ(place->translation[1], 1.0f);
  EXPECT_GT(place->translation[2], 0.1f);
  EXPECT_LT(place->translation[2], 1.0f);
  auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(&light->h.o));
  ASSERT_NE(ani, nullptr);
  EXPECT_TRUE(ani->aniFlags & ANIF_KILL_OWNER);
  EXPECT_TRUE(reinterpret_cast<ObjDisp*>(crate)->dispFlags & DISPF_LIGHT_ATTACHED);
  EXPECT_EQ(HitFxGrenadeLight(), 0);
}

// The scene places the ground and the wall ("add"), and a shot that flies past the targets
// strikes the wall's polygons; one over its top flies on.
TEST_F(ShotsData, TheScenePlacesItsGroundAndWallAndAShotStrikesTheWall) {
  // The collider the scene placed for a resource, or null.
  auto placed = [](const char* name) -> ObjColr* {
    Res* res = ResFind(nullptr, name, RES_COL, nullptr);
    ObjSetMark("3dz");
    if (!res || ResPlaceObjects(res, RES_PLACE_NOW, nullptr) != 0) return nullptr;
    struct Found {
      Res* res;
      ObjColr* colr;
    } found = {res, nullptr};
    ObjForEach([](Obj* o, void* data) {
      auto* f = static_cast<Found*>(data);
      if (o->lnk.sub == OBJ_COLR && reinterpret_cast<ObjHead*>(o)->res == f->res) f->colr = reinterpret_cast<ObjColr*>(o);
      return 0;
    }, &found, OBJWALK_LEVELS, 0);
    return found.colr;
  };
  EXPECT_NE(placed("ground"), nullptr);
  ObjColr* wall = placed("wall");
  ASSERT_NE(wall, nullptr);
  struct Case {
    float y;
    bool struck;
  } const cases[] = {{3, true}, {0.5f, true}, {7, false}};
  for (const Case& c : cases) {
    Obj* shot = MakeDisp("p1b3d", {0, c.y, 0});
    ObjCola* p = nullptr;
    ASSERT_EQ(GunAttachProbe(shot, 0, GUN_DAMAGE_GUN, HitFxProj, VelOf(shot), &p), 0);
    const float origin[3] = {0, c.y, 0}, direction[3] = {0, 0, -1};
    memcpy(p->origin, origin, sizeof origin);
    memcpy(p->direction, direction, sizeof direction);
    p->length = 40;
    EXPECT_EQ(ObjColrCollide(wall), 0);
    EXPECT_EQ((p->probeFlags & COLAF_HIT) != 0, c.struck) << c.y;
    if (c.struck) {
      EXPECT_EQ(p->hitObj, &wall->h.o) << c.y;
      EXPECT_NEAR(p->hitDistance, 30.0f, 1e-3f) << c.y;
    }
    ObjKill(shot);
  }
}

}  // namespace
}  // namespace shelltest


namespace shelltest {
namespace {

// The test data's parted destructables, made by the command language's create and run by their
// own program: what a shot's probe and a burst's splash do to them.
class Destructables : public ShotsData {
 protected:
  void SetUp() override {
    ShotsData::SetUp();
    ObjHooks h = {};
    h.execStringEx = [](Obj* owner, intptr_t* run, void*, const char* text) {
      return respExecStringEx(owner, run, nullptr, text, nullptr);
    };
    ObjSetHooks(&h);
    SmActionHooks a = {};
    a.gameConf = []() -> const HashTable* { return gZones; };
    SmSetActionHooks(&a);
    gunsmtest::WriteSmFiles(root);
    for (const char* name : {"destructable", "grenadePostFX"}) {
      std::ifstream in(std::string(QUENDLE_TEST_SOURCE_DIR) + "/tests/gunshell/data/programs/" + name + ".txt");
      std::ostringstream text;
      text << in.rdbuf();
      gunsmtest::WriteProgram(name, text.str().c_str());
    }
    SmInstallEngineActions();
    ASSERT_EQ(SmInit(), 0);
    VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_OBJECTS);
    Templates("default.HITS=1\ndefault.DMGFX=fxDamage\ndefault.HITFX=fxSpark\n");
    // The splash zones: everything within 10 takes the kind's whole amount.
    gZones = Table(zones_, "GRENADE_MAX_DAMAGE_ZONE=10\nGRENADE_MAX_DAM_HITS=0.5\n"
                           "MISSILE_MAX_DAMAGE_ZONE=10\nMISSILE_MAX_DAM_HITS=0.25\n");
  }
  void TearDown() override {
    ObjClose();
    SmClose();
    for (int t : {SM_TABLE_GP, SM_TABLE_SCENE, SM_TABLE_PARTICLES, SM_TABLE_DESTRUCT}) SmSetActionTable(t, nullptr, 0);
    HashFree(&zones_);
    gZones = nullptr;
    ShotsData::TearDown();
  }

 public:
  // A destructable of the data standing at x, after the frame that starts its program.
  static Obj* Place(const char* model, float x) {
    char text[96];
    snprintf(text, sizeof text, "create(%s .f=dg .v .e=destructable)", model);
    Obj* made = nullptr;
    EXPECT_EQ(ObjExecString(text, nullptr, &made), 0) << model;
    if (!made) return nullptr;
    if (ObjVel* v = VelOf(made)) v->translation[0] = x;
    return made;
  }
  static SM_DestructSM_Params* Params(Obj* d) {
    auto* ctx = reinterpret_cast<ObjExeContext*>(ObjFindExeContext(d));
    return ctx ? static_cast<SM_DestructSM_Params*>(ctx->sm.params) : nullptr;
  }
  static Obj* Part(Obj* d, const char* name) {
    Obj* parts = ObjFindGrp(d);
    for (N2* n = parts ? ObjKids(parts)->next : nullptr; n && n->type != N2_HEAD; n = n->next)
      if (n->type == N2_OBJ && !(n->flags & OBJF_KILLED) && strcmp(reinterpret_cast<ObjHead*>(n)->name, name) == 0)
        return reinterpret_cast<Obj*>(n);
    return nullptr;
  }
  static void Frame() {
    ObjSetFrameClock(16, GameClockMs + 16);
    ObjExecAll();
    ObjSweep();
  }
  HashTable zones_{};
  static inline const HashTable* gZones;
};

TEST_F(Destructables, AShotsProbeTellsThePartItStruckAndPassesItsStage) {
  Obj* tank = Place("tank_s1", 0);
  ASSERT_NE(tank, nullptr);
  Frame();
  SM_DestructSM_Params* p = Params(tank);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->pieceCount, 2);
  EXPECT_STREQ(p->baseName, "tank");
  EXPECT_STREQ(p->pieceNames[0], "hull");
  EXPECT_STREQ(p->pieceNames[1], "turret");
  Obj* turret = Part(tank, "turret");
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(GunIsLockable(turret), 1);
  Res* firstModel = reinterpret_cast<ObjHead*>(turret)->res;

  // Player 2's shot strikes the turret: the engine calls the probe's handler, which tells the
  // tank with the record filled from the probe; the turret passes its one-hit stage.
  Obj* shot = MakeDisp("p2b3d", {0, 1.3f, 10});
  ObjCola* probe = nullptr;
  ASSERT_EQ(GunAttachProbe(shot, 1, GUN_DAMAGE_GUN, HitFxProj, VelOf(shot), &probe), 0);
  probe->probeFlags |= COLAF_HIT;
  probe->hitObj = turret;
  const float point[3] = {0.2f, 1.3f, 0}, direction[3] = {0, 0, -1};
  memcpy(probe->hitPoint, point, sizeof point);
  memcpy(probe->direction, direction, sizeof direction);
  ObjColaPreFrame(&probe->h.o);
  EXPECT_EQ(p->stage[1], 1);
  EXPECT_EQ(p->stage[0], 0);
  EXPECT_FLOAT_EQ(p->totalDamage, 1.0f);
  Obj* swapped = Part(tank, "turret");
  ASSERT_NE(swapped, nullptr);
  EXPECT_NE(reinterpret_cast<ObjHead*>(swapped)->res, firstModel);  // the second stage's turret
  // The stage's damage effect, not the plain hit's; the impact light on the tank itself.
  EXPECT_EQ(gCalls.effects, std::vector<std::string>{"rvel fxDamage"});
  EXPECT_NE(ObjFindLightChild(tank, "shotlight"), nullptr);
  EXPECT_EQ(GunHitRecords[1].object, turret);
  EXPECT_FLOAT_EQ(GunHitRecords[1].point[0], 0.2f);
  EXPECT_FLOAT_EQ(GunHitRecords[1].direction[2], -1.0f);
  EXPECT_TRUE(probe->h.o.lnk.flags & OBJF_KILLED);
}

// A grenade and a missile each strike the cart's wheel: the cart hears the burst once and no
// splash; the tank beside it takes the splash with the kind's amount (3 or 8) and its zones.
TEST_F(Destructables, ABurstOnThePartOfOneSplashesTheOtherByKind) {
  struct Row {
    ObjColaHitFn handler;
    int damageKind, amount;
    float perHit;  // the kind's MAX_DAM_HITS
  } const rows[] = {{HitFxGrenade, GUN_DAMAGE_GRENADE, GUN_EXPLOSION_GRENADE, 0.5f},
                    {HitFxMissile, GUN_DAMAGE_MISSILE, GUN_EXPLOSION_MISSILE, 0.25f}};
  for (const Row& r : rows) {
    Obj* tank = Place("tank_s1", 4);
    Obj* cart = Place("cart_s1", 0);
    ASSERT_TRUE(tank && cart);
    Frame();
    SM_DestructSM_Params* tp = Params(tank);
    SM_DestructSM_Params* cp = Params(cart);
    ASSERT_TRUE(tp && cp);
    ASSERT_EQ(cp->pieceCount, 2);
    Obj* wheel = Part(cart, "wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(GunIsLockable(wheel), 0);  // the tank's parts lock, the cart's do not
    Obj* shot = MakeDisp("grenproj", {0, 0.2f, 10});
    ObjCola* probe = nullptr;
    ASSERT_EQ(GunAttachProbe(shot, 0, r.damageKind, r.handler, VelOf(shot), &probe), 0);
    probe->probeFlags |= COLAF_HIT;
    probe->hitObj = wheel;
    const float point[3] = {0.1f, 0.2f, 0}, normal[3] = {0, 0, 1};
    memcpy(probe->hitPoint, point, sizeof point);
    memcpy(probe->hitNormal, normal, sizeof normal);
    ObjColaPreFrame(&probe->h.o);
    EXPECT_EQ(GunSplashRecord[0].kind, r.amount);
    EXPECT_FLOAT_EQ(GunSplashRecord[0].point[0], 0.1f);
    EXPECT_EQ(GunSplashRecord[0].hit->object, wheel);
    // Both of the tank's parts took the splash once; the cart only its own burst.
    EXPECT_FLOAT_EQ(tp->damage[0], r.perHit) << r.amount;
    EXPECT_FLOAT_EQ(tp->damage[1], r.perHit) << r.amount;
    EXPECT_FLOAT_EQ(cp->damage[0], r.perHit) << r.amount;
    EXPECT_FLOAT_EQ(cp->damage[1], r.perHit) << r.amount;
    ObjKill(tank);
    ObjKill(cart);
    Frame();
  }
}

}  // namespace
}  // namespace shelltest
