// Aim mode 0: quads of groups matched by class and shape, each mapped through its own
// homography, and quads completed from the learned shape of a quad when one LED is out of sight.
//
// Scoring of a pattern quad (camera order P0 P1 / P2 P3, the convex order P0-P1-P3-P2):
//   score = 1 - parallelism - opposite-side mismatch, where parallelism is the mean
//           irt_angleDifference of the two pairs of opposite sides (0 parallel, 1 crossing at
//           right angles) and the mismatch sums |a - b| / (a + b) over both pairs of opposite
//           sides;
//   error = the largest corner deviation from 90 degrees plus 100 x |d03 - d12| / (mean of the
//           six distances) (a rectangle has equal diagonals).
// A clean view of a layout quad (a rectangle seen with mild perspective and any roll) scores
// near 1 with an error near 0; a candidate counts at score >= 0.7 and error < 40.
// A memory quad takes three groups of its first three classes, places its fourth LED from the
// three learned vectors (mean of the three predictions), and scores
//   error = mean over the three pairs of the distance between the seen and the learned vector,
//   score = 1 - error / (mean length of the learned vectors between them).
#include <cmath>

#include "gunshell/tracker/irt_aim.h"

namespace {

const float kCountScore = 0.7f, kCountError = 40;
const float kRight = 90;
const float kDiagonalWeight = 100;
const float kHalfPi = 1.5707964f, kPi = 3.1415927f;
const float kTrackerW = 800, kTrackerH = 600;
const float kCentreX = 400, kCentreY = 300;
const int kBasicQuads = 4, kMemoryQuads = 8;
const int kOptMemory = 0x1, kOptToEight = 0x2, kOptFromZero = 0x4;

struct Pattern {
  int classes[4], ids[4];
};
const Pattern kPatternQuads[] = {
    {{1, 1, 1, 2}, {0, 1, 2, 3}}, {{1, 2, 2, 3}, {1, 4, 3, 5}}, {{2, 3, 3, 1}, {4, 6, 5, 7}},
    {{3, 3, 1, 3}, {6, 8, 7, 9}}, {{1, 2, 1, 3}, {0, 4, 2, 5}}, {{1, 3, 2, 1}, {1, 6, 3, 7}},
    {{2, 3, 3, 3}, {4, 8, 5, 9}},
};
const Pattern kMemoryQuadTable[kMemoryQuads] = {
    {{1, 2, 1, 1}, {2, 3, 0, 1}}, {{2, 3, 1, 2}, {3, 5, 1, 4}}, {{3, 1, 2, 3}, {5, 7, 4, 6}},
    {{1, 3, 3, 3}, {7, 9, 6, 8}}, {{1, 1, 1, 2}, {0, 1, 2, 3}}, {{1, 2, 2, 3}, {1, 4, 3, 5}},
    {{2, 3, 3, 1}, {4, 6, 5, 7}}, {{3, 3, 1, 3}, {6, 8, 7, 9}},
};

float Dir(float ax, float ay, float bx, float by) {
  float pts[2][2] = {{ax, ay}, {bx, by}}, slope = 0;
  int r = irt_fitLine(pts, 2, &slope, nullptr);
  return r == -1 ? kHalfPi : std::atan(slope);
}

double Cross(const double* o, const double* a, const double* b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (b[0] - o[0]) * (a[1] - o[1]);
}

// Camera and layout triangles P0 P1 P2 turn the same way: a mirrored assignment is no view.
bool SameTurn(const double (*cam)[2], const double (*ref)[2]) {
  double a = Cross(cam[0], cam[1], cam[2]), b = Cross(ref[0], ref[1], ref[2]);
  return (a > 0 && b > 0) || (a < 0 && b < 0);
}

// Fills the candidate's aim point and centre offset through the homography: false without one.
bool MapCandidate(const IrtAimPlayer* s, const double (*cam)[2], const int ids[4], float ax,
                  float ay, IrtM0Candidate* c) {
  double ref[4][2], H[9], Hi[9];
  for (int k = 0; k < 4; k++) {
    if (ids[k] >= s->in.ledCount) return false;
    ref[k][0] = s->in.leds[ids[k]][0];
    ref[k][1] = s->in.leds[ids[k]][1];
  }
  if (!SameTurn(cam, ref) || !IrtHomography(cam, ref, 4, H) || !IrtMapPoint(H, ax, ay, &c->x, &c->y))
    return false;
  float cx, cy;
  if (IrtInvert(H, Hi) && IrtMapPoint(Hi, s->in.refX, s->in.refY, &cx, &cy)) {
    c->centreX = cx - kCentreX;
    c->centreY = cy - kCentreY;
    c->hasCentre = 1;
  }
  for (int k = 0; k < 4; k++) c->ids[k] = ids[k];
  return true;
}

float Score(const float (*P)[2], float* error) {
  auto D = [&](int i, int j) { return irt_distance(P[i][0], P[i][1], P[j][0], P[j][1]); };
  float par = (irt_angleDifference(Dir(P[0][0], P[0][1], P[1][0], P[1][1]),
                                   Dir(P[2][0], P[2][1], P[3][0], P[3][1]), 0) +
               irt_angleDifference(Dir(P[0][0], P[0][1], P[2][0], P[2][1]),
                                   Dir(P[1][0], P[1][1], P[3][0], P[3][1]), 0)) /
              2;
  float top = D(0, 1), bottom = D(2, 3), left = D(0, 2), right = D(1, 3);
  float d03 = D(0, 3), d12 = D(1, 2);
  float mean6 = (top + bottom + left + right + d03 + d12) / 6;
  float mismatch = std::fabs(top - bottom) / (top + bottom) + std::fabs(left - right) / (left + right);
  float corners[4] = {irt_angle3(P[0][0], P[0][1], P[1][0], P[1][1], P[2][0], P[2][1]),
                      irt_angle3(P[1][0], P[1][1], P[0][0], P[0][1], P[3][0], P[3][1]),
                      irt_angle3(P[2][0], P[2][1], P[0][0], P[0][1], P[3][0], P[3][1]),
                      irt_angle3(P[3][0], P[3][1], P[2][0], P[2][1], P[1][0], P[1][1])};
  float worst = 0;
  for (float a : corners) worst = std::fmax(worst, std::fabs(a - kRight));
  *error = worst + kDiagonalWeight * std::fabs(d03 - d12) / mean6;
  float score = 1 - par - mismatch;
  return std::isfinite(score) && std::isfinite(*error) ? score : 0;
}

}  // namespace

