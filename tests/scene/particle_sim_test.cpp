// Emitters made from scene definitions and their simulation on a fixed seed: back-dated emission,
// skipped looping particles, the emission volume, the radial modes, the size ease-out, the
// self-kill with its effects group, the delay, and the calls that make, place and scale emitters.
#include <cmath>
#include <cstring>

#include "objects/sm.h"
#include "particle_fixture.h"

namespace {

using scenetest::ParticleTest;

constexpr float kEps = 1e-4f;

// One particle is due each 250 ms, so the 1000 ms step owes four, born at 250, 500, 750 and 1000
// ms. Each must start with the age it would have had if emitted on time, or a slow frame would
// release them as one clump.
TEST_F(ParticleTest, ABigStepEmitsTheDueParticlesBackDatedOverIt) {
  Defs(Emitter("e", "<ejectionRate>250</ejectionRate><totalParticles>10</totalParticles>"
                    "<maxParticles>10</maxParticles><lifetime>5000</lifetime><vel>0 0.1 0</vel>"));
  PartEmitter* e = FromDef("e");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(particle_emitter_update(e, 1000), 0);
  ASSERT_EQ(e->particles.count, 4);
  EXPECT_EQ(e->emitted, 4u);
  // The emission clock stands at the last birth, not merely at some time within the step. Were it
  // to lag, the next step would emit particles already counted here.
  EXPECT_EQ(e->lastEmit, 1000);
  // An age is the step's end less the birth time: 1000 - 250 = 750 for the first born. The list
  // puts new particles at the front, so index 3 is the oldest.
  const float ages[4] = {0, 250, 500, 750};  // newest first
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(Nth(e, i)->age, ages[i], kEps) << i;
    // Closed-form motion at that age: 0.1 a 16 ms.
    EXPECT_NEAR(Nth(e, i)->position[1], 0.1f * ages[i] / 16, kEps) << i;
  }
  // The rest of the total over later steps, and no more.
  for (int i = 0; i < 10; i++) particle_emitter_update(e, 250);
  // Ten steps of 250 ms would each owe one particle, but only six remain of the total of 10, so
  // the last four steps must add none. The oldest is then 3250 ms old, short of its 5000 ms life,
  // so no death affects the result.
  EXPECT_EQ(e->emitted, 10u);
}

// At 10 ms a particle the step owes 100, while the emitter holds 5. Only numbers 96 to 100 can
// still be in the list afterwards, so the others are passed over without being made.
TEST_F(ParticleTest, ALoopingStepBeyondTheLimitEmitsOnlyTheLastParticlesButCountsAll) {
  Defs(Emitter("e", "<ejectionRate>10</ejectionRate><maxParticles>5</maxParticles>"
                    "<looping>1</looping><lifetime>5000</lifetime>"));
  PartEmitter* e = FromDef("e");
  particle_emitter_update(e, 1000);
  EXPECT_EQ(e->particles.count, 5);
  // The skipped 95 count as emitted too.
  EXPECT_EQ(e->emitted, 100u);
  EXPECT_EQ(e->lastEmit, 1000);
  // Number 96 was due at 960 ms, which leaves it 40 ms old at the end of the step.
  EXPECT_NEAR(Nth(e, 4)->age, 40, kEps);  // the oldest kept: the 96th of the step
}

// In this mode the rate is a distance, not a time: one particle for every 0.75 units travelled
// between prevTransform and transform. The 16 ms of a step have no part in how many are due.
TEST_F(ParticleTest, EmissionByDistanceFillsThePathAndCarriesTheRest) {
  Defs(Emitter("e", "<ejectionMode>1</ejectionMode><ejectionRate>0.75</ejectionRate><maxParticles>10</maxParticles>"
                    "<looping>1</looping><lifetime>5000</lifetime>"));
  PartEmitter* e = FromDef("e");
  e->transform[0] = 2;  // moved from the origin to x 2 in this step
  particle_emitter_update(e, 16);
  // A path of 2 holds two whole spacings of 0.75, and 2 - 1.5 = 0.5 is left over for the next
  // step.
  ASSERT_EQ(e->particles.count, 2);
  EXPECT_NEAR(Nth(e, 1)->origin[0], 0, kEps) << "the first at the far end of the path";
  EXPECT_NEAR(Nth(e, 0)->origin[0], 0.75f, kEps);
  EXPECT_NEAR(e->carryDistance, 0.5f, kEps);
  // The test moves the previous position up by hand, so that the next path runs from 2 to 2.25 and
  // is 0.25 long. All these distances are exact in binary, so the sum 0.5 + 0.25 meets the spacing
  // of 0.75 without rounding.
  memcpy(e->prevTransform, e->transform, sizeof e->transform);
  e->transform[0] = 2.25f;
  particle_emitter_update(e, 16);
  EXPECT_EQ(e->particles.count, 3) << "the carried 0.5 and 0.25 more make one step";
  memcpy(e->prevTransform, e->transform, sizeof e->transform);
  particle_emitter_update(e, 16);
  EXPECT_EQ(e->particles.count, 3) << "standing still emits nothing";
}

