// The geometry helpers of the aim computations.
#include <gtest/gtest.h>

#include "gunshell/tracker/tracker.h"

namespace {

TEST(IrtGeom, RotationMeasuresFromUpAndBuildsFromTheXAxis) {
  struct Case {
    float px, py, cx, cy, angle, scale, x, y;
  } cases[] = {
      {0, -1, 0, 0, 0, 1, 1, 0},       // the reference direction lands on the x axis
      {0, -2, 0, 0, 90, 1, 0, 2},      // radius kept, 90 degrees on
      {1, 0, 0, 0, 0, 1, 0, 1},        // theta 90 to the right of up
      {-1, 0, 0, 0, 0, 1, 0, -1},      // left of up: theta -90
      {10, 9, 10, 10, 0, 3, 13, 10},   // about another centre, scaled
      {5, 5, 5, 5, 45, 1, 5, 5},       // the centre itself stays
  };
  for (const Case& c : cases) {
    float x = 0, y = 0;
    irt_rotateScaleAround(c.px, c.py, c.cx, c.cy, c.angle, 0, c.scale, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-4) << c.px << "," << c.py << " angle " << c.angle;
    EXPECT_NEAR(y, c.y, 1e-4) << c.px << "," << c.py << " angle " << c.angle;
  }
  float x = 0, y = 0;
  irt_rotateAround(0, -1, 0, 0, 180, 0, &x, &y);
  EXPECT_NEAR(x, -1, 1e-4);
  EXPECT_NEAR(y, 0, 1e-4);
}

TEST(IrtGeom, AnglesDotsAndNormalising) {
  EXPECT_NEAR(irt_angle3(0, 0, 1, 0, 0, 1), 90, 1e-4);
  EXPECT_NEAR(irt_angle3(0, 0, 1, 0, -1, 0), 180, 1e-4);
  EXPECT_NEAR(irt_angle3(0, 0, 2, 2, 3, 3), 0, 1e-2);
  EXPECT_FLOAT_EQ(irt_dot2(1, 2, 3, 4), 11);
  IrtVec v = {3, 4, 0.00001};
  IrtVecNormalise(&v);
  EXPECT_NEAR(v.x, 0.6, 1e-9);
  EXPECT_NEAR(v.y, 0.8, 1e-9);
  EXPECT_EQ(v.z, 0);  // tiny components become 0
  IrtVec tiny = {0.00001, 0, 0};
  IrtVecNormalise(&tiny);  // too short: divided by 1, then zeroed
  EXPECT_EQ(tiny.x, 0);
  IrtVec a = {1, 0, 0}, b = {0, 1, 0};
  IrtVec c = IrtVecCross(&a, &b);
  EXPECT_EQ(c.z, 1);
}

TEST(IrtGeom, SegmentCrossings) {
  struct Case {
    const char* name;
    float ax, ay, bx, by, cx, cy, dx, dy;
    int crosses;
  } cases[] = {
      {"cross", 0, 0, 10, 10, 0, 10, 10, 0, 1},
      {"miss beyond the first", 0, 0, 1, 1, 0, 10, 10, 0, 0},
      {"miss beyond the second", 0, 0, 10, 10, 20, 0, 30, -10, 0},
      {"touch at an end", 0, 0, 10, 0, 5, 0, 5, 10, 1},
      {"parallel", 0, 0, 10, 0, 0, 1, 10, 1, 0},
      {"collinear overlapping", 0, 0, 10, 0, 5, 0, 15, 0, 0},
      {"degenerate", 0, 0, 0, 0, -1, -1, 1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(irt_segmentsCross(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy), c.crosses) << c.name;
  float x, y, u, v;
  irt_segmentPoint(1, 2, 4, 6, 0, 0, &x, &y, &u, &v);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(u, -1);
  EXPECT_EQ(v, -2);
}

}  // namespace
