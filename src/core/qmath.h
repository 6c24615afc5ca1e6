// The engine's small math library: vectors of three floats, 3x3 matrices stored column-major
// (element (r,c) at 3c + r), rigid transforms of twelve floats (translation, then a 3x3 rotation
// that may carry a scale), 4x4 matrices in the OpenGL layout, Euler angles (a about X, b about Y,
// c about Z) and quaternions {x, y, z, w}. Vectors are columns and A x B applies B first.
// Angles are radians. Every output may alias an input; nothing allocates.
#pragma once
#include <cstdint>

constexpr float kMathPi = 3.14159265358979323846f;
constexpr int kMathSinTableSize = 8192;

extern float MathSinTable[kMathSinTableSize];  // sin(i * 2 pi / 8192), after MathInitSinTable
extern float MathCosTable[kMathSinTableSize];

// Rotations. Mat3FromEuler = Rz(c) Ry(b) Rx(a) (the X rotation applies first);
// Mat3FromEulerRev = Rx(a) Ry(b) Rz(c). The B forms are copies kept for their callers.
void Mat3FromEuler(float* out, float a, float b, float c);
void Mat3FromEulerB(float* out, float a, float b, float c);
void Mat3FromEulerRev(float* out, float a, float b, float c);
void Mat3FromEulerRevB(float* out, float a, float b, float c);
void Mat3FromEulerVec(float* out, const float* angles);
int Mat4FromEuler(float* out, float a, float b, float c);
void Mat4FromEulerRev(float* out, float a, float b, float c);
void Mat3ToEuler(const float* m, float* angles);  // inverse of Mat3FromEulerRev
void Mat4ToEuler(const float* m, float* angles);  // the same on a 4x4's rotation part
void Mat3FromAxisAngle(float* out, float angle, int axis);  // 0 X, 1 Y, anything else Z
void Mat3FromAxisAngleB(float* out, float angle, int axis);
void Mat4FromAxisAngle(float* out, float angle, int axis);
void Mat3FromAxis(float* out, const float* unitAxis, float angle);  // about any unit axis
void Vec3RotateEuler(float* v, const float* angles);
void XformCompose(float* out, const float* angles, const float* translation, const float* scale);
void Vec3DirToAngles(const float* dir, float* angles);
void EulerFromVectors(float* angles, const float* from, const float* to);

// Quaternions.
void QuatToEuler(float* angles, const float* q);
void QuatFromEuler(float* q, const float* angles);  // the quaternion of Mat3FromEuler
void EulerCompose(float* out, const float* first, const float* second);
void Mat3FromQuat(float* out, float* q);         // normalises q in place, then builds the rotation
void Mat3FromQuatB(float* out, const float* q);  // leaves q as it is
void QuatFromMat3(float* q, const float* m);
void QuatMul(float* out, const float* a, const float* b);  // Hamilton product a b
float QuatNormalize(float* q);                              // returns the former length

// Matrices and transforms.
void Mat3Mul(float* out, const float* a, const float* b);
void Mat4Mul(float* out, const float* a, const float* b);
void XformMul(float* out, const float* a, const float* b);  // applies b, then a
void XformInvert(float* out, const float* in);
void XformNormalize(float* x);
int Mat3Invert(float* out, const float* in);  // -1 (and identity) for a singular matrix
int Mat4Invert(float* out, const float* in);  // -1 (out untouched) for a singular matrix
void Mat3GetScale(const float* m, float* scale);
void Mat3DivRows(float* m, const float* v);
void Mat4Scale(float* out, const float* scale);
void Mat4Translate(float* out, const float* t);
void XformCameraView(float* out, const float* angles, const float* position, const float* offsetA,
                     const float* offsetB);
void XformViewVectors(const float* view, float* eye, float* forward, float* up);
int Mat4LookAlong(float* out, const float* eye, const float* dir, const float* up);
// Projections in the OpenGL layout. Both fill out and return 0; a degenerate volume (zero width,
// height or depth, or a zero field of view or aspect) gives the identity and -1 instead of
// infinities. Mat4Perspective never uses a near plane below 1.
int Mat4Ortho(float left, float right, float bottom, float top, float near, float far, float* out);
int Mat4Perspective(double fov, double aspect, double near, double far, float* out);

// Vectors and scalars.
float Vec3Length(const float* v);
float Vec3Distance(const float* a, const float* b);
float Vec3Normalize(float* v);
float Vec3SetLength(float* v, float length);
float Vec3ScaleTo(float* v, float length);
void Vec3FromDirAngles(const float* angles, float* out);
int Vec3TriangleNormal(float* out, const float* p0, const float* p1, const float* p2);
float MathSqrt(float x);
float MathSqrtB(float x);
float MathSin(float a);
float MathCos(float a);
float MathSinCos(float a, float* sine);
double MathSinCosD(double a, double* sine);
float MathTan(float a);
float MathAtan(float a);
float MathAsin(float a);
float MathAcos(float a);
float MathLerpAngle(float a, float b, float t);
int MathIsPow2(int64_t n);
uint32_t MathNextPow2(int64_t n);
uint32_t ColorToPacked(const float* rgba, int alphaHigh);
void ColorFromPacked(uint32_t packed, float* rgba, int alphaHigh);
void MathInitSinTable();
