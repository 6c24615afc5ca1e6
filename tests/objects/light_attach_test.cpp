// Lights (set-up, "_sp" partners, the per-frame step), attachments and the child makers.
#include <cmath>
#include <cstring>

#include "core/qmath.h"
#include "motion_fixture.h"
#include "objects/control.h"

namespace objtest {
namespace {

// Shared record for the hooks below: the values sent to setLightValue, the kans that resFind may
// hand out, and the last effect group made with the name it was asked for. The Lights fixture
// clears it; EffectGroups runs on the plain fixture and has its own hook write the two fx fields
// before it reads them.
struct LightCalls {
  std::vector<float> values;
  std::vector<Res*> kans;
  Obj* fxgroup = nullptr;
  std::string fxName;
};
LightCalls gLit;

class Lights : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    gLit = LightCalls{};
    // The table starts empty and gets just two hooks. Their lambdas capture nothing, because gLit
    // lives at namespace scope.
    ObjHooks h = {};
    h.setLightValue = [](float v) { gLit.values.push_back(v); };
    // Finds a kan by exact name among those a test has put in gLit.kans. Another resource type or
    // an unlisted name gives null, so a light follows no kan unless its test registers one.
    h.resFind = [](const char* name, int type) -> Res* {
      for (Res* r : gLit.kans)
        if (type == RES_KAN && strcmp(r->name, name) == 0) return r;
      return nullptr;
    };
    ObjSetHooks(&h);
  }

 public:
  // Makes a light with a child list and assigns its resource without initialising it, so a test
  // can add children or set flags before ObjLightInit. Without a name here, the light takes its
  // resource's name during that call.
  static ObjLit* Light(Res* res, Obj* owner = nullptr, const char* name = nullptr) {
    auto* l = Kid<ObjLit>(owner, OBJ_LIT, OBJA_KIDS);
    l->h.res = res;
    if (name) snprintf(l->h.name, sizeof(l->h.name), "%s", name);
    return l;
  }
  // A spot at (1, 2, 3) with intensity 2, cone values 0.3 and 0.7, sign -1 and no flags. Its
  // direction has length 2 on purpose of the checks below: a normalised copy would read (0, 0,
  // -1).
  static qtest::PayloadFixture::LightSpec Spot() {
    return {LIGHT_TYPE_SPOT, {1, 2, 3}, {0, 0, -2}, {0.5f, 0.25f, 1}, 2, 0.3f, 0.7f, -1, 0};
  }
};
using Attachments = MotionTest;

TEST_F(Lights, InitTakesTheResource) {
  Res* res = pay.LightRes("lamp", Spot());
  ObjLit* l = Light(res);
  EXPECT_EQ(ObjLightInit(l), 0);
  EXPECT_EQ(l->initialised, 1);
  EXPECT_EQ(l->lightType, LIGHT_TYPE_SPOT);
  EXPECT_STREQ(l->h.name, "lamp");
  // The resource gives three colour components; the fourth is filled in as 1.
  const float colour[4] = {0.5f, 0.25f, 1, 1};
  EXPECT_TRUE(Near(l->colour, colour, 4));
  EXPECT_FLOAT_EQ(l->intensity, 2);
  const float shown[4] = {1, 1, 1, 1};  // red x intensity in all three until the first step
  EXPECT_TRUE(Near(l->effective, shown, 4));
  EXPECT_FLOAT_EQ(l->cone[0], 0.3f);
  EXPECT_FLOAT_EQ(l->cone[1], 0.7f);
  EXPECT_TRUE(Near3(l->attenuation, {0, 0, 1}));
  // No vel child: placed once where the resource says.
  EXPECT_EQ(l->fixed, 1);
  EXPECT_TRUE(Near3(l->position, {1, 2, 3}));
  EXPECT_TRUE(Near3(l->direction, {0, 0, -2}));
  // Once only.
  static_cast<LightData*>(res->data)->intensity = 9;
  // The payload now says 9, so a second initialisation that read it again would replace the 2.
  ObjLightInit(l);
  EXPECT_FLOAT_EQ(l->intensity, 2);
  // A light without a resource is no error: the call returns 0.
  EXPECT_EQ(ObjLightInit(Light(nullptr)), 0);
}

