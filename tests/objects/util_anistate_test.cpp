// Animation by name, channel speed and mode, holds with their faults, kills, and animation and
// transform state copied between objects.
#include "objects/anim.h"
#include "objects/control.h"
#include "util_fixture.h"

namespace objtest {
namespace {

using AniState = UtilTest;

using qtest::PayloadFixture;

// Setting by name looks the resource up through the fixture's hooks, which find only what was
// registered with Keep.
TEST_F(AniState, SetByName) {
  ObjAniRes* a = Ani(nullptr);
  Keep(pay.KanRes("run", {PayloadFixture::Key(100, {}, {1, 2, 3})}, false));
  EXPECT_EQ(ObjSetAniByName(O(a->h), "run"), 0);
  // The pose already holds the key's translation without a frame having been run, so setting the
  // animation also evaluates it.
  EXPECT_TRUE(Near3(a->pose.translation, {1, 2, 3}));
  // "walk" was not registered, which is a different error from having no object to set it on.
  EXPECT_EQ(ObjSetAniByName(O(a->h), "walk"), UTIL_ERR_NO_RESOURCE);
  EXPECT_EQ(ObjSetAniByName(nullptr, "run"), UTIL_ERR_CONTROL);
}

// A hold is requested on the applied animation of an object, or of its owner. The misuses raise a
// numbered fault and return -1.
TEST_F(AniState, HoldsAndTheirFaults) {
  ObjDisp* d = Disp();
  // Comes first in the child list, so the hold has to skip it and go on to the applied one.
  Ani(O(d->h), 0);  // not applied
  ObjAniRes* applied = Ani(O(d->h));
  ObjDisp* kid = Disp(O(d->h));
  EXPECT_EQ(ObjHoldAni(O(d->h)), 0);
  EXPECT_TRUE(applied->aniFlags & ANIF_HOLD_REQUEST);
  // Cleared so that the next check proves the owner form sets the flag itself.
  applied->aniFlags &= ~ANIF_HOLD_REQUEST;
  EXPECT_EQ(ObjHoldOwnerAni(O(kid->h)), 0);
  EXPECT_TRUE(applied->aniFlags & ANIF_HOLD_REQUEST);
  // A fault of 0 stands for a call that must succeed without raising anything.
  struct Case {
    int (*fn)(Obj*);
    Obj* arg;
    int fault;
  } cases[] = {
      {ObjHoldAni, nullptr, 1223},
      {ObjHoldAni, O(kid->h), 1225},                         // no applied animation
      {ObjHoldAni, Make(OBJ_GRP, "g"), 1225},                // not a display object
      {ObjHoldOwnerAni, nullptr, 1220},
      {ObjHoldOwnerAni, O(applied->h), 0},  // its owner has one: no fault
      {ObjHoldOwnerAni, O(d->h), 1222},                      // a top-level object has no owner
  };
  for (const Case& c : cases) {
    // The count is taken before the call, so a fault has to add exactly one entry, and a good call
    // none.
    size_t before = Lockups().size();
    int r = c.fn(c.arg);
    std::vector<int> got = Lockups();
    if (c.fault) {
      EXPECT_EQ(r, -1);
      ASSERT_EQ(got.size(), before + 1);
      EXPECT_EQ(got.back(), c.fault);
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(got.size(), before);
    }
  }
}

// A display object with a skeleton of two joints and channel 0 holding a joint animation each.
ObjDisp* Skinned(UtilTest* t, const char* name) {
  // The joint names "root" and "spine" matter: the tests look joint animations up by them and name
  // their animation resources after them.
  ObjDisp* d = MotionTest::Disp();
  snprintf(d->h.name, 32, "%s", name);
  Res* skel = t->pay.SkRes("skel", {{"root", "", {}, {}}, {"spine", "root", {}, {}}});
  ObjSk* sk = MotionTest::Sk(O(d->h), skel, 2);
  // Fills channel 0 with one animation object per joint, as children of the channel.
  EXPECT_EQ(ObjAddAniChannel(sk, skel, 0), 0);
  return d;
}

// Matches the joint name exactly among the channel's children and gives null if none has it. The
// channel has to exist, since its child list is walked without a check.
ObjAniRes* JointAni(Obj* disp, int channel, const char* joint) {
  Obj* chan = ObjFindAniChannel(disp, channel);
  for (N2* n = ObjKids(chan)->next; n->type != N2_HEAD; n = n->next)
    if (strcmp(reinterpret_cast<ObjHead*>(n)->name, joint) == 0) return reinterpret_cast<ObjAniRes*>(n);
  return nullptr;
}

// The joint animations hang below the channel and not below the display object, so the kill has to
// go one level deeper to reach them.
TEST_F(AniState, KillAnisReachesIntoChannels) {
  ObjDisp* d = Skinned(this, "d");
  Ani(O(d->h));
  Ani(O(d->h), 0);
  EXPECT_EQ(ObjKillAnis(O(d->h)), 4);  // two children, two joint animations
  // The channel outlives its animations.
  EXPECT_FALSE(ObjFindAniChannel(O(d->h), 0)->lnk.flags & OBJF_KILLED);
  // Killed objects are still in the lists at this point, but are not counted a second time.
  EXPECT_EQ(ObjKillAnis(O(d->h)), 0);
}

TEST_F(AniState, ChannelModeAndSpeed) {
  ObjDisp* d = Skinned(this, "d");
  EXPECT_EQ(ObjSetChannelMode(O(d->h), 0, 2), 0);
  EXPECT_EQ(reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(O(d->h), 0))->blendMode, 2);
  // Channel 3 does not exist yet, so setting its mode creates it; the object below has no skeleton
  // to put a channel on and gets an error.
  EXPECT_EQ(ObjSetChannelMode(O(d->h), 3, 1), 0);  // made on the skeleton
  ASSERT_NE(ObjFindAniChannel(O(d->h), 3), nullptr);
  EXPECT_EQ(reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(O(d->h), 3))->blendMode, 1);
  EXPECT_EQ(ObjSetChannelMode(O(Disp()->h), 0, 1), UTIL_ERR_NO_CHANNEL);