float irt_angleDifference(float a, float b, float c) {
  float d = std::fabs(a - b);
  float g = std::fabs(c - d);
  if (g > kHalfPi) g = kPi - g;
  return g / kHalfPi;
}

int irt_setAimMode0Options(int p, int options) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  s->m0Options = options;
  return 0;
}

int irt_matchPatternQuad(int p, const int classes[4], const int ids[4], int memoryIndex,
                         std::vector<IrtM0Candidate>* out) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !classes || !ids || !out) return -1;
  std::vector<IrtGroup>& G = s->groups;
  float ax = s->in.aimOffsetX + kCentreX, ay = s->in.aimOffsetY + kCentreY;
  IrtM0Candidate best;
  bool have = false;
  int walked = 0, q[4];
  auto any = [](int, const IrtGroup&) { return true; };
  IrtWalkGroups(G, classes, 4, any, [&](const int* q) {
    float P[4][2];
    double cam[4][2];
    for (int k = 0; k < 4; k++) {
      cam[k][0] = P[k][0] = G[q[k]].x;
      cam[k][1] = P[k][1] = G[q[k]].y;
    }
    if (!IrtConvexQuad(P)) return true;
    IrtM0Candidate cand;
    cand.score = Score(P, &cand.error);
    if (!MapCandidate(s, cam, ids, ax, ay, &cand)) return true;
    cand.quad = memoryIndex;
    for (int k = 0; k < 4; k++) cand.groups[k] = q[k];
    // The best-shaped assignment speaks for the quad; the others are other LEDs.
    if (!have || cand.score - cand.error / kDiagonalWeight > best.score - best.error / kDiagonalWeight) {
      best = cand;
      have = true;
    }
    return ++walked < IRT_MAX_CANDIDATES;
  }, q);
  if (have) out->push_back(best);
  return have;
}

