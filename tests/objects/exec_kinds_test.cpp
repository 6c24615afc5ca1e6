// What the executor does with each kind of object, the probes it advances before the walk, and
// the hit callbacks that ObjPreFrame calls.
#include <cmath>

#include "core/qmath.h"
#include "exec_fixture.h"
#include "objects/control.h"
#include "objects/disp.h"

namespace {

using namespace objtest;

// Separate from gExec.runs, which only Recorder fills. It is cleared for each case.
std::vector<std::string> gCalls;
void CallPlain() { gCalls.push_back("plain"); }
void CallObject(Obj* o) { gCalls.push_back("object " + NameOf(o)); }
void CallState(Obj* o, int state) { gCalls.push_back("state " + NameOf(o) + " " + std::to_string(state)); }
int CallContact(Obj*, Obj*, const void*) {
  gCalls.push_back("contact");
  return 0;
}

// The stored pointer has lost its signature, so callKind alone decides with which arguments it is
// called. Kind and function must agree in each row.
TEST_F(ExecTest, CallbacksAreCalledByTheirKindAndDrawingOnesAreListedInstead) {
  struct Case {
    uint8_t kind;
    uint8_t draws;
    ObjCallbackFn fn;
    std::vector<std::string> calls;
  };
  // The last three rows expect no call: the walk passes over contact callbacks, a drawing object
  // goes into a render list instead, and a null function is skipped.
  const Case cases[] = {
      {FUNC_CALL_PLAIN, 0, reinterpret_cast<ObjCallbackFn>(CallPlain), {"plain"}},
      {FUNC_CALL_OBJECT, 0, reinterpret_cast<ObjCallbackFn>(CallObject), {"object f"}},
      {FUNC_CALL_OBJECT_STATE, 0, reinterpret_cast<ObjCallbackFn>(CallState), {"state f 0"}},
      {FUNC_CALL_CONTACT, 0, reinterpret_cast<ObjCallbackFn>(CallContact), {}},
      {FUNC_CALL_OBJECT, FUNCF_DRAWS, reinterpret_cast<ObjCallbackFn>(CallObject), {}},
      {FUNC_CALL_OBJECT, 0, nullptr, {}},
  };
  for (const Case& c : cases) {
    // Removes the object of the previous case, which would otherwise run again in this one.
    ObjWorldReset(0);
    gExec = ExecCalls{};
    gCalls.clear();
    auto* f = Kid<ObjFunc>(nullptr, OBJ_FUNC);
    snprintf(f->h.name, 32, "f");
    f->callKind = c.kind;
    f->drawFlags = c.draws;
    f->fn = c.fn;
    Frame();
    EXPECT_EQ(gCalls, c.calls) << int(c.kind) << " " << int(c.draws);
    EXPECT_EQ(gExec.added.size(), c.draws ? 1u : 0u);
  }
}

// The points are (0, 0), (1, 0) and (2, 1). Only the last is raised, which keeps the three off a
// common line.
qtest::PayloadFixture::D2Mesh Triangle() {
  qtest::PayloadFixture::D2Mesh m;
  for (int i = 0; i < 3; i++) m.positions.push_back({float(i), float(i == 2), 0});
  return m;
}

TEST_F(ExecTest, DisplayObjectsRunOnlyWhileTheRendererSwitchesThemOn) {
  ObjDisp* d = Disp();
  snprintf(d->h.name, 32, "d");
  d->h.res = pay.D2Res("card", pay.D2Tris(Triangle()));
  // Without OBJ_RENDER_DISPLAY_OBJECTS the object is passed over entirely: no build, no list
  // entry, no animations attached.
  Frame();
  EXPECT_FALSE(d->rd.built);
  EXPECT_TRUE(gExec.added.empty());
  EXPECT_EQ(gExec.attaches, 0);

  gMotion.renderFlags = OBJ_RENDER_DISPLAY_OBJECTS;
  // Two frames, yet one list entry and one attach below: the second frame must see that both were
  // already done.
  Frame();
  Frame();
  EXPECT_TRUE(d->rd.built);
  EXPECT_EQ(gExec.added, (Entries{{0, "d"}}));
  EXPECT_EQ(gExec.attaches, 1);  // once per display object
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_ANIMS_ATTACHED);

