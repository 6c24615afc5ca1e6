// Effects groups launched at points, near objects and on targets, with their sounds recorded, and
// effect planes fed synthetic contacts and probes, with their splash groups recorded.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cmdlang/resp.h"
#include "core/text.h"
#include "objects/anim.h"
#include "objects/col.h"
#include "objects/objects.h"
#include "objects/util.h"
#include "particle_fixture.h"

namespace {

using scenetest::ParticleTest;

// Tests effects groups and effect planes without sound or drawing, by putting recorders where the
// engine would call out. The group tests define emitters and groups, launch them, then look at the
// emitters made below the group and at the sounds in gSounds. The plane tests feed contacts,
// collision parts or moving probes to a plane at height 0, run its update, and read the splashes
// from gSplashes as a string of letters. Both recorders are globals because the callbacks are
// plain functions, so each fixture empties its own in SetUp.
struct Sound {
  std::string name;
  float point[3];
};
std::vector<Sound> gSounds;
int RecordSound(const char* name, const float* point) {
  gSounds.push_back({name, {point[0], point[1], point[2]}});
  return 0;
}

class FxGroupTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    gSounds.clear();
    SceneHooks h = {};
    h.SndPlayAtPoint = RecordSound;
    // Only the sound hook is filled in; the others in the structure stay null.
    SceneSetHooks(&h);
    // The three groups cover the cases: "boom" mixes a scaled emitter, a sound and an emitter that
    // has no definition, "quiet" has a sound alone, and "plain" has a scale of 0.
    Defs(Emitter("spark", "<pos>1 1 1</pos><looping>1</looping><maxParticles>4</maxParticles><ejectionRate>50</ejectionRate>"),
         Group("boom", "<effect><emitter>spark</emitter><scale>2</scale></effect>"
                       "<effect><soundname>bang</soundname></effect>"
                       "<effect><emitter>missing</emitter></effect>") +
             Group("quiet", "<effect><soundname>hiss</soundname></effect>") +
             Group("plain", "<effect><emitter>spark</emitter><scale>0</scale></effect>"));
  }
  // Walks the group's child list until it comes back to the head node. Children that are not
  // emitters, such as the vel, give null and are left out, so an index here is not a child index.
  static std::vector<PartEmitter*> Emitters(Obj* g) {
    std::vector<PartEmitter*> out;
    for (N2* k = ObjKids(g)->next; k && k->type != N2_HEAD; k = k->next)
      if (PartEmitter* e = PartEmitterOf(reinterpret_cast<Obj*>(k))) out.push_back(e);
    return out;
  }
};

TEST_F(FxGroupTest, ASpawnMakesTheMembersEmittersAndPlaysItsSoundsAtThePoint) {
  const float at[3] = {5, 6, 7};
  Obj* g = nullptr;
  ASSERT_EQ(fxgroup_spawn("boom", &g, at, 0), 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->lnk.sub, OBJ_FXGROUP);
  EXPECT_STREQ(reinterpret_cast<ObjHead*>(g)->name, "boom");
  std::vector<PartEmitter*> es = Emitters(g);
  ASSERT_EQ(es.size(), 1u) << "the missing definition is skipped";
  PartEmitter* e = es[0];
  EXPECT_TRUE(e->selfObject->flags & OBJO_INHERIT);
  EXPECT_FLOAT_EQ(e->pos[0], 2) << "scaled by 2; the creation keeps the definition's centre";
  // The point acts through the group's vel child: the emitter's transform starts there.
  EXPECT_FLOAT_EQ(e->transform[0], 5);
  // The previous transform starts at the point too, not at the origin.
  EXPECT_FLOAT_EQ(e->prevTransform[2], 7);
  ASSERT_EQ(gSounds.size(), 1u);
  EXPECT_EQ(gSounds[0].name, "bang");
  EXPECT_FLOAT_EQ(gSounds[0].point[1], 6);

  // A launch with no centre kept moves every emitter's centre to the point.
  Obj* h = nullptr;
  // A null point is accepted here; the emitter then keeps the centre from its definition.
  ASSERT_EQ(fxgroup_spawn("plain", &h, nullptr, 0), 0);
  PartEmitter* plain = Emitters(h)[0];
  EXPECT_FLOAT_EQ(plain->pos[0], 1) << "a scale of 0 leaves the emitter unscaled";
  ASSERT_EQ(fxgroup_launch(h, at, 0), 0);
  // Launching adds a second emitter to the one the spawn made, hence index 1. Its z is 7 from the
  // point, where the definition has 1.
  EXPECT_FLOAT_EQ(Emitters(h)[1]->pos[2], 7);
}