  // Only the group is registered. Its members are reached through it and carry the joints' names,
  // so each joint takes the one named like itself.
  Res* group = Keep(pay.Group("walkset"));
  pay.KanRes("root", {PayloadFixture::Key(100, {}, {1, 0, 0})}, false, group);
  pay.KanRes("spine", {PayloadFixture::Key(100, {}, {2, 0, 0})}, false, group);
  ObjChannelSpeed sp = {4, "walkset", 1, 1, 0};
  ASSERT_EQ(ObjSetChannelSpeed(O(d->h), &sp, 0), 0);
  ObjAniRes* spine = JointAni(O(d->h), 0, "spine");
  // The 4 in the first field comes out as 1 / 4 = 0.25.
  EXPECT_FLOAT_EQ(spine->speed, 0.25f);
  EXPECT_EQ(spine->h.res->name, std::string("spine"));
  EXPECT_TRUE(spine->aniFlags & ANIF_LOOP);
  EXPECT_TRUE(spine->aniFlags & ANIF_HELD);
  // Without a group the speed of the present animations is changed in place, which is why the
  // pointer fetched above still shows it. A first field of 0 gives speed 0, not a division by it.
  sp = {0, nullptr, 0, 0, 0};
  ASSERT_EQ(ObjSetChannelSpeed(O(d->h), &sp, 0), 0);
  EXPECT_FLOAT_EQ(spine->speed, 0);
  sp.group = "missing";
  EXPECT_EQ(ObjSetChannelSpeed(O(d->h), &sp, 0), UTIL_ERR_NOT_FOUND);
  EXPECT_EQ(ObjSetChannelSpeed(O(d->h), &sp, 5), UTIL_ERR_NOT_FOUND);
}

// Gives the source channel and its spine animation recognizable values, then checks that they
// arrive at a target with a different skeleton.
TEST_F(AniState, AnimationStateCopiesByJointName) {
  ObjDisp* from = Skinned(this, "from");
  auto* chan = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(O(from->h), 0));
  chan->weight = 0.5f;
  chan->blendMode = 3;
  Res* kan = pay.KanRes("spine", {PayloadFixture::Key(100)}, false);
  ObjAniRes* spine = JointAni(O(from->h), 0, "spine");
  spine->h.res = kan;
  spine->pose.angles[0] = 0.7f;
  spine->speed = 2;
  // The target's skeleton has one joint of the same name, and no channel yet.
  ObjDisp* to = Disp();
  // Here "spine" is joint 0, while in the source it is joint 1, so a copy that went by joint index
  // would take the state of "root".
  Sk(O(to->h), pay.SkRes("other", {{"spine", "", {}, {}}}), 1);
  // One channel with one joint name in common gives 1; the target's missing channel is made on the
  // way.
  EXPECT_EQ(ObjCopyAniState(O(from->h), O(to->h)), 1);
  auto* tchan = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(O(to->h), 0));
  ASSERT_NE(tchan, nullptr);
  EXPECT_FLOAT_EQ(tchan->weight, 0.5f);
  EXPECT_EQ(tchan->blendMode, 3);
  ObjAniRes* copy = JointAni(O(to->h), 0, "spine");
  EXPECT_EQ(copy->h.res, kan);
  EXPECT_FLOAT_EQ(copy->pose.angles[0], 0.7f);
  EXPECT_FLOAT_EQ(copy->speed, 2);
  // The state is copied into an object with its own id. Taking over the source's id would leave
  // two objects with the same one.
  EXPECT_NE(copy->h.o.oid, spine->h.o.oid);
  EXPECT_EQ(ObjCopyChannelState(O(from->h), O(to->h), 0), 1);
  // The source has no channel 4, so there is nothing to copy and the count is 0.
  EXPECT_EQ(ObjCopyChannelState(O(from->h), O(to->h), 4), 0);
  EXPECT_EQ(ObjCopyAniState(O(from->h), O(Disp()->h)), 0);  // no skeleton to make channels on
}