  d->dispFlags |= DISPF_HIDDEN;
  Frame();
  EXPECT_EQ(gExec.removed, (Entries{{0, "d"}}));
  // OBJO_LISTED records the list entry. As it is cleared on removal, the next hidden frame doesn't
  // remove the object a second time.
  EXPECT_FALSE(d->h.o.flags & OBJO_LISTED);
  Frame();
  EXPECT_EQ(gExec.removed.size(), 1u);
}

TEST_F(ExecTest, TextObjectsFollowTheirNotDrawnBit) {
  auto* s = Kid<ObjStr>(nullptr, OBJ_STR);
  snprintf(s->h.name, 32, "s");
  // The four frames give one event each, or none: added, removed, nothing as it is already out,
  // added again.
  Frame();
  s->strFlags |= STRF_NOT_DRAWN;
  Frame();
  Frame();
  s->strFlags &= uint8_t(~STRF_NOT_DRAWN);
  Frame();
  EXPECT_EQ(gExec.added, (Entries{{0, "s"}, {0, "s"}}));
  EXPECT_EQ(gExec.removed, (Entries{{0, "s"}}));
}

TEST_F(ExecTest, AVelObjectStartsOnceWithZeroScalesAsOne) {
  ObjDisp* d = Disp();
  // Only the y scale is given. The first run turns the zeros on x and z into 1, which would
  // otherwise flatten the object.
  ObjVel* v = Vel(O(d->h), {0, 0, 0}, {0, 0, 0}, {0, 2, 0}, 0);
  v->velocity[0] = 0.5f;
  // Puts the clock at 1000 without a step, so the frame of 10 ms ends at 1010.
  ObjSetFrameClock(0, 1000);
  Frame(10);
  EXPECT_TRUE(v->velFlags & VELF_STARTED);
  EXPECT_TRUE(Near3(v->scale, {1, 2, 1}));
  EXPECT_EQ(v->updateMs, 1010u);
  // Velocity is per millisecond: 0.5 x 10 = 5.
  EXPECT_TRUE(Near3(v->translation, {5, 0, 0}));
  v->scale[0] = 0;  // only the first run sets defaults
  Frame(10);
  EXPECT_EQ(v->scale[0], 0.0f);
  EXPECT_TRUE(Near3(v->translation, {10, 0, 0}));
}

TEST_F(ExecTest, AChannelFadeReachesItsTargetOnTheThirdStepOf100OutOf300) {
  ObjDisp* d = Disp();
  ObjAniChannel* c = Channel(O(d->h), 0, 3, 0);
  // From 0 to 0.9 over 300 ms is 0.3 for each step of 100.
  ASSERT_EQ(ObjAniChannelSetWeight(O(d->h), 0, 0.0f, 0.9f, 300.0f), 0);
  // A step of 0 must leave the weight at the start value.
  Frame(0);
  EXPECT_EQ(c->weight, 0.0f);
  const float expect[] = {0.3f, 0.6f, 0.9f};
  for (float w : expect) {
    Frame(100);
    EXPECT_NEAR(c->weight, w, 1e-6f);
  }
  // Compared without tolerance: the last step has to store the target itself, as adding up 0.3
  // three times may miss it by a rounding error. A duration of 0 then marks the fade as over.
  EXPECT_EQ(c->weight, 0.9f);  // exactly the target
  EXPECT_EQ(c->fadeDuration, 0.0f);
}