int irt_matchMemoryQuad(int p, const int classes[4], const int ids[4],
                        const IrtM0Vector vectors[IRT_M0_VECTORS], int belowFour,
                        std::vector<IrtM0Candidate>* out) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !classes || !ids || !vectors || !out) return -1;
  for (int k = 0; k < IRT_M0_VECTORS; k++)
    if (!vectors[k].valid) return 0;
  // The learned quad's LEDs relative to its first: basic order B0 B1 / B2 B3, vectors B1-B0,
  // B3-B1, B2-B3.
  int basic = -1;
  for (int b = 0; b < kBasicQuads && basic < 0; b++) {
    int hits = 0;
    for (int k = 0; k < 4; k++)
      for (int j = 0; j < 4; j++) hits += kPatternQuads[b].ids[j] == ids[k];
    if (hits == 4) basic = b;
  }
  if (basic < 0) return 0;
  const int* B = kPatternQuads[basic].ids;
  float rel[4][2] = {{0, 0}, {vectors[0].dx, vectors[0].dy}, {0, 0}, {0, 0}};
  rel[3][0] = rel[1][0] + vectors[1].dx;
  rel[3][1] = rel[1][1] + vectors[1].dy;
  rel[2][0] = rel[3][0] + vectors[2].dx;
  rel[2][1] = rel[3][1] + vectors[2].dy;
  float r[4][2];  // per position of this memory quad
  for (int k = 0; k < 4; k++)
    for (int j = 0; j < 4; j++)
      if (B[j] == ids[k]) {
        r[k][0] = rel[j][0];
        r[k][1] = rel[j][1];
      }
  std::vector<IrtGroup>& G = s->groups;
  float ax = s->in.aimOffsetX + kCentreX, ay = s->in.aimOffsetY + kCentreY;
  int found = 0, walked = 0, q[3];
  auto any = [](int, const IrtGroup&) { return true; };
  IrtWalkGroups(G, classes, 3, any, [&](const int* q) {
    float err = 0, len = 0;
    static const int kPairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (auto& pr : kPairs) {
      float sx = G[q[pr[1]]].x - G[q[pr[0]]].x, sy = G[q[pr[1]]].y - G[q[pr[0]]].y;
      float lx = r[pr[1]][0] - r[pr[0]][0], ly = r[pr[1]][1] - r[pr[0]][1];
      err += std::hypot(sx - lx, sy - ly) / 3;
      len += std::hypot(lx, ly) / 3;
    }
    double cam[4][2] = {};
    for (int k = 0; k < 3; k++) {
      cam[k][0] = G[q[k]].x;
      cam[k][1] = G[q[k]].y;
      cam[3][0] += (G[q[k]].x + r[3][0] - r[k][0]) / 3;
      cam[3][1] += (G[q[k]].y + r[3][1] - r[k][1]) / 3;
    }
    IrtM0Candidate cand;
    cand.error = err;
    cand.score = len > 0 ? 1 - err / len : 0;
    cand.fromMemory = 1;
    cand.belowFour = belowFour;
    cand.quad = -1;
    if (!MapCandidate(s, cam, ids, ax, ay, &cand)) return true;
    for (int k = 0; k < 3; k++) cand.groups[k] = q[k];
    out->push_back(cand);
    found++;
    return ++walked < IRT_MAX_CANDIDATES;
  }, q);
  return found;
}

int irt_aimMode0Fit(int p, float ax, float ay, float* x, float* y) {
  IrtAimPlayer* s = IrtAimState(p);
  if (x) *x = -1;
  if (y) *y = -1;
  if (!s) return -1;
  s->trackedOnly = 0;
  for (auto& g : s->groups) g.excluded = g.spotCount == 0;  // empty records are no LED
  s->in.aimOffsetX = ax - kCentreX;
  s->in.aimOffsetY = ay - kCentreY;
  if (!s->in.ledCount) return 0;
  std::vector<IrtM0Candidate> cands;
  int opt = s->m0Options;
  if (opt & kOptMemory) {
    int from = (opt & kOptFromZero) ? 0 : kBasicQuads, to = (opt & kOptToEight) ? kMemoryQuads : kBasicQuads;
    for (int m = from; m < to; m++)
      irt_matchMemoryQuad(p, kMemoryQuadTable[m].classes, kMemoryQuadTable[m].ids,
                          s->m0Memory[m % kBasicQuads], m < kBasicQuads, &cands);
  }
  for (int i = 0; i < int(std::size(kPatternQuads)); i++)
    irt_matchPatternQuad(p, kPatternQuads[i].classes, kPatternQuads[i].ids,
                         i < kBasicQuads ? i : -1, &cands);
  double dx = 0, dy = 0, mx = 0, my = 0, cx = 0, cy = 0;
  int nd = 0, nm = 0, nc = 0;
  const std::vector<IrtGroup>& G = s->groups;
  for (const auto& c : cands) {
    if (!(c.score >= kCountScore && c.error < kCountError)) continue;
    if (c.fromMemory) {
      mx += c.x, my += c.y, nm++;
      continue;
    }
    if (c.hasCentre) cx += c.centreX, cy += c.centreY, nc++;
    dx += c.x, dy += c.y, nd++;
    if (!(c.x >= 0 && c.x <= kTrackerW && c.y >= 0 && c.y <= kTrackerH)) continue;
    if (c.quad >= 0) {
      IrtM0Vector* v = s->m0Memory[c.quad];
      const IrtGroup *g0 = &G[c.groups[0]], *g1 = &G[c.groups[1]], *g2 = &G[c.groups[2]],
                     *g3 = &G[c.groups[3]];
      v[0] = {g1->x - g0->x, g1->y - g0->y, 1};
      v[1] = {g3->x - g1->x, g3->y - g1->y, 1};
      v[2] = {g2->x - g3->x, g2->y - g3->y, 1};
    }
    for (int id : c.ids)
      if (id >= 0 && id < IRT_MAX_LEDS) s->ledSeen[id] = 1;
  }
  float rx = -1, ry = -1;
  if (nd > 0) {
    rx = float(dx / nd), ry = float(dy / nd);
  } else if (nm > 0) {
    rx = float(mx / nm), ry = float(my / nm);
    s->trackedOnly = 1;
  }
  if (!std::isfinite(rx) || !std::isfinite(ry)) rx = ry = -1;
  if (nc > 0) s->centreOffset = IrtPackPoint(float(cx / nc), float(cy / nc));
  if (x) *x = rx;
  if (y) *y = ry;
  return rx == -1 && ry == -1 ? 0 : 1;
}
