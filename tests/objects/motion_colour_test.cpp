// Velocity motion (delays, life times, the texture-channel wrap, the twelve limits), motion
// queries, colours, render-list entry and the small helpers.
#include <cstring>

#include "motion_fixture.h"
#include "objects/control.h"

namespace objtest {
namespace {

using VelMotion = MotionTest;
using MotionQuery = MotionTest;
using Colours = MotionTest;
using Helpers = MotionTest;

using qtest::PayloadFixture;

// Copies the raw bytes of an object so that two moments can be compared in full, links and padding
// included. A field that a call must not touch is thus covered without being named.
template <typename T>
std::string Bytes(const T& x) {
  return std::string(reinterpret_cast<const char*>(&x), sizeof(x));
}

// Sets the velocity and returns the same object, so it can wrap a Vel() call.
ObjVel* Moving(ObjVel* v, qtest::V3 velocity) {
  std::copy(velocity.begin(), velocity.end(), v->velocity);
  return v;
}

// Steps at a 30 ms frame: life time 100 moves 30, 30, 30, 10 and then nothing; a start delay of
// 2 holds the first two frames.
TEST_F(VelMotion, LifeTimesAndDelays) {
  struct Case {
    const char* what;
    float life;
    int delay;
    std::vector<float> x;  // after each frame
  } cases[] = {
      {"life 100", 100, 0, {30, 60, 90, 100, 100, 100}},
      {"unlimited", 0, 0, {30, 60, 90, 120, 150, 180}},
      {"start delay 2", 0, 2, {0, 0, 30, 60, 90, 120}},
      {"delay and life", 50, 1, {0, 30, 50, 50, 50, 50}},
  };
  for (const Case& c : cases) {
    // The clock returns to 0 before the object is made, so every case sees the same six frame
    // times, 30 to 180.
    ObjSetFrameClock(30, 0);
    ObjVel* v = Moving(Vel(nullptr, {}, {}), {1, 0, 0});
    v->life = c.life;
    v->delay = c.delay;
    for (size_t f = 0; f < c.x.size(); f++) {
      ObjSetFrameClock(30, uint32_t(30 * (f + 1)));
      ObjVelStep(v);
      EXPECT_FLOAT_EQ(v->translation[0], c.x[f]) << c.what << " frame " << f;
    }
    // The update time moves on in held frames and after the life time has run out, so it ends at
    // 180 in all four cases.
    EXPECT_EQ(v->updateMs, 180u) << c.what;
    // The last step is cut to what is left: 90 plus 10 instead of 30 ends at exactly 100. A life
    // of 0 means unlimited and has no such end.
    if (c.life > 0) {
      EXPECT_FLOAT_EQ(v->elapsed, c.life) << c.what;
    }
  }
}

TEST_F(VelMotion, IntegrationStepsAndSwitches) {
  ObjSetFrameClock(10, 77);
  ObjVel* v = Vel(nullptr, {}, {}, {1, 1, 1});
  v->velocity[0] = 1, v->acceleration[0] = 0.5f;
  v->angVelocity[1] = 0.1f, v->angAcceleration[1] = 0.01f;
  v->scaleVelocity[2] = 0.2f, v->scaleAcceleration[2] = -0.02f;
  ObjVelStep(v);
  // Distance is velocity times step plus half the acceleration times the step squared: 1 x 10 +
  // 0.5 x 50 = 35. Velocity then becomes 1 + 0.5 x 10 = 6. Angles and scale follow the same rule
  // and reach 1.5 and 2.
  EXPECT_FLOAT_EQ(v->translation[0], 10 + 0.5f * 50);
  EXPECT_FLOAT_EQ(v->velocity[0], 6);
  EXPECT_FLOAT_EQ(v->angles[1], 1 + 0.01f * 50);
  EXPECT_FLOAT_EQ(v->scale[2], 1 + 2 - 0.02f * 50);
  EXPECT_FLOAT_EQ(v->lastStep, 10);
  EXPECT_EQ(v->updateMs, 77u);
  // Frozen, or a frame of no step: nothing, not even the update time.
  v->velFlags |= VELF_FROZEN;
  std::string before = Bytes(*v);
  // The time moves to 99 so that a frozen object which still stamped its update time would differ
  // from the copy.
  ObjSetFrameClock(10, 99);
  ObjVelStep(v);
  EXPECT_EQ(Bytes(*v), before);
  v->velFlags &= ~VELF_FROZEN;
  // The copy is taken again because clearing the frozen flag has itself changed the bytes.
  before = Bytes(*v);
  ObjSetFrameClock(0, 120);
  ObjVelStep(v);
  EXPECT_EQ(Bytes(*v), before);
  // The second time step.
  v->velFlags |= VELF_SECOND_STEP;
  // The frame step is still 0 here, so any movement must come from the second step.
  ObjSetSecondStep(2);
  float x = v->translation[0];
  ObjVelStep(v);
  EXPECT_FLOAT_EQ(v->lastStep, 2);
  EXPECT_GT(v->translation[0], x);
}

TEST_F(VelMotion, TheTextureChannelWraps) {
  // Whole turns are dropped and the sign is kept: 0.9 + 0.2 = 1.1 ends at 0.1, -1.1 at -0.1, and
  // 0.5 + 2 = 2.5 at 0.5. Exactly 1 is not wrapped, as 0.5 + 0.5 shows.
  struct Case {
    float start, velocity;
    int ms;
    float end;
  } cases[] = {
      {0.9f, 0.0005f, 400, 0.1f}, {-0.9f, -0.0005f, 400, -0.1f}, {0.5f, 0.001f, 2000, 0.5f},
      {0.5f, 0.0005f, 1000, 1.0f}, {0.2f, 0, 16, 0.2f},
  };
  for (const Case& c : cases) {
    ObjSetFrameClock(c.ms, 0);
    ObjVel* v = Moving(Vel(nullptr, {}, {c.start, 0, 0}, {1, 1, 1}, VELF_SCALE, OBJ_CHANNEL_TEXTURE),
                       {c.velocity, 0, 0});
    ObjVelStep(v);
    EXPECT_NEAR(v->translation[0], c.end, 1e-5) << c.start << " " << c.velocity;
    // The same motion on channel 0 must not wrap: there 1.1 stays 1.1, since a position may leave
    // the range.
    ObjVel* placed = Moving(Vel(nullptr, {}, {c.start, 0, 0}), {c.velocity, 0, 0});
    ObjVelStep(placed);
    EXPECT_NEAR(placed->translation[0], c.start + c.velocity * float(c.ms), 1e-4);  // channel 0
  }
}

// Each limit bounds its own vector, per component; the rest stay as they are.
TEST_F(VelMotion, TheTwelveLimits) {
  // Ties a flag to its row in the limits table and to the vector it bounds. The field is a pointer
  // to member, so one loop can reach any of the six vectors. Each maximum's flag is the matching
  // minimum's flag shifted left by six bits, as 0x1000 and 0x40000 for translation.
  struct Case {
    uint32_t flag;
    int limit;
    float (ObjVel::*field)[3];
    bool minimum;
  };
  const Case cases[] = {
      {0x1000, VEL_MIN_TRANSLATION, &ObjVel::translation, true},
      {0x40000, VEL_MAX_TRANSLATION, &ObjVel::translation, false},
      {0x4000, VEL_MIN_ANGLES, &ObjVel::angles, true},
      {0x100000, VEL_MAX_ANGLES, &ObjVel::angles, false},
      {0x10000, VEL_MIN_SCALE, &ObjVel::scale, true},
      {0x400000, VEL_MAX_SCALE, &ObjVel::scale, false},
      {0x2000, VEL_MIN_VELOCITY, &ObjVel::velocity, true},
      {0x80000, VEL_MAX_VELOCITY, &ObjVel::velocity, false},
      {0x8000, VEL_MIN_ANG_VELOCITY, &ObjVel::angVelocity, true},
      {0x200000, VEL_MAX_ANG_VELOCITY, &ObjVel::angVelocity, false},
      {0x20000, VEL_MIN_SCALE_VELOCITY, &ObjVel::scaleVelocity, true},
      {0x800000, VEL_MAX_SCALE_VELOCITY, &ObjVel::scaleVelocity, false},
  };
  float (ObjVel::*all[])[3] = {&ObjVel::translation, &ObjVel::angles, &ObjVel::scale,
                               &ObjVel::velocity, &ObjVel::angVelocity, &ObjVel::scaleVelocity};
  ObjSetFrameClock(1, 0);
  for (const Case& c : cases) {
    ObjVel* v = Vel(nullptr, {}, {}, {}, c.flag);
    for (auto f : all) {
      float* x = v->*f;
      x[0] = -5, x[1] = 0, x[2] = 5;
    }
    // All rows hold 1 first, so reading the wrong row gives a wrong bound. The row under test then
    // gets different numbers per component: -2, -1, 1 as a minimum or -6, 1, 1 as a maximum.
    for (int l = 0; l < VEL_LIMITS; l++) v->limits[l][0] = v->limits[l][1] = v->limits[l][2] = 1;
    v->limits[c.limit][1] = c.minimum ? -1 : 1;
    v->limits[c.limit][0] = c.minimum ? -2 : -6;
    // A twin with the same values and no limit flags takes the same step and supplies the
    // unbounded result. After 1 ms the translation is (-10, 0, 10); the minimum makes it (-2, 0,
    // 10), the maximum (-10, 0, 1).
    ObjVel* plain = Vel(nullptr, {}, {}, {}, 0);
    for (auto f : all) std::copy(v->*f, v->*f + 3, plain->*f);
    ObjVelStep(v);
    ObjVelStep(plain);
    for (auto f : all) {
      float* x = v->*f;
      float* want = plain->*f;
      if (f == c.field) {
        float bounded[3] = {c.minimum ? std::max(want[0], -2.0f) : std::min(want[0], -6.0f),
                            c.minimum ? std::max(want[1], -1.0f) : std::min(want[1], 1.0f),
                            c.minimum ? std::max(want[2], 1.0f) : std::min(want[2], 1.0f)};
        EXPECT_TRUE(Near(x, bounded, 3)) << std::hex << c.flag;
      } else {
        // This also fixes the order within a step: when a velocity is limited, the translation
        // must still match the twin, so the bound applies after the old velocity has moved the
        // object. Bounding it first would change the translation in that frame.
        EXPECT_TRUE(Near(x, want, 3)) << std::hex << c.flag;
      }
    }
  }
}

// Reset clears the translation and all rates of change but leaves the angles and the scale, so an
// object stops at the origin without turning or changing size.
TEST_F(VelMotion, Reset) {
  ObjVel* v = Vel(nullptr, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  float* fields[] = {v->velocity, v->acceleration, v->angVelocity, v->angAcceleration,
                     v->scaleVelocity, v->scaleAcceleration};
  for (float* f : fields) f[0] = f[1] = f[2] = 3;
  ObjVelReset(v);
  EXPECT_TRUE(Near3(v->translation, {0, 0, 0}));
  for (float* f : fields) EXPECT_TRUE(Near3(f, {0, 0, 0}));
  EXPECT_TRUE(Near3(v->angles, {1, 2, 3}));
  EXPECT_TRUE(Near3(v->scale, {7, 8, 9}));
}

// ---- Motion queries -------------------------------------------------------------------------------

TEST_F(MotionQuery, TheMotionSourceOfADisplayObject) {
  // The sources are added from weakest to strongest, and each new one takes over the answer: an
  // animation that is not applied, then a vel, then an applied animation. With none of them the
  // result is "not found".
  float a[3], p[3], s[3];
  ObjDisp* d = Disp();
  EXPECT_EQ(ObjGetMotion(O(d->h), a, p, s), CTL_ERR_NOT_FOUND);
  ObjAniRes* loose = Ani(O(d->h), 0);
  loose->pose.translation[0] = 1;
  EXPECT_EQ(ObjGetMotion(O(d->h), a, p, s), 0);
  EXPECT_TRUE(Near3(p, {1, 0, 0}));
  Vel(O(d->h), {0.5f, 0, 0}, {2, 0, 0}, {3, 3, 3});
  EXPECT_EQ(ObjGetMotion(O(d->h), a, p, s), 0);
  EXPECT_TRUE(Near3(p, {2, 0, 0}));
  EXPECT_TRUE(Near3(a, {0.5f, 0, 0}));
  EXPECT_TRUE(Near3(s, {3, 3, 3}));
  ObjAniRes* applied = Ani(O(d->h));
  applied->pose.translation[0] = 4;
  // A null output pointer is skipped, here the scale and below the angles as well.
  EXPECT_EQ(ObjGetMotion(O(d->h), a, p, nullptr), 0);
  EXPECT_TRUE(Near3(p, {4, 0, 0}));
  EXPECT_EQ(ObjGetMotion(O(applied->h), nullptr, p, nullptr), 0);
  EXPECT_TRUE(Near3(p, {4, 0, 0}));
  EXPECT_EQ(ObjGetMotion(O(Kid<ObjGrp>(nullptr, OBJ_GRP)->h), a, p, s), CTL_ERR_OTHER_KIND);
  EXPECT_EQ(ObjGetMotion(nullptr, a, p, s), CTL_ERR_NOT_FOUND);
}

TEST_F(MotionQuery, VelocitiesOfVelsAndAnimations) {
  ObjVel* v = Moving(Vel(nullptr, {}, {}), {1, 2, 3});
  v->angVelocity[2] = 0.5f;
  float w[3], vel[3];
  EXPECT_EQ(ObjGetMotionVel(O(v->h), w, vel), 0);
  EXPECT_TRUE(Near3(vel, {1, 2, 3}));
  EXPECT_TRUE(Near3(w, {0, 0, 0.5f}));
  ObjSetFrameClock(16, 1000);
  ObjAniRes* a = Ani(nullptr);
  // Two keys of 100 ms: translation goes from 0 to 10 and one angle from 0 to 0.2. The rates per
  // millisecond are therefore 0.1 and 0.002.
  a->h.res = pay.KanRes("slide", {PayloadFixture::Key(100, {}, {0, 0, 0}, {1, 1, 1}),
                                  PayloadFixture::Key(100, {0, 0.2f, 0}, {10, 0, 0})}, true);
  ObjAniSetRes(a, a->h.res);
  // The first evaluation starts the animation at 1000 and the second puts it halfway through the
  // first key, where the rates are asked for.
  ObjAniEvaluate(a, a->h.res, 1000);
  ObjAniEvaluate(a, a->h.res, 1050);
  ObjSetFrameClock(16, 1050);
  std::string before = Bytes(*a);
  EXPECT_EQ(ObjGetMotionVel(O(a->h), w, vel), 0);
  EXPECT_TRUE(Near3(vel, {0.1f, 0, 0}, 1e-4f));
  EXPECT_TRUE(Near3(w, {0, 0.002f, 0}, 1e-5f));
  EXPECT_EQ(Bytes(*a), before);
}

// The pose at another time leaves the animation exactly as it was, and kills nothing even where
// the animation would end and kill its owner.
TEST_F(MotionQuery, PoseAtLeavesTheAnimationAsItWas) {
  ObjDisp* owner = Disp();
  // The flag would kill the owner when the animation ends, so asking for a time past the end is
  // the case that could do harm.
  ObjAniRes* a = Ani(O(owner->h), ANIF_APPLIED | ANIF_KILL_OWNER);
  a->h.res = pay.KanRes("once", {PayloadFixture::Key(100, {}, {0, 0, 0}),
                                 PayloadFixture::Key(100, {}, {8, 0, 0})}, false);
  ObjAniSetRes(a, a->h.res);
  ObjAniEvaluate(a, a->h.res, 0);
  std::string before = Bytes(*a);
  float angles[3], position[3];
  EXPECT_EQ(ObjAniPoseAt(a, 50, angles, position), 0);
  EXPECT_TRUE(Near3(position, {4, 0, 0}));
  // Time 50 is halfway from 0 to 8 and gives 4. Time 5000 is far past the end and holds the last
  // key, 8.
  EXPECT_EQ(ObjAniPoseAt(a, 5000, angles, position), 0);
  EXPECT_TRUE(Near3(position, {8, 0, 0}));
  EXPECT_EQ(Bytes(*a), before);
  EXPECT_FALSE(owner->h.o.lnk.flags & OBJF_KILLED);
  // An animation without a resource has no pose to give and is answered like a null pointer.
  ObjAniRes* none = Ani(nullptr);
  EXPECT_EQ(ObjAniPoseAt(none, 0, angles, position), CTL_ERR_NOT_FOUND);
  EXPECT_EQ(ObjAniPoseAt(nullptr, 0, angles, position), CTL_ERR_NOT_FOUND);
}

// ---- Colours --------------------------------------------------------------------------------------

TEST_F(Colours, ApplyOps) {
  struct Case {
    int op;
    float want[4];
  } cases[] = {
      {COLOR_SET, {0.5f, 0, 2, 0.25f}}, {COLOR_ADD, {1.5f, 2, 5, 1.25f}}, {COLOR_SUB, {0.5f, 2, 1, 0.75f}},
      {COLOR_MUL, {0.5f, 0, 6, 0.25f}}, {COLOR_DIV, {2, 2, 1.5f, 4}},  // a divisor of 0 leaves green
  };
  for (const Case& c : cases) {
    float rgba[4] = {1, 2, 3, 1};
    EXPECT_EQ(ColorApplyOp(c.op, rgba, rgba + 1, rgba + 2, rgba + 3, 0.5f, 0, 2, 0.25f), 0);
    EXPECT_TRUE(Near(rgba, c.want, 4)) << c.op;
  }
  float r = 1;
  // Null channels are skipped, so a caller may change red alone.
  EXPECT_EQ(ColorApplyOp(COLOR_ADD, &r, nullptr, nullptr, nullptr, 1, 1, 1, 1), 0);
  EXPECT_FLOAT_EQ(r, 2);
  // An op outside the five known ones returns -1 and writes nothing; r is still 2 after both
  // calls.
  EXPECT_EQ(ColorApplyOp(5, &r, nullptr, nullptr, nullptr, 1, 1, 1, 1), -1);
  EXPECT_EQ(ColorApplyOp(-1, &r, nullptr, nullptr, nullptr, 1, 1, 1, 1), -1);
  EXPECT_FLOAT_EQ(r, 2);
}

// Makes a text object with its glyph array in the same block, directly behind the object, which is
// why the extra size is asked for and the pointer is set to s + 1. The caller must keep used no
// larger than glyphs. Red and green start at 1 so that a multiplication shows.
ObjStr* Text(Obj* owner, int glyphs, int used) {
  auto* s = MotionTest::Kid<ObjStr>(owner, OBJ_STR, 0, sizeof(ObjGlyph) * glyphs);
  s->glyphs = reinterpret_cast<ObjGlyph*>(s + 1);
  s->capacity = uint16_t(glyphs);
  s->used = uint16_t(used);
  for (int i = 0; i < glyphs; i++) s->glyphs[i].colour[0] = s->glyphs[i].colour[1] = 1;
  return s;
}

TEST_F(Colours, DisplayTextAndGroups) {
  ObjDisp* d = Disp();
  EXPECT_EQ(ObjSetColor(O(d->h), COLOR_SET, 1, 0, 0, 1), 0);
  EXPECT_FALSE(d->h.o.lnk.flags & OBJF_TRANSLUCENT);  // alpha 1 leaves the flag as it was
  EXPECT_EQ(ObjSetColor(O(d->h), COLOR_SET, 1, 0, 0, 0.5f), 0);
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_TRANSLUCENT);
  // Going back to alpha 1 does not clear the flag: it is set by an alpha below 1 and then stays.
  EXPECT_EQ(ObjSetColor(O(d->h), COLOR_SET, 1, 0, 0, 1), 0);
  EXPECT_TRUE(d->h.o.lnk.flags & OBJF_TRANSLUCENT);
  float r, g, b, a;
  EXPECT_EQ(ObjGetColor(O(d->h), &r, &g, &b, &a), 0);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(a, 1);

  ObjStr* s = Text(nullptr, 3, 2);
  EXPECT_EQ(ObjSetColor(O(s->h), COLOR_MUL, 0.5f, 1, 1, 1), 0);
  EXPECT_FLOAT_EQ(s->glyphs[1].colour[0], 0.5f);
  EXPECT_FLOAT_EQ(s->glyphs[2].colour[0], 1);  // not in use
  EXPECT_FALSE(s->strFlags & STRF_TRANSLUCENT);
  EXPECT_EQ(ObjSetColor(O(s->h), COLOR_SET, 1, 1, 1, 0.25f), 0);
  // Text records translucency in its own strFlags, not in the link flags that display objects use.
  EXPECT_TRUE(s->strFlags & STRF_TRANSLUCENT);
  s->glyphs[0].colour[3] = 0;
  EXPECT_EQ(ObjGetColor(O(s->h), &r, nullptr, nullptr, &a), 0);
  EXPECT_EQ(a, 1);  // alpha 0 reads as 1
  // The object has room for two glyphs but uses none, so there is no colour to read and the call
  // fails.
  EXPECT_EQ(ObjGetColor(O(Text(nullptr, 2, 0)->h), &r, &g, &b, &a), -1);

  // A group passes the op to each descendant with a colour once, nested groups included.
  ObjGrp* grp = Kid<ObjGrp>(nullptr, OBJ_GRP, OBJA_KIDS);
  ObjStr* blank = Text(O(grp->h), 1, 0);
  (void)blank;
  ObjGrp* inner = Kid<ObjGrp>(O(grp->h), OBJ_GRP, OBJA_KIDS);
  ObjDisp* deep = Disp(O(inner->h));
  deep->rd.colour[0] = 1;
  ObjDisp* top = Disp(O(grp->h));
  top->rd.colour[0] = 1;
  Vel(O(grp->h), {}, {});
  // Multiplying by 0.5 shows a double visit, which would leave 0.25; COLOR_SET would hide it. The
  // vel in the group has no colour and does not make the call fail.
  EXPECT_EQ(ObjSetColor(O(grp->h), COLOR_MUL, 0.5f, 1, 1, 1), 0);
  EXPECT_FLOAT_EQ(deep->rd.colour[0], 0.5f);
  EXPECT_FLOAT_EQ(top->rd.colour[0], 0.5f);
  EXPECT_EQ(ObjGetColor(O(grp->h), &r, nullptr, nullptr, nullptr), 0);  // the blank text is passed over
  EXPECT_FLOAT_EQ(r, 0.5f);
  // A group in which nothing could take the colour returns -1, as does an object of a kind without
  // one.
  EXPECT_EQ(ObjSetColor(O(Kid<ObjGrp>(nullptr, OBJ_GRP, OBJA_KIDS)->h), COLOR_SET, 1, 1, 1, 1), -1);
  EXPECT_EQ(ObjSetColor(O(Vel(nullptr, {}, {})->h), COLOR_SET, 1, 1, 1, 1), -1);
  EXPECT_EQ(ObjGetColor(O(Vel(nullptr, {}, {})->h), &r, &g, &b, &a), -1);
  EXPECT_EQ(ObjSetColor(O(d->h), 9, 1, 1, 1, 1), -1);
}

// ---- Render lists ---------------------------------------------------------------------------------

struct ListCall {
  bool add;
  int list;
  Obj* obj;
};
std::vector<ListCall> gLists;
// These stand in for shader programs and serve by address alone: element 1 is the standard one,
// element 0 the overlay one and element 2 any other. Their values are not used.
int gShaders[3];

// Records each list entry and removal, so a test can check which list was asked for and that
// nothing was asked for when a call is refused.
class DrawLists : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    gLists.clear();
    ObjHooks h = {};
    // The comma lets one expression record the call and then return 0 for success.
    h.drawListAdd = [](int list, Obj* o) { return gLists.push_back({true, list, o}), 0; };
    h.drawListRemove = [](int list, Obj* o) { return gLists.push_back({false, list, o}), 0; };
    h.shaderStandard = []() -> void* { return &gShaders[1]; };
    h.shaderOverlay = []() -> void* { return &gShaders[0]; };
    ObjSetHooks(&h);
  }
};