// A probe riding on a vel object, its target a display object whose centre lies `distance` units
// ahead along -z.
struct Homing {
  ObjCola* probe;
  ObjVel* vel;
};
// The probe refers to its target by object id and to its vel by pointer. The distance is set
// through the bounding centre, so the target needs no mesh.
Homing HomingProbe(ExecTest* t, float distance, qtest::V3 velocity, float steer) {
  ObjDisp* target = t->Disp();
  target->rd.boundCentre[2] = -distance;
  ObjDisp* rider = t->Disp();
  ObjVel* v = t->Vel(O(rider->h), {0, 0, 0}, {0, 0, 0});
  for (int i = 0; i < 3; i++) v->velocity[i] = velocity[i];
  ObjCola* p = t->Probe(0, {0, 0, 0}, {0, 0, 1}, 0);
  p->vel = v;
  p->targetId = target->h.o.oid;
  p->steerRate = steer;
  return {p, v};
}

TEST_F(ExecTest, AHomingProbeSteersAtItsSpeedFarAwayAndHeadsStraightOnClose) {
  // 20 units: velocity (1, 0, 0) plus 0.5 x (0, 0, -1), normalised, at the old speed of 1.
  Homing far = HomingProbe(this, 20, {1, 0, 0}, 0.5f);
  // 10 units: the unit direction times 0.25.
  Homing near = HomingProbe(this, 10, {3, 0, 0}, 0.5f);
  // With a step of 0 nothing travels, so the distances are still 20 and 10 when the steering is
  // worked out.
  Frame(0);
  // (1, 0, -0.5) has length sqrt(1.25), about 1.118, which gives (0.894, 0, -0.447). The steering
  // turns the velocity without changing the speed.
  float s = 1 / std::sqrt(1.25f);
  EXPECT_TRUE(Near3(far.vel->velocity, {s, 0, -0.5f * s}));
  EXPECT_NEAR(Vec3Length(far.vel->velocity), 1.0f, 1e-6f);
  // Close to the target the old velocity of 3 along x has no part in the result.
  EXPECT_TRUE(Near3(near.vel->velocity, {0, 0, -0.25f}));
  float angles[3];
  const float ahead[3] = {0, 0, -1};
  // The vel object is turned to face its new heading as well, not just moved along it.
  Vec3DirToAngles(ahead, angles);
  EXPECT_TRUE(Near(near.vel->angles, angles, 3));
}

TEST_F(ExecTest, ProbesTakeTheirSegmentFromTheirRiderAndCarrier) {
  ObjDisp* d = Disp();
  ObjVel* rider = Vel(O(d->h), {0, 0, 0}, {3, 4, 0});
  ObjVel* carrier = Vel(O(d->h), {0, 0, 0}, {0, 0, 10});
  // The 9s are markers: they must vanish from a probe that rides on something and stay on one that
  // doesn't.
  ObjCola* p = Probe(0, {9, 9, 9}, {0, 1, 0}, 1);
  p->vel = rider;
  p->carrier = carrier;
  p->probeFlags |= COLAF_HIT;
  p->hitDistance = 2;
  ObjCola* loose = Probe(1, {9, 9, 9}, {0, 1, 0}, 1);  // rides on nothing: only its hit is cleared
  loose->probeFlags |= COLAF_HIT;
  ObjCola* beyond = Probe(2, {9, 9, 9}, {0, 1, 0}, 1);  // list 2 is not advanced
  beyond->vel = rider;
  beyond->probeFlags |= COLAF_HIT;
  Frame();
  EXPECT_TRUE(Near3(p->origin, {0, 0, 0}));
  // The end of the segment is the rider's translation plus the carrier's: (3, 4, 0) + (0, 0, 10).
  EXPECT_TRUE(Near3(p->position, {3, 4, 10}));
  // 9 + 16 + 100 = 125, so the segment is about 11.18 long.
  float len = std::sqrt(125.0f);
  EXPECT_TRUE(Near3(p->direction, {3 / len, 4 / len, 10 / len}));
  EXPECT_NEAR(p->length, len, 1e-4f);
  // A hit lasts until the next advance, so whoever needs it must read it before the next frame is
  // executed.
  EXPECT_FALSE(p->probeFlags & COLAF_HIT);
  EXPECT_EQ(p->hitDistance, 0.0f);
  EXPECT_FALSE(loose->probeFlags & COLAF_HIT);
  EXPECT_TRUE(Near3(loose->origin, {9, 9, 9}));
  EXPECT_TRUE(beyond->probeFlags & COLAF_HIT);
  Frame();  // nothing moved: a zero segment
  // The end of the last segment becomes the start of the next, so no stretch of the path goes
  // untested.
  EXPECT_TRUE(Near3(p->origin, {3, 4, 10}));
  EXPECT_EQ(p->length, 0.0f);
  // The direction must be zero here, since dividing by a length of 0 would give NaN.
  EXPECT_TRUE(Near3(p->direction, {0, 0, 0}));
}