// The children that place an object are its velocity, its applied animation and its attachment.
// Each is given a different axis, so a missing one shows up in the final position.
TEST_F(AniState, TransformChildrenCopyAndReplace) {
  ObjDisp* target = Disp();
  ObjDisp* from = Disp();
  Vel(O(from->h), {0, 0, 0}, {1, 0, 0});
  Ani(O(from->h), 0);  // not applied: not copied
  ObjAniRes* applied = Ani(O(from->h));
  applied->pose.translation[1] = 2;
  ObjAttachment* at = Attach(O(from->h), O(target->h));
  Vel(O(at->h), {0, 0, 0}, {0, 0, 5});  // its offset
  ObjDisp* to = Disp();
  ObjVel* own = Vel(O(to->h), {0, 0, 0}, {9, 9, 9});
  // Velocity, applied animation and attachment make 3. The attachment's offset hangs below it and
  // is not counted, but has to come along for the z of 5.
  EXPECT_EQ(ObjCopyXformChildren(O(from->h), O(to->h), 0), 3);
  float p[3];
  ObjGetWorldTransform(0, O(from->h), nullptr, p, nullptr, nullptr);
  float q[3];
  // Without replace the target keeps its own velocity, whose (9, 9, 9) would add to the copied
  // placement, so it is killed before the two are compared.
  ObjKill(O(own->h));
  ObjGetWorldTransform(0, O(to->h), nullptr, q, nullptr, nullptr);
  EXPECT_TRUE(Near(p, q, 3));  // placed the same way
  // x = 1 from the velocity, y = 2 from the animation, z = 5 from the attachment's offset, with
  // the attached object itself at the origin.
  EXPECT_TRUE(Near3(q, {1, 2, 5}));
  // With replace the earlier copies go first.
  ObjDisp* other = Disp();
  Vel(O(other->h), {0, 0, 0}, {0, 7, 0});
  // One velocity is copied. The result is exactly (0, 7, 0), so nothing of the earlier (1, 2, 5)
  // is left acting.
  EXPECT_EQ(ObjCopyXformChildren(O(other->h), O(to->h), 1), 1);
  ObjGetWorldTransform(0, O(to->h), nullptr, q, nullptr, nullptr);
  EXPECT_TRUE(Near3(q, {0, 7, 0}));
  // Copying onto itself does nothing and gives 0.
  EXPECT_EQ(ObjCopyXformChildren(O(to->h), O(to->h), 0), 0);
}

// Turns a camera and its path animation into a velocity object: position and angles from the
// camera, speed from the path.
TEST_F(AniState, VelFromCamera) {
  ObjSetFrameClock(0, 0);
  ObjCam* cam = Cam();
  cam->position[0] = 4;
  cam->angles[1] = 0.3f;
  ObjAniRes* path = Ani(O(cam->h));
  // The path goes 20 units along y over a key time of 100, which gives the velocity of 20 / 100 =
  // 0.2 checked below.
  Res* kan = pay.KanRes("path", {PayloadFixture::Key(100, {}, {0, 0, 0}), PayloadFixture::Key(100, {}, {0, 20, 0})}, true);
  ObjAniSetRes(path, kan);
  ObjAniEvaluate(path, kan, 0);
  ObjAniEvaluate(path, kan, 0);
  ObjVel* v = Vel(nullptr, {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(ObjVelFromCam(cam, v), 0);
  // The path is still at its start, so the camera's own x = 4 is all there is.
  EXPECT_TRUE(Near3(v->translation, {4, 0, 0}));
  EXPECT_TRUE(Near3(v->angles, {0, 0.3f, 0}));
  EXPECT_TRUE(Near3(v->scale, {1, 1, 1}));
  EXPECT_TRUE(Near3(v->velocity, {0, 0.2f, 0}, 1e-4f));
  EXPECT_EQ(ObjVelFromCam(nullptr, v), UTIL_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace objtest