// The three results are the constant, linear and quadratic terms. For a spot the sign picks which
// term becomes 1, and value0 and value1 play no part. For a point light they are the linear and
// quadratic terms, and the constant becomes 1 when both are given: 0.5 and 0.25 give {1, 0.5,
// 0.25}, but 0.5 alone gives {0, 0.5, 0}.
TEST_F(Lights, Attenuation) {
  struct Case {
    const char* what;
    uint8_t type;
    float v0, v1, sign;
    qtest::V3 attenuation;
  } cases[] = {
      {"spot, negative sign", LIGHT_TYPE_SPOT, 0.1f, 0.2f, -1, {0, 0, 1}},
      {"spot, positive sign", LIGHT_TYPE_SPOT, 0.1f, 0.2f, 1, {0, 1, 0}},
      {"spot, no sign", LIGHT_TYPE_SPOT, 0.1f, 0.2f, 0, {0, 0, 0}},
      {"point with both terms: constant 1", LIGHT_TYPE_POINT, 0.5f, 0.25f, 0, {1, 0.5f, 0.25f}},
      {"point, linear only", LIGHT_TYPE_POINT, 0.5f, 0, 0, {0, 0.5f, 0}},
      {"other type", 1, 0.5f, 0.25f, -1, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    qtest::PayloadFixture::LightSpec s = Spot();
    s.type = c.type, s.value0 = c.v0, s.value1 = c.v1, s.sign = c.sign;
    // Each case needs a new light, since an initialised one ignores later changes to its resource.
    ObjLit* l = Light(pay.LightRes("l", s));
    ObjLightInit(l);
    EXPECT_TRUE(Near3(l->attenuation, c.attenuation)) << c.what;
  }
}

TEST_F(Lights, PlacementByVelOrKan) {
  ObjLit* byVel = Light(pay.LightRes("lamp", Spot()));
  // The vel starts with zero angles and translation, so what it holds afterwards was written by
  // ObjLightInit. With a vel to carry the placement, the light is not marked fixed.
  ObjVel* v = Vel(O(byVel->h), {}, {});
  ObjLightInit(byVel);
  EXPECT_EQ(byVel->fixed, 0);
  EXPECT_TRUE(Near3(v->translation, {1, 2, 3}));
  // The expected angles come from the unit vector along the resource's (0, 0, -2), as the length
  // of a direction does not change its angles.
  float dir[3] = {0, 0, -1}, angles[3];
  Vec3DirToAngles(dir, angles);
  EXPECT_TRUE(Near(v->angles, angles, 3));

  Res* kan = pay.KanRes("swing", {qtest::PayloadFixture::Key(100, {}, {4, 0, 0})}, true);
  // The kan shares the name "swing" with the light's resource, and that name is what the light
  // looks it up by.
  gLit.kans.push_back(kan);
  ObjLit* follows = Light(pay.LightRes("swing", Spot()));
  // The flag goes on the object itself because Spot() carries no flags; it must be there before
  // ObjLightInit, which does the lookup.
  follows->litFlags = LITF_FOLLOW_KAN;
  ObjLightInit(follows);
  auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindKid(O(follows->h), OBJ_ANI));
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(ani->h.res, kan);
  EXPECT_TRUE(ani->aniFlags & ANIF_APPLIED);
  EXPECT_EQ(follows->fixed, 0);
  // An animation child it already has takes the kan instead.
  ObjLit* owned = Light(pay.LightRes("swing", Spot()));
  owned->litFlags = LITF_FOLLOW_KAN;
  ObjAniRes* mine = Ani(O(owned->h));
  ObjLightInit(owned);
  EXPECT_EQ(mine->h.res, kan);
  EXPECT_EQ(ObjFindKid(O(owned->h), OBJ_ANI), O(mine->h));
  // Without the flag the kan is not looked at.
  ObjLit* plain = Light(pay.LightRes("swing", Spot()));
  ObjLightInit(plain);
  EXPECT_EQ(ObjFindKid(O(plain->h), OBJ_ANI), nullptr);
  EXPECT_EQ(plain->fixed, 1);
}