TEST_F(ExecTest, AttachmentsWhoseTargetIsGoneAreKilledWithWhatTheirFlagsAsk) {
  ObjDisp* target = Disp();
  struct Case {
    uint32_t flags;
    bool fxOwner;
    bool ownerKilled;
  };
  const Case cases[] = {{0, false, false}, {ATTACHF_KILL_OWNER, false, true},
                        {ATTACHF_RESTART_EMITTERS, true, false}};
  for (const Case& c : cases) {
    Obj* owner = c.fxOwner ? &Kid<ObjFxGroup>(nullptr, OBJ_FXGROUP, OBJA_KIDS)->h.o : O(Disp()->h);
    // Gives the restart an emitter to act on, and keeps the child list from running empty, which
    // alone would get the group killed (see the next test).
    if (c.fxOwner) Emitter("e", owner);
    ObjAttachment* kept = Attach(owner, O(target->h), 0, 0, c.flags);
    // The first frame shows that the attachment survives while its target exists, so the kill
    // after the second can be put down to the missing target.
    Frame();
    EXPECT_FALSE(Killed(O(kept->h))) << "the target is there";
    kept->targetId = 0xFFFFFF;  // no object has it
    Frame();
    EXPECT_TRUE(Killed(O(kept->h))) << c.flags;
    EXPECT_EQ(Killed(owner), c.ownerKilled) << c.flags;
  }
}

TEST_F(ExecTest, EffectGroupsGoWhenEmptyOrWhenAskingAndWithoutEmitters) {
  struct Case {
    uint32_t flags;
    bool emitter, other;
    bool killed;
  };
  // Without the flag any child keeps the group alive. With it only emitters count, so a leftover
  // recorder doesn't save the group.
  const Case cases[] = {
      {0, false, false, true},                          // nothing in the child list
      {0, false, true, false},                          // something, though no emitter
      {FXGROUPF_KILL_WHEN_EMPTY, false, true, true},    // asks, and no emitter is left
      {FXGROUPF_KILL_WHEN_EMPTY, true, true, false},
  };
  for (const Case& c : cases) {
    auto* g = Kid<ObjFxGroup>(nullptr, OBJ_FXGROUP, OBJA_KIDS);
    g->groupFlags = c.flags;
    if (c.other) Rec("other", &g->h.o);
    if (c.emitter) Emitter("e", &g->h.o);
    Frame();
    EXPECT_EQ(Killed(&g->h.o), c.killed) << c.flags << c.emitter << c.other;
  }
}

TEST_F(ExecTest, PhysicsJointObjectsGoWithTheirJoint) {
  auto* j = Kid<ObjMrk>(nullptr, OBJ_PHYSJOINT);
  // The hook gives this answer for whatever object is asked about. The executor asks again in each
  // frame, so the object goes in the first frame without a joint.
  gExec.hasJoint = 1;
  Frame();
  EXPECT_FALSE(Killed(&j->h.o));
  gExec.hasJoint = 0;
  Frame();
  EXPECT_TRUE(Killed(&j->h.o));
}

