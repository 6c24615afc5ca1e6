// Rotations from Euler angles, axes and quaternions, and the conversions back.
#include <algorithm>
#include <cmath>

#include "core/math/math_local.h"
#include "core/qmath.h"

using namespace qmath;

// The array is listed column by column, so the sines look transposed. A positive quarter turn
// takes +Y to +Z here, +Z to +X in RotY and +X to +Y in RotZ.
static void RotX(float* m, float a) {
  double c = std::cos(a), s = std::sin(a);
  float t[9] = {1, 0, 0, 0, (float)c, (float)s, 0, (float)-s, (float)c};
  Copy(m, t, 9);
}

static void RotY(float* m, float a) {
  double c = std::cos(a), s = std::sin(a);
  float t[9] = {(float)c, 0, (float)-s, 0, 1, 0, (float)s, 0, (float)c};
  Copy(m, t, 9);
}

static void RotZ(float* m, float a) {
  double c = std::cos(a), s = std::sin(a);
  float t[9] = {(float)c, (float)s, 0, (float)-s, (float)c, 0, 0, 0, 1};
  Copy(m, t, 9);
}

// Gives Rz Ry Rx: a vector is turned about X first, then Y, then Z. QuatFromEuler and QuatToEuler
// use the same order.
void Mat3FromEuler(float* out, float a, float b, float c) {
  float x[9], y[9], z[9], zy[9];
  RotX(x, a), RotY(y, b), RotZ(z, c);
  Mat3Mul(zy, z, y);
  Mat3Mul(out, zy, x);
}

void Mat3FromEulerB(float* out, float a, float b, float c) { Mat3FromEuler(out, a, b, c); }

// Gives Rx Ry Rz, so Z acts first. With all three angles negated it is the inverse of
// Mat3FromEuler, which XformCameraView depends on.
void Mat3FromEulerRev(float* out, float a, float b, float c) {
  float x[9], y[9], z[9], xy[9];
  RotX(x, a), RotY(y, b), RotZ(z, c);
  Mat3Mul(xy, x, y);
  Mat3Mul(out, xy, z);
}

void Mat3FromEulerRevB(float* out, float a, float b, float c) { Mat3FromEulerRev(out, a, b, c); }

// Uses the reversed order, unlike Vec3RotateEuler, so the same three angles mean different
// rotations in the two.
void Mat3FromEulerVec(float* out, const float* v) { Mat3FromEulerRev(out, v[0], v[1], v[2]); }

int Mat4FromEuler(float* out, float a, float b, float c) {
  float m[9];
  Mat3FromEuler(m, a, b, c);
  Mat4From3(out, m);
  return 0;
}

void Mat4FromEulerRev(float* out, float a, float b, float c) {
  float m[9];
  Mat3FromEulerRev(m, a, b, c);
  Mat4From3(out, m);
}

// Inverts Mat3FromEulerRev, not Mat3FromEuler. In that product entry (0, 2) is sin(b) itself, so
// the matrix must carry no scale.
static void ToEuler(const float* m, float* angles, double threshold) {
  // Rounding can push the sine just past 1, where asin would return NaN.
  double sb = std::clamp((double)M3(m, 0, 2), -1.0, 1.0);
  double b = std::asin(sb), cb = std::cos(b);
  double a, c;
  // cb cannot be meaningfully negative, as asin stays within a quarter turn, so dividing by it
  // keeps the quadrants atan2 sees.
  if (std::fabs(cb) > threshold) {
    a = std::atan2(-M3(m, 1, 2) / cb, M3(m, 2, 2) / cb);
    c = std::atan2(-M3(m, 0, 1) / cb, M3(m, 0, 0) / cb);
  } else {  // gimbal lock: only a + c is defined
    // With a fixed at 0, row 1 starts with sin(c) and cos(c). At b = pi/2, angles a = 0.2 and c =
    // 0.3 come back as 0 and 0.5, which is the same rotation.
    a = 0;
    c = std::atan2(M3(m, 1, 0), M3(m, 1, 1));
  }
  angles[0] = (float)a, angles[1] = (float)b, angles[2] = (float)c;
}