// With a rate of 0 a looping emitter fills up to maxParticles in a single step, which gives each
// volume its full set of samples at once.
TEST_F(ParticleTest, EmissionVolumes) {
  Defs(Emitter("box", "<pos>1 2 3</pos><posVar>1 0 1</posVar><ejectionRate>0</ejectionRate>"
                      "<maxParticles>20</maxParticles><looping>1</looping><lifetime>900</lifetime>") +
       Emitter("shell", "<dispersionMode>1</dispersionMode><posVar>2 2 2</posVar>"
                        "<ejectionRate>0</ejectionRate><maxParticles>20</maxParticles>"
                        "<looping>1</looping><lifetime>900</lifetime>") +
       Emitter("none", "<dispersionMode>5</dispersionMode><pos>4 4 4</pos><ejectionRate>0</ejectionRate>"
                       "<maxParticles>3</maxParticles><looping>1</looping><lifetime>900</lifetime>"));
  PartEmitter* box = FromDef("box");
  PartEmitter* shell = FromDef("shell");
  PartEmitter* none = FromDef("none");
  for (PartEmitter* e : {box, shell, none}) particle_emitter_update(e, 16);
  ASSERT_EQ(box->particles.count, 20);
  // The positions are random, so the checks are on bounds that hold for any draw: within posVar of
  // pos for the box, and at distance 2 from the origin for the shell, whose three equal radii make
  // the ellipsoid a sphere.
  for (int i = 0; i < 20; i++) {
    const Particle* p = Nth(box, i);
    EXPECT_FLOAT_EQ(p->origin[1], 2) << "a box of no height emits at pos.y";
    EXPECT_LE(std::fabs(p->origin[0] - 1), 1);
    EXPECT_LE(std::fabs(p->origin[2] - 3), 1);
    const Particle* q = Nth(shell, i);
    EXPECT_NEAR(std::sqrt(q->origin[0] * q->origin[0] + q->origin[1] * q->origin[1] +
                          q->origin[2] * q->origin[2]), 2, 1e-3) << "on the ellipsoid's surface";
  }
  // A dispersion mode that is neither box nor shell ignores pos as well: the particle starts at 0
  // although the definition says 4.
  EXPECT_FLOAT_EQ(Nth(none, 0)->origin[0], 0);
}

