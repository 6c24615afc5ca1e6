// Matrix and transform products, inverses and builders.
#include <cmath>

#include "core/math/math_local.h"
#include "core/qmath.h"

using namespace qmath;

// Matrices are column-major, with entry (r, c) at 3 * c + r. The sums run in double and land in t
// first, so out may be a or b.
void Mat3Mul(float* out, const float* a, const float* b) {
  float t[9];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += (double)M3(a, r, k) * M3(b, k, c);
      t[3 * c + r] = (float)s;
    }
  Copy(out, t, 9);
}

// On column vectors the product applies b first, then a. Mat4LookAlong relies on this order.
void Mat4Mul(float* out, const float* a, const float* b) {
  float t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += (double)M4(a, r, k) * M4(b, k, c);
      t[4 * c + r] = (float)s;
    }
  Copy(out, t, 16);
}

// Applies b, then a: R = Ra Rb, T = Ta + Ra Tb.
void XformMul(float* out, const float* a, const float* b) {
  // A transform is 12 floats: the translation in 0..2, then a column-major 3x3 from index 3.
  float t[12];
  Mat3Mul(t + 3, a + 3, b + 3);
  for (int r = 0; r < 3; ++r) {
    double s = a[r];
    for (int k = 0; k < 3; ++k) s += (double)M3(a + 3, r, k) * b[k];
    t[r] = (float)s;
  }
  Copy(out, t, 12);
}

// Exact for rotations with a uniform scale: the transpose divided by the squared scale.
void XformInvert(float* out, const float* in) {
  const float* R = in + 3;
  // Row 0 alone supplies the squared scale. For an unrotated scale of 2 with translation (6, 0,
  // 0), s is 4, the diagonal becomes 2 / 4 = 0.5 and the new x is -3.
  double s = (double)M3(R, 0, 0) * M3(R, 0, 0) + (double)M3(R, 0, 1) * M3(R, 0, 1) +
             (double)M3(R, 0, 2) * M3(R, 0, 2);
  if (s == 0) s = 1;
  float t[12];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) t[3 + 3 * c + r] = (float)(M3(R, c, r) / s);
  // Needs the inverted rotation already in t: the new translation is minus that rotation applied
  // to the old one.
  for (int r = 0; r < 3; ++r) {
    double v = 0;
    for (int k = 0; k < 3; ++k) v += (double)t[3 + 3 * k + r] * in[k];
    t[r] = (float)-v;
  }
  Copy(out, t, 12);
}

static void NormalizeRows(float* R) {
  for (int r = 0; r < 3; ++r) {
    double s = 0;
    for (int c = 0; c < 3; ++c) s += (double)M3(R, r, c) * M3(R, r, c);
    if (s == 0) s = 1;
    double k = 1.0 / MathSqrt((float)s);
    for (int c = 0; c < 3; ++c) M3(R, r, c) = (float)(M3(R, r, c) * k);
  }
}

// Rows are brought to unit length one by one; they are not made perpendicular to each other.
void XformNormalize(float* x) {
  NormalizeRows(x + 3);
  for (int i = 0; i < 3; ++i)
    if (std::fabs(x[i]) < 1e-5f) x[i] = 0;
  bool cleared = false;
  for (int i = 3; i < 12; ++i)
    if (x[i] != 0 && std::fabs(x[i]) < 1e-7f) x[i] = 0, cleared = true;
  // Zeroing an entry shortens its row slightly, so the lengths are restored.
  if (cleared) NormalizeRows(x + 3);
}

// Adjugate over determinant. The inputs are copied to locals first, so out may be m. A determinant
// of exactly 0 writes the identity and returns -1, while Mat4Invert leaves out untouched when it
// fails.
int Mat3Invert(float* out, const float* m) {
  double a = M3(m, 0, 0), b = M3(m, 0, 1), c = M3(m, 0, 2);
  double d = M3(m, 1, 0), e = M3(m, 1, 1), f = M3(m, 1, 2);
  double g = M3(m, 2, 0), h = M3(m, 2, 1), i = M3(m, 2, 2);
  double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  double det = a * A + b * B + c * C;
  if (det == 0) {
    Identity3(out);
    return -1;
  }
  double adj[3][3] = {{A, -(b * i - c * h), b * f - c * e},
                      {B, a * i - c * g, -(a * f - c * d)},
                      {C, -(a * h - b * g), a * e - b * d}};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) M3(out, r, col) = (float)(adj[r][col] / det);
  return 0;
}

