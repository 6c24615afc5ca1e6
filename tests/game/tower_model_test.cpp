// The tower model without physics: tile names, grid and cylinder geometry, the difficulty row
// index, and the drop target's choice of side.
#include <cmath>

#include "play_fixture.h"

namespace playtest {
namespace {

// Checks the tower's tile and drop-target arithmetic with no physics step, by calling the
// functions directly and comparing the results with hand-worked numbers. The grid tests pass plain
// values and share nothing. The DropTarget and DiffRow tests write the global GameStackRoot, and
// some also GameZone, because the code under test reads its height, count and payout level from
// there. The target is random, so those tests draw it many times and check the smallest and
// largest result against the expected range.
TEST(TileGrid, NamesParseWithinTheGridOnly) {
  struct Case {
    const char* name;
    int rc, i, j;
  };
  const Case cases[] = {
      {"tile_18_13", 0, 18, 13}, {"tile_0_0", 0, 0, 0},  {"tile_19_0", -1, 0, 0}, {"tile_0_14", -1, 0, 0},
      {"tile_3", -1, 0, 0},      {"tile__3", -1, 0, 0}, {"tile_-1_2", -1, 0, 0}, {"tile", -1, 0, 0},
      {"tile_00003_1", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs start at -7, which no valid name yields, so a failed parse that wrote either of
    // them would show.
    int i = -7, j = -7;
    ASSERT_EQ(TileNameParse(c.name, strlen(c.name), &i, &j), c.rc);
    EXPECT_EQ(i, c.rc == 0 ? c.i : -7);  // nothing written on failure
    EXPECT_EQ(j, c.rc == 0 ? c.j : -7);
  }
  // Seven characters leave "tile_18", which has no second number, so the parse fails although the
  // text in memory goes on.
  EXPECT_EQ(TileNameParse("tile_18_13", 7, nullptr, nullptr), -1);  // the length ends the name
  // "tile_18_13" is ten characters, so eleven bytes with the terminator is the exact fit and a
  // size of 10 must be refused.
  char buf[11];
  EXPECT_EQ(TileNameFormat(buf, sizeof buf, 18, 13), 0);
  EXPECT_STREQ(buf, "tile_18_13");
  EXPECT_EQ(TileNameFormat(buf, 10, 18, 13), -1);
  EXPECT_EQ(TileNameFormat(nullptr, 10, 1, 1), -1);
  EXPECT_EQ(TileNameFormat(buf, 0, 1, 1), -1);
}

TEST(TileGrid, RecordsOutsideTheGridAreNone) {
  // The last valid record: rows run from 0 to 18 and columns from 0 to 13.
  EXPECT_NE(TileAt(18, 13), nullptr);
  EXPECT_EQ(TileAt(19, 0), nullptr);
  EXPECT_EQ(TileAt(-1, 0), nullptr);  // taken unsigned
  EXPECT_EQ(TileAt(0, 14), nullptr);
  EXPECT_EQ(TileAt(0, -1), nullptr);
  EXPECT_EQ(TileIsHighRow(13), 0);
  EXPECT_EQ(TileIsHighRow(14), 1);
}

// The low bound belongs to the range and the high one does not: 14 in 0..14 gives 0. Values
// several widths away still land inside, as -29 + 3 * 14 = 13.
TEST(TileGrid, WrapToRange) {
  struct Case {
    float v, lo, hi, want;
  };
  const Case cases[] = {
      {-1, 0, 14, 13}, {14, 0, 14, 0}, {20, 0, 19, 1}, {5, 0, 14, 5}, {-29, 0, 14, 13},
      {-1, 5, 5, 5},   {9, 5, 5, 5},   // no width: lo below, hi above
      {3, 10, 0, 10},  {20, 10, 0, 0},  // a reversed range gives its bound instead of looping
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TileWrapToRange(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo;
}

TEST(TileGrid, SceneAndCylinderPositions) {
  float x, y, z;
  TileGridToScene(0, 0, &x, &y, &z);
  EXPECT_NEAR(x, 10 * std::cos(16.85 * M_PI / 180), 1e-4);
  EXPECT_NEAR(z, -10 * std::sin(16.85 * M_PI / 180), 1e-4);
  EXPECT_FLOAT_EQ(y, -10.31f);
  // Column 17 lies past the 14 columns that have records, yet the geometry still gives it a place.
  // The sine is negative here, so z is about 2.4 before the 45 is added.
  TileGridToScene(18, 17, &x, &y, &z);  // 194 degrees: the back half is pushed back
  EXPECT_NEAR(z, -10 * std::sin(194.0105 * M_PI / 180) + 45, 1e-3);
  EXPECT_NEAR(y, 1.98 * 18 - 10.31, 1e-4);
  // Outputs that are not wanted may be null. Without the push back z would be only about 0.6, so
  // 40 tells the two cases apart.
  TileGridToScene(0, 16, nullptr, nullptr, &z);  // 183.6 degrees
  EXPECT_GT(z, 40);
  float h, r, a;
  TileGridToCylinder(2, 3, &h, &r, &a);
  EXPECT_FLOAT_EQ(h, 1.98f * 2 - 10.31f);
  EXPECT_FLOAT_EQ(r, 10);
  EXPECT_NEAR(a, 16.85 + 3 * 10.421052631578949, 1e-4);
  float gi, gj;
  // The way back from the cylinder gives fractional row and column, and the radius of 0 passed
  // here does not affect them.
  TileCylinderToGrid(h, 0, a, &gi, &gj);
  EXPECT_NEAR(gi, 2, 1e-4);
  EXPECT_NEAR(gj, 3, 1e-4);
  float p[3];
  // The height wraps over 19 rows of 1.98 (37.62) and the angle over 14 columns (145.89 degrees).
  // The radius of 99 is ignored: the point still lies at 10.
  TileCylinderToScene(30, 99, 16.85f + 145.89473f + 1, p);  // both wrapped: 30 - 37.62, 17.85
  EXPECT_NEAR(p[1], 30 - 37.62, 1e-3);
  EXPECT_NEAR(p[0], 10 * std::cos(17.85 * M_PI / 180), 1e-3);
}

class DropTarget : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    base = Thing("handle", 0.5f);
    GameStackRoot.blockId = base->oid;
    // A base with nothing on it counts as height 1, which selects row 0 of the difficulty table.
    GameStackRoot.height = GameStackRoot.count = 1;
  }
  // Draws n targets and gives their range.
  void Draw(float lo, float hi, float* mn, float* mx, int n = 400) {
    *mn = 1e9f, *mx = -1e9f;
    for (int k = 0; k < n; k++) {
      float t = GameBlockDropTarget(lo, hi);
      *mn = std::fmin(*mn, t), *mx = std::fmax(*mx, t);
    }
  }
  Obj* base = nullptr;
};

// From x = 0.5 the right side has 1.0 of room, less than the smallest offset of 1.05, while the
// left has 2.0. Targets therefore fall between -0.7 and -0.55.
TEST_F(DropTarget, BaseAloneStartsFromTheBasesX) {
  EXPECT_EQ(GameDiffRowIndex(), 0);
  float mn, mx;
  Draw(-1.5f, 1.5f, &mn, &mx);  // width 3, offsets 1.05..1.2; only the left has room
  EXPECT_GT(mn, 0.5f - 1.2f - 1e-4f);
  EXPECT_LE(mx, 0.5f - 1.05f + 1e-4f);
}

TEST_F(DropTarget, TopBlockAtTheLeftEndGoesRight) {
  // From the clamped x of -1.5 there is no room on the left and 3 on the right, so targets run
  // from -0.45 to -0.3.
  VelOf(base)->translation[0] = -3;  // clamped to lo
  float mn, mx;
  Draw(-1.5f, 1.5f, &mn, &mx);
  EXPECT_GE(mn, -1.5f + 1.05f - 1e-4f);
  EXPECT_LT(mx, -1.5f + 1.2f + 1e-4f);
}

// The width is 2, so the offsets are 1.2 to 1.4 while each side has only 1.0 of room. The targets
// start at the right bound and may lie beyond it.
TEST_F(DropTarget, EqualRoomWithTheWidestOffsetTooLargeGoesRight) {
  GameZone.payoutLevel = 6;
  GameStackRoot.height = GameStackRoot.count = 10;  // row 8: offsets 0.6..0.7 of the width
  VelOf(base)->translation[0] = 0;
  float mn, mx;
  Draw(-1, 1, &mn, &mx);
  EXPECT_GE(mn, 1.0f - 1e-4f);
  EXPECT_LT(mx, 1.17f);
}

TEST_F(DropTarget, RightRangeWithoutSpanGetsATenth) {
  GameZone.payoutLevel = 6;
  GameStackRoot.height = GameStackRoot.count = 10;
  VelOf(base)->translation[0] = -0.2f;  // R = 1.2 = the smallest offset
  float mn, mx;
  Draw(-1, 1, &mn, &mx);
  EXPECT_GE(mn, 1.0f - 1e-4f);
  EXPECT_LT(mx, 1.1f + 1e-4f);
  // The draws must spread over the added tenth; a target fixed at 1.0 would pass the two checks
  // above.
  EXPECT_GT(mx, 1.02f);
}

// The root's height stays 1, so row 0 applies and the expected range is that of the base alone.
TEST_F(DropTarget, MissingTopBlockUsesTheBase) {
  auto* n = static_cast<GameStackNode*>(MemAllocZero(sizeof(GameStackNode)));
  n->blockId = 9999;  // no such object
  n->parent = &GameStackRoot;
  n->height = 1;
  GameStackRoot.kids[0] = n;
  float mn, mx;
  Draw(-1.5f, 1.5f, &mn, &mx, 50);
  EXPECT_LE(mx, 0.5f - 1.05f + 1e-4f);
  // Unlinked before it is freed, so that the global root never points at released memory.
  GameStackRoot.kids[0] = nullptr;
  MemFree(n);
}

TEST(DiffRow, IndexStaysWithinTheTable) {
  for (int h : {0, 1, 5, 9, 10, 14}) {
    GameStackRoot.height = h;
    // The row is the height less one, held within 0 to 8: height 0 gives 0, 9 gives 8, and 14 also
    // gives 8.
    EXPECT_EQ(GameDiffRowIndex(), h <= 1 ? 0 : h - 1 > 8 ? 8 : h - 1) << h;
  }
  GameStackRoot.height = 3, GameStackRoot.count = 6;  // side by side: ramped by 3 / 6
  GameZone.payoutLevel = 0;
  EXPECT_FLOAT_EQ(GameDiffValue0(), 500);
  EXPECT_FLOAT_EQ(GameDiffValue1(), 0.1f);
  EXPECT_EQ(GameDiffValue4(), 950);  // integers as stored
  // This test has no fixture, so it puts the global root back itself for the tests that follow.
  GameStackRoot = GameStackNode{};
}

}  // namespace
}  // namespace playtest