TEST_F(Lights, FlagsAndTheGlobalValue) {
  qtest::PayloadFixture::LightSpec s = Spot();
  s.flags = 0x3F;  // 0x20 is not the payload's to give
  ObjLit* l = Light(pay.LightRes("sun", s));
  ObjLightInit(l);
  EXPECT_EQ(l->litFlags, 0x1Fu);
  // The value passed on is the spec's value1, 0.7. The second light, with flags 0x2, sends
  // nothing, so the count stays at 1.
  EXPECT_EQ(gLit.values, std::vector<float>{0.7f});
  s.flags = 0x2;
  ObjLightInit(Light(pay.LightRes("moon", s)));
  EXPECT_EQ(gLit.values.size(), 1u);
}

// A light finds its "_sp" partner among its siblings, going round its list, by the partner's
// name or its resource's name.
TEST_F(Lights, SpPartners) {
  qtest::PayloadFixture::LightSpec s = Spot();
  s.flags = LITF_PAIRS;
  ObjGrp* group = Kid<ObjGrp>(nullptr, OBJ_GRP, OBJA_KIDS);
  // The partner stands ahead of "lamp" in the list and differs in case, so finding it takes both
  // the trip round the list and a comparison that ignores case.
  ObjLit* partner = Light(pay.LightRes("x", Spot()), O(group->h), "Lamp_SP");
  // This name begins with "lamp_sp" but goes on, so a match on the prefix alone would wrongly take
  // it.
  ObjLit* other = Light(pay.LightRes("y", Spot()), O(group->h), "lamp_spot");
  ObjLit* lamp = Light(pay.LightRes("lamp", s), O(group->h));
  // No object name is given here and this light is not initialised, so the match has to come from
  // its resource's name.
  ObjLit* byRes = Light(pay.LightRes("lamp2_sp", Spot()), O(group->h));
  ObjLit* lamp2 = Light(pay.LightRes("lamp2", s), O(group->h));
  ObjLit* alone = Light(pay.LightRes("alone", s), O(group->h));
  for (ObjLit* l : {lamp, lamp2, alone}) ObjLightInit(l);
  EXPECT_EQ(lamp->partnerId, partner->h.o.oid);
  // The pairing flag is a request: it is cleared once a partner is found. "alone" finds none,
  // keeps the flag and has partner id 0.
  EXPECT_FALSE(lamp->litFlags & LITF_PAIRS);
  EXPECT_TRUE(partner->litFlags & LITF_PARTNER);
  EXPECT_FALSE(other->litFlags & LITF_PARTNER);
  EXPECT_EQ(lamp2->partnerId, byRes->h.o.oid);
  EXPECT_TRUE(byRes->litFlags & LITF_PARTNER);
  EXPECT_EQ(alone->partnerId, 0u);
  EXPECT_TRUE(alone->litFlags & LITF_PAIRS);
}

TEST_F(Lights, StepPlacesAndScalesTheColour) {
  ObjLit* l = Light(pay.LightRes("lamp", Spot()));
  Vel(O(l->h), {0, 1.5707963f, 0}, {5, 6, 7}, {2, 2, 2});
  ObjLightStep(l);  // initialises first; the vel then is set from the resource
  EXPECT_EQ(l->initialised, 1);
  EXPECT_TRUE(Near3(l->position, {1, 2, 3}));
  EXPECT_FLOAT_EQ(l->position[3], 1);
  // The first step replaced the vel's angles with those of the resource, so the quarter turn is
  // set again before the second step.
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(O(l->h)));
  v->angles[0] = v->angles[2] = 0;
  v->angles[1] = 1.5707963f;
  ObjLightStep(l);
  float dir[3] = {0, 0, -1};
  Vec3RotateEuler(dir, v->angles);
  EXPECT_TRUE(Near(l->direction, dir, 3));
  // Intensity 2 times the vel's scale 2 times the colour: 0.5, 0.25 and 1 become 2, 1 and 4, while
  // alpha stays 1.
  const float effective[4] = {2 * 2 * 0.5f, 2 * 2 * 0.25f, 2 * 2 * 1, 1};
  EXPECT_TRUE(Near(l->effective, effective, 4));
  // A fixed light keeps its place, and its colour is intensity x colour.
  ObjLit* fixed = Light(pay.LightRes("lamp", Spot()));
  // One step both initialises and scales, so the placeholder colour of (1, 1, 1) left by
  // initialisation is already replaced by a value per channel.
  ObjLightStep(fixed);
  EXPECT_TRUE(Near3(fixed->position, {1, 2, 3}));
  const float plain[4] = {1, 0.5f, 2, 1};
  EXPECT_TRUE(Near(fixed->effective, plain, 4));
}