// Gauss-Jordan on [M | I] with partial pivoting.
int Mat4Invert(float* out, const float* in) {
  double w[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) w[r][c] = c < 4 ? M4(in, r, c) : (c - 4 == r);
  for (int col = 0; col < 4; ++col) {
    // Taking the largest remaining entry as pivot keeps each factor k at most 1 in size and gets
    // past a zero on the diagonal whenever a lower row can replace it.
    int best = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(w[r][col]) > std::fabs(w[best][col])) best = r;
    if (w[best][col] == 0) return -1;
    if (best != col)
      for (int c = 0; c < 8; ++c) std::swap(w[best][c], w[col][c]);
    for (int r = col + 1; r < 4; ++r) {
      double k = w[r][col] / w[col][col];
      for (int c = col; c < 8; ++c) w[r][c] -= k * w[col][c];
    }
  }
  // Going upward, row r already has zeros right of its diagonal in the left half, so clearing the
  // column above it leaves the identity on the left and the inverse on the right.
  for (int r = 3; r >= 0; --r) {
    double p = w[r][r];
    for (int c = 0; c < 8; ++c) w[r][c] /= p;
    for (int above = r - 1; above >= 0; --above) {
      double k = w[above][r];
      for (int c = 0; c < 8; ++c) w[above][c] -= k * w[r][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) M4(out, r, c) = (float)w[r][c + 4];
  return 0;
}

// Measures columns, matching XformCompose, which scales columns. The sign of a negative factor is
// lost.
void Mat3GetScale(const float* m, float* scale) {
  for (int c = 0; c < 3; ++c) scale[c] = Vec3Length(m + 3 * c);
}

// A zero in v leaves its row as it was.
void Mat3DivRows(float* m, const float* v) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (v[r] != 0) M3(m, r, c) /= v[r];
}

// The identity is written before scale is read, so scale must not lie inside out.
void Mat4Scale(float* out, const float* scale) {
  Identity4(out);
  out[0] = scale[0], out[5] = scale[1], out[10] = scale[2];
}

void Mat4Translate(float* out, const float* t) {
  Identity4(out);
  out[12] = t[0], out[13] = t[1], out[14] = t[2];
}

// Builds the inverse of the camera's placement: negated angles in the reverse order undo
// Mat3FromEuler, and the translation is -R eye. With zero angles and position (0, 0, 5) it is (0,
// 0, -5). Either offset may be null.
void XformCameraView(float* out, const float* angles, const float* position, const float* offsetA,
                     const float* offsetB) {
  float t[12];
  Mat3FromEulerRev(t + 3, -angles[0], -angles[1], -angles[2]);
  float eye[3] = {position[0], position[1], position[2]};
  float off[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) off[i] = (offsetA ? offsetA[i] : 0) + (offsetB ? offsetB[i] : 0);
  if (off[0] != 0 || off[1] != 0 || off[2] != 0) {
    // Offsets are given along the camera's own axes, so they are turned into world axes before
    // being added to the eye.
    Vec3RotateEuler(off, angles);
    for (int i = 0; i < 3; ++i) eye[i] += off[i];
  }
  for (int r = 0; r < 3; ++r) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s += (double)M3(t + 3, r, k) * eye[k];
    t[r] = (float)-s;
  }
  Copy(out, t, 12);
}

// A view transform maps world to eye: its rows are the camera's axes, its eye is -R^T T.
void XformViewVectors(const float* view, float* eye, float* forward, float* up) {
  const float* R = view + 3;
  if (eye)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += (double)M3(R, k, c) * view[k];
      eye[c] = (float)-s;
    }
  // The camera looks down its own -Z, hence the negated row 2.
  if (forward)
    for (int c = 0; c < 3; ++c) forward[c] = -M3(R, 2, c);
  if (up)
    for (int c = 0; c < 3; ++c) up[c] = M3(R, 1, c);
}

static void UnitOrKeep(double* v) {
  double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l != 0) v[0] /= l, v[1] /= l, v[2] /= l;
}

int Mat4LookAlong(float* out, const float* eye, const float* dir, const float* up) {
  double F[3] = {-dir[0], -dir[1], -dir[2]};
  UnitOrKeep(F);
  double U0[3] = {up[0], up[1], up[2]}, S[3], U[3];
  Cross(S, U0, F);
  // The direction is parallel to up, so the cross product gives no side axis and one is chosen.
  // For dir (0, -1, 0) and up (0, 1, 0), F is (0, 1, 0), S becomes (1, 0, 0) and U comes out as
  // (0, 0, -1).
  if ((float)std::sqrt(S[0] * S[0] + S[1] * S[1] + S[2] * S[2]) == 0) {
    S[0] = S[1] = S[2] = 0;
    if (F[1] != 0)
      S[0] = 1;
    else if (F[2] != 0)
      S[1] = 1;
    else
      S[2] = 1;
  }
  UnitOrKeep(S);
  Cross(U, F, S);
  UnitOrKeep(U);
  float m[16] = {0};
  const double* rows[3] = {S, U, F};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) M4(m, r, c) = (float)rows[r][c];
  m[15] = 1;
  float minusEye[3] = {-eye[0], -eye[1], -eye[2]}, tr[16];
  Mat4Translate(tr, minusEye);
  // The translation is the right-hand factor, so points move relative to the eye before they are
  // turned.
  Mat4Mul(out, m, tr);
  return 0;
}
