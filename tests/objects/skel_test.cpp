// Skeleton poses from animation channels, parents, skin transforms and software skinning.
#include <cmath>

#include "core/qmath.h"
#include "motion_fixture.h"

namespace objtest {
namespace {

using SkelPose = MotionTest;
using Skinning = MotionTest;

constexpr float kHalfPi = 1.5707963f;

// A joint animation in a channel: its kan resource is named like the joint; the pose is set here.
ObjAniRes* JointAni(MotionTest* t, ObjAniChannel* channel, const char* joint, qtest::V3 angles,
                    qtest::V3 translation) {
  // The joint is found through the kan resource's name, so the name is given to
  // PayloadFixture::KanRes and not to the node.
  ObjAniRes* a = MotionTest::Ani(O(channel->h), ANIF_JOINT);
  a->h.res = t->pay.KanRes(joint, {qtest::PayloadFixture::Key(100)}, true);
  // The pose is copied in directly, so each test picks exact numbers for the mixing in
  // ObjSkelPose.
  std::copy(angles.begin(), angles.end(), a->pose.angles);
  std::copy(translation.begin(), translation.end(), a->pose.translation);
  return a;
}

// Two skeletons share one payload here. The bind matrices belong to the payload and are inverted
// in place, so SK_BIND_INVERTED has to stop every later pose from inverting them again.
TEST_F(SkelPose, BindPosesInvertOncePerPayload) {
  Res* res = pay.SkRes("body", {{"root", "", {0.3f, 0, 0}, {1, 2, 3}}});
  auto* d = static_cast<SkData*>(res->data);
  float bind[12], inverse[12];
  // Taken before the first pose, because posing overwrites bindXform with its inverse.
  memcpy(bind, d->joints[0].bindXform, sizeof(bind));
  XformInvert(inverse, bind);
  ObjDisp* a = Disp();
  ObjDisp* b = Disp();
  ObjSk* ska = Sk(O(a->h), res, 1);
  ObjSk* skb = Sk(O(b->h), res, 1);
  ObjSkelPose(nullptr, ska);
  ObjSkelPose(nullptr, skb);
  ObjSkelPose(nullptr, ska);
  // With the three poses above, this is the fourth chance to invert. An even number of inversions
  // would give the bind pose back and fail the comparison with the inverse.
  SkInvertBindPose(d);
  EXPECT_TRUE(d->flags & SK_BIND_INVERTED);
  EXPECT_TRUE(Near(d->joints[0].bindXform, inverse, 12));
  // Unanimated, the root's skin transform is its model transform undone by the bind: identity.
  const float id[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(Near(skb->skin[0], id, 12));
  EXPECT_TRUE(Near3(ska->local[0].translation, {1, 2, 3}));
  // Local angles leave out the joint's resting turn: they are zero although the payload holds 0.3
  // about X. That turn shows up only in the model transform, which equals the bind pose below.
  EXPECT_TRUE(Near3(ska->local[0].angles, {0, 0, 0}));
  EXPECT_TRUE(Near(ska->model[0], bind, 12));
}

TEST_F(SkelPose, ChannelsMixInChannelOrder) {
  struct Ch {
    // By the rows below, 0 adds the angles, 1 adds the translation turned by the pose so far, 2
    // adds both and 3 blends from the pose so far towards the channel's pose. Any other value,
    // such as 7, leaves the pose alone.
    int mode;
    // Scales the channel's effect. Replacing at 0.5 goes halfway from (0, 2, 0) to (1, 0, 0),
    // giving (0.5, 1, 0), while adding (2, 0, 0) at 0.5 moves the joint by (1, 0, 0) to (1, 2, 0).
    float weight;
    qtest::V3 angles, translation;
  };
  // Mixing starts from the resting pose of "Arm", zero angles and translation (0, 2, 0). In the
  // "both" row the translation is not turned by the same channel's angles: the result is exactly
  // (2, 2, 0).
  struct Case {
    const char* what;
    std::vector<Ch> channels;
    qtest::V3 angles, translation;  // the joint's local pose
  } cases[] = {
      {"none", {}, {0, 0, 0}, {0, 2, 0}},
      {"replace, weight 1", {{3, 1, {0, 0, 0.5f}, {1, 0, 0}}}, {0, 0, 0.5f}, {1, 0, 0}},
      {"replace, weight 0", {{3, 0, {0, 0, 0.5f}, {1, 0, 0}}}, {0, 0, 0}, {0, 2, 0}},
      {"replace, half", {{3, 0.5f, {0, 0, 0.5f}, {1, 0, 0}}}, {0, 0, 0.25f}, {0.5f, 1, 0}},
      {"replace, then rotate", {{3, 1, {0, 0, 0.5f}, {1, 0, 0}}, {0, 1, {0, 0, 0.25f}, {9, 9, 9}}},
       {0, 0, 0.75f}, {1, 0, 0}},
      {"rotate, then replace", {{0, 1, {0, 0, 0.25f}, {9, 9, 9}}, {3, 1, {0, 0, 0.5f}, {1, 0, 0}}},
       {0, 0, 0.5f}, {1, 0, 0}},
      {"translate along the turned pose", {{3, 1, {0, 0, kHalfPi}, {0, 2, 0}}, {1, 1, {}, {1, 0, 0}}},
       {0, 0, kHalfPi}, {0, 3, 0}},
      {"translate half", {{1, 0.5f, {}, {2, 0, 0}}}, {0, 0, 0}, {1, 2, 0}},
      {"both", {{2, 1, {0, 0, 0.5f}, {2, 0, 0}}}, {0, 0, 0.5f}, {2, 2, 0}},
      {"unknown mode", {{7, 1, {1, 1, 1}, {5, 5, 5}}}, {0, 0, 0}, {0, 2, 0}},
  };
  for (const Case& c : cases) {
    // A new display object for each row keeps the channels of one case out of the next.
    ObjDisp* d = Disp();
    Res* res = pay.SkRes("body", {{"root", "", {}, {0, 0, 0}}, {"Arm", "root", {}, {0, 2, 0}}});
    ObjSk* sk = Sk(O(d->h), res, 2);
    for (size_t i = 0; i < c.channels.size(); i++) {
      const Ch& ch = c.channels[i];
      ObjAniChannel* chan = Channel(O(d->h), int(i), ch.mode, ch.weight);
      JointAni(this, chan, "other", {3, 3, 3}, {7, 7, 7});  // a name that is no joint's
      // Differs from the joint's "Arm" in case only, so matching has to ignore case. It must be
      // added before the "arm" decoy, or the decoy would be the first match.
      JointAni(this, chan, "ARM", ch.angles, ch.translation);
      JointAni(this, chan, "arm", {2, 2, 2}, {8, 8, 8});  // only the first match counts
    }
    ObjSkelPose(nullptr, sk);
    EXPECT_TRUE(Near3(sk->local[1].angles, c.angles)) << c.what;
    EXPECT_TRUE(Near3(sk->local[1].translation, c.translation)) << c.what;
    // No animation carries the root's name, so it must keep its resting pose in every row.
    EXPECT_TRUE(Near3(sk->local[0].translation, {0, 0, 0})) << c.what;
  }
}

// Channels 0 and 2 both replace at full weight, so if the scan went past the gap the later one
// would win and x would be 5 instead of 1.
TEST_F(SkelPose, ChannelsAreScannedUntilTheFirstMissingNumber) {
  ObjDisp* d = Disp();
  ObjSk* sk = Sk(O(d->h), pay.SkRes("body", {{"root", "", {}, {}}}), 1);
  JointAni(this, Channel(O(d->h), 0, 3, 1), "root", {}, {1, 0, 0});
  JointAni(this, Channel(O(d->h), 2, 3, 1), "root", {}, {5, 0, 0});  // no channel 1: not reached
  ObjSkelPose(nullptr, sk);
  EXPECT_TRUE(Near3(sk->local[0].translation, {1, 0, 0}));
}

TEST_F(SkelPose, ParentsChainAndBadParentsBecomeRoots) {
  ObjDisp* d = Disp();
  // "ROOT" finds "root" in spite of its case. "early" names a joint that does exist but comes
  // later in the list, so it stays at its own (0, 0, 6) and does not add the 7 of "late".
  Res* res = pay.SkRes("body", {{"root", "", {}, {0, 1, 0}},
                                {"child", "ROOT", {}, {0, 1, 0}},
                                {"lost", "nobody", {}, {0, 0, 5}},
                                {"early", "late", {}, {0, 0, 6}},
                                {"late", "root", {}, {0, 0, 7}}});
  auto* data = static_cast<SkData*>(res->data);
  ObjSk* sk = Sk(O(d->h), res, 5);
  JointAni(this, Channel(O(d->h), 0, 3, 1), "root", {0, 0, kHalfPi}, {0, 1, 0});
  ObjSkelPose(nullptr, sk);
  // The second pose gives the bad parent another chance to be reported; the log check at the end
  // expects a single message.
  ObjSkelPose(nullptr, sk);
  EXPECT_TRUE(Near3(sk->model[1], {-1, 1, 0}));  // (0, 1, 0) turned by the root, plus the root
  EXPECT_EQ(data->joints[1].parent, 0);
  EXPECT_TRUE(Near3(sk->model[2], {0, 0, 5}));
  // -1 marks a joint without a parent.
  EXPECT_EQ(data->joints[2].parent, -1);
  EXPECT_TRUE(Near3(sk->model[3], {0, 0, 6}));  // a parent after the joint is none
  std::string log = Log();
  size_t first = log.find("has no earlier parent nobody");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("has no earlier parent nobody", first + 1), std::string::npos);  // once
}

// Joints 130 and 199 lie beyond 127, so a parent index squeezed into a signed byte would turn
// negative and break the chain. Each joint adds (1, 0, 0), which puts the last of the 200 at x =
// 200.
TEST_F(SkelPose, LongChainsKeepTheirParents) {
  std::vector<std::string> names;
  // All names are stored before any c_str() is taken. Growing the vector moves its strings, which
  // would leave pointers taken earlier dangling.
  for (int i = 0; i < 200; i++) names.push_back("j" + std::to_string(i));
  std::vector<qtest::PayloadFixture::Joint> joints;
  for (int i = 0; i < 200; i++) joints.push_back({names[i].c_str(), i ? names[i - 1].c_str() : "", {}, {1, 0, 0}});
  Res* res = pay.SkRes("long", joints);
  ObjDisp* d = Disp();
  ObjSk* sk = Sk(O(d->h), res, 200);
  ObjSkelPose(nullptr, sk);
  auto* data = static_cast<SkData*>(res->data);
  EXPECT_EQ(data->joints[199].parent, 198);
  EXPECT_EQ(data->joints[130].parent, 129);
  EXPECT_TRUE(Near3(sk->model[199], {200, 0, 0}));
  // Arrays smaller than the payload: only the joints they hold are posed.
  ObjSk* small = Sk(O(Disp()->h), res, 3);
  ObjSkelPose(nullptr, small);
  EXPECT_TRUE(Near3(small->model[2], {3, 0, 0}));
}

// Each of these calls returns 0, so the result alone does not show that nothing was posed; the
// matrices do.
TEST_F(SkelPose, NothingHappensWithoutResourceOrOwner) {
  const float id[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  Res* res = pay.SkRes("body", {{"root", "", {}, {4, 0, 0}}});
  ObjSk* loose = Sk(nullptr, res, 1);  // in no owner's child list
  NodeListAppend(&ObjGetWorldRecord()->root, &loose->h.o.lnk);
  EXPECT_EQ(ObjSkelPose(nullptr, loose), 0);
  // A pose would have put the joint's (4, 0, 0) into the model transform.
  EXPECT_TRUE(Near(loose->model[0], id, 12));
  ObjSk* none = Sk(O(Disp()->h), nullptr, 1);
  EXPECT_EQ(ObjSkelPose(nullptr, none), 0);
  ObjSk* empty = Sk(O(Disp()->h), pay.SkRes("empty", {}), 1);
  EXPECT_EQ(ObjSkelPose(nullptr, empty), 0);
  EXPECT_TRUE(Near(empty->skin[0], id, 12));
  EXPECT_EQ(ObjSkelPose(nullptr, nullptr), 0);
}

// ---- Skinning -----------------------------------------------------------------------------------

class SkinningMesh : public Skinning {
 protected:
  // The skin matrices are written by hand, so SkSkinVertices is tested apart from ObjSkelPose.
  // Posing this skeleton in a test would overwrite them.
  void SetUp() override {
    Skinning::SetUp();
    skRes = pay.SkRes("body", {{"a", "", {}, {}}, {"b", "a", {}, {}}});
    sk = Sk(O(Disp()->h), skRes, 2);
    // Joint 0 moves by (10, 0, 0); joint 1 turns a quarter about Z.
    const float move[12] = {10, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The translation comes first, followed by the images of the X, Y and Z axes: X goes to Y, Y
    // goes to -X and Z stays.
    const float turn[12] = {0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1};
    memcpy(sk->skin[0], move, sizeof(move));
    memcpy(sk->skin[1], turn, sizeof(turn));
    mesh = pay.D3({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  }
  Res* skRes = nullptr;
  ObjSk* sk = nullptr;
  D3Data* mesh = nullptr;
};

TEST_F(SkinningMesh, SkinWeightResourceBlendsJoints) {
  // Only two lists for three vertices. Vertex 1 gets half of (11, 0, 0) and half of (0, 1, 0), so
  // (5.5, 0.5, 0); joints 9 and -1 drop out without rescaling the other weights.
  sk->skw = pay.SkwRes("body", {{{0, 1.0f}}, {{0, 0.5f}, {1, 0.5f}, {9, 1.0f}, {-1, 1.0f}}});
  float pos[9], nrm[9];
  // A value no result has, so the zeros expected for the third vertex must really have been
  // written.
  std::fill(pos, pos + 9, 99.0f);
  SkSkinVertices(mesh, sk, pos, nrm, nullptr, nullptr);
  EXPECT_TRUE(Near3(pos, {11, 0, 0}));
  EXPECT_TRUE(Near3(pos + 3, {5.5f, 0.5f, 0}));  // half moved, half turned; unknown joints ignored
  EXPECT_TRUE(Near3(pos + 6, {0, 0, 0}));        // no influences listed for it: zeros
  EXPECT_TRUE(Near3(nrm, {1, 0, 0}));            // normals turn, never move
  // Blended normals are not brought back to unit length: this one is about 0.71 long.
  EXPECT_TRUE(Near3(nrm + 3, {0.5f, 0.5f, 0}));
}

TEST_F(SkinningMesh, WithoutSkinWeightsTheDenseTableIsUsed) {
  auto* d = static_cast<SkData*>(skRes->data);
  float pos[9];
  std::fill(pos, pos + 9, 99.0f);
  SkSkinVertices(mesh, sk, pos, nullptr, nullptr, nullptr);  // no weights at all: untouched
  EXPECT_TRUE(Near3(pos, {99, 99, 99}));
  // One row per vertex and one column per joint: vertex 0 follows joint 1 alone, vertex 1 follows
  // joint 0 alone. The vertex without a row ends up at zero.
  pay.DenseWeights(d, {{0, 1}, {1, 0}});  // two rows for three vertices
  SkSkinVertices(mesh, sk, pos, nullptr, nullptr, nullptr);
  EXPECT_TRUE(Near3(pos, {0, 1, 0}));
  EXPECT_TRUE(Near3(pos + 3, {11, 0, 0}));
  EXPECT_TRUE(Near3(pos + 6, {0, 0, 0}));
  sk->skw = pay.SkwRes("body", {{{1, 1.0f}}, {{1, 1.0f}}, {{1, 1.0f}}});  // the resource wins
  SkSkinVertices(mesh, sk, pos, nullptr, nullptr, nullptr);
  // By the dense table this vertex would still be at (11, 0, 0).
  EXPECT_TRUE(Near3(pos + 3, {0, 1, 0}));
}

TEST_F(SkinningMesh, ExtraVectorsTurnOrCopyBySet) {
  sk->skw = pay.SkwRes("body", {{{1, 1.0f}}, {{1, 1.0f}}, {{1, 1.0f}}});
  D3VectorSets sets = {};
  sets.count = 2;
  sets.flags[0] = D3VEC_TURN;
  std::vector<float> data;
  // Sets are interleaved by vertex, four floats each, so one vertex takes eight floats and the
  // output needs 24. The vector must not grow after its pointer goes into sets.data.
  for (int v = 0; v < 3; v++) data.insert(data.end(), {1, 0, 0, 7, 1, 0, 0, 8});
  sets.data = data.data();
  float pos[9], vec[24];
  SkSkinVertices(mesh, sk, pos, nullptr, &sets, vec);
  const float want[8] = {0, 1, 0, 7, 1, 0, 0, 8};  // set 0 turned with its fourth kept; set 1 copied
  for (int v = 0; v < 3; v++) EXPECT_TRUE(Near(vec + 8 * v, want, 8)) << v;
}

TEST_F(Skinning, PosedSkeletonMovesTheMesh) {
  ObjDisp* d = Disp();
  Res* res = pay.SkRes("body", {{"hip", "", {}, {0, 1, 0}}});
  ObjSk* sk = Sk(O(d->h), res, 1);
  sk->skw = pay.SkwRes("body", {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}});
  // The hip rests at (0, 1, 0) and is moved to (5, 1, 0), so undoing the bind pose leaves a shift
  // of (5, 0, 0) for the vertices.
  JointAni(this, Channel(O(d->h), 0, 3, 1), "hip", {0, 0, 0}, {5, 1, 0});
  // Must run before the skinning, which reads the matrices computed here.
  ObjSkelPose(nullptr, sk);
  D3Data* mesh = pay.D3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  float pos[9];
  SkSkinVertices(mesh, sk, pos, nullptr, nullptr, nullptr);
  EXPECT_TRUE(Near3(pos, {5, 0, 0}));
  EXPECT_TRUE(Near3(pos + 3, {6, 0, 0}));
  EXPECT_FLOAT_EQ(sk->skinMatrix[0][12], 5);  // the row form carries the translation last
}

}  // namespace
}  // namespace objtest