void Mat3ToEuler(const float* m, float* angles) { ToEuler(m, angles, 0.004); }

// The lock threshold is ten times tighter than in Mat3ToEuler, so close to b = +-pi/2 the two can
// split the same rotation differently between a and c.
void Mat4ToEuler(const float* m, float* angles) {
  float r[9];
  Mat3From4(r, m);
  ToEuler(r, angles, 0.0004);
}

// An axis other than 0 or 1 means Z.
void Mat3FromAxisAngle(float* out, float angle, int axis) {
  if (axis == 0)
    RotX(out, angle);
  else if (axis == 1)
    RotY(out, angle);
  else
    RotZ(out, angle);
}

void Mat3FromAxisAngleB(float* out, float angle, int axis) { Mat3FromAxisAngle(out, angle, axis); }

void Mat4FromAxisAngle(float* out, float angle, int axis) {
  float m[9];
  Mat3FromAxisAngle(m, angle, axis);
  Mat4From3(out, m);
}

// Rotation about an arbitrary axis, which must have unit length because u is not normalized here.
// With u = (0, 0, 2) and a half turn, c is -1 and k is 2, so the last entry would be -1 + 4 * 2 =
// 7 instead of 1.
void Mat3FromAxis(float* out, const float* u, float angle) {
  double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  double x = u[0], y = u[1], z = u[2];
  float t[9] = {(float)(c + x * x * k),     (float)(y * x * k + z * s), (float)(z * x * k - y * s),
                (float)(x * y * k - z * s), (float)(c + y * y * k),     (float)(z * y * k + x * s),
                (float)(x * z * k + y * s), (float)(y * z * k - x * s), (float)(c + z * z * k)};
  Copy(out, t, 9);
}

void Vec3RotateEuler(float* v, const float* angles) {
  float m[9];
  Mat3FromEuler(m, angles[0], angles[1], angles[2]);
  // The results wait in r because each component needs all three old values of v.
  double r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = (double)M3(m, i, 0) * v[0] + (double)M3(m, i, 1) * v[1] + (double)M3(m, i, 2) * v[2];
  for (int i = 0; i < 3; ++i) v[i] = (float)r[i];
}

// Each part may be null and then counts as no rotation, no translation or no scale. Scale acts
// before rotation, along the object's own axes.
void XformCompose(float* out, const float* angles, const float* translation, const float* scale) {
  float t[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (angles) Mat3FromEuler(t + 3, angles[0], angles[1], angles[2]);
  if (translation) t[0] = translation[0], t[1] = translation[1], t[2] = translation[2];
  // One NaN component discards the whole scale, not just that axis.
  if (scale && !std::isnan(scale[0]) && !std::isnan(scale[1]) && !std::isnan(scale[2]))
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) M3(t + 3, r, c) *= scale[c];  // R x diag(scale)
  Copy(out, t, 12);
}

void Vec3DirToAngles(const float* d, float* angles) {
  // The angles turn -Z onto d when passed to Mat3FromEuler. For d = (1, 0, 0), b is -pi/2 and the
  // pitch is 0; an upward d gives a positive pitch. The length of d does not matter.
  double b = -std::atan2((double)d[0], -(double)d[2]);
  // Turned back about Y the direction lies in the Y-Z plane, pointing along -Z when level.
  double flat = std::sqrt((double)d[0] * d[0] + (double)d[2] * d[2]);
  angles[0] = (float)std::atan2((double)d[1], flat);
  angles[1] = (float)b;
  angles[2] = 0;
}