// ---- Attachments and child makers -----------------------------------------------------------------

TEST_F(Attachments, JointsByNameAndOffsetChildren) {
  ObjDisp* target = Disp();
  Sk(O(target->h), pay.SkRes("body", {{"hip", "", {}, {}}, {"Hand", "hip", {}, {}}}), 2);
  ObjDisp* owner = Disp();
  ObjVel* anchor = Vel(O(owner->h), {}, {});
  // The name is looked up when the mode is not 0 and the name is not empty; a match replaces the
  // index, here "hand" giving 1. Otherwise the index passed in stays, even 5 on this skeleton of
  // two joints.
  struct Case {
    const char* what;
    int mode;
    const char* joint;
    int index, want;
  } cases[] = {
      {"by name, case ignored", ATTACH_JOINT_MODEL, "hand", 0, 1},
      {"mode 0 keeps the index", ATTACH_JOINT_NONE, "hand", 5, 5},
      {"an empty name keeps it", ATTACH_JOINT_SKIN, "", 3, 3},
      {"an unknown name keeps it", ATTACH_JOINT_SKIN, "foot", 4, 4},
  };
  for (const Case& c : cases) {
    ObjAttachment* a = nullptr;
    // The two zeros after the joint name ask for no offset children, hence the empty child list
    // checked below. Each new attachment goes directly behind the anchor and pushes the earlier
    // ones along.
    ASSERT_EQ(ObjAttach(&a, target->h.o.oid, c.mode, c.index, c.joint, 0, 0, &anchor->h.o.lnk), 0);
    EXPECT_EQ(a->jointIndex, c.want) << c.what;
    EXPECT_EQ(a->jointMode, c.mode) << c.what;
    EXPECT_EQ(a->targetId, target->h.o.oid);
    EXPECT_EQ(a->h.o.lnk.prev, &anchor->h.o.lnk) << c.what;  // right after the anchor
    EXPECT_TRUE(a->h.o.lnk.flags & OBJF_KIDS_FIRST);
    EXPECT_TRUE(NodeListIsEmpty(ObjKids(O(a->h))));
  }
  ObjDisp* rider = Disp();
  ObjVel* seat = Vel(O(rider->h), {}, {});
  ObjAttachment* a = nullptr;
  ASSERT_EQ(ObjAttach(&a, target->h.o.oid, 0, 0, nullptr, 1, 1, &seat->h.o.lnk), 0);
  auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindKid(O(a->h), OBJ_ANI));
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(O(a->h)));
  ASSERT_TRUE(ani && vel);
  EXPECT_STREQ(ani->h.name, "offset");
  EXPECT_STREQ(vel->h.name, "offset");
  EXPECT_TRUE(ani->aniFlags & ANIF_APPLIED);
  // The owner now sits at the target plus the offset.
  Vel(O(target->h), {}, {10, 0, 0});
  vel->translation[1] = 2;
  float p[3];
  ObjGetWorldTransform(0, O(rider->h), nullptr, p, nullptr, nullptr);
  EXPECT_TRUE(Near3(p, {10, 2, 0}));
}

