// Vector, angle and segment helpers of the aim computations.
#include <cmath>

#include "gunshell/tracker/tracker.h"

namespace {

constexpr double kDegToRad = 3.14159265 / 180.0;
constexpr double kRadToDeg = 57.29577957855229;
constexpr double kTiny = 0.0001;         // lengths and components below this count as 0
constexpr double kSignZ = 0.001;         // the cross product's z that turns the angle negative
constexpr double kMinNormal = 0.001;     // shortest segment normal the crossing test accepts
constexpr double kRightAngle = 90.0;

double Clamp1(double v) { return v < -1 ? -1 : (v > 1 ? 1 : v); }

}  // namespace

void IrtVecSet(IrtVec* v, double x, double y, double z) { *v = {x, y, z}; }
void IrtVecZero(IrtVec* v) { *v = {0, 0, 0}; }
double IrtVecLength(const IrtVec* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }
void IrtVecNormalise(IrtVec* v) {
  double len = IrtVecLength(v);
  if (len <= kTiny) len = 1;
  for (double* c : {&v->x, &v->y, &v->z}) {
    *c /= len;
    if (std::fabs(*c) < kTiny) *c = 0;
  }
}
void IrtVecAdd(IrtVec* v, const IrtVec* w) { v->x += w->x, v->y += w->y, v->z += w->z; }
void IrtVecScale(IrtVec* v, double s) { v->x *= s, v->y *= s, v->z *= s; }
void IrtVecNegate(IrtVec* v) { IrtVecScale(v, -1); }
IrtVec IrtVecSum(const IrtVec* a, const IrtVec* b) { return {a->x + b->x, a->y + b->y, a->z + b->z}; }
IrtVec IrtVecDiff(const IrtVec* a, const IrtVec* b) { return {a->x - b->x, a->y - b->y, a->z - b->z}; }
IrtVec IrtVecCross(const IrtVec* a, const IrtVec* b) {
  return {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}
double IrtVecDot(const IrtVec* a, const IrtVec* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
IrtVec IrtVecScaled(const IrtVec* v, double s) { return {v->x * s, v->y * s, v->z * s}; }

float irt_dot2(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

float irt_angle3(float ax, float ay, float bx, float by, float cx, float cy) {
  IrtVec u = {double(bx) - ax, double(by) - ay, 0}, w = {double(cx) - ax, double(cy) - ay, 0};
  IrtVecNormalise(&u);
  IrtVecNormalise(&w);
  return float(std::acos(Clamp1(IrtVecDot(&u, &w))) * kRadToDeg);
}

int irt_rotateScaleAround(float px, float py, float cx, float cy, float angle, int, float scale,
                          float* x, float* y) {
  IrtVec d = {double(px) - cx, double(py) - cy, 0};
  double r = IrtVecLength(&d);
  IrtVecNormalise(&d);
  // The angle is measured from (0, -1) while the result is built from the x axis: the aim
  // calibration was taken with exactly this rotation.
  const IrtVec ref = {0, -1, 0};
  double theta = std::acos(Clamp1(IrtVecDot(&d, &ref))) * kRadToDeg;
  if (IrtVecCross(&d, &ref).z > kSignZ) theta = -theta;
  double phi = (theta + angle) * kDegToRad;
  double len = r * scale;
  if (x) *x = float(cx + len * std::cos(phi));
  if (y) *y = float(cy + len * std::sin(phi));
  return 0;
}

int irt_rotateAround(float px, float py, float cx, float cy, float angle, int ignored, float* x,
                     float* y) {
  return irt_rotateScaleAround(px, py, cx, cy, angle, ignored, 1.0f, x, y);
}

int irt_segmentPoint(float ax, float ay, float bx, float by, float cx, float cy, float* x,
                     float* y, float* u, float* v) {
  if (x) *x = bx - ax;
  if (y) *y = by - ay;
  if (u) *u = cx - ax;
  if (v) *v = cy - ay;
  return 0;
}

// Segments a-b and c-d cross when both are long enough, they are not parallel, c and d lie on
// opposite sides of a-b (or on it), a and b on opposite sides of c-d, and the crossing lies within
// the first segment. Touching at an end counts as crossing; parallel and collinear never do.
int irt_segmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                      float dy) {
  const IrtVec up = {0, 0, 1};
  float ux, uy, acx, acy, wx, wy, adx, ady;
  irt_segmentPoint(ax, ay, bx, by, cx, cy, &ux, &uy, &acx, &acy);
  irt_segmentPoint(cx, cy, dx, dy, ax, ay, &wx, &wy, nullptr, nullptr);
  adx = dx - ax;
  ady = dy - ay;
  IrtVec u = {ux, uy, 0}, w = {wx, wy, 0};
  IrtVec nu = IrtVecCross(&u, &up), nw = IrtVecCross(&w, &up);
  if (IrtVecLength(&nu) < kMinNormal || IrtVecLength(&nw) < kMinNormal) return 0;
  double denom = IrtVecCross(&u, &w).z;
  if (std::fabs(denom) < kTiny * IrtVecLength(&u) * IrtVecLength(&w)) return 0;  // parallel
  IrtVec ac = {acx, acy, 0}, ad = {adx, ady, 0};
  double t = IrtVecCross(&ac, &w).z / denom;
  if (t < 0 || t > 1) return 0;
  // The angles between the first segment's normal and the directions to c and to d: one at most
  // 90 degrees and the other at least, so c and d are not on one side.
  IrtVec nn = nu;
  IrtVecNormalise(&nn);
  auto angleTo = [&](IrtVec p) {
    if (IrtVecLength(&p) < kTiny) return kRightAngle;
    IrtVecNormalise(&p);
    return std::acos(Clamp1(IrtVecDot(&nn, &p))) * kRadToDeg;
  };
  double angC = angleTo(ac), angD = angleTo(ad);
  double sc = angC - kRightAngle, sd = angD - kRightAngle;
  if ((sc > kTiny && sd > kTiny) || (sc < -kTiny && sd < -kTiny)) return 0;
  // And the crossing parameter along the second segment.
  double s = IrtVecCross(&ac, &u).z / denom;
  return s >= 0 && s <= 1 ? 1 : 0;
}
