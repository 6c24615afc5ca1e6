/*
 * Checks the rotation, quaternion, transform, matrix, vector and scalar helpers of core/qmath.h.
 * Most checks avoid comparing raw angles or quaternions, since different ones can describe the
 * same rotation: they apply the result to a known vector, reach the same matrix by two routes, or
 * multiply by an inverse and expect the identity. Matrices are stored by columns, with a 4x4
 * translation at elements 12 to 14. A 12-float transform holds its translation first and its three
 * columns from element 3 on. Only the sine and cosine tables need a call before use, to fill them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/qmath.h"

namespace {

// Allows for single-precision rounding on values near 1. Checks close to the gimbal lock pass a
// wider tolerance.
constexpr float kEps = 1e-5f;

// Compares as many elements as the list holds, so a short list checks just the start of a longer
// array. An eps of 0 demands exact values.
void ExpectNear(const float* got, std::initializer_list<float> want, float eps = kEps) {
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(got[i], w, eps) << "element " << i;
    ++i;
  }
}

// Multiplies a column-major 3x3 by a column vector: m[0], m[3] and m[6] form the first row. A
// quarter turn about Z is {0,1,0, -1,0,0, 0,0,1}, which takes (1,0,0) to (0,1,0). The output must
// not be the input, because each row reads the whole of v.
void Apply3(const float* m, const float* v, float* out) {
  for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

}  // namespace

TEST(MathRotation, EulerConventionsOnKnownVectors) {
  float m[9], v[3];
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  Mat3FromEuler(m, 0, 0, kMathPi / 2);  // Rz turns X towards Y
  Apply3(m, x, v);
  ExpectNear(v, {0, 1, 0});
  Mat3FromEuler(m, kMathPi / 2, 0, 0);  // Rx turns Y towards Z
  Apply3(m, y, v);
  ExpectNear(v, {0, 0, 1});
  Mat3FromEuler(m, 0, kMathPi / 2, 0);  // Ry turns Z towards X
  Apply3(m, z, v);
  ExpectNear(v, {1, 0, 0});
  // The X rotation applies first in Mat3FromEuler, last in the reversed form.
  Mat3FromEuler(m, kMathPi / 2, 0, kMathPi / 2);
  Apply3(m, y, v);  // Y -> Z (Rx), Z stays (Rz)
  ExpectNear(v, {0, 0, 1});
  Mat3FromEulerRev(m, kMathPi / 2, 0, kMathPi / 2);
  Apply3(m, y, v);  // Y -> -X (Rz), -X stays (Rx)
  ExpectNear(v, {-1, 0, 0});
}

TEST(MathRotation, ToEulerInvertsTheReversedForm) {
  float m[9], e[3];
  Mat3FromEulerRev(m, 0.1f, 0.2f, 0.3f);
  Mat3ToEuler(m, e);
  ExpectNear(e, {0.1f, 0.2f, 0.3f});
  // With Y at a quarter turn, X and Z turn about the same line and only their sum counts. X is
  // reported as 0 and Z takes 0.7 + 0.2 = 0.9, so the original angles do not come back and the
  // rebuilt matrix is compared instead.
  Mat3FromEulerRev(m, 0.7f, kMathPi / 2, 0.2f);  // element (0,2) = 1: gimbal lock
  Mat3ToEuler(m, e);
  EXPECT_EQ(e[0], 0.0f);
  EXPECT_NEAR(e[1], kMathPi / 2, 1e-3);
  float back[9];
  Mat3FromEulerRev(back, e[0], e[1], e[2]);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], m[i], 1e-3) << i;
}

TEST(MathRotation, FourByFourFormsHoldTheThreeByThree) {
  float m3[9], m4[16];
  EXPECT_EQ(Mat4FromEuler(m4, 0.3f, -0.4f, 1.1f), 0);
  Mat3FromEuler(m3, 0.3f, -0.4f, 1.1f);
  // Column c starts at 4 * c in the larger matrix and at 3 * c in the smaller, so the two arrays
  // cannot be compared index by index.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(m4[4 * c + r], m3[3 * c + r]);
  ExpectNear(m4 + 12, {0, 0, 0, 1});
  EXPECT_EQ(m4[3], 0);
  EXPECT_EQ(m4[7], 0);
  EXPECT_EQ(m4[11], 0);
  for (int axis : {0, 1, 2, 7}) {
    Mat4FromAxisAngle(m4, 0.6f, axis);
    Mat3FromAxisAngle(m3, 0.6f, axis);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(m4[4 * c + r], m3[3 * c + r]);
    EXPECT_EQ(m4[15], 1);
  }
  float rz[9];
  Mat3FromEuler(rz, 0, 0, 0.6f);
  Mat3FromAxisAngle(m3, 0.6f, 7);  // any other axis number is Z
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m3[i], rz[i]);
}

TEST(MathQuat, QuaternionAgreesWithEulerMatrix) {
  const float e[3] = {0.1f, 0.2f, 0.3f};
  float q[4], fromQ[9], fromE[9];
  QuatFromEuler(q, e);
  Mat3FromQuat(fromQ, q);
  Mat3FromEuler(fromE, e[0], e[1], e[2]);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fromQ[i], fromE[i], kEps) << i;
  float back[3];
  QuatToEuler(back, q);
  ExpectNear(back, {0.1f, 0.2f, 0.3f});
  float m[9];
  // The matrix is compared rather than the quaternion, because q and -q stand for the same
  // rotation and either would be right.
  QuatFromMat3(q, fromE);
  Mat3FromQuatB(m, q);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], fromE[i], kEps) << i;
}

TEST(MathQuat, NonUnitQuaternionStillGivesARotation) {
  float q[4], unit[4], m[9], ref[9];
  const float e[3] = {0.4f, -0.2f, 0.9f};
  QuatFromEuler(unit, e);
  // The factor of 3 makes the length 3. Mat3FromQuat must divide it out and also changes its
  // argument, so callers cannot count on q staying as passed.
  for (int i = 0; i < 4; ++i) q[i] = unit[i] * 3.0f;
  Mat3FromQuat(m, q);
  Mat3FromQuatB(ref, unit);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], ref[i], kEps) << i;
  ExpectNear(q, {unit[0], unit[1], unit[2], unit[3]});  // written back at unit length
  // A zero quaternion has no direction to normalize, and the identity is the defined result
  // instead of NaN.
  float zero[4] = {0, 0, 0, 0};
  Mat3FromQuat(m, zero);
  ExpectNear(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(MathQuat, ToEulerRoundTripsAwayFromAndAtTheLock) {
  // (0.5, 0.5, 0.5, 0.5) has w y + x z = 0.5 but is far from the lock; the next two are ordinary
  // rotations; the last two are Rx(0.4) followed by Ry(pi/2) and by Ry(-pi/2), at the lock.
  const float qs[][4] = {{0.5f, 0.5f, 0.5f, 0.5f},
                         {0.2f, 0.6928203f, 0.2f, 0.6928203f},
                         {0.3f, -0.64f, -0.3f, 0.64f},
                         {0.1404804f, 0.6930117f, -0.1404804f, 0.6930117f},
                         {0.1404804f, -0.6930117f, 0.1404804f, 0.6930117f}};
  for (auto& q0 : qs) {
    float q[4] = {q0[0], q0[1], q0[2], q0[3]}, e[3], fromQ[9], fromE[9];
    // The second row has a squared length of 1.04, so the rows are brought to unit length before
    // the two conversions are compared.
    QuatNormalize(q);
    QuatToEuler(e, q);
    Mat3FromQuatB(fromQ, q);
    Mat3FromEuler(fromE, e[0], e[1], e[2]);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(fromE[i], fromQ[i], 2e-3) << i;
  }
  for (int sign : {1, -1}) {  // at the lock the whole turn goes into X
    const float* q = qs[sign == 1 ? 3 : 4];
    float e[3];
    QuatToEuler(e, q);
    EXPECT_NEAR(e[0], 0.4f, 1e-4) << sign;
    EXPECT_NEAR(e[1], sign * kMathPi / 2, 2e-3) << sign;
    // This is the opposite choice to Mat3ToEuler, which zeroes X at the lock and keeps the turn in
    // Z.
    EXPECT_EQ(e[2], 0.0f) << sign;
  }
}

TEST(MathQuat, EulerComposeAppliesFirstThenSecond) {
  const float a[3] = {0.5f, 0, 0}, b[3] = {0, 0, 0.4f};
  float out[3];
  EulerCompose(out, a, b);
  // X before Z is the order the angles themselves stand for, so here the two inputs simply add up.
  // The swapped call must give something else.
  ExpectNear(out, {0.5f, 0, 0.4f});
  EulerCompose(out, b, a);
  EXPECT_GT(std::fabs(out[0] - 0.5f) + std::fabs(out[1]) + std::fabs(out[2] - 0.4f), 1e-3);
  float m1[9], m2[9], prod[9], got[9];
  Mat3FromEuler(m1, 0, 0, 0.4f);
  Mat3FromEuler(m2, 0.5f, 0, 0);
  // The right-hand factor acts first. The angles in out come from the second, swapped call.
  Mat3Mul(prod, m2, m1);  // z rotation first, then x
  Mat3FromEuler(got, out[0], out[1], out[2]);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], prod[i], kEps) << i;
}

TEST(MathQuat, EulerFromVectorsTurnsFromOntoTo) {
  // The second and third turn a quarter about Y: the gimbal lock of the angle conversion.
  const float cases[][6] = {{1, 0, 0, 0, 1, 0}, {0, 0, -1, 1, 0, 0}, {1, 0, 0, 0, 0, -1},
                            {2, 1, 0, 0, 0, 3}, {0, 1, 0, 0, 1, 0}};
  for (auto& c : cases) {
    float e[3], m[9], v[3];
    EulerFromVectors(e, c, c + 3);
    Mat3FromEuler(m, e[0], e[1], e[2]);
    // The vectors are normalized as copies, since a rotation keeps length and (2,1,0) could never
    // land on (0,0,3). Any extra twist about the target is left unchecked.
    float f[3] = {c[0], c[1], c[2]}, t[3] = {c[3], c[4], c[5]};
    Vec3Normalize(f);
    Vec3Normalize(t);
    Apply3(m, f, v);
    ExpectNear(v, {t[0], t[1], t[2]}, 1e-3f);  // asin loses digits near the lock
  }
}

TEST(MathXform, MulWithAliasedOutputAndInvert) {
  float a[12], b[12], sep[12], alias[12];
  const float ea[3] = {0.2f, 0.3f, -0.1f}, ta[3] = {1, 2, 3}, eb[3] = {-0.5f, 0.1f, 0.7f},
              tb[3] = {-4, 0.5f, 2};
  XformCompose(a, ea, ta, nullptr);
  XformCompose(b, eb, tb, nullptr);
  XformMul(sep, a, b);
  for (int i = 0; i < 12; ++i) alias[i] = a[i];
  // The output is also the left operand, so XformMul must not overwrite elements it still has to
  // read.
  XformMul(alias, alias, b);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(alias[i], sep[i]);
  float inv[12], id[12];
  XformInvert(inv, a);
  XformMul(id, inv, a);
  ExpectNear(id, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  // This maps p to 2p + 2 along X, so the inverse is p / 2 - 1. A plain transpose of the 3x3 part
  // would be wrong for a scaled transform.
  const float scaled[12] = {2, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2};
  XformInvert(inv, scaled);
  ExpectNear(inv, {-1, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f});
}

TEST(MathXform, ComposeScalesBeforeRotatingAndIgnoresNaNScale) {
  float x[12];
  const float e[3] = {0, 0, kMathPi / 2}, s[3] = {2, 3, 4};
  XformCompose(x, e, nullptr, s);
  float v[3];
  const float unitX[3] = {1, 0, 0};
  Apply3(x + 3, unitX, v);  // scaled to 2 along X, then turned onto Y
  ExpectNear(v, {0, 2, 0});
  // One NaN discards the whole scale, so the valid 2 is ignored too and X keeps length 1.
  const float nanScale[3] = {2, NAN, 1};
  XformCompose(x, nullptr, nullptr, nanScale);
  ExpectNear(x, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(MathXform, NormalizeClearsTinyValues) {
  // The axes shrink from 2 to 1 but the translation keeps its 2: only the 3x3 part is normalized.
  float x[12] = {1e-6f, 2, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2};
  XformNormalize(x);
  ExpectNear(x, {0, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
  float y[12] = {0, 0, 0, 1, 5e-8f, 0, 0, 1, 0, 0, 0, 0};  // zero row stays zero
  XformNormalize(y);
  EXPECT_EQ(y[4], 0.0f);
  EXPECT_EQ(y[11], 0.0f);
  EXPECT_FLOAT_EQ(y[3], 1.0f);
}

TEST(MathMatrix, InversesTimesMatrixAreIdentity) {
  float m[16], inv[16], prod[16];
  Mat4FromEuler(m, 0.3f, 0.5f, -0.8f);
  // The translation and the stretched element make this more than a rotation, so a transpose would
  // not pass as its inverse.
  m[12] = 4, m[13] = -2, m[14] = 7, m[0] *= 3;
  ASSERT_EQ(Mat4Invert(inv, m), 0);
  Mat4Mul(prod, inv, m);
  ExpectNear(prod, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-5f);
  float singular[16] = {0}, untouched[16];
  // The marker value shows that a failed Mat4Invert leaves its output as it was.
  for (float& f : untouched) f = 42;
  EXPECT_EQ(Mat4Invert(untouched, singular), -1);
  EXPECT_EQ(untouched[0], 42);
  float m3[9], i3[9], p3[9];
  Mat3FromEuler(m3, 0.2f, 0.9f, 0.4f);
  m3[4] *= 2;
  ASSERT_EQ(Mat3Invert(i3, m3), 0);
  Mat3Mul(p3, i3, m3);
  ExpectNear(p3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const float zero3[9] = {0};
  EXPECT_EQ(Mat3Invert(i3, zero3), -1);
  // Mat3Invert differs on failure: it overwrites the earlier inverse in i3 with the identity, so a
  // caller must rely on the return value to notice.
  ExpectNear(i3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
}

TEST(MathMatrix, LookAlong) {
  float m[16];
  const float eye[3] = {0, 0, 0}, dir[3] = {0, 0, -1}, up[3] = {0, 1, 0}, upZ[3] = {0, 0, 1};
  EXPECT_EQ(Mat4LookAlong(m, eye, dir, up), 0);
  // Looking along -Z with Y up is the view space itself, hence the identity.
  ExpectNear(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  Mat4LookAlong(m, eye, dir, upZ);
  // Rows: side (0,1,0), up (-1,0,0), back (0,0,1); column-major storage.
  ExpectNear(m, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const float eye2[3] = {1, 2, 3};
  Mat4LookAlong(m, eye2, dir, up);
  // With no rotation, the translation is just the eye position negated.
  ExpectNear(m + 12, {-1, -2, -3, 1});
}

TEST(MathMatrix, CameraViewInvertsTheCameraPlacement) {
  const float ang[3] = {0.2f, -0.6f, 0.1f}, pos[3] = {3, 1, -2};
  float view[12], place[12], prod[12];
  XformCameraView(view, ang, pos, nullptr, nullptr);
  XformCompose(place, ang, pos, nullptr);
  // The view is applied after the placement, so what the camera's placement does must be undone
  // exactly.
  XformMul(prod, view, place);
  ExpectNear(prod, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  float eye[3];
  // Recovers the eye position from the view alone; the two vectors not wanted here are passed as
  // null.
  XformViewVectors(view, eye, nullptr, nullptr);
  ExpectNear(eye, {3, 1, -2}, 1e-4f);
}

TEST(MathVector, Table) {
  float n[3];
  const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {2, 0, 0};
  EXPECT_EQ(Vec3TriangleNormal(n, p0, p1, p2), 0);
  ExpectNear(n, {0, 0, 1});
  // The three points lie on one line, so there is no normal, and zeros are expected instead of a
  // division by zero.
  Vec3TriangleNormal(n, p0, p1, p3);
  ExpectNear(n, {0, 0, 0}, 0);
  const float zeroAngles[3] = {0, 0, 0};
  float d[3] = {9, 9, 9};
  Vec3FromDirAngles(zeroAngles, d);
  const float third = 1.0f / std::sqrt(3.0f);
  ExpectNear(d, {third, third, third});
  float v[3] = {3, 4, 0}, z[3] = {0, 0, 0};
  // The return value is the length before the change, as with Vec3SetLength below; for a zero
  // vector it is 0 and the vector stays as it is.
  EXPECT_FLOAT_EQ(Vec3Normalize(v), 5);
  ExpectNear(v, {0.6f, 0.8f, 0});
  EXPECT_EQ(Vec3Normalize(z), 0);
  ExpectNear(z, {0, 0, 0}, 0);
  float w[3] = {0, 2, 0};
  EXPECT_FLOAT_EQ(Vec3SetLength(w, 5), 2);
  ExpectNear(w, {0, 5, 0});
  float dir[3] = {1, 1, -1}, ang[3], m[9], out[3];
  // The angles are those that turn -Z onto the direction, with no roll. The input is not of unit
  // length, so it is normalized before the comparison.
  Vec3DirToAngles(dir, ang);
  EXPECT_EQ(ang[2], 0);
  Mat3FromEuler(m, ang[0], ang[1], ang[2]);
  const float minusZ[3] = {0, 0, -1};
  Apply3(m, minusZ, out);
  Vec3Normalize(dir);
  ExpectNear(out, {dir[0], dir[1], dir[2]});
}

TEST(MathScalar, LerpAnglePow2AndColours) {
  // The difference of 6.1 is shortened by a full turn to about -0.183, so the halfway point is
  // about 0.008 and not 3.15.
  EXPECT_NEAR(MathLerpAngle(0.1f, 6.2f, 0.5f), 0.1f + 0.5f * (6.2f - 0.1f - 2 * kMathPi), 1e-5);
  // A difference of 4 is more than pi and yet is not wrapped, so this function does not always
  // take the shorter way round.
  EXPECT_FLOAT_EQ(MathLerpAngle(0, 4, 0.5f), 2);
  EXPECT_NEAR(MathLerpAngle(6.2f, 0.1f, 0.5f), 6.2f + 0.5f * (0.1f - 6.2f + 2 * kMathPi), 1e-5);
  // Zero and negative numbers give 1, exact powers stay as they are, and 1 << 31 is the largest
  // power that fits the 32-bit result.
  struct { int64_t n; uint32_t want; } pow2[] = {{0, 1}, {-5, 1}, {1, 1}, {5, 8}, {1024, 1024},
                                                 {1025, 2048}, {(int64_t)1 << 31, 1u << 31}};
  for (auto& c : pow2) EXPECT_EQ(MathNextPow2(c.n), c.want) << c.n;
  EXPECT_EQ(MathIsPow2(64), 1);
  EXPECT_EQ(MathIsPow2(0), 0);
  EXPECT_EQ(MathIsPow2(12), 0);
  const float red[4] = {1, 0, 0, 1};
  EXPECT_EQ(ColorToPacked(red, 1), 0xFFFF0000u);
  EXPECT_EQ(ColorToPacked(red, 0), 0xFF0000FFu);
  // Out-of-range parts are clamped and NaN becomes 0. Half gives 0.5 * 255 = 127.5, cut to 0x7F.
  // With flag 0 red is the top byte and alpha the lowest; with flag 1 alpha is on top, then red,
  // green and blue.
  const float over[4] = {2, -1, NAN, 0.5f};
  EXPECT_EQ(ColorToPacked(over, 0), 0xFF00007Fu);
  float c[4];
  ColorFromPacked(0x80FF0040u, c, 1);
  EXPECT_NEAR(c[3], 128 / 255.0f, 1e-6);
  EXPECT_NEAR(c[0], 1, 1e-6);
  EXPECT_NEAR(c[2], 64 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(MathSqrt(16), 4);
  float s;
  // The cosine is returned and the sine goes through the pointer.
  EXPECT_FLOAT_EQ(MathSinCos(0, &s), 1);
  EXPECT_FLOAT_EQ(s, 0);
  // The tables must be filled before they are read. Index 2048 is a quarter turn and 4096 a half,
  // so a full turn takes 8192 steps.
  MathInitSinTable();
  EXPECT_FLOAT_EQ(MathSinTable[2048], 1);
  EXPECT_NEAR(MathCosTable[4096], -1, 1e-6);
}

TEST(MathRotation, MatricesMatchValuesComputedElsewhere) {
  // Rz(0.3) Ry(0.2) Rx(0.1), Rx(0.1) Ry(0.2) Rz(0.3) and the quaternion qz qy qx of the same
  // angles, column-major, worked out by hand from the axis rotations.
  float m[9], q[4];
  // Fixed numbers catch a mistake shared by two functions that are otherwise tested against each
  // other. Element 2 is -sin(0.2) = -0.1986693; in the reversed form sin(0.2) moves to element 6
  // with a plus sign.
  Mat3FromEuler(m, 0.1f, 0.2f, 0.3f);
  ExpectNear(m, {0.9362934f, 0.2896295f, -0.1986693f, -0.2750958f, 0.9564251f, 0.0978434f,
                 0.2183507f, -0.0369570f, 0.9751703f});
  Mat3FromEulerRev(m, 0.1f, 0.2f, 0.3f);
  ExpectNear(m, {0.9362934f, 0.3129918f, -0.1593451f, -0.2896295f, 0.9447025f, 0.1537920f,
                 0.1986693f, -0.0978434f, 0.9751703f});
  const float e[3] = {0.1f, 0.2f, 0.3f};
  QuatFromEuler(q, e);
  ExpectNear(q, {0.0342708f, 0.1060205f, 0.1435722f, 0.9833474f});
}

TEST(MathScalar, LerpAngleEndsOnHugeAndInfiniteDifferences) {
  // Stepping by 2 pi never gets a difference of 1e30 (or infinity) into range.
  float r = MathLerpAngle(0, 1e30f, 0.5f);
  EXPECT_TRUE(std::isfinite(r));
  // The result is half the reduced difference, so that difference must have ended between -2 pi
  // and 0.
  EXPECT_GT(r, -kMathPi - 1e-3f);
  EXPECT_LE(r, 0.0f);
  EXPECT_TRUE(std::isnan(MathLerpAngle(0, INFINITY, 0.5f)));
  // Starting at about -17.57, three full turns are added: -11.28, -5, then 1.28. The step from -5
  // shows that it still counts as out of range.
  EXPECT_NEAR(MathLerpAngle(0, -4 * kMathPi - 5, 1), -5 + 2 * kMathPi, 1e-4);
}

TEST(MathVector, SetLengthOfALargeVectorStaysFinite) {
  // The square of 1e30 is beyond the float range, so a length computed in single precision would
  // be infinite and the scaled vector would collapse to 0.
  float v[3] = {1e30f, 0, 0};
  EXPECT_FLOAT_EQ(Vec3SetLength(v, 1e10f), 1e30f);
  EXPECT_FLOAT_EQ(v[0], 1e10f);
}