TEST_F(Attachments, EffectGroups) {
  ObjDisp* d = Disp();
  float at[3] = {1, 2, 3};
  EXPECT_EQ(ObjAttachFxGroup(nullptr, "sparks", 0, nullptr, 0, at, 0), CTL_ERR_NOT_FOUND);
  EXPECT_EQ(ObjAttachFxGroup(O(d->h), nullptr, 0, nullptr, 0, at, 0), CTL_ERR_NOT_FOUND);
  // The count covers the whole world, so a half-made group or a stray attachment left by the call
  // would show.
  size_t before = ObjCountTree(ObjGetWorld());
  EXPECT_EQ(ObjAttachFxGroup(O(d->h), "sparks", 0, nullptr, 0, at, 0x10), 0);  // no groups here
  EXPECT_EQ(size_t(ObjCountTree(ObjGetWorld())), before);
  ObjHooks h = {};
  h.fxgroupCreate = [](const char* name, Obj*, Obj** out, const float*, int) {
    gLit.fxName = name;
    // The group is made without an owner. What ties it to the display object is the target id of
    // the attachment put into it.
    auto* g = Kid<ObjFxGroup>(nullptr, OBJ_FXGROUP, OBJA_KIDS);
    Vel(O(g->h), {}, {});  // the attachment goes in front of what the group holds
    *out = gLit.fxgroup = O(g->h);
    return 0;
  };
  ObjSetHooks(&h);
  EXPECT_EQ(ObjAttachFxGroup(O(d->h), "sparks", 1, nullptr, 4, at, 0x10), 0);
  EXPECT_EQ(gLit.fxName, "sparks");
  ASSERT_NE(gLit.fxgroup, nullptr);
  N2* first = ObjKids(gLit.fxgroup)->next;
  ASSERT_EQ(first->sub, OBJ_ATTACHMENT);
  auto* a = reinterpret_cast<ObjAttachment*>(first);
  EXPECT_EQ(a->targetId, d->h.o.oid);
  EXPECT_EQ(a->jointMode, 1);
  EXPECT_EQ(a->jointIndex, 4);
  EXPECT_EQ(a->attachFlags, 0x10u);
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(O(a->h)));
  ASSERT_NE(vel, nullptr);
  EXPECT_TRUE(Near3(vel->translation, {1, 2, 3}));
  // A null position makes an attachment with no offset vel. The hook has meanwhile stored the
  // second group in gLit.fxgroup, so the next line looks at the new one.
  EXPECT_EQ(ObjAttachFxGroup(O(d->h), "sparks", 0, nullptr, 0, nullptr, 0), 0);
  auto* bare = reinterpret_cast<ObjAttachment*>(ObjKids(gLit.fxgroup)->next);
  EXPECT_EQ(ObjFindVel(O(bare->h)), nullptr);
}

int gContacts;
int Contact(Obj*, Obj*, const void*) { return ++gContacts; }

TEST_F(Attachments, CallbacksAndWatchers) {
  ObjDisp* d = Disp();
  EXPECT_EQ(ObjAddCallback(O(d->h), Contact), 0);
  auto* f = reinterpret_cast<ObjFunc*>(ObjFindKid(O(d->h), OBJ_FUNC));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->callKind, FUNC_CALL_CONTACT);
  gContacts = 0;
  // The function is stored under another type, and callKind tells which signature it has. It must
  // be cast back to its own type before the call, as calling through a different one is undefined.
  reinterpret_cast<ObjContactFn>(f->fn)(O(d->h), nullptr, nullptr);
  EXPECT_EQ(gContacts, 1);
  EXPECT_EQ(ObjAddCallback(nullptr, Contact), CTL_ERR_NOT_FOUND);
  EXPECT_EQ(ObjAddCallback(O(Kid<ObjVel>(nullptr, OBJ_VEL)->h), Contact), CTL_ERR_NOT_FOUND);

  ObjAniRes* ani = Ani(O(d->h));
  ObjAniAction* w = nullptr;
  EXPECT_EQ(ObjAddAniAction(&w, O(ani->h), &ani->h.o.lnk), 0);
  // The watcher keeps the id of the animation, not a pointer to it.
  EXPECT_EQ(w->watchedId, ani->h.o.oid);
  EXPECT_EQ(ani->h.o.lnk.next, &w->h.o.lnk);
  EXPECT_EQ(ObjAddAniAction(&w, nullptr, &ani->h.o.lnk), CTL_ERR_NOT_FOUND);
  // The variable still held the first watcher, so this shows that a failed call clears its output.
  EXPECT_EQ(w, nullptr);
}

