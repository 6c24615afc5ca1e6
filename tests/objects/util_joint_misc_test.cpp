// Joint look-ups and their cache, joint and part-joint transforms, root motion; glyph colours,
// random ranges, vector angles, words and digit groups; light resources and renames.
#include <cmath>

#include "core/rand.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "util_fixture.h"

namespace objtest {
namespace {

// Checks lookups, colour and text helpers, and light resources against small inputs built by hand.
// The joint tests run from a name, through a shared slot cache, to a joint index, then to that
// joint's matrix and the object's placement. That cache outlives a single test and slot numbers
// are asserted outright, so the fixture empties it after the base set-up. The text tests share no
// such state and feed tables of inputs to plain functions. The resource test installs its own
// allocation hook first, because creating a light goes through it.
class Joints : public UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    SkelJointCacheClear();
  }
};

TEST_F(Joints, FindThroughTheCache) {
  // Joints are numbered in row order: root 0, Spine 1, arm 2. A failed look-up also gives 0, so
  // the result alone cannot tell a miss from the root.
  SkData* sk = pay.Sk({{"root", "", {}, {}}, {"Spine", "root", {}, {}}, {"arm", "Spine", {}, {}}});
  EXPECT_EQ(SkelFindJoint(sk, "arm"), 2);
  // After a clear the first successful look-up takes slot 0. The second look-up of the same name
  // must leave it there.
  EXPECT_EQ(SkelJointCacheSlot(sk, "arm"), 0);
  EXPECT_EQ(SkelFindJoint(sk, "arm"), 2);  // from the cache: no second slot
  EXPECT_EQ(SkelJointCacheSlot(sk, "arm"), 0);
  EXPECT_EQ(SkelFindJoint(sk, "spine"), 0);  // compared exactly
  EXPECT_EQ(SkelJointCacheSlot(sk, "spine"), -1);  // not found: not cached
  EXPECT_EQ(SkelFindJoint(sk, ""), 0);
  EXPECT_EQ(SkelFindJoint(nullptr, "arm"), 0);
  // Slots are reused in turn: the 21st distinct look-up takes the first slot.
  std::vector<SkData*> others;
  // The payload is part of the key, so "arm" in another skeleton is a new entry. Slot 0 is already
  // taken by sk, so others[0] lands in slot 1 and the last one wraps round to slot 0, pushing sk's
  // entry out.
  for (int i = 0; i < SKEL_JOINT_CACHE; i++) {
    others.push_back(pay.Sk({{"x", "", {}, {}}, {"arm", "x", {}, {}}}));
    EXPECT_EQ(SkelFindJoint(others.back(), "arm"), 1);
  }
  EXPECT_EQ(SkelJointCacheSlot(sk, "arm"), -1);
  EXPECT_EQ(SkelJointCacheSlot(others.back(), "arm"), 0);
  EXPECT_EQ(SkelJointCacheSlot(others[0], "arm"), 1);
  // An entry whose payload no longer names that joint there is not trusted.
  snprintf(others[0]->joints[1].name, SK_NAME_SIZE, "leg");
  // Slot 1 still says joint 1 for "arm", but that row now reads "leg". The look-up has to compare
  // the name again, drop the hit and search, which finds nothing and gives 0.
  EXPECT_EQ(SkelFindJoint(others[0], "arm"), 0);
  SkelJointCacheClear();
  EXPECT_EQ(SkelJointCacheSlot(others.back(), "arm"), -1);
}