// The modes seen here are 4 towards the centre, 3 away from it, and 1, which only matches the sign
// of the velocity to the particle's side on each axis.
TEST_F(ParticleTest, RadialVelocityModes) {
  // In at the very centre: no direction, so no speed and no life (and no division by zero).
  Defs(Emitter("centre", "<forceveldir>4</forceveldir><vel>0.1 0.1 0</vel><ejectionRate>0</ejectionRate>"
                         "<maxParticles>2</maxParticles><totalParticles>2</totalParticles><lifetime>900</lifetime>") +
       Emitter("in", "<forceveldir>4</forceveldir><dispersionMode>1</dispersionMode><posVar>1 1 1</posVar>"
                     "<vel>0.05 0.05 0</vel><ejectionRate>0</ejectionRate><maxParticles>1</maxParticles>"
                     "<totalParticles>1</totalParticles><lifetime>900</lifetime>") +
       Emitter("out", "<forceveldir>3</forceveldir><dispersionMode>1</dispersionMode><posVar>1 1 1</posVar>"
                      "<vel>0.05 0.05 0</vel><ejectionRate>0</ejectionRate><maxParticles>1</maxParticles>"
                      "<totalParticles>1</totalParticles><lifetime>900</lifetime>") +
       Emitter("away", "<forceveldir>1</forceveldir><pos>0 0 0</pos><posVar>1 1 1</posVar>"
                       "<vel>0 0 0</vel><velVar>1 1 1</velVar><ejectionRate>0</ejectionRate>"
                       "<maxParticles>30</maxParticles><totalParticles>30</totalParticles><lifetime>900</lifetime>"));
  PartEmitter* centre = FromDef("centre");
  particle_emitter_update(centre, 16);
  ASSERT_EQ(centre->particles.count, 2);
  const Particle* c = Nth(centre, 0);
  EXPECT_EQ(c->life, 0);
  EXPECT_EQ(c->velocity[0], 0);
  EXPECT_FALSE(std::isnan(c->position[0]));
  float age = c->age;
  // These steps add up to 10000 ms, far beyond the lifetime of 900, so a particle that aged at all
  // would have expired.
  for (int i = 0; i < 100; i++) particle_emitter_update(centre, 100);
  EXPECT_EQ(centre->particles.count, 2) << "a particle of life 0 never ages";
  EXPECT_EQ(Nth(centre, 0)->age, age);

  PartEmitter* in = FromDef("in");
  PartEmitter* out = FromDef("out");
  particle_emitter_update(in, 16);
  particle_emitter_update(out, 16);
  for (PartEmitter* e : {in, out}) {
    const Particle* p = Nth(e, 0);
    // The centre is the origin here, so the sign of origin · velocity tells the direction:
    // positive is outward, negative is inward.
    float dot = p->origin[0] * p->velocity[0] + p->origin[1] * p->velocity[1] + p->origin[2] * p->velocity[2];
    EXPECT_EQ(dot > 0, e == out) << e->name;
  }
  // In: the life is cut to the time to reach the centre (0.1 units a 16 ms, from 1 away).
  const Particle* p = Nth(in, 0);
  float speed = std::sqrt(p->velocity[0] * p->velocity[0] + p->velocity[1] * p->velocity[1] +
                          p->velocity[2] * p->velocity[2]);
  // Speed is in units per 16 ms, and 0.0625 is 1/16, which turns it into units per ms. From the
  // shell's radius of 1, a speed of 0.1 gives 1 / (0.1 * 0.0625) = 160 ms. The defined lifetime of
  // 900 stays the upper limit for slow particles.
  EXPECT_NEAR(p->life, std::fmin(1.0f / (speed * 0.0625f), 900), 0.5);

  PartEmitter* away = FromDef("away");
  particle_emitter_update(away, 16);
  for (int i = 0; i < 30; i++) {
    const Particle* q = Nth(away, i);
    // The product is checked axis by axis, which is stricter than a positive dot product: one axis
    // pointing inward fails even if the others outweigh it. Zero is allowed, as a random component
    // may be 0.
    for (int k = 0; k < 3; k++) EXPECT_GE(q->origin[k] * q->velocity[k], 0) << i << " axis " << k;
  }
}

// sizeVelEnd is a fraction of the life: 0.5 of 1000 ms ends the growth at 500 ms. The eased size
// reaches the same value there as the linear one, but gets there faster at first and then holds
// still.
TEST_F(ParticleTest, SizeEaseOutStopsGrowingAtItsFraction) {
  Defs(Emitter("e", "<size>1</size><sizeVel>0.2</sizeVel><sizeVelEnd>0.5</sizeVelEnd>"
                    "<lifetime>1000</lifetime><ejectionRate>0</ejectionRate><maxParticles>1</maxParticles>"
                    "<totalParticles>1</totalParticles>") +
       Emitter("linear", "<size>1</size><sizeVel>0.2</sizeVel><lifetime>1000</lifetime>"
                         "<ejectionRate>0</ejectionRate><maxParticles>1</maxParticles><totalParticles>1</totalParticles>"));
  PartEmitter* e = FromDef("e");
  PartEmitter* linear = FromDef("linear");
  // A step of 0 ms is enough to emit at rate 0, and it leaves the particle at age 0, so the later
  // steps add up to exactly the ages in the table.
  particle_emitter_update(e, 0);
  particle_emitter_update(linear, 0);
  // This is 1 + 0.2 * 500 / 16 = 7.25, the size at which the eased particle stays.
  const float full = 1 + 0.2f * 500 * 0.0625f;
  struct Row {
    // At 250 ms, halfway through the growth, the eased particle has 0.75 of the gain of 6.25 and
    // measures 5.6875, against 4.125 for the linear one. At 800 ms the linear one has gone on to
    // 11.
    float age, eased, straight;
  } rows[] = {{250, 1 + 0.2f * 500 * 0.0625f * 0.75f, 1 + 0.2f * 250 * 0.0625f},
              {500, full, 1 + 0.2f * 500 * 0.0625f},
              {800, full, 1 + 0.2f * 800 * 0.0625f}};
  // The update takes a step, not an absolute time, so the age already reached is kept and
  // subtracted: the steps are 250, 250 and 300 ms.
  float at = 0;
  for (const Row& r : rows) {
    particle_emitter_update(e, r.age - at);
    particle_emitter_update(linear, r.age - at);
    at = r.age;
    EXPECT_NEAR(Nth(e, 0)->curSize, r.eased, kEps) << r.age;
    EXPECT_NEAR(Nth(linear, 0)->curSize, r.straight, kEps) << r.age;
  }
}