TEST_F(Attachments, ChannelsFollowTheSkeletonInNumberOrder) {
  ObjDisp* d = Disp();
  Res* skel = pay.SkRes("body", {{"hip", "", {}, {}}, {"knee", "hip", {}, {}}});
  ObjSk* sk = Sk(O(d->h), nullptr, 2);
  ObjVel* after = Vel(O(d->h), {}, {});
  ObjSetLevel(O(sk->h), 2);
  // Both refusals leave the skeleton object without channels: a resource of another type, and a
  // skeleton resource that has no data.
  EXPECT_EQ(ObjAddAniChannel(sk, pay.KanRes("k", {}, false), 0), CTL_ERR_NOT_FOUND);
  EXPECT_EQ(ObjAddAniChannel(sk, pay.Resource(RES_SKELETON, "x", nullptr), 0), CTL_ERR_NOT_FOUND);
  ASSERT_EQ(ObjAddAniChannel(sk, skel, 0), 0);
  ASSERT_EQ(ObjAddAniChannel(sk, skel, 1), 0);
  EXPECT_EQ(sk->h.res, skel);
  // Channel 1 is added second and lands behind channel 0, not directly behind the skeleton, while
  // the vel that was there before stays last. Both calls use the skeleton object as the starting
  // point.
  N2* c0 = sk->h.o.lnk.next;
  N2* c1 = c0->next;
  ASSERT_TRUE(c0->sub == OBJ_ANICHANNEL && c1->sub == OBJ_ANICHANNEL);
  EXPECT_EQ(reinterpret_cast<ObjAniChannel*>(c0)->channel, 0);
  EXPECT_EQ(reinterpret_cast<ObjAniChannel*>(c1)->channel, 1);
  EXPECT_EQ(c1->next, &after->h.o.lnk);
  EXPECT_EQ(ObjGetLevel(reinterpret_cast<Obj*>(c1)), 2);
  EXPECT_TRUE(c1->flags & OBJF_KIDS_FIRST);
  std::vector<std::string> names;
  auto* sd = static_cast<SkData*>(skel->data);
  int j = 0;
  // The list is circular, so the loop ends on coming back to its head node. There is one animation
  // per joint, in joint order, with no resource until something is played on it.
  for (N2* n = ObjKids(c1)->next; n->type != N2_HEAD; n = n->next, j++) {
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    names.push_back(a->h.name);
    EXPECT_EQ(a->aniFlags, ANIF_JOINT);
    EXPECT_EQ(a->h.res, nullptr);
    EXPECT_EQ(a->jointName, sd->joints[j].name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"hip", "knee"}));
}

TEST_F(Attachments, ChannelWeightsAndModes) {
  ObjDisp* d = Disp();
  ObjAniChannel* c = Channel(O(d->h), 1, 0, 0.25f);
  EXPECT_EQ(ObjAniChannelSetWeight(O(d->h), 2, 0, 1, 0), CTL_ERR_NOT_FOUND);
  // A duration of 0 takes effect at once and ignores the start value: the 0 passed here does not
  // appear in fadeStart, which is 0.75 like the target.
  EXPECT_EQ(ObjAniChannelSetWeight(O(d->h), 1, 0, 0.75f, 0), 0);
  EXPECT_FLOAT_EQ(c->weight, 0.75f);
  EXPECT_FLOAT_EQ(c->fadeStart, 0.75f);
  EXPECT_FLOAT_EQ(c->fadeTarget, 0.75f);
  EXPECT_EQ(c->fadeDuration, 0);
  // A start of -1 means the present weight. The fade runs from 0.75 to 0.25 over 100, so 50 gives
  // 0.5 and 100 gives the target; fadeDuration then returns to 0, which marks the fade as over.
  EXPECT_EQ(ObjAniChannelSetWeight(O(d->h), 1, -1, 0.25f, 100), 0);  // from the current weight
  EXPECT_FLOAT_EQ(c->fadeStart, 0.75f);
  ObjAniChannelFadeStep(c, 50);
  EXPECT_FLOAT_EQ(c->weight, 0.5f);
  ObjAniChannelFadeStep(c, 50);
  EXPECT_FLOAT_EQ(c->weight, 0.25f);
  EXPECT_EQ(c->fadeDuration, 0);
  EXPECT_EQ(ObjAniChannelSetWeight(O(d->h), 1, 1, 0, 100), 0);
  EXPECT_FLOAT_EQ(c->fadeStart, 1);
  EXPECT_EQ(ObjAniChannelSetMode(O(d->h), 1, 3), 0);
  EXPECT_EQ(c->blendMode, 3);
  EXPECT_EQ(ObjAniChannelSetMode(O(d->h), 4, 3), CTL_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace objtest