TEST_F(Joints, TransformsOfJointsAndParts) {
  ObjDisp* g = PartGroup("g", {10, 0, 0}, {"left", "right"});
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(O(g->h)));
  // A transform is twelve floats with the translation in the first three, so index 1 is the Y
  // move.
  sk->skin[1][1] = 4;       // joint "spine" skin: up 4
  sk->model[1][0] = 1;
  memcpy(sk->model[0], Identity(), sizeof(float) * 12);
  // Copies just the nine rotation floats, so the X move of 1 set above survives.
  memcpy(sk->model[1] + 3, Identity() + 3, sizeof(float) * 9);
  float X[12], p[3], s[3];
  ASSERT_EQ(ObjGetJointTransform(O(g->h), "spine", JOINT_SKIN, X, p, nullptr, s), 0);
  EXPECT_TRUE(Near3(p, {0, 4, 0}));
  EXPECT_TRUE(Near3(s, {1, 1, 1}));
  ASSERT_EQ(ObjGetJointTransform(O(g->h), "spine", JOINT_MODEL, nullptr, p, nullptr, nullptr), 0);
  EXPECT_TRUE(Near3(p, {1, 0, 0}));
  // An index beyond the skeleton still returns success, with joint 0's transform in the outputs.
  EXPECT_EQ(SkelJointTransform(sk, 9, JOINT_SKIN, nullptr, p, nullptr, nullptr), 0);  // past: joint 0
  EXPECT_TRUE(Near3(p, {0, 0, 0}));
  EXPECT_EQ(ObjGetJointTransform(O(Disp()->h), "spine", 0, X, p, nullptr, nullptr), UTIL_ERR_NOT_FOUND);

  // The part "right" has its collision child named after no joint: its cell's joint 1 counts.
  ASSERT_EQ(ObjGetPartJointTransform(O(g->h), "right", X, p, nullptr, nullptr), 0);
  // The group's placement gives X 10 and the skin matrix of joint 1 adds Y 4.
  EXPECT_TRUE(Near3(p, {10, 4, 0}));
  // Named after a joint, the collision child names that one.
  Obj* right = reinterpret_cast<Obj*>(ObjKids(PartsOf(O(g->h)))->prev);
  // The name on the collision child outranks the joint stored with the part, so the result
  // switches from joint 1 to joint 0, whose skin moves nothing.
  snprintf(reinterpret_cast<ObjColr*>(ObjFindColr(right))->h.name, 32, "root");
  ASSERT_EQ(ObjGetPartJointTransform(O(g->h), "right", X, p, nullptr, nullptr), 0);
  EXPECT_TRUE(Near3(p, {10, 0, 0}));
  // No such part: the object's world transform, and -1.
  EXPECT_EQ(ObjGetPartJointTransform(O(g->h), "nose", X, p, nullptr, nullptr), UTIL_ERR_NOT_FOUND);
  // The outputs are filled even though the call reports an error, so a caller that ignores the
  // result still gets a usable placement.
  EXPECT_TRUE(Near3(p, {10, 0, 0}));
}

TEST_F(Joints, RootMotionReadsTheSkeletonsAnimation) {
  ObjDisp* d = Disp();
  ObjMotion m = {};
  EXPECT_EQ(ObjSkelRootMotion(O(d->h), &m), UTIL_ERR_NOT_FOUND);  // no skeleton
  IdentitySk(O(d->h), 1);
  EXPECT_EQ(ObjSkelRootMotion(O(d->h), &m), UTIL_ERR_NOT_FOUND);  // nothing drives it
  ObjAniRes* a = Ani(O(d->h));
  // Two keys 100 ms apart, with X going from 3 to 13. At time 0 the position is the first key's,
  // and the velocity is 10 / 100 = 0.1 units per ms.
  Res* kan = pay.KanRes("walk", {qtest::PayloadFixture::Key(100, {0, 0.5f, 0}, {3, 0, 0}),
                                 qtest::PayloadFixture::Key(100, {0, 0.5f, 0}, {13, 0, 0})}, true);
  ObjSetFrameClock(0, 0);
  ASSERT_EQ(ObjAniSetRes(a, kan), 0);
  ObjAniEvaluate(a, kan, 0);
  ObjAniEvaluate(a, kan, 0);
  ASSERT_EQ(ObjSkelRootMotion(O(d->h), &m), 0);
  EXPECT_TRUE(Near3(m.position, {3, 0, 0}));
  EXPECT_TRUE(Near3(m.angles, {0, 0.5f, 0}));
  EXPECT_TRUE(Near3(m.velocity, {0.1f, 0, 0}, 1e-3f));  // 10 units in 100 ms
}

// ---- Glyph colours, numbers and words -------------------------------------------------------------

using TextNum = UtilTest;