// Expects a unit quaternion stored x, y, z, w.
void QuatToEuler(float* angles, const float* q) {
  double x = q[0], y = q[1], z = q[2], w = q[3];
  double X = std::atan2(2 * (x * w + y * z), 1 - 2 * (x * x + y * y));
  double Y = std::asin(std::clamp(2 * (w * y - z * x), -1.0, 1.0));
  double Z = std::atan2(2 * (z * w + x * y), 1 - 2 * (y * y + z * z));
  // Near Y = +-pi/2 only X - Z (or X + Z) is defined: put all of it in X. The test is on
  // sin(Y) / 2, so rotations that merely have w y + x z near 0.5 are not mistaken for the lock.
  double t = w * y - x * z;
  // The band begins where sin(Y) passes 0.998, about 3.6 degrees from the pole. X may reach +-2 pi
  // here, since atan2 is doubled.
  if ((t > 0.499 && t < 0.501) || (t > -0.501 && t < -0.499)) X = 2 * std::atan2(x, w), Z = 0;
  angles[0] = (float)X, angles[1] = (float)Y, angles[2] = (float)Z;
}

// Product of the three half-angle rotations, X acting first. Angles (pi/2, 0, 0) give about
// (0.707, 0, 0, 0.707).
void QuatFromEuler(float* q, const float* e) {
  double sx = std::sin(e[0] * 0.5), cx = std::cos(e[0] * 0.5);
  double sy = std::sin(e[1] * 0.5), cy = std::cos(e[1] * 0.5);
  double sz = std::sin(e[2] * 0.5), cz = std::cos(e[2] * 0.5);
  q[0] = (float)(sx * cy * cz - cx * sy * sz);
  q[1] = (float)(cx * sy * cz + sx * cy * sz);
  q[2] = (float)(cx * cy * sz - sx * sy * cz);
  q[3] = (float)(cx * cy * cz + sx * sy * sz);
}

// The product applies b first, then a; swapping the arguments changes the rotation.
void QuatMul(float* out, const float* a, const float* b) {
  double ax = a[0], ay = a[1], az = a[2], aw = a[3];
  double bx = b[0], by = b[1], bz = b[2], bw = b[3];
  float t[4] = {(float)(aw * bx + ax * bw + ay * bz - az * by),
                (float)(aw * by - ax * bz + ay * bw + az * bx),
                (float)(aw * bz + ax * by - ay * bx + az * bw),
                (float)(aw * bw - ax * bx - ay * by - az * bz)};
  Copy(out, t, 4);
}

// Returns the length from before the change. A zero quaternion is left alone and returns 0, which
// Mat3FromQuat tests for.
float QuatNormalize(float* q) {
  double l = std::sqrt((double)q[0] * q[0] + (double)q[1] * q[1] + (double)q[2] * q[2] +
                       (double)q[3] * q[3]);
  if (l != 0)
    for (int i = 0; i < 4; ++i) q[i] = (float)(q[i] / l);
  return (float)l;
}

void EulerCompose(float* out, const float* first, const float* second) {
  float q1[4], q2[4], p[4];
  QuatFromEuler(q1, first);
  QuatFromEuler(q2, second);
  // q2 stands on the left so that the first rotation acts first.
  QuatMul(p, q2, q1);
  QuatToEuler(out, p);
}

// Does not normalize, so q must already have unit length; Mat3FromQuat takes care of that but
// rewrites the caller's q.
void Mat3FromQuatB(float* out, const float* q) {
  double x = q[0], y = q[1], z = q[2], w = q[3];
  float t[9];
  M3(t, 0, 0) = (float)(1 - 2 * (y * y + z * z));
  M3(t, 0, 1) = (float)(2 * (x * y - z * w));
  M3(t, 0, 2) = (float)(2 * (x * z + y * w));
  M3(t, 1, 0) = (float)(2 * (x * y + z * w));
  M3(t, 1, 1) = (float)(1 - 2 * (x * x + z * z));
  M3(t, 1, 2) = (float)(2 * (y * z - x * w));
  M3(t, 2, 0) = (float)(2 * (x * z - y * w));
  M3(t, 2, 1) = (float)(2 * (y * z + x * w));
  M3(t, 2, 2) = (float)(1 - 2 * (x * x + y * y));
  Copy(out, t, 9);
}