TEST_F(ExecTest, EmittersKeepTheirLastTransformAreListedAndAdvancedByTheFrameStep) {
  ObjPartEmitter* e = Emitter("e");
  Vel(&e->h.o, {0, 0, 0}, {1, 2, 3});
  Frame(16);
  EXPECT_TRUE(Near3(e->e.transform, {1, 2, 3}));
  // The old transform is saved before the new one is taken, and it was still zero at this point.
  // After the second frame it holds (1, 2, 3).
  EXPECT_TRUE(Near3(e->e.prevTransform, {0, 0, 0}));
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(&e->h.o));
  v->translation[0] = 5;
  v->velFlags |= VELF_FROZEN;
  Frame(20);
  EXPECT_TRUE(Near3(e->e.transform, {5, 2, 3}));
  EXPECT_TRUE(Near3(e->e.prevTransform, {1, 2, 3}));
  EXPECT_EQ(gExec.emitterSteps, (std::vector<float>{16, 20}));
  // Two frames but one entry, as an emitter already listed isn't added again.
  EXPECT_EQ(gExec.added, (Entries{{0, "e"}}));
}

// The rest of the kinds take their own modules' steps: a kan animation is evaluated at the
// game clock, a light initialises from its resource, a uv animation moves on by the frame step,
// an expired probe kills its owner and a sequence runs its text.
TEST_F(ExecTest, AnimationsLightsUvAnimationsProbesAndSequencesStep) {
  ObjDisp* d = Disp();
  ObjAniRes* a = Ani(O(d->h));
  using PF = qtest::PayloadFixture;
  // The two keys move x from 0 to 10, and each lasts 100 ms.
  a->h.res = pay.KanRes("walk", {PF::Key(100, {0, 0, 0}, {0, 0, 0}), PF::Key(100, {0, 0, 0}, {10, 0, 0})}, true);
  ASSERT_EQ(ObjAniSetRes(a, a->h.res), 0);
  auto* lit = Kid<ObjLit>(O(d->h), OBJ_LIT);
  lit->h.res = pay.LightRes("lamp", {LIGHT_TYPE_POINT, {0, 0, 0}, {0, 0, -1}, {1, 1, 1}, 2, 0, 0, 0, 0});
  auto* uv = Kid<ObjUvAnim>(O(d->h), OBJ_UVANIM);
  uv->rate = 0.01f;
  uv->frameCount = 4;
  uv->columns = uv->rows = 2;
  ObjDisp* holder = Disp();
  auto* probe = Kid<ObjCola>(O(holder->h), OBJ_COLA);
  // A time on the game clock. The probe has outlived it at 50, after the first frame.
  probe->expiryMs = 20;

  static int stepped;
  // Static so that the hook lambdas, which can't capture, are able to reach it. It is set here
  // because a static keeps its value when the test is repeated.
  stepped = 0;
  ObjHooks h = {};
  h.seqInfo = [](Res*, ObjSeqInfo* out) {
    *out = ObjSeqInfo{};
    out->programFlags = 1;
    return 0;
  };
  h.seqRun = [](ObjSeq*, void*, uint64_t) {
    stepped++;
    return 0;
  };
  ObjSetHooks(&h);
  auto* seq = Kid<ObjSeq>(O(d->h), OBJ_SEQ);
  static char text[] = "sleep(1)";
  // seqRun above doesn't look at the text, it only counts how often the sequence is stepped.
  seq->h.res = pay.Resource(RES_SEQUENCE, "s", text);

  ObjSetFrameClock(0, 0);
  Frame(50);  // the start is taken at the first evaluation
  Frame(50);
  // The animation starts at 50 and is read at 100, which is 50 ms into the first key: halfway from
  // 0 to 10.
  EXPECT_NEAR(a->pose.translation[0], 5.0f, 1e-4f);
  EXPECT_TRUE(lit->initialised);
  EXPECT_EQ(lit->intensity, 2.0f);
  // Unlike the animation, this adds up the step from the first frame on: 50 + 50.
  EXPECT_EQ(uv->elapsed, 100.0f);
  EXPECT_TRUE(Killed(O(holder->h)));  // GameClockMs 100 is past 20
  EXPECT_EQ(stepped, 2);
}