TEST_F(TextNum, GlyphColours) {
  auto* s = Kid<ObjStr>(nullptr, OBJ_STR, 0, 3 * sizeof(ObjGlyph));
  // The glyph array lives in the extra bytes requested behind the object, so s + 1 is its first
  // entry.
  s->glyphs = reinterpret_cast<ObjGlyph*>(s + 1);
  s->capacity = 3;
  // One entry fewer than the capacity, so that a write past the used glyphs shows up in the third.
  s->used = 2;
  // Alpha 0x80 is 128, giving 128 / 255, and red 0xFF gives 1. The returned pointer is one past
  // the last used glyph.
  ObjGlyph* end = ObjStrSetColor(O(s->h), 0x80FF0000);  // 0xAARRGGBB
  EXPECT_EQ(end, s->glyphs + 2);
  for (int i = 0; i < 2; i++) EXPECT_TRUE(Near(s->glyphs[i].colour, std::array<float, 4>{1, 0, 0, 128 / 255.0f}.data(), 4));
  EXPECT_EQ(s->glyphs[2].colour[0], 0);  // past the used entries
  // Adding works per channel on what is there: green goes from 0 to 1, and the subtraction below
  // then takes red from 1 back to 0.
  ObjStrAddColor(O(s->h), 0x0000FF00);
  EXPECT_FLOAT_EQ(s->glyphs[1].colour[1], 1);
  ObjStrSubColor(O(s->h), 0x00FF0000);
  EXPECT_FLOAT_EQ(s->glyphs[0].colour[0], 0);
  // An object that is not a string has no glyphs and gives null.
  EXPECT_EQ(ObjStrSetColor(O(Disp()->h), 0), nullptr);
}