TEST_F(DrawLists, SlotsPartsEmittersAndTheOverlayShader) {
  ObjDisp* d = Disp();
  ObjDisp* part = Disp();
  part->partFlags = DISPP_PART;
  ObjDisp* flagged = Disp();
  flagged->dispFlags = 0x10;  // a display flag every display object carries: not a part
  auto* emitter = Kid<ObjMrk>(nullptr, OBJ_PARTEMITTER);
  struct Case {
    const char* what;
    Obj* obj;
    int n, list;  // list -1: marked, entered nowhere
  } cases[] = {
      {"slot 0", O(d->h), 0, 0},
      {"slot 1 shares list 0", O(d->h), 1, 0},
      {"a part in slot 1 is only marked", O(part->h), 1, -1},
      {"a part elsewhere is entered", O(part->h), 2, 2},
      {"display flag 0x10 is no part", O(flagged->h), 1, 0},
      {"an emitter in slot 1 goes to the particle list", O(emitter->h), 1, 1},
      {"slot 6", O(d->h), 6, 6},
  };
  for (const Case& c : cases) {
    gLists.clear();
    // The same object serves several cases, so its flags are cleared to make sure the mark comes
    // from this call.
    c.obj->flags = 0;
    EXPECT_EQ(ObjDrawListAdd(c.obj, c.n), 0) << c.what;
    EXPECT_TRUE(c.obj->flags & OBJO_LISTED) << c.what;
    if (c.list < 0) {
      EXPECT_TRUE(gLists.empty()) << c.what;
    } else {
      ASSERT_EQ(gLists.size(), 1u) << c.what;
      EXPECT_EQ(gLists[0].list, c.list) << c.what;
      EXPECT_EQ(gLists[0].obj, c.obj) << c.what;
    }
    gLists.clear();
    EXPECT_EQ(ObjDrawListRemove(c.obj, c.n), 0) << c.what;
    EXPECT_FALSE(c.obj->flags & OBJO_LISTED) << c.what;
    // Removal mirrors entry: a part that was only marked loses the mark without a call to the list
    // hook, while the others leave the same list they entered.
    EXPECT_EQ(gLists.size(), c.list < 0 ? 0u : 1u) << c.what;
    if (!gLists.empty()) {
      EXPECT_EQ(gLists[0].list, c.list) << c.what;
    }
  }
  // A seventh camera would ask for list 7: refused, nothing written.
  gLists.clear();
  // Valid slots are 0 to 6. Both ends are refused before a hook is called, and the object stays
  // unmarked.
  EXPECT_EQ(ObjDrawListAdd(O(d->h), 7), CTL_ERR_BAD_LIST);
  EXPECT_EQ(ObjDrawListRemove(O(d->h), 7), CTL_ERR_BAD_LIST);
  EXPECT_EQ(ObjDrawListAdd(O(d->h), -1), CTL_ERR_BAD_LIST);
  EXPECT_EQ(ObjDrawListAdd(nullptr, 0), CTL_ERR_NOT_FOUND);
  EXPECT_TRUE(gLists.empty());
  EXPECT_FALSE(d->h.o.flags & OBJO_LISTED);
  // The standard program becomes the overlay one in slots above 1 only.
  d->shader = &gShaders[1];
  ObjDrawListAdd(O(d->h), 1);
  EXPECT_EQ(d->shader, &gShaders[1]);
  ObjDrawListAdd(O(d->h), 2);
  EXPECT_EQ(d->shader, &gShaders[0]);
  // A shader that is neither the standard nor the overlay one is left alone even in a high slot.
  d->shader = &gShaders[2];
  ObjDrawListAdd(O(d->h), 3);
  EXPECT_EQ(d->shader, &gShaders[2]);
}

