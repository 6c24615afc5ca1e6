// Spot grouping, LED identification and the three aim modes on frames rendered through known
// homographies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "aim_frames.h"
#include "gunshell/tracker/irt_aim.h"

using namespace aimtest;

namespace {

class IrtAim : public ::testing::Test {
 protected:
  void SetUp() override {
    IrtAimReset();
    irt_statusClear();
  }
  // Loads spots given in tracker units.
  void Load(const std::vector<float>& tracker, int cameraType = 0, int p = 0) {
    spots_.clear();
    for (size_t i = 0; i < tracker.size(); i += 3) {
      spots_.push_back(tracker[i] / kCameraScale);
      spots_.push_back(tracker[i + 1] / kCameraScale);
      spots_.push_back(tracker[i + 2]);
    }
    IrtAimPlayer* s = IrtAimState(p);
    s->in = IrtFrameIn();
    s->in.cameraType = cameraType;
    s->in.spots = spots_.data();
    s->in.spotCount = int(spots_.size() / 3);
    irt_loadSpots(p);
  }
  uint32_t Status() {
    uint32_t w = 0;
    irt_statusGet(&w);
    return w;
  }
  std::vector<float> spots_;
};

TEST_F(IrtAim, ClustersByReachAndMeanNeighbourDistance) {
  struct Case {
    std::vector<float> spots;
    int groups;  // records, 0 included
    float meanNeighbour;
  } cases[] = {
      {{100, 100, 9, 115, 100, 9}, 2, 0},          // 15 apart: one cluster (at most 2 spots)
      {{100, 100, 9, 170, 100, 9}, 3, 0},          // 70 apart: two
      {{100, 100, 9, 170, 100, 9, 300, 300, 9}, 4, 0},  // no spot has a neighbour: 0, not 0/0
      {{100, 100, 9, 110, 100, 9, 300, 300, 9}, 3, 10},
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    Load(c.spots);
    EXPECT_EQ(irt_getGroupCount(0), c.groups) << c.spots.size();
    EXPECT_FLOAT_EQ(IrtAimState(0)->meanNeighbour, c.meanNeighbour) << c.spots.size();
    if (c.groups > 0) {
      const IrtGroup* g0 = irt_getGroup(0, 0);
      EXPECT_EQ(g0->spotCount, 0);
      EXPECT_EQ(g0->x, 0);  // the empty record stays at (0, 0)
      EXPECT_EQ(g0->y, 0);
    }
  }
  Load({100, 100, 9, 110, 100, 9, 120, 100, 9});  // a chain 10 apart: one cluster of three
  ASSERT_EQ(irt_getGroupCount(0), 2);
  EXPECT_EQ(irt_getGroup(0, 1)->spotCount, 3);
  EXPECT_FLOAT_EQ(irt_getGroup(0, 1)->x, 110);
  EXPECT_NEAR(irt_getGroup(0, 1)->angle, 0, 1e-6);
  EXPECT_EQ(irt_getGroup(0, 2), nullptr);
  EXPECT_EQ(irt_getGroup(0, -1), nullptr);
  Load({100, 100, 9, 100, 110, 9});  // vertical: pi/2
  EXPECT_FLOAT_EQ(irt_getGroup(0, 1)->angle, 1.5707964f);
  Load({100, 100, 9});
  EXPECT_EQ(irt_getGroup(0, 1)->angle, 1000);
  EXPECT_FLOAT_EQ(IrtAimState(0)->meanNeighbour, 0);
}

TEST_F(IrtAim, DimSpotsAndEdgeFlag) {
  Load({100, 100, 9, 110, 100, 16, 105, 108, 2}, 2);  // mean size 9: the size-2 spot is dim
  ASSERT_EQ(irt_getGroupCount(0), 2);
  EXPECT_EQ(irt_getGroup(0, 1)->spotCount, 2);
  EXPECT_FLOAT_EQ(irt_getGroup(0, 1)->x, 105);
  EXPECT_FLOAT_EQ(irt_getGroup(0, 1)->y, 100);
  EXPECT_EQ(IrtAimState(0)->spots[2].dim, 1);
  Load({100, 100, 9, 110, 100, 16, 105, 108, 2}, 0);  // other cameras keep it
  EXPECT_EQ(irt_getGroup(0, 1)->spotCount, 3);
  struct Edge {
    float x, y;
    int edge;
  } edges[] = {{795, 300, 1}, {9, 300, 1}, {400, 19, 1}, {400, 581, 1}, {400, 300, 0}, {790, 580, 0}};
  for (const auto& e : edges) {
    Load({e.x, e.y, 9});
    EXPECT_EQ(irt_getGroup(0, 1)->edge, e.edge) << e.x << "," << e.y;
  }
}

TEST_F(IrtAim, FitLineAndAccessors) {
  float pts[3][2] = {{0, 1}, {1, 3}, {2, 5}}, m = 0, b = 0;
  EXPECT_EQ(irt_fitLine(pts, 3, &m, &b), 1);
  EXPECT_FLOAT_EQ(m, 2);
  EXPECT_FLOAT_EQ(b, 1);
  EXPECT_EQ(irt_fitLine(pts, 1, &m, &b), 0);
  float vert[2][2] = {{4, 0}, {4, 9}};
  EXPECT_EQ(irt_fitLine(vert, 2, &m, &b), -1);
  EXPECT_FLOAT_EQ(irt_distance(0, 0, 3, 4), 5);
  Load({100, 100, 9, 300, 300, 9});
  irt_getGroup(0, 2)->ledId = 7;
  EXPECT_EQ(irt_findGroupByLed(0, 7), irt_getGroup(0, 2));
  EXPECT_EQ(irt_relabelGroup(0, 7, 4), 1);
  EXPECT_EQ(irt_relabelGroup(0, 7, 4), 0);
  float x, y;
  EXPECT_EQ(irt_getGroupClass(0, 2, &x, &y), 1);
  EXPECT_FLOAT_EQ(x, 300);
  EXPECT_EQ(irt_saveGroups(0), 1);
  EXPECT_EQ(irt_getGroupCount(0), 0);
  IrtSavedGroup saved[8];
  ASSERT_EQ(irt_getSavedGroups(0, saved, 8), 3);
  EXPECT_EQ(saved[2].ledId, 4);
  EXPECT_EQ(irt_getGroupCount(-1), -1);
  EXPECT_EQ(irt_getGroup(2, 0), nullptr);
  // Rotated points: x = b * 1.25, y = 600 - a * 1.25, only those inside the image.
  const int64_t rot[3][2] = {{80, 40}, {-10, 40}, {80, 700}};
  EXPECT_EQ(irt_loadSpotsRotated(0, rot, 3), 1);
  EXPECT_FLOAT_EQ(IrtAimState(0)->raw[0][0], 50);
  EXPECT_FLOAT_EQ(IrtAimState(0)->raw[0][1], 500);
  EXPECT_FLOAT_EQ(IrtAimState(0)->raw[0][2], 30);
}

TEST_F(IrtAim, SplitFarMembersCutsTheLongLinks) {
  Load({100, 100, 9, 110, 100, 9, 130, 100, 9});  // reaches 10, 10, 20: one cluster
  ASSERT_EQ(irt_getGroupCount(0), 2);
  irt_splitFarMembers(0);
  for (const IrtSpot& sp : IrtAimState(0)->spots)
    for (int m : sp.members)
      EXPECT_LE(irt_distance(sp.x, sp.y, IrtAimState(0)->spots[m].x, IrtAimState(0)->spots[m].y), 20);
}

// The 10-LED bar showing only LEDs 0 to 3: the first quad matches at once, the threshold then
// stands 0.01 lower.
TEST_F(IrtAim, LeftSquareMatchesInTheFirstRound) {
  View v = View10();
  std::vector<float> sp = Render(v, 0xF);
  IrtFrameIn in = Input(v, sp, 400, 300);
  IrtAimState(0)->in = in;
  irt_loadSpots(0);
  EXPECT_EQ(IrtMatchPatterns(0), 1);
  EXPECT_FLOAT_EQ(irt_getMatchThreshold(0), 0.84f);
  for (int id = 0; id < 4; id++) {
    const IrtGroup* g = irt_findGroupByLed(0, id);
    ASSERT_NE(g, nullptr) << id;
    EXPECT_EQ(g->spotCount, kClasses10[id]);
  }
  EXPECT_EQ(Status() & (1u << IRT_ST_P1_NO_LIGHTS), 0u);
  // Already identified: the quad answers 1 without a new walk.
  const int cls[4] = {1, 1, 1, 2}, ids[4] = {0, 1, 2, 3};
  EXPECT_EQ(irt_matchQuad(0, cls, ids), 1);
}

TEST_F(IrtAim, MemoryKeepsIdentifiersWhenNoQuadMatches) {
  View v = View10();
  std::vector<float> full = Render(v);
  IrtFrameIn in = Input(v, full, 400, 300);
  IrtFrameOut out;
  ASSERT_EQ(irt_aimMode1Frame(0, &in, &out), IRT_AIM_OK);
  // Two LEDs alone (0 and 3), moved by 5: no quad, the memory names them; the fault is raised.
  std::vector<float> two = Render(View10(5, 0), 0x9);
  IrtAimState(0)->in = Input(v, two, 400, 300);
  irt_loadSpots(0);
  EXPECT_EQ(IrtMatchPatterns(0), 0);
  ASSERT_NE(irt_findGroupByLed(0, 0), nullptr);
  ASSERT_NE(irt_findGroupByLed(0, 3), nullptr);
  EXPECT_EQ(irt_findGroupByLed(0, 0)->inferred, 0);  // matched without marking
  EXPECT_NE(Status() & (1u << IRT_ST_P1_NO_LIGHTS), 0u);
  EXPECT_FLOAT_EQ(irt_getMatchThreshold(0), 0.80f);
  // Marking: a memory match is flagged inferred; a spot count that does not fit never matches.
  irt_loadSpots(0);
  irt_getGroup(0, 1)->spotCount = 3;
  irt_getGroup(0, 2)->spotCount = 3;
  EXPECT_EQ(irt_matchByMemory(0, 1), 0);
  irt_loadSpots(0);
  EXPECT_EQ(irt_matchByMemory(0, 1), 2);
  EXPECT_EQ(irt_findGroupByLed(0, 3)->inferred, 1);
}

TEST_F(IrtAim, OffsetEntriesAllNameLedZero) {
  for (int led = 0; led < 10; led++) {
    float dx = 1, dy = 1, lim[4] = {1, 1, 1, 1};
    EXPECT_EQ(irt_getLedOffset(0, led, &dx, &dy, lim), 1);
    EXPECT_EQ(IrtAimState(0)->offsets[led][2].neighbour, 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(lim[3], 0);
  }
  View v = View10();
  std::vector<float> full = Render(v);
  IrtFrameIn in = Input(v, full, 400, 300);
  IrtFrameOut out;
  irt_aimMode1Frame(0, &in, &out);
  // LED 3's entry learned LED 0's centre minus its own; the neighbour stays LED 0.
  double c0x, c0y, c3x, c3y;
  Map(v.G, kType3[0][0], kType3[0][1], &c0x, &c0y);
  Map(v.G, kType3[3][0], kType3[3][1], &c3x, &c3y);
  float dx, dy, lim[4];
  irt_getLedOffset(0, 3, &dx, &dy, lim);
  EXPECT_NEAR(dx, c0x - c3x, 0.01);
  EXPECT_NEAR(dy, c0y - c3y, 0.01);
  EXPECT_NEAR(lim[1], std::fmin(0, c0y - c3y), 0.01);  // minimum dy
  for (int led = 0; led < 10; led++)
    for (const auto& e : IrtAimState(0)->offsets[led]) EXPECT_EQ(e.neighbour, 0);
  // LED 0 out of sight: it is inferred from the others' offsets.
  std::vector<float> no0 = Render(v, 0x3FE);
  in = Input(v, no0, 400, 300);
  IrtAimState(0)->in = in;
  irt_loadSpots(0);
  IrtMatchPatterns(0);
  EXPECT_EQ(irt_inferMissingLeds(0), 1);
  const IrtGroup* g = irt_findGroupByLed(0, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->inferred, 1);
  EXPECT_EQ(g->label, 0);
  EXPECT_NEAR(g->x, c0x, 0.05);
  EXPECT_NEAR(g->y, c0y, 0.05);
  EXPECT_EQ(irt_setLedOffset(0, 4, 3, 4), 0);
  irt_getLedOffset(0, 4, &dx, &dy, nullptr);
  EXPECT_EQ(dx, 3);
  EXPECT_EQ(irt_getLedOffset(0, 10, &dx, &dy, nullptr), -1);
}

TEST_F(IrtAim, HomographyRefusesDegeneratePoints) {
  const double sq[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
  const double ref[4][2] = {{10, 10}, {210, 10}, {10, 210}, {210, 210}};
  double H[9];
  ASSERT_EQ(IrtHomography(sq, ref, 4, H), 1);
  float x, y;
  ASSERT_EQ(IrtMapPoint(H, 50, 50, &x, &y), 1);
  EXPECT_NEAR(x, 110, 1e-4);
  EXPECT_NEAR(y, 110, 1e-4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bad[][4][2] = {
      {{0, 0}, {100, 0}, {0, 100}, {0, 100}},    // three distinct
      {{0, 0}, {100, 0}, {0, 0}, {100, 0}},      // one pair twice
      {{0, 0}, {50, 0}, {100, 0}, {0, 100}},     // three on a line
      {{0, 0}, {100, 0}, {0, 100}, {nan, 100}},  // not a number
      {{0, 0}, {1e300, 0}, {0, 1e300}, {1e300, 1e300}},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(IrtHomography(b, ref, 4, H), 0);
    EXPECT_EQ(IrtHomography(sq, b, 4, H), 0);
  }
  const double zeroW[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(IrtMapPoint(zeroW, 1, 1, &x, &y), 0);
  double inv[9];
  ASSERT_EQ(IrtInvert(H, inv), 1);
  ASSERT_EQ(IrtMapPoint(inv, 110, 110, &x, &y), 1);
  EXPECT_NEAR(x, 50, 1e-4);
  struct Q {
    float r;
    int level;
  } levels[] = {{0, 0},    {0.5f, 0}, {0.51f, 1}, {1, 1},     {1.25f, 2}, {1.45f, 3}, {2, 4},
                {2.25f, 5}, {2.5f, 6}, {2.6f, 7}, {2.8f, 8}, {3, 9},     {3.64f, 10}};
  for (const auto& q : levels) EXPECT_EQ(IrtQualityLevel(q.r), q.level) << q.r;
}

// Aim mode 1 on full bars: within 1 unit, quality 10, every clean quad contributing.
TEST_F(IrtAim, ModeOneAimsThroughKnownViews) {
  struct Case {
    View v;
    double tx, ty;
  } cases[] = {{View10(), 200, 150}, {View10(), 600, 450}, {View10(-30, 20, -3e-5), 400, 300},
               {View12(), 200, 150}, {View12(), 600, 450}, {View12(25, -10, 2e-5), 100, 500}};
  for (const auto& c : cases) {
    IrtAimReset();
    std::vector<float> sp = Render(c.v);
    IrtFrameIn in = Input(c.v, sp, c.tx, c.ty);
    IrtFrameOut out;
    ASSERT_EQ(irt_aimMode1Frame(0, &in, &out), IRT_AIM_OK) << c.v.count << " " << c.tx;
    EXPECT_NEAR(out.x, c.tx, 1) << c.v.count;
    EXPECT_NEAR(out.y, c.ty, 1) << c.v.count;
    EXPECT_EQ(out.quality, 10);
    EXPECT_EQ(out.trackedOnly, 0);
    for (int id = 0; id < c.v.count; id++) EXPECT_EQ(IrtAimState(0)->ledSeen[id], 1) << id;
    EXPECT_EQ(IrtAimState(0)->groupExportCount, c.v.count + 1);
    EXPECT_EQ(IrtAimState(0)->spotExportCount, int(sp.size() / 3));
    EXPECT_EQ(irt_getGroupCount(0), 0);  // freed at the end of the frame, kept as saved groups
    EXPECT_EQ(IrtAimState(0)->savedCount, c.v.count + 1);
    // The centre offset: the camera point of the reference point (400, 300), from the centre.
    double cx, cy;
    Map(c.v.G, 400, 300, &cx, &cy);
    float ox, oy;
    IrtGetCentreOffset(0, &ox, &oy);
    EXPECT_NEAR(ox, cx - 400, 0.5);
    EXPECT_NEAR(oy, cy - 300, 0.5);
  }
}

TEST_F(IrtAim, ModeOneQuadsAndPairs) {
  View v = View10();
  std::vector<float> sp = Render(v);
  IrtFrameIn in = Input(v, sp, 300, 200);
  IrtAimState(0)->in = in;
  irt_loadSpots(0);
  IrtMatchPatterns(0);
  float res[IRT_QUAD_RESULTS][2];
  float ax = in.aimOffsetX + 400, ay = in.aimOffsetY + 300;
  ASSERT_EQ(irt_aimFromQuads(0, ax, ay, res), 1);
  EXPECT_NEAR(res[20][0], 300, 0.5);  // (0, 8, 2, 9), weight 1
  EXPECT_EQ(res[4][0], 0);            // ids 10 and up never complete
  EXPECT_EQ(IrtAimState(0)->trackedOnly, 0);
  float x, y;
  ASSERT_EQ(irt_aimFromPairs(0, ax, ay, &x, &y, 0), 1);
  EXPECT_NEAR(x, 300, 0.5);
  // Only inferred groups: the aim holds and the flag says tracked only.
  for (auto& g : IrtAimState(0)->groups) g.inferred = 1;
  ASSERT_EQ(irt_aimFromQuads(0, ax, ay, res), 1);
  EXPECT_NEAR(res[IRT_QUAD_MEAN][0], 300, 0.5);
  EXPECT_EQ(IrtAimState(0)->trackedOnly, 1);
  EXPECT_EQ(irt_aimFromPairs(0, ax, ay, &x, &y, 0), 0);
  EXPECT_EQ(x, 0);
  // One column pair alone: no homography, the centre offset keeps its last value.
  IrtAimState(0)->centreOffset = IrtPackPoint(12, 34);
  std::vector<float> pair = Render(v, 0x5);  // LEDs 0 and 2
  IrtAimState(0)->in = Input(v, pair, 300, 200);
  irt_loadSpots(0);
  irt_getGroup(0, 1)->ledId = 2;
  irt_getGroup(0, 2)->ledId = 0;
  EXPECT_EQ(irt_aimFromPairs(0, ax, ay, &x, &y, 1), 0);
  float ox, oy;
  IrtGetCentreOffset(0, &ox, &oy);
  EXPECT_EQ(ox, 12);
  EXPECT_EQ(oy, 34);
}

TEST_F(IrtAim, TwoSpotsAloneGiveNoAimQualityZeroAndTheFault) {
  std::vector<float> two = {100, 100, 9, 300, 300, 9};
  View v = View10();
  IrtFrameIn in = Input(v, two, 0, 0);
  IrtFrameOut out;
  for (int p = 0; p < 2; p++) {
    EXPECT_EQ(irt_aimMode1Frame(p, &in, &out), IRT_AIM_NONE);
    EXPECT_EQ(out.quality, 0);
    EXPECT_EQ(out.hasAim, 0);
  }
  EXPECT_EQ(Status() & 0x300u, 0x300u);
  EXPECT_EQ(irt_aimMode0Frame(0, &in, &out), IRT_AIM_NONE);
  EXPECT_EQ(irt_aimMode2Frame(0, &in, &out), IRT_AIM_NONE);
  EXPECT_EQ(out.quality, 0);
  for (int p : {-1, 2}) {
    EXPECT_EQ(irt_aimMode0Frame(p, &in, &out), IRT_AIM_BAD_PLAYER);
    EXPECT_EQ(irt_aimMode1Frame(p, &in, &out), IRT_AIM_BAD_PLAYER);
    EXPECT_EQ(irt_aimMode2Frame(p, &in, &out), IRT_AIM_BAD_PLAYER);
    EXPECT_EQ(irdecide_run(p), -1);
  }
  EXPECT_EQ(Status() & ~0x300u, 0u);
}

// Aim mode 0: every pattern quad through its own homography; within 1 unit on clean views.
TEST_F(IrtAim, ModeZeroAimsThroughKnownViews) {
  struct Case {
    View v;
    double tx, ty;
  } cases[] = {{View10(), 200, 150}, {View10(), 600, 450}, {View10(20, -15, -3e-5), 100, 500}};
  for (const auto& c : cases) {
    IrtAimReset();
    std::vector<float> sp = Render(c.v);
    IrtFrameIn in = Input(c.v, sp, c.tx, c.ty);
    IrtFrameOut out;
    ASSERT_EQ(irt_aimMode0Frame(0, &in, &out), IRT_AIM_OK);
    EXPECT_NEAR(out.x, c.tx, 1);
    EXPECT_NEAR(out.y, c.ty, 1);
    EXPECT_EQ(out.trackedOnly, 0);
    EXPECT_EQ(out.quality, 10);
  }
  // The learned quads complete a view with LED 3 out of sight, marked tracked only (memory
  // quads 4 to 7 predict their fourth LED).
  View v = View10();
  std::vector<float> sp = Render(v);
  IrtFrameIn in = Input(v, sp, 300, 200);
  IrtFrameOut out;
  irt_aimMode0Frame(0, &in, &out);
  EXPECT_EQ(IrtAimState(0)->m0Memory[0][2].valid, 1);
  std::vector<float> part = Render(v, 0x7 | 0x10 | 0x20);  // LEDs 0, 1, 2, 4, 5
  in = Input(v, part, 300, 200);
  ASSERT_EQ(irt_aimMode0Frame(0, &in, &out), IRT_AIM_OK);
  EXPECT_EQ(out.trackedOnly, 0);  // (0, 4, 2, 5) is still whole
  std::vector<float> three = Render(v, 0x7);  // LEDs 0, 1, 2 alone
  in = Input(v, three, 300, 200);
  ASSERT_EQ(irt_aimMode0Frame(0, &in, &out), IRT_AIM_OK);
  EXPECT_EQ(out.trackedOnly, 1);
  EXPECT_NEAR(out.x, 300, 2);
  EXPECT_NEAR(out.y, 200, 2);
  irt_setAimMode0Options(0, 0);  // memory quads off
  EXPECT_EQ(irt_aimMode0Frame(0, &in, &out), IRT_AIM_NONE);
  EXPECT_NE(Status() & (1u << IRT_ST_P1_NO_LIGHTS), 0u);
  EXPECT_FLOAT_EQ(irt_angleDifference(0.1f, 0.1f, 0), 0);
  EXPECT_FLOAT_EQ(irt_angleDifference(1.5707964f, -1.5707964f, 0), 0);  // both vertical
  EXPECT_FLOAT_EQ(irt_angleDifference(0, 1.5707964f, 0), 1);
}

// Aim mode 0's scoring: a clean view of a layout quad counts (score >= 0.7, error < 40); a
// sheared one or a strong trapezoid does not.
TEST_F(IrtAim, ModeZeroScoresCleanQuadsAndRefusesBentOnes) {
  const int cls[4] = {1, 1, 1, 2}, ids[4] = {0, 1, 2, 3};
  struct Case {
    double G[9];
    bool counts;
  } cases[] = {
      {{0, 0.363, 492, -0.55, 0, 515, 4e-5, 0, 1}, true},   // the rolled bar
      {{0.5, 0, 300, 0, 0.5, 500, 0, 0, 1}, true},          // upright, larger
      {{0, 0.363, 492, -0.55, 0.5, 515, 0, 0, 1}, false},   // sheared: corners far from square
      {{0, 0.363, 492, -0.55, 0, 515, 2e-3, 0, 1}, false},  // strong perspective: corners bent
  };
  for (const auto& c : cases) {
    View v = View10();
    std::memcpy(v.G, c.G, sizeof(v.G));
    std::vector<float> sp = Render(v, 0xF);
    IrtAimState(0)->in = Input(v, sp, 300, 200);
    irt_loadSpots(0);
    std::vector<IrtM0Candidate> cands;
    irt_matchPatternQuad(0, cls, ids, 0, &cands);
    bool counts = !cands.empty() && cands[0].score >= 0.7f && cands[0].error < 40;
    ASSERT_EQ(cands.size(), 1u) << c.G[4];
    EXPECT_EQ(counts, c.counts) << c.G[4] << " score " << (cands.empty() ? -1 : cands[0].score)
                                << " error " << (cands.empty() ? -1 : cands[0].error);
  }
}

// Aim mode 2: the two LED rows as Hough lines; within 1 unit on clean views.
TEST_F(IrtAim, ModeTwoAimsThroughKnownViews) {
  struct Case {
    View v;
    double tx, ty;
  } cases[] = {{View10(), 200, 150}, {View10(), 600, 450}, {View10(15, -10, -2e-5), 100, 500}};
  for (const auto& c : cases) {
    IrtAimReset();
    std::vector<float> sp = Render(c.v);
    IrtFrameIn in = Input(c.v, sp, c.tx, c.ty);
    IrtFrameOut out;
    ASSERT_EQ(irt_aimMode2Frame(0, &in, &out), IRT_AIM_OK);
    EXPECT_NEAR(out.x, c.tx, 1);
    EXPECT_NEAR(out.y, c.ty, 1);
    EXPECT_EQ(out.quality, 10);
    EXPECT_EQ(irdecide_getLedCount(0), 10);
    int flags[10];
    irdecide_getLedFlags(0, flags);
    for (int f : flags) EXPECT_EQ(f, 1);
    EXPECT_EQ(IrtAimState(0)->groupExportCount, 0);
    int drawnMatches = 0, drawnSpots = 0;
    EXPECT_EQ(irdecide_getDrawCounts(0, &drawnMatches, &drawnSpots), 1);
    EXPECT_EQ(drawnMatches, 5);  // one per column
    EXPECT_EQ(drawnSpots, 20);   // every spot of both rows
    double cx, cy;
    Map(c.v.G, 400, 300, &cx, &cy);
    irdecide_takeCentreOffset(0);
    float ox, oy;
    irdecide_getOffset(0, &ox, &oy);
    EXPECT_NEAR(ox, cx - 400, 0.5);
    EXPECT_NEAR(oy, cy - 300, 0.5);
  }
}

TEST_F(IrtAim, DetectorPairsAndVotes) {
  IrtAimPlayer* s = IrtAimState(0);
  s->in.leds = kType3;
  s->in.ledCount = 10;
  auto rows = [&](float gap, float spacing) {
    s->rawCount = 0;
    for (int r = 0; r < 2; r++)
      for (int i = 0; i < 5; i++) {
        float* sp = s->raw[s->rawCount++];
        sp[0] = 300 + r * gap;
        sp[1] = 60 + i * spacing;
        sp[2] = 9;
      }
  };
  struct Case {
    float gap, spacing;
    int lines, pairs;
  } cases[] = {
      {100, 110, 2, 1},  // two rows 100 apart: one pair
      {30, 110, 2, 0},   // 30 apart: rejected
      {100, 12, 0, 0},   // a row spans 48: no pair is 65 apart, nothing votes
      {100, 340, 0, 0},  // beyond 336: nothing votes
  };
  for (const auto& c : cases) {
    rows(c.gap, c.spacing);
    irdecide_run(0);
    EXPECT_EQ(irdecide_getLineCount(0), c.lines) << c.gap << " " << c.spacing;
    EXPECT_EQ(irdecide_getPairCount(0), c.pairs) << c.gap << " " << c.spacing;
  }
  s->rawCount = 1;  // one spot: no pair, no line, no aim
  irdecide_run(0);
  float x, y;
  irdecide_getAimPoint(0, &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(irdecide_getLineCount(0), 0);
  // Far-out spots land in the end bins (nothing outside the arrays).
  s->rawCount = 0;
  const float far[][2] = {{-5000, -5000}, {5000, 5000}, {1e30f, 0}, {0, 1e30f}, {-840, 0}, {0, 840}};
  for (const auto& f : far) {
    float* sp = s->raw[s->rawCount++];
    sp[0] = f[0], sp[1] = f[1], sp[2] = 1;
  }
  irdecide_run(0);
  EXPECT_EQ(irdecide_getPairCount(0), 0);
}

// Any spots, up to 255 and any floats, never give a non-finite aim.
TEST_F(IrtAim, WildFramesNeverGiveANonFiniteAim) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-100, 700), size(0, 30);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3e38f, -3e38f, 0};
  View v10 = View10(), v12 = View12();
  for (int round = 0; round < 40; round++) {
    int n = round == 0 ? 255 : int(rng() % 256);
    std::vector<float> sp(n * 3);
    for (float& f : sp) f = (rng() % 9 == 0) ? specials[rng() % 6] : pos(rng);
    for (int mode = 0; mode < 3; mode++) {
      const View& v = round % 2 ? v12 : v10;
      IrtFrameIn in = Input(v, sp, 400, 300);
      in.cameraType = round % 3;
      in.flip = round % 4 == 0;
      IrtFrameOut out;
      int r = mode == 0 ? irt_aimMode0Frame(1, &in, &out)
                        : (mode == 1 ? irt_aimMode1Frame(1, &in, &out) : irt_aimMode2Frame(1, &in, &out));
      if (r == IRT_AIM_OK) {
        EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y)) << round << " " << mode;
      }
      EXPECT_TRUE(std::isfinite(out.quality));
      float ox, oy;
      IrtGetCentreOffset(1, &ox, &oy);
      EXPECT_TRUE(std::isfinite(ox) && std::isfinite(oy));
    }
  }
}

}  // namespace