TEST_F(FxGroupTest, ASoundOnlyGroupMakesNoEmitter) {
  const float at[3] = {1, 2, 3};
  ASSERT_EQ(fxgroup_launch_at("quiet", at, nullptr), 0);
  ASSERT_EQ(gSounds.size(), 1u);
  EXPECT_EQ(gSounds[0].name, "hiss");
  // The launch returns only a status, so the group has to be found by its name.
  Obj* g = ObjFindByName("quiet", OBJ_FXGROUP);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(Emitters(g).empty());
  // Having no emitters does not kill the group at launch.
  EXPECT_FALSE(Killed(g));
}

TEST_F(FxGroupTest, LookUpsAndFailures) {
  const FxGroupDef* def = nullptr;
  EXPECT_EQ(SceneFindFxGroupDef("boom", &def), 0);
  EXPECT_STREQ(def->name, "boom");
  EXPECT_EQ(SceneFindFxGroupDef("nothing", &def), FXG_ERR_NOT_FOUND);
  // A failed lookup also clears the output, which still held the definition of "boom" from the
  // call before.
  EXPECT_EQ(def, nullptr);
  EXPECT_EQ(SceneFindFxGroupDef("boom", nullptr), FXG_ERR_ARGS);
  EXPECT_EQ(fxgroup_launch_at("nothing", nullptr, nullptr), FXG_ERR_ARGS);
  EXPECT_EQ(fxgroup_launch(nullptr, nullptr, 0), FXG_ERR_ARGS);
  EXPECT_EQ(fxgroup_launch_at_node("boom", nullptr, nullptr, 99999), FXG_ERR_ARGS);
  // This comes last because the lookups above need a current scene. Without one the lookup has its
  // own error, while the spawn reports bad arguments.
  SceneSetCurrent(nullptr);
  EXPECT_EQ(SceneFindFxGroupDef("boom", &def), FXG_ERR_NO_SCENE);
  EXPECT_EQ(fxgroup_spawn("boom", nullptr, nullptr, 0), FXG_ERR_ARGS);
}

TEST_F(FxGroupTest, AGroupLaunchedOnATargetFollowsIt) {
  Obj* target = nullptr;
  ASSERT_EQ(ObjAlloc(&target, OBJ_GRP, sizeof(ObjGrp), OBJA_KIDS | OBJA_ROOT), 0);
  ASSERT_EQ(fxgroup_launch_at("boom", nullptr, target), 0);
  Obj* g = ObjFindByName("boom", OBJ_FXGROUP);
  ASSERT_NE(g, nullptr);
  Obj* a = ObjFindAttachment(g);
  ASSERT_NE(a, nullptr);
  // The attachment refers to its target by object id, not by pointer.
  EXPECT_EQ(reinterpret_cast<ObjAttachment*>(a)->targetId, target->oid);
  EXPECT_EQ(reinterpret_cast<N2*>(a)->next->type, N2_HEAD) << "the group's last child";
}

// ---- Effect planes ----------------------------------------------------------------------------

struct Splash {
  // One letter per callback: s small, b big, e enter, l leave, g gun.
  char kind;
  float x, y, z;
};
std::vector<Splash> gSplashes;
void Rec(char kind, const float* p) { gSplashes.push_back({kind, p[0], p[1], p[2]}); }
void RecSmall(FxPlane*, const float* p, uint32_t) { Rec('s', p); }
void RecBig(FxPlane*, const float* p, uint32_t) { Rec('b', p); }
void RecEnter(FxPlane*, const float* p, uint32_t) { Rec('e', p); }
void RecLeave(FxPlane*, const float* p, uint32_t) { Rec('l', p); }
void RecGun(FxPlane*, const float* p, uint32_t) { Rec('g', p); }