// Rigid collision geometry is tested against the segments the probes took this frame; zone
// sensors are the scenes' to step.
TEST_F(ExecTest, CollisionGeometryMeetsThisFramesSegmentsAndZoneSensorsStep) {
  using Cell = qtest::PayloadFixture::Cell;
  Cell cell = {};
  cell.radius = 50;
  // A triangle across the z axis at z = 2. The probe's path from z = 0 to z = 10 runs through it,
  // so the hit lies at distance 2.
  cell.polys = {{{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}}};
  struct Case {
    uint8_t kind;
    uint32_t colrFlags;
    bool hit;
  };
  // Only rigid geometry without COLRF_NOT_TESTED is tested. The other two rows have the same
  // triangle in the way and must not report it.
  const Case cases[] = {{COL_KIND_RIGID, 0, true}, {COL_KIND_RIGID, COLRF_NOT_TESTED, false},
                        {COL_KIND_SKINNED, 0, false}};
  static int zones;
  zones = 0;
  ObjHooks h = {};
  h.zoneSensorUpdate = [](Obj*) { zones++; };
  ObjSetHooks(&h);
  for (const Case& c : cases) {
    ObjWorldReset(0);
    // Created before the probe, yet it has to meet this frame's segment. That works because probes
    // are advanced before the objects are walked.
    auto* colr = Kid<ObjColr>(nullptr, OBJ_COLR);
    colr->h.res = pay.ColRes("wall", c.kind, {cell});
    colr->colrFlags = c.colrFlags;
    ObjDisp* d = Disp();
    ObjVel* v = Vel(O(d->h), {0, 0, 0}, {0, 0, 10});
    ObjCola* p = Probe(0, {0, 0, 0}, {0, 0, 1}, 0);
    p->vel = v;
    Kid<ObjMrk>(nullptr, OBJ_FXPLANE);
    // A step of 0 is enough, as the segment comes from where the rider stands and not from the
    // time passed.
    Frame(0);
    EXPECT_EQ(bool(p->probeFlags & COLAF_HIT), c.hit) << int(c.kind) << " " << c.colrFlags;
    if (c.hit) {
      EXPECT_FLOAT_EQ(p->hitDistance, 2);
    }
  }
  // One zone sensor stepped once in each of three cases. The world reset removes the earlier ones,
  // otherwise the sum would be 1 + 2 + 3 = 6.
  EXPECT_EQ(zones, 3);
}

// ObjPreFrame: the callbacks of live probes in lists 0 and 1 that hit and ask for it.
TEST_F(ExecTest, HitCallbacksRunForFlaggedProbesThatHit) {
  // Static because the callback is a lambda without captures, as a plain function pointer needs.
  static std::vector<std::pair<ObjCola*, int>> called;
  called.clear();
  auto cb = [](ObjCola* p, int code) { called.push_back({p, code}); };
  ObjCola* both = Probe(0, {0, 0, 0}, {0, 0, 1}, 1);
  ObjCola* second = Probe(1, {0, 0, 0}, {0, 0, 1}, 1);
  ObjCola* hitOnly = Probe(0, {0, 0, 0}, {0, 0, 1}, 1);
  ObjCola* askOnly = Probe(0, {0, 0, 0}, {0, 0, 1}, 1);
  ObjCola* dead = Probe(1, {0, 0, 0}, {0, 0, 1}, 1);
  ObjCola* list2 = Probe(2, {0, 0, 0}, {0, 0, 1}, 1);
  for (ObjCola* p : {both, second, hitOnly, askOnly, dead, list2}) p->hitCallback = cb;
  // dead and list2 carry both flags as well, so their absence from the result is due to the kill
  // and to the list number.
  for (ObjCola* p : {both, second, dead, list2}) p->probeFlags |= COLAF_HIT | COLAF_CALLBACK;
  hitOnly->probeFlags |= COLAF_HIT;
  askOnly->probeFlags |= COLAF_CALLBACK;
  ObjKill(&dead->h.o);
  // Called directly and not through Frame, whose advance of lists 0 and 1 clears COLAF_HIT.
  ObjPreFrame();
  // The order counts in this comparison: the probe of list 0 comes before that of list 1.
  std::vector<std::pair<ObjCola*, int>> expect = {{both, COLA_CALLBACK_HIT}, {second, COLA_CALLBACK_HIT}};
  EXPECT_EQ(called, expect);
}

}  // namespace