// Both fractions are points in the life: the fade rises until 250 ms, stays at 1 until 500 ms and
// falls to 0 at 1000 ms. Age 100 gives 100 / 250 = 0.4, and 750 gives 1 - 250 / 500 = 0.5. The two
// middle rows sit on the edges of the plateau.
TEST_F(ParticleTest, FadeFollowsItsInAndOutFractions) {
  Defs(Emitter("e", "<alphaIn>0.25</alphaIn><alphaOut>0.5</alphaOut><lifetime>1000</lifetime>"
                    "<ejectionRate>0</ejectionRate><maxParticles>1</maxParticles><totalParticles>1</totalParticles>"));
  PartEmitter* e = FromDef("e");
  particle_emitter_update(e, 0);
  struct Row {
    float age, fade;
  } rows[] = {{100, 0.4f}, {250, 1}, {500, 1}, {750, 0.5f}};
  float at = 0;
  for (const Row& r : rows) {
    particle_emitter_update(e, r.age - at);
    at = r.age;
    EXPECT_NEAR(Nth(e, 0)->fade, r.fade, kEps) << r.age;
  }
}

// Launches a group whose members are the given emitter definitions, in order.
class GroupDeath : public ParticleTest {
 protected:
  // Both emitters are defined whichever of them the effects name. The spawn is checked with EXPECT
  // because a gtest ASSERT cannot leave a function that returns a value, so g is still null here
  // if the spawn never set it.
  Obj* Launch(const std::string& effects) {
    Defs(Emitter("three", "<totalParticles>3</totalParticles><maxParticles>3</maxParticles>"
                          "<ejectionRate>0</ejectionRate><lifetime>100</lifetime>") +
             Emitter("loop", "<looping>1</looping><maxParticles>3</maxParticles><ejectionRate>50</ejectionRate>"
                             "<lifetime>100</lifetime>"),
         Group("g", effects));
    Obj* g = nullptr;
    EXPECT_EQ(fxgroup_spawn("g", &g, nullptr, 0), 0);
    return g;
  }
  // The emitters come back in the order of the group's child list, and the tests index them by the
  // order of the effects. The list is a ring closed by its head node, which ends the walk. The
  // cast needs the link node to be the first member of an object.
  std::vector<PartEmitter*> Emitters(Obj* g) {
    std::vector<PartEmitter*> out;
    for (N2* k = ObjKids(g)->next; k && k->type != N2_HEAD; k = k->next)
      if (PartEmitter* e = PartEmitterOf(reinterpret_cast<Obj*>(k))) out.push_back(e);
    return out;
  }
};

TEST_F(GroupDeath, TheLastFinishedEmitterTakesItsGroupWithIt) {
  Obj* g = Launch("<effect><emitter>three</emitter></effect>");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(reinterpret_cast<ObjFxGroup*>(g)->groupFlags & FXGROUPF_LAUNCHED);
  std::vector<PartEmitter*> es = Emitters(g);
  ASSERT_EQ(es.size(), 1u);
  PartEmitter* e = es[0];
  // The emitter refers to its group by object id rather than by pointer.
  EXPECT_EQ(e->ownerGroupId, g->oid);
  particle_emitter_update(e, 16);
  ASSERT_EQ(e->particles.count, 3);
  int steps = 0;
  // With a life of 100 ms and steps of 10 the kill comes long before 100 steps. The limit only
  // keeps a missing kill from looping forever, and the checks after the loop tell the two endings
  // apart.
  while (!Killed(e->selfObject) && steps < 100) {
    // The count is taken before the step so that the kill can be tied to the step that removes the
    // last particle. A kill one step late would find 0 here.
    int before = e->particles.count;
    particle_emitter_update(e, 10);
    steps++;
    if (Killed(e->selfObject)) EXPECT_EQ(before, 1) << "killed in the step its third particle died";
  }
  EXPECT_TRUE(Killed(e->selfObject));
  EXPECT_TRUE(Killed(g));
}