// Holds one plane with level 0 and a square of 20 by 20 units around the origin, tied to a living
// display object. Tests change the plane through p_, which points into obj_ and is valid only as
// long as that object is.
class PlaneTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    gSplashes.clear();
    ASSERT_EQ(FxPlaneCreate(&obj_), 0);
    p_ = &reinterpret_cast<ObjFxPlane*>(obj_)->p;
    p_->level = 0;
    p_->minX = p_->minZ = -10;
    p_->maxX = p_->maxZ = 10;
    // The source: a display object of the world.
    ASSERT_EQ(ObjAlloc(&source_, OBJ_DISP, sizeof(ObjDisp), OBJA_KIDS | OBJA_ROOT), 0);
    // The update looks at this object: hidden it pauses the plane, gone it kills it. Without a
    // valid id no test could get as far as the contacts.
    p_->sourceId = source_->oid;
    // These replace the callbacks that creation installs, so a test of the standard splashes has
    // to create a plane of its own.
    p_->onSmall = RecSmall;
    p_->onBig = RecBig;
    p_->onEnter = RecEnter;
    p_->onLeave = RecLeave;
    p_->onGun = RecGun;
  }
  // Returns the letters in the order the callbacks ran and empties the record, so each result
  // covers only the calls since the last one.
  std::string Kinds() {
    std::string s;
    for (const Splash& k : gSplashes) s += k.kind;
    gSplashes.clear();
    return s;
  }
  // One step with the contacts of this frame.
  std::string Step(std::vector<std::array<float, 3>> contacts, uint32_t id = 7) {
    // Contacts go in before the update, which compares them with those of the step before. The
    // same id in two steps is one model that stayed; an empty list means that everything has left.
    for (auto& c : contacts) FxPlaneAddContact(p_, c.data(), id);
    EXPECT_EQ(FxPlaneUpdate(obj_), 0);
    return Kinds();
  }
  Obj* obj_ = nullptr;
  Obj* source_ = nullptr;
  FxPlane* p_ = nullptr;
};

TEST_F(PlaneTest, AStillModelEntersOnceThenSplashesEveryFourthStep) {
  std::vector<std::string> seen;
  for (int step = 1; step <= 14; step++) seen.push_back(Step({{1, 0.1f, 1}}));
  EXPECT_EQ(seen[0], "e");
  for (int step = 2; step <= 14; step++) {
    // The entry is step 1, and the first periodic splash comes at step 6, then one every four
    // steps.
    bool periodic = step == 6 || step == 10 || step == 14;
    EXPECT_EQ(seen[size_t(step - 1)], periodic ? "s" : "") << "step " << step;
  }
  // Leaving: one leave splash at the last contact point.
  EXPECT_EQ(Step({}), "l");
  // The leave splash comes once: after it no earlier contact remains to compare with.
  EXPECT_EQ(Step({}), "");
}

TEST_F(PlaneTest, MovingAndNewContacts) {
  // The entry splash of this step is drained and ignored; it only sets the point the next moves
  // are measured from.
  Step({{0, 0.1f, 0}});
  EXPECT_EQ(Step({{0.6f, 0.1f, 0}}), "sb") << "moved 0.6: a small and a big splash";
  EXPECT_EQ(Step({{0.9f, 0.1f, 0}}), "s") << "moved 0.3: small only";
  // Another id on a plane that had contacts: a small and an enter splash.
  FxPlaneAddContact(p_, std::array<float, 3>{3, 0.1f, 3}.data(), 9);
  // Both letters come from id 9. Id 7 stands where it was in the step before, so it adds none.
  EXPECT_EQ(Step({{0.9f, 0.1f, 0}}), "se");
}