TEST_F(DrawLists, AFailedEntryLeavesTheObjectUnmarked) {
  ObjHooks h = {};
  h.drawListAdd = [](int, Obj*) { return -9398; };
  ObjSetHooks(&h);
  ObjDisp* d = Disp();
  // The hook's own error code comes back to the caller unchanged, and the mark is set only after
  // the entry has succeeded.
  EXPECT_EQ(ObjDrawListAdd(O(d->h), 0), -9398);
  EXPECT_FALSE(d->h.o.flags & OBJO_LISTED);
}

// ---- Helpers --------------------------------------------------------------------------------------

TEST_F(Helpers, CollisionTypeText) {
  // Builds a collision object whose resource carries the given option text. A null text is allowed
  // and counts as having no type.
  auto colr = [&](const char* text) {
    ColData* c = pay.Col(COL_KIND_RIGID, {});
    c->optionText = text;
    auto* o = Kid<ObjColr>(nullptr, OBJ_COLR);
    o->h.res = pay.Resource(RES_COL, "c", c);
    return O(o->h);
  };
  const char* end = nullptr;
  const char* t = ObjColrTypeText(colr("solid type(gnd) x"), &end);
  ASSERT_NE(t, nullptr);
  // The result is a range inside the option text and is not terminated there, so it must be read
  // up to end; taken as a C string it would run on into ") x".
  EXPECT_EQ(std::string(t, end), "gnd");
  EXPECT_EQ(ObjColrTypeText(colr("solid"), &end), nullptr);
  EXPECT_EQ(ObjColrTypeText(colr(nullptr), &end), nullptr);
  EXPECT_EQ(ObjColrTypeText(O(Disp()->h), &end), nullptr);
  // Having no type text, or being another kind of object, is an ordinary answer and reports no
  // fault.
  EXPECT_TRUE(Lockups().empty());
  t = ObjColrTypeText(colr("type(open"), &end);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "open");
  // Without a closing bracket the start is still returned, but end equals it, so a caller that
  // reads the range gets nothing. The fault is reported once.
  EXPECT_EQ(end, t);
  EXPECT_EQ(Lockups(), std::vector<int>{CTL_FAULT_TYPE_TEXT});
}