// The formula expects a unit quaternion: divide by the length (not its square), so any non-zero
// quaternion gives a rotation. A zero quaternion has no rotation and gives the identity.
void Mat3FromQuat(float* out, float* q) {
  if (QuatNormalize(q) == 0) {
    Identity3(out);
    return;
  }
  Mat3FromQuatB(out, q);
}

// Each branch gets one component from a square root and divides by s, four times that component.
// The branches pick a component that is not small, so for a rotation matrix s is at least about 2.
void QuatFromMat3(float* q, const float* m) {
  double tr = (double)M3(m, 0, 0) + M3(m, 1, 1) + M3(m, 2, 2);
  double x, y, z, w;
  if (tr > 0) {
    double s = std::sqrt(tr + 1.0) * 2;
    w = 0.25 * s;
    x = (M3(m, 2, 1) - M3(m, 1, 2)) / s;
    y = (M3(m, 0, 2) - M3(m, 2, 0)) / s;
    z = (M3(m, 1, 0) - M3(m, 0, 1)) / s;
  } else if (M3(m, 0, 0) > M3(m, 1, 1) && M3(m, 0, 0) > M3(m, 2, 2)) {
    double s = std::sqrt(1.0 + M3(m, 0, 0) - M3(m, 1, 1) - M3(m, 2, 2)) * 2;
    w = (M3(m, 2, 1) - M3(m, 1, 2)) / s;
    x = 0.25 * s;
    y = (M3(m, 0, 1) + M3(m, 1, 0)) / s;
    z = (M3(m, 0, 2) + M3(m, 2, 0)) / s;
  } else if (M3(m, 1, 1) > M3(m, 2, 2)) {
    double s = std::sqrt(1.0 + M3(m, 1, 1) - M3(m, 0, 0) - M3(m, 2, 2)) * 2;
    w = (M3(m, 0, 2) - M3(m, 2, 0)) / s;
    x = (M3(m, 0, 1) + M3(m, 1, 0)) / s;
    y = 0.25 * s;
    z = (M3(m, 1, 2) + M3(m, 2, 1)) / s;
  } else {
    double s = std::sqrt(1.0 + M3(m, 2, 2) - M3(m, 0, 0) - M3(m, 1, 1)) * 2;
    w = (M3(m, 1, 0) - M3(m, 0, 1)) / s;
    x = (M3(m, 0, 2) + M3(m, 2, 0)) / s;
    y = (M3(m, 1, 2) + M3(m, 2, 1)) / s;
    z = 0.25 * s;
  }
  q[0] = (float)x, q[1] = (float)y, q[2] = (float)z, q[3] = (float)w;
}

void EulerFromVectors(float* angles, const float* from, const float* to) {
  float f[3] = {from[0], from[1], from[2]}, t[3] = {to[0], to[1], to[2]};
  Vec3Normalize(f);
  Vec3Normalize(t);
  // The sum of two unit vectors points halfway between them. The cross and dot products of f with
  // it hold the sine and cosine of half the angle, just what a quaternion stores, so no
  // trigonometry is needed.
  float h[3] = {f[0] + t[0], f[1] + t[1], f[2] + t[2]};
  Vec3Normalize(h);
  double fd[3] = {f[0], f[1], f[2]}, hd[3] = {h[0], h[1], h[2]}, c[3];
  Cross(c, fd, hd);
  float q[4] = {(float)c[0], (float)c[1], (float)c[2],
                (float)(fd[0] * hd[0] + fd[1] * hd[1] + fd[2] * hd[2])};
  QuatNormalize(q);
  QuatToEuler(angles, q);
}