TEST_F(TextNum, RandomRangesAndAngles) {
  RandSeed(3);
  // Values advance in thousandths from the lower bound. A range of 0.0005 holds no whole step, so
  // the lower bound is the one possible result.
  for (int i = 0; i < 50; i++) EXPECT_EQ(RandFloatRange(1.0f, 1.0005f), 1.0f);
  for (int i = 0; i < 200; i++) {
    float v = RandFloatRange(2, 3);
    EXPECT_GE(v, 2);
    EXPECT_LT(v, 3);
    // Scaled by 1000, a value must sit on a whole number; the tolerance covers float rounding.
    EXPECT_NEAR(v * 1000, std::round(v * 1000), 0.01);
  }
  EXPECT_EQ(RandFloatRange(5, 1), 5);  // reversed: no step
  // The expected angles use 3.14 and 6.28, not a closer pi, and must keep doing so for the
  // comparison to hold. Pointing left adds 3.14; right and down adds 6.28, so (1, -1) gives -0.785
  // + 6.28 = 5.495. With no X difference the answer is 4.71 for negative Y and 1.57 otherwise, the
  // zero vector included.
  struct Case {
    float x0, y0, x1, y1, angle;
  } cases[] = {
      {0, 0, 0, -1, 4.71f}, {0, 0, 0, 1, 1.57f}, {0, 0, 0, 0, 1.57f},
      {0, 0, 1, -1, std::atan(-1.0f) + 6.28f}, {0, 0, -1, -1, std::atan(1.0f) + 3.14f},
      {1, 1, 2, 2, std::atan(1.0f)}, {0, 0, -1, 1, std::atan(-1.0f) + 3.14f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(AngleOfVector(c.x0, c.y0, c.x1, c.y1), c.angle) << c.x1 << "," << c.y1;
}

TEST_F(TextNum, DigitGroupsAndThousands) {
  // Negative numbers get no separators: -5000 stays as it is.
  struct Thousands {
    int value;
    const char* text;
  } t[] = {{1234567, "1,234,567"}, {999, "999"}, {1000, "1,000"}, {999999, "999,999"},
           {1000001, "1,000,001"}, {0, "0"}, {-5000, "-5000"}};
  char buf[32];
  for (const Thousands& c : t) {
    StrFormatThousands(buf, sizeof(buf), c.value);
    EXPECT_STREQ(buf, c.text) << c.value;
  }
  // The offset is the number of digits to skip from the right: 1234567 at 3 leaves 1234, whose
  // last three are 234. The topmost group is padded with spaces, but a group with digits above it
  // keeps its zeros, so 1005000 at 3 gives "005". Nothing left, or a negative value, writes an
  // empty string and returns 0.
  struct Digits {
    int value, offset;
    const char* text;
    int written;
  } d[] = {{1234567, 0, "567", 3}, {1234567, 3, "234", 3}, {1234567, 6, "  1", 3},
           {1005000, 3, "005", 3}, {42, 0, " 42", 3},     {7, 3, "", 0},
           {0, 0, "  0", 3},       {-3, 0, "", 0}};
  for (const Digits& c : d) {
    EXPECT_EQ(StrFormatDigits3(buf, sizeof(buf), c.value, c.offset), c.written) << c.value;
    EXPECT_STREQ(buf, c.text) << c.value << " at " << c.offset;
  }
}

TEST_F(TextNum, NextWord) {
  const char* text = "load  thanks\nnow";
  // Room for four characters and the terminator. "thanks" is cut to "than", yet the returned index
  // is 12, the end of the whole word, so a scan does not resume inside it.
  char buf[5];
  // Starting on a blank gives an empty word and the same index back, as with start 4. A caller
  // looping over words must step over separators itself or it will not advance.
  struct Case {
    int start, end;
    int next;
    const char* word;
  } cases[] = {{0, 16, 4, "load"}, {6, 16, 12, "than"}, {13, 16, 16, "now"}, {4, 16, 4, ""},
               {0, 2, 2, "lo"}};
  for (const Case& c : cases) {
    EXPECT_EQ(StrNextWord(text, c.start, c.end, buf, sizeof(buf)), c.next) << c.start;
    EXPECT_STREQ(buf, c.word) << c.start;
  }
  // A null text, a null or zero-sized buffer and a negative start are each refused with -1.
  EXPECT_EQ(StrNextWord(nullptr, 0, 3, buf, 5), -1);
  EXPECT_EQ(StrNextWord(text, 0, 3, nullptr, 5), -1);
  EXPECT_EQ(StrNextWord(text, 0, 3, buf, 0), -1);
  EXPECT_EQ(StrNextWord(text, -1, 3, buf, 5), -1);
}

// ---- Resources ------------------------------------------------------------------------------------

using Resources = UtilTest;

TEST_F(Resources, LightResourceAndRename) {
  // Static because the hook below is a lambda without captures and can reach no local variable.
  // The inner vectors keep their heap buffers when the outer one grows, so resource pointers
  // handed out earlier stay valid.
  static std::vector<std::vector<char>> blocks;
  blocks.clear();
  ObjHooks h = {};
  h.resAlloc = [](Res** out, int type, size_t size, int flags, const char* name) {
    blocks.emplace_back(size, 0);
    Res* r = reinterpret_cast<Res*>(blocks.back().data());
    r->lnk.type = N2_RES;
    r->lnk.sub = uint8_t(type);
    snprintf(r->name, sizeof(r->name), "%s", name);
    EXPECT_EQ(flags, 0);
    *out = r;
    gUtil.resources.push_back(r);
    return 0;
  };
  ObjSetHooks(&h);
  // The first three values are the colour, the next three the position, and 0.1 and 0.2 come back
  // as value[0] and value[1].
  const float v[LIGHT_VALUE_COUNT] = {1, 0.5f, 0.25f, 10, 20, 30, 0.1f, 0.2f, 0, -1, 0, -1, 0, 0};
  Res* spot = nullptr;
  ASSERT_EQ(ResCreateLight(&spot, "spot1", LIGHT_TYPE_SPOT, v), 0);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->lnk.sub, RES_LIGHT);
  auto* l = static_cast<LightData*>(spot->data);
  EXPECT_EQ(l->type, LIGHT_TYPE_SPOT);
  EXPECT_TRUE(Near3(l->colour, {1, 0.5f, 0.25f}));
  EXPECT_TRUE(Near3(l->position, {10, 20, 30}));
  EXPECT_TRUE(Near3(l->direction, {0, -1, 0}));
  EXPECT_FLOAT_EQ(l->intensity, 1);
  EXPECT_FLOAT_EQ(l->value[0], 0.1f);
  EXPECT_FLOAT_EQ(l->value[1], 0.2f);
  EXPECT_FLOAT_EQ(l->sign, -1);
  Res* point = nullptr;
  ASSERT_EQ(ResCreateLight(&point, "pt", LIGHT_TYPE_POINT, v), 0);
  // The same values give a point light a zero direction.
  EXPECT_TRUE(Near3(static_cast<LightData*>(point->data)->direction, {0, 0, 0}));

  EXPECT_EQ(ResRenameByName("spot1", "spot_renamed"), 0);
  EXPECT_STREQ(spot->name, "spot_renamed");
  // Sixteen characters are refused, while the twelve of "spot_renamed" were accepted.
  EXPECT_EQ(ResRenameByName("spot_renamed", "sixteen_chars_xx"), UTIL_ERR_BAD_NAME);
  EXPECT_EQ(ResRenameByName("nothing", "x"), UTIL_ERR_NOT_FOUND);

  // The least resource tree makes and finds nothing.
  ObjSetHooks(nullptr);
  // Starts out non-null so that the check below proves a failed creation clears the caller's
  // pointer.
  Res* none = spot;
  EXPECT_LT(ResCreateLight(&none, "x", 3, v), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(ResRenameByName("spot_renamed", "y"), UTIL_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace objtest