TEST_F(Helpers, SkeletonCopies) {
  Res* skel = pay.SkRes("body", {{"a", "", {}, {}}, {"b", "a", {}, {}}, {"c", "a", {}, {}}});
  ObjDisp* owner = Disp();
  ObjSk* from = Sk(O(owner->h), skel, 3);
  // Every array and joint gets its own numbers, so a copy from the wrong array or joint cannot
  // pass by chance.
  for (int j = 0; j < 3; j++) {
    from->model[j][0] = float(j + 1);
    from->skin[j][1] = float(j + 10);
    from->skinMatrix[j][5] = float(j + 20);
    from->local[j].angles[2] = float(j + 30);
  }
  ObjSk* to = Sk(O(owner->h), nullptr, 3);
  ObjSkCopy(from, to);
  EXPECT_EQ(to->h.res, skel);
  EXPECT_EQ(to->jointCount, 3);
  // A model matrix takes 12 floats per joint and a skin matrix 16; both sizes must match the
  // arrays or the comparison covers too little.
  EXPECT_EQ(memcmp(to->model, from->model, sizeof(float) * 12 * 3), 0);
  EXPECT_EQ(memcmp(to->skinMatrix, from->skinMatrix, sizeof(float) * 16 * 3), 0);
  EXPECT_EQ(to->local[2].angles[2], 32);
  // A smaller object takes only what its arrays hold.
  ObjSk* small = Sk(O(owner->h), nullptr, 2);
  ObjSkCopy(from, small);
  // The count is cut to the 2 joints the target has room for, so the third joint is not written.
  // The last one copied holds 1 + 10 = 11.
  EXPECT_EQ(small->jointCount, 2);
  EXPECT_EQ(small->skin[1][1], 11);
}