TEST_F(GroupDeath, AnotherLiveEmitterOrAProgramKeepsTheGroup) {
  Obj* g = Launch("<effect><emitter>three</emitter></effect><effect><emitter>loop</emitter></effect>");
  std::vector<PartEmitter*> es = Emitters(g);
  ASSERT_EQ(es.size(), 2u);
  // 40 steps of 16 ms make 640 ms, more than six lifetimes. Only the first emitter is stepped; the
  // looping one protects the group just by not being killed.
  for (int i = 0; i < 40; i++) particle_emitter_update(es[0], 16);
  EXPECT_TRUE(Killed(es[0]->selfObject));
  EXPECT_FALSE(Killed(g)) << "the looping emitter lives on";

  ObjKill(es[1]->selfObject);  // marked killed: no longer counted
  // The check on the group runs when an emitter finishes, and the first group's emitter has
  // already done so. A fresh group is needed to see the effect of a program.
  Obj* g2 = nullptr;
  ASSERT_EQ(fxgroup_spawn("g", &g2, nullptr, 0), 0);
  ObjExeContext* ctx = nullptr;
  ASSERT_EQ(ObjAllocT(&ctx, OBJ_EXECONTEXT, OBJA_UNLINKED), 0);
  // The context is allocated unlinked and then hung under the group, since it is the group's own
  // children that decide whether it may go.
  NodeListAppend(ObjKids(g2), &ctx->h.o.lnk);
  std::vector<PartEmitter*> es2 = Emitters(g2);
  // With the looping emitter killed beforehand, the program is the only thing left that can keep
  // this group when the first emitter finishes.
  ObjKill(es2[1]->selfObject);
  for (int i = 0; i < 40; i++) particle_emitter_update(es2[0], 16);
  EXPECT_TRUE(Killed(es2[0]->selfObject));
  EXPECT_FALSE(Killed(g2)) << "a program still runs under the group";
}

// A delay that is an exact multiple of the step lands on 0 rather than passing below it. The
// release of the waiting children must happen in that very step, or they would stay held for good.
TEST_F(ParticleTest, ADelayThatAStepDividesReleasesTheHeldChildrenAndThenEmits) {
  Defs(Emitter("e", "<ejectionRate>10</ejectionRate><maxParticles>5</maxParticles><looping>1</looping>"
                    "<lifetime>900</lifetime>"),
       Group("g", "<effect><emitter>e</emitter><delay>500</delay><rvel>0 1 0</rvel><vel>0 0.1 0</vel></effect>"));
  Obj* g = nullptr;
  ASSERT_EQ(fxgroup_spawn("g", &g, nullptr, 0), 0);
  PartEmitter* e = PartEmitterOf(reinterpret_cast<Obj*>(ObjKids(g)->next));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->delay, 500);
  std::vector<ObjVel*> vels;
  for (N2* k = ObjKids(e->selfObject)->next; k && k->type != N2_HEAD; k = k->next)
    if (k->sub == OBJ_VEL) vels.push_back(reinterpret_cast<ObjVel*>(k));
  ASSERT_EQ(vels.size(), 2u) << "the spin and the member's own motion";
  // 24 steps of 20 ms use up 480 of the 500, so one more step is left and both motions must still
  // be waiting.
  for (int i = 0; i < 24; i++) particle_emitter_update(e, 20);
  for (ObjVel* v : vels) EXPECT_TRUE(v->velFlags & PART_VEL_WAITING);
  particle_emitter_update(e, 20);  // reaches exactly 0
  for (ObjVel* v : vels) EXPECT_FALSE(v->velFlags & PART_VEL_WAITING);
  // The step that ends the delay releases the motions but emits nothing; emission begins with the
  // step after it.
  EXPECT_EQ(e->emitted, 0u);
  particle_emitter_update(e, 20);
  EXPECT_GT(e->emitted, 0u);
}