TEST_F(PlaneTest, ASkinnedModelsPartCrossingTheSurfaceMakesContacts) {
  // One collision part on joint 0: a triangle across y 0, moved by the joint's transform.
  const float tri[9] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
  ColCell cell = {};
  cell.joint = 0;
  cell.triangles = tri;
  cell.triangleCount = 1;
  ColData col = {};
  col.kind = COL_KIND_SKINNED;
  col.cells = &cell;
  col.cellCount = 1;
  D3Data mesh = {};
  Obj* model = nullptr;
  ASSERT_EQ(ObjAlloc(&model, OBJ_DISP, sizeof(ObjDisp), OBJA_KIDS | OBJA_ROOT), 0);
  Res* meshRes = Make(RES_D3, "swimmer", &mesh);
  reinterpret_cast<ObjHead*>(model)->res = meshRes;
  model->flags |= OBJO_LISTED;
  ObjSk* sk = nullptr;
  ASSERT_EQ(ObjSkAlloc(&sk, 1, OBJA_UNLINKED), 0);
  NodeListAppend(ObjKids(model), &sk->h.o.lnk);
  ObjColr* colr = nullptr;
  ASSERT_EQ(ObjAllocT(&colr, OBJ_COLR, OBJA_UNLINKED), 0);
  Res* colRes = Make(RES_COL, "swimmer_col", &col);
  colr->h.res = colRes;
  NodeListAppend(ObjKids(model), &colr->h.o.lnk);
  // A joint transform is twelve floats, the translation first and then the 3 by 3 rotation, here
  // the identity. It is written to joint 0, the joint the collision cell names.
  auto place = [&](float x, float y) {
    const float xf[12] = {x, y, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(sk->model[0], xf, sizeof xf);
  };
  place(1, 0);
  EXPECT_EQ(Step({}), "e");
  place(1.6f, 0);
  EXPECT_EQ(Step({}), "sb") << "a part that moved 0.6 while crossing";
  // After the update this step's contacts have become the previous ones, which is where the next
  // step looks.
  ASSERT_EQ(p_->previous.count, 1);
  const auto* c = static_cast<const FxPlaneContact*>(p_->previous.first->data);
  // The contact lies at the part's x, 0.1 above the surface, and carries the id of the collision
  // object rather than of the model.
  EXPECT_NEAR(c->x, 1.6f, 1e-5);
  EXPECT_NEAR(c->y, 0.1f, 1e-5);
  EXPECT_EQ(c->id, colr->h.o.oid);
  // The triangle now spans y 4.5 to 5.5, clear of the surface.
  place(1.6f, 5);  // out of the water
  // The update is called directly because Step would drain the record and lose the splash's
  // position.
  ASSERT_EQ(FxPlaneUpdate(obj_), 0);
  ASSERT_EQ(gSplashes.size(), 1u);
  EXPECT_EQ(gSplashes[0].kind, 'l');
  EXPECT_NEAR(gSplashes[0].x, 1.6f, 1e-5) << "at the last contact point";
  gSplashes.clear();
  col.kind = COL_KIND_RIGID;  // another kind of collision data is not tested
  place(1.6f, 0);
  EXPECT_EQ(Step({}), "");
  // Both resources point at locals of this test, so the pointers are cleared before those go out
  // of scope.
  meshRes->data = colRes->data = nullptr;
}

TEST_F(PlaneTest, AProbeThroughTheSurfaceSplashesWhereItCrossesAndIsKilled) {
  // Velocities are per millisecond, so a frame of 16 ms moves the probe by 16 times its velocity:
  // -2 in y and 1 in x.
  FrameStepMs = 16;
  ObjVel* vel = nullptr;
  ASSERT_EQ(ObjAllocT(&vel, OBJ_VEL, OBJA_ROOT), 0);
  vel->velocity[1] = -2.0f / 16;  // from y 1 to y -1 in the frame
  vel->velocity[0] = 1.0f / 16;
  ObjCola* probe = nullptr;
  ASSERT_EQ(ObjAllocT(&probe, OBJ_COLA, OBJA_ROOT), 0);
  probe->vel = vel;
  probe->position[1] = 1;
  ObjColListAdd(0, probe);
  ObjCola* above = nullptr;
  ASSERT_EQ(ObjAllocT(&above, OBJ_COLA, OBJA_ROOT), 0);
  above->vel = vel;
  // Shares the velocity but goes only from y 5 to 3, so it never reaches the surface and must
  // survive.
  above->position[1] = 5;
  ObjColListAdd(0, above);
  EXPECT_EQ(FxPlaneUpdate(obj_), 0);
  ASSERT_EQ(gSplashes.size(), 1u);
  EXPECT_EQ(gSplashes[0].kind, 'g');
  EXPECT_NEAR(gSplashes[0].y, 0, 1e-5);
  // The path from y 1 to -1 meets the surface halfway, where x has gone from 0 to 0.5.
  EXPECT_NEAR(gSplashes[0].x, 0.5, 1e-5);
  EXPECT_TRUE(Killed(&probe->h.o));
  EXPECT_FALSE(Killed(&above->h.o));
}

TEST_F(PlaneTest, AHiddenOrGoneSourceAndAViewBelowTheSurface) {
  reinterpret_cast<ObjDisp*>(source_)->dispFlags |= DISPF_HIDDEN;
  FxPlaneAddContact(p_, std::array<float, 3>{0, 0.1f, 0}.data(), 7);
  gSplashes.clear();
  EXPECT_EQ(FxPlaneUpdate(obj_), FXPLANE_SOURCE_HIDDEN);
  EXPECT_EQ(p_->current.count, 1) << "paused, not cleared";
  reinterpret_cast<ObjDisp*>(source_)->dispFlags &= ~DISPF_HIDDEN;

  ObjCam* cam = nullptr;
  // A camera is made only if the world has none; either way the test then moves the first one
  // found, so that it does not alter a camera that is not first.
  if (!ObjFindFirstCam()) ASSERT_EQ(ObjAllocT(&cam, OBJ_CAM, OBJA_ROOT), 0);
  cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  // The view's height is world[1], compared with the plane's level of 0.
  cam->world[1] = -1;
  EXPECT_EQ(FxPlaneUpdate(obj_), 0);
  EXPECT_EQ(p_->current.count, 1) << "nothing is tested while the view is below the surface";
  cam->world[1] = 1;
  EXPECT_EQ(FxPlaneUpdate(obj_), 0);
  // With the view above the surface again, the waiting contact is handled and the current list is
  // empty.
  EXPECT_EQ(p_->current.count, 0);

  ObjKill(source_);
  // The kill alone is not enough here: the sweep removes the object, after which its id no longer
  // finds anything.
  ObjSweep();
  EXPECT_EQ(FxPlaneUpdate(obj_), FXPLANE_SOURCE_GONE);
  EXPECT_TRUE(Killed(obj_));
}

TEST_F(PlaneTest, TheStandardSplashesUseTheScenesOwnGroupWhenItHasOne) {
  StrCopy(s_->name, "harbour", sizeof s_->name);
  Defs(Emitter("drop", "<maxParticles>4</maxParticles><looping>1</looping>") +
           Emitter("bigdrop", "<maxParticles>4</maxParticles><looping>1</looping>"),
       Group("fxgWaterSmall", "<effect><emitter>drop</emitter></effect>") +
           Group("fxgWaterBig_harbour", "<effect><emitter>bigdrop</emitter></effect>"));
  // The scoped name is the group's name, an underscore and the scene's name. It is used only if
  // such a group is defined; the small splash has none and keeps its plain name.
  EXPECT_STREQ(FxGroupScopedName("fxgWaterBig"), "fxgWaterBig_harbour");
  EXPECT_STREQ(FxGroupScopedName("fxgWaterSmall"), "fxgWaterSmall");
  Obj* o = nullptr;
  // A new plane, since the fixture's has recorders in place of the standard callbacks.
  ASSERT_EQ(FxPlaneCreate(&o), 0);
  FxPlane* plane = &reinterpret_cast<ObjFxPlane*>(o)->p;
  const float at[3] = {2, 0, 2};
  plane->onBig(plane, at, 1);
  ObjPartEmitter* made = nullptr;
  ASSERT_EQ(ObjFindEmitterByName("bigdrop", &made), 1);
  // The emitter's centre is the splash point, x 2.
  EXPECT_FLOAT_EQ(made->e.pos[0], 2);
  plane->onSmall(plane, at, 1);
  EXPECT_EQ(ObjFindEmitterByName("drop", &made), 1);
}

TEST_F(PlaneTest, WaterMeshesGetPlanesBoundedByTheirVertices) {
  float quad[12] = {-1, 0, -2, 3, 0, -2, 3, 0, 4, -1, 0, 4};
  D2Data water = {};
  water.quadVertexCount = 4;
  water.quad.positions = quad;
  // The structure starts zeroed, and a scale of 0 would collapse the mesh to a point.
  water.place.scale[0] = water.place.scale[1] = water.place.scale[2] = 1;
  water.place.translation[1] = 0.5f;
  water.optionText = "shader=shader101";
  Res* r = Make(RES_D2, "pond", &water);
  auto* d = reinterpret_cast<ObjDisp*>(source_);
  d->h.res = r;
  StrCopy(d->h.name, "pond", sizeof d->h.name);
  ASSERT_EQ(SceneCreateFxPlanes(), 0);
  ObjFindCtx ctx = {};
  int planes = 0;
  // The first call starts the search at the world; later calls go on from the node found last,
  // with the same context.
  for (N2* n = ObjFind(&ctx, OBJFIND_KIND | OBJ_FXPLANE | OBJFIND_FIRST, ObjGetWorld()); n;
       n = ObjFind(&ctx, OBJFIND_KIND | OBJ_FXPLANE, n)) {
    const FxPlane* p = &reinterpret_cast<ObjFxPlane*>(n)->p;
    // The fixture's own plane has the same source, so it must be left out of the count.
    if (n == &obj_->lnk || p->sourceId != d->h.o.oid) continue;
    planes++;
    // The vertices lie at y 0 and the mesh is raised by 0.5, which gives the level.
    EXPECT_FLOAT_EQ(p->level, 0.5f);
    EXPECT_FLOAT_EQ(p->minX, -1);
    EXPECT_FLOAT_EQ(p->maxX, 3);
    EXPECT_FLOAT_EQ(p->minZ, -2);
    EXPECT_FLOAT_EQ(p->maxZ, 4);
  }
  EXPECT_EQ(planes, 1);
  uint32_t id = 0;
  // The plane is also registered in the scene, under "fxplane:" and the object's name.
  SceneFindNamedObj(s_, "fxplane:pond", &id);
  EXPECT_NE(id, 0u);
  d->h.res = nullptr;
  r->data = nullptr;
}

// A sensor's rectangle from a placed d3: each vertex moved by the geometry's scale and offset;
// an id of no object, or of one without a d2 or d3, leaves the sensor as it was.
TEST_F(PlaneTest, ASensorTakesItsRectangleFromTheObjectsMesh) {
  float corners[9] = {-1, 5, 2, 3, 0, -4, 0, -5, 1};
  D3Data mesh = {};
  mesh.vertexCount = 3;
  mesh.positions = corners;
  mesh.place.scale[0] = 2, mesh.place.scale[1] = 1, mesh.place.scale[2] = 0.5f;
  mesh.place.translation[0] = 10, mesh.place.translation[2] = -1;
  Res* r = Make(RES_D3, "rock", &mesh);
  auto* d = reinterpret_cast<ObjDisp*>(source_);
  Obj* other = nullptr;
  ASSERT_EQ(ObjAlloc(&other, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT), 0);  // no geometry
  for (uint32_t id : {0u, 999999u, other->oid}) EXPECT_EQ(ZoneSetRectFromMesh(p_, id), -1) << id;
  // The failed calls left the rectangle that SetUp gave.
  EXPECT_FLOAT_EQ(p_->minX, -10);
  d->h.res = r;
  EXPECT_EQ(ZoneSetRectFromMesh(p_, source_->oid), 1);
  // Scale first, then offset: x runs from -1 * 2 + 10 = 8 to 3 * 2 + 10 = 16, and z from -4 * 0.5
  // - 1 = -3 to 2 * 0.5 - 1 = 0.
  EXPECT_FLOAT_EQ(p_->minX, 8);
  EXPECT_FLOAT_EQ(p_->maxX, 16);
  EXPECT_FLOAT_EQ(p_->minZ, -3);
  EXPECT_FLOAT_EQ(p_->maxZ, 0);
  EXPECT_EQ(p_->mesh, r);
  EXPECT_EQ(p_->sourceId, source_->oid);
  d->h.res = nullptr;
  r->data = nullptr;
}

// The executor's step of a plane is the plane's update: a plane whose source is gone goes.
TEST_F(PlaneTest, TheExecutorsSensorStepIsThePlanesUpdate) {
  EXPECT_EQ(ObjGetHooks()->zoneSensorUpdate, &ZoneSensorUpdate);
  // With its source alive the plane survives the step, so the kill below is due to the missing
  // source alone.
  ZoneSensorUpdate(obj_);
  EXPECT_FALSE(Killed(obj_));
  ObjKill(source_);
  ObjSweep();
  ZoneSensorUpdate(obj_);
  EXPECT_TRUE(Killed(obj_));
}

}  // namespace