TEST_F(Helpers, ProbesExpireWithTheirOwner) {
  ObjDisp* owner = Disp();
  auto* p = Kid<ObjCola>(O(owner->h), OBJ_COLA);
  p->expiryMs = 100;
  // At the expiry time itself the owner still lives; it is killed once the clock is past it, at
  // 101. The probe takes its owner with it.
  ObjSetFrameClock(16, 100);
  ObjColaStep(p);
  EXPECT_FALSE(owner->h.o.lnk.flags & OBJF_KILLED);
  ObjSetFrameClock(16, 101);
  ObjColaStep(p);
  EXPECT_TRUE(owner->h.o.lnk.flags & OBJF_KILLED);
}

// The thousands are not cut to one digit, so 98765 gives 98. Negative numbers give negative
// digits, as C++ division and remainder round toward zero: -1234 gives -1, -2, -3, -4.
TEST_F(Helpers, Digits) {
  struct Case {
    int n, th, hu, te, on;
  } cases[] = {{1234, 1, 2, 3, 4},      {56, 0, 0, 5, 6}, {98765, 98, 7, 6, 5},
               {-1234, -1, -2, -3, -4}, {0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DigitThousands(c.n), c.th) << c.n;
    EXPECT_EQ(DigitHundreds(c.n), c.hu) << c.n;
    EXPECT_EQ(DigitTens(c.n), c.te) << c.n;
    EXPECT_EQ(DigitOnes(c.n), c.on) << c.n;
  }
}

}  // namespace
}  // namespace objtest