TEST_F(ParticleTest, MakingEmitters) {
  Obj* o = nullptr;
  ASSERT_EQ(particle_emitter_create_default(&o), 0);
  PartEmitter* d = PartEmitterOf(o);
  EXPECT_EQ(d->maxParticles, 50u);
  EXPECT_EQ(d->ejectionRate, 250);
  EXPECT_FLOAT_EQ(d->color[3], 0.5f);
  d->looping = 1;
  // One step of exactly the default rate makes one particle due.
  particle_emitter_update(d, 250);
  ASSERT_EQ(d->particles.count, 1);
  EXPECT_EQ(Nth(d, 0)->startSize, 0);
  // Growth may lie anywhere within 0.01 of 0.1; the extra 1e-6 keeps float rounding at the edge of
  // that band from failing the test.
  EXPECT_NEAR(Nth(d, 0)->growth, 0.1, 0.01 + 1e-6);

  Defs(Emitter("e", "<pos>1 1 1</pos><posVar>1 2 3</posVar><vel>0 1 0</vel><velVar>1 1 1</velVar>"
                    "<acc>0 -1 0</acc><accVar>1 0 0</accVar><size>2</size><sizeVar>0.5</sizeVar>"
                    "<sizeVel>0.3</sizeVel><lifetime>700</lifetime><color>1 0 0 1</color>"));
  PartEmitter* e = nullptr;
  const float offset[3] = {1, 2, 3};
  ASSERT_EQ(particle_emitter_from_def_placed("e", offset, &e), 0);
  // The offset is added to the definition's position, 1 + 3 = 4, while baseCentre keeps the
  // unshifted 1.
  EXPECT_FLOAT_EQ(e->pos[2], 4);
  EXPECT_FLOAT_EQ(e->baseCentre[2], 1);
  EXPECT_EQ(e->selfObject->lnk.sub, OBJ_PARTEMITTER);
  ASSERT_EQ(particle_emitter_scale(e, 2), 0);
  // Scaling takes the position with its offset: (1 + 1) * 2 = 4.
  EXPECT_FLOAT_EQ(e->pos[0], 4);
  EXPECT_FLOAT_EQ(e->posVar[2], 6);
  EXPECT_FLOAT_EQ(e->vel[1], 2);
  EXPECT_FLOAT_EQ(e->velVar[0], 2);
  EXPECT_FLOAT_EQ(e->acc[1], -2);
  EXPECT_FLOAT_EQ(e->accVar[0], 2);
  EXPECT_FLOAT_EQ(e->size, 4);
  EXPECT_FLOAT_EQ(e->sizeVel, 0.6f);
  // Scaling covers positions, velocities, accelerations and the size with its growth. The size
  // variation, the lifetime and the colour keep their values.
  EXPECT_FLOAT_EQ(e->sizeVar, 0.5f);
  EXPECT_FLOAT_EQ(e->lifetime, 700);
  EXPECT_FLOAT_EQ(e->color[0], 1);

  PartEmitter* none = nullptr;
  EXPECT_EQ(particle_emitter_from_def_placed("missing", nullptr, &none), PART_ERR_NO_DEF);
  // The definition of "e" still exists, so the error that follows can only come from the absence
  // of a current scene. Nothing needs restoring, as TearDown clears the current scene itself and
  // destroys s_ by pointer.
  SceneSetCurrent(nullptr);
  EXPECT_EQ(particle_emitter_from_def_placed("e", nullptr, &none), PART_ERR_NO_SCENE);
  EXPECT_EQ(particle_emitter_attach("e", nullptr), nullptr);
  EXPECT_EQ(particle_emitter_scale(nullptr, 2), PART_ERR_ARGS);
}

TEST_F(ParticleTest, EmitAtAddsOneParticleOnlyToAnEmitterThatHasEmitted) {
  Defs(Emitter("e", "<pos>1 0 0</pos><ejectionRate>100</ejectionRate><maxParticles>2</maxParticles>"
                    "<looping>1</looping><lifetime>5000</lifetime>"));
  PartEmitter* e = FromDef("e");
  const float at[3] = {0, 5, 0};
  PartEmitter* out = nullptr;
  // The return value is the number of particles added. An emitter that has not emitted yet and a
  // name that matches none both give 0, not an error.
  EXPECT_EQ(particle_emitter_emit_at("e", at, &out), 0);
  EXPECT_EQ(particle_emitter_emit_at("nothing", at, &out), 0);
  // 200 ms at 100 ms a particle fills the emitter to its limit of 2, the case where an added
  // particle would otherwise have to displace one.
  particle_emitter_update(e, 200);
  ASSERT_EQ(e->particles.count, 2);
  EXPECT_EQ(particle_emitter_emit_at("e", at, &out), 1);
  EXPECT_EQ(out, e);
  // Room is made by raising the emitter's own limit from 2 to 3, and the change remains after the
  // call.
  EXPECT_EQ(e->maxParticles, 3u);
  EXPECT_EQ(e->particles.count, 3) << "the added particle pushes no older one out";
  EXPECT_FLOAT_EQ(Nth(e, 0)->origin[1], 5);
  // The given point applies to that one particle; the emitter's position is as before, so its
  // regular emission does not move.
  EXPECT_FLOAT_EQ(e->pos[0], 1);
}

TEST_F(ParticleTest, AFlatEmitterIsTwoSidedFromItsFirstStep) {
  Defs(Emitter("e", "<orientation>1</orientation><twoSided>0</twoSided>"));
  PartEmitter* e = FromDef("e");
  // Creation keeps the definition's 0, and the first update overrides it. Code that reads twoSided
  // before any update sees the defined value.
  EXPECT_EQ(e->twoSided, 0);
  particle_emitter_update(e, 16);
  EXPECT_EQ(e->twoSided, 1);
}

TEST_F(ParticleTest, TextureReferencesNameAD3ElseAD2AndTheGeometrysImage) {
  D2Data d2 = {};
  D3Data d3 = {};
  // Only id 42, the one in the D2 data, has an image behind it, so the texture 7 found later must
  // have come through the D2.
  d2.textures.imageId = 42;
  d3.textures.imageId = 43;
  ImageData img = {};
  img.imageId = 42;
  img.texture = 7;
  Make(RES_D2, "both", &d2);
  Make(RES_D2, "flat", &d2);
  Res* solid = Make(RES_D3, "both", &d3);
  Res* image = nullptr;
  ASSERT_EQ(ResAlloc(&image, RES_IMAGE, sizeof(Res), RESA_NO_REGISTER, "img"), 0);
  image->data = &img;
  ASSERT_GE(ResRegister(image, 0), 0);
  Res* r = nullptr;
  // The part after the dot is the name looked up. "both" exists as a D2 and a D3, and the D3 wins.
  EXPECT_EQ(particle_find_texture("grp.both", &r), 0);
  EXPECT_EQ(r, solid);
  EXPECT_EQ(particle_find_texture("flat", &r), 0) << "no dot: the whole text";
  EXPECT_EQ(r->lnk.sub, RES_D2);
  EXPECT_EQ(particle_find_texture("grp.none", &r), PART_ERR_ARGS);
  // A failed lookup clears the result, so the resource found by the previous call does not linger
  // in r.
  EXPECT_EQ(r, nullptr);

  Defs(Emitter("e", "<res_name>grp.flat</res_name>") + Emitter("s", "<res_name>grp.flat</res_name><type>2</type>"));
  PartEmitter* e = FromDef("e");
  PartEmitter* streak = FromDef("s");
  EXPECT_EQ(e->textureId, 0u);
  particle_emitter_update(e, 16);
  particle_emitter_update(streak, 16);
  EXPECT_EQ(e->textureId, 7u) << "resolved by the geometry's image id";
  // The resolved texture is also stored in the geometry's own data, not just in the emitter.
  EXPECT_EQ(d2.textures.texture, 7u);
  EXPECT_EQ(streak->textureId, 0u) << "streaks have no texture";
  // d2, d3 and img are locals of this test, while the resources pointing at them last until the
  // fixture's teardown. The pointers are cleared so that teardown does not follow or free stack
  // memory.
  image->data = nullptr;
  for (Res* k : {solid}) k->data = nullptr;
  ResFind(nullptr, "flat", RES_D2, nullptr)->data = nullptr;
  ResFind(nullptr, "both", RES_D2, nullptr)->data = nullptr;
}

}  // namespace
