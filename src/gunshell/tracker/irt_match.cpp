// LED identification: class patterns of four and three LEDs, position memory, inference of an
// LED out of sight from its learned offset, and aim mode 1's pattern tables.
#include <cmath>

#include "gunshell/tracker/irt_aim.h"

namespace {

const int kQuadMinGroups = 4, kTripleMinGroups = 3;
const float kRoofMin = 50;  // types 5 and 6: the right pair at least this far below the left
const float kCornerSpreadMax = 20;
const float kSideRatioMax = 2;
const int kMemoryFresh = 5;
const float kMemoryErrorMax = 100;
const float kBonusScore = 0.85f, kBonusWeight = 0.2f;
const float kMidpointReach = 10;
const float kTripleErrorCap = 999;
// The start value only seeds the search for the nearest LED. The reach of 50 decides afterwards,
// on a distance that grows by a tenth for each step of age.
const float kMemoryReachStart = 999, kMemoryReach = 50, kMemoryAgeWeight = 0.1f;
const float kSampleMinX = -32, kSampleMaxX = 632, kSampleMinY = -32, kSampleMaxY = 832;
const float kStartThreshold = 0.85f, kThresholdStep = 0.01f;
const int kThresholdRounds = 5;

bool TwelveLed(int type) { return type == 5 || type == 6; }

// A group already named may serve only under its own id. That lets overlapping patterns share LEDs
// without renaming them.
bool IdFits(const IrtGroup& g, int id) { return g.ledId == -1 || g.ledId == id; }

uint32_t NoLightsMask(int p) { return 1u << (p == 0 ? IRT_ST_P1_NO_LIGHTS : IRT_ST_P2_NO_LIGHTS); }

// Distance error of the candidate's centres to the fresh remembered positions of its LEDs.
float MemoryError(const IrtAimPlayer* s, const IrtGroup* const* q, const int* ids, int n) {
  // LEDs without a fresh memory add nothing, so a candidate whose LEDs are all unknown or stale
  // gets error 0 and passes the limit like a perfect fit.
  float e = 0;
  for (int k = 0; k < n; k++) {
    if (ids[k] < 0 || ids[k] >= IRT_LED_IDS) continue;
    const IrtLedMemory& m = s->memory[ids[k]];
    if (m.spotCount == 0 || m.age > kMemoryFresh) continue;  // never seen: nothing to compare
    e += irt_distance(q[k]->x, q[k]->y, m.x, m.y);
  }
  return e;
}

// ledId has to be set before irt_rememberLed, which files the position under it. The memory is
// then at age 0, so a later pattern of the same frame that shares this group adds no error for it.
void Identify(int p, IrtGroup* const* q, const int* ids, int n) {
  for (int k = 0; k < n; k++) {
    q[k]->ledId = ids[k];
    q[k]->inferred = 0;
    q[k]->label = -1;
    irt_rememberLed(p, q[k]);
  }
}

// The pointers lead into the player's group vector, so no group may be added between the walk and
// Identify.
struct QuadCand {
  IrtGroup* q[4];
  float score;
};

}  // namespace

// The four centres P0-P1-P3-P2 form a convex quadrilateral: the sides P0P1 and P2P3 do not cross,
// the diagonals P0P3 and P1P2 do, and the sides P0P2 / P1P3 and P0P1 / P3P2 do not.
bool IrtConvexQuad(const float (*P)[2]) {
  // This checks the order of the points as well as their shape. (0,0) (10,0) (0,10) (10,10) passes
  // with diagonals crossing at (5,5); with the last two swapped, P0P3 and P1P2 become parallel
  // sides and the test fails.
  return !irt_segmentsCross(P[0][0], P[0][1], P[1][0], P[1][1], P[2][0], P[2][1], P[3][0], P[3][1]) &&
         irt_segmentsCross(P[0][0], P[0][1], P[3][0], P[3][1], P[1][0], P[1][1], P[2][0], P[2][1]) &&
         !irt_segmentsCross(P[0][0], P[0][1], P[2][0], P[2][1], P[1][0], P[1][1], P[3][0], P[3][1]) &&
         !irt_segmentsCross(P[0][0], P[0][1], P[1][0], P[1][1], P[3][0], P[3][1], P[2][0], P[2][1]);
}

// Returns 1 when the four LEDs are identified, by this call or before it, and 0 otherwise.
// Candidates must pass every shape test, then the best score must reach matchThreshold, which the
// caller sets beforehand or leaves as it stands.
int irt_matchQuad(int p, const int classes[4], const int ids[4]) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !classes || !ids) return 0;
  std::vector<IrtGroup>& G = s->groups;
  int n = int(G.size());
  if (n < kQuadMinGroups) return 0;
  int have = 0;
  for (int k = 0; k < 4; k++) have += irt_findGroupByLed(p, ids[k]) != nullptr;
  if (have == 4) return 1;
  QuadCand kept[IRT_MAX_CANDIDATES];
  int nk = 0;
  bool roofTypes = TwelveLed(s->in.cabinetType);
  int q0[4];
  // Groups flagged edge are kept out of quads, while irt_matchTriple accepts them.
  auto fits = [&](int k, const IrtGroup& g) { return IdFits(g, ids[k]) && !g.edge; };
  IrtWalkGroups(G, classes, 4, fits, [&](const int* at) {
    IrtGroup* q[4] = {&G[at[0]], &G[at[1]], &G[at[2]], &G[at[3]]};
    float P[4][2];
    for (int k = 0; k < 4; k++) {
      P[k][0] = q[k]->x;
      P[k][1] = q[k]->y;
    }
    if (!IrtConvexQuad(P)) return true;
    // Ay is the mean height of the right pair P1 and P3, By that of the left pair. With By = 200,
    // types 5 and 6 need Ay of 250 or more, and the other types need Ay of 200 or less.
    float Ay = (P[1][1] + P[3][1]) / 2, By = (P[0][1] + P[2][1]) / 2;
    if (roofTypes ? Ay - By < kRoofMin : By < Ay) return true;
    float dev[4] = {
        irt_angle3(P[0][0], P[0][1], P[1][0], P[1][1], P[2][0], P[2][1]),
        irt_angle3(P[1][0], P[1][1], P[0][0], P[0][1], P[3][0], P[3][1]),
        irt_angle3(P[2][0], P[2][1], P[0][0], P[0][1], P[3][0], P[3][1]),
        irt_angle3(P[3][0], P[3][1], P[2][0], P[2][1], P[1][0], P[1][1])};
    float lo = INFINITY, hi = -INFINITY;
    for (float& v : dev) {
      v = std::fabs(v - 90);
      lo = std::fmin(lo, v);
      hi = std::fmax(hi, v);
    }
    // Only the difference between corner deviations counts, so an evenly skewed quad passes:
    // corners 80, 100, 80, 100 all deviate by 10, a spread of 0. Corners 90, 90, 115, 65 give 25
    // and fail. The negated comparison also rejects NaN.
    if (!(hi - lo <= kCornerSpreadMax)) return true;
    auto D = [&](int i, int j) { return irt_distance(P[i][0], P[i][1], P[j][0], P[j][1]); };
    float side[4] = {D(0, 1), D(1, 3), D(3, 2), D(2, 0)};
    float six[6] = {side[0], side[1], side[2], side[3], D(2, 1), D(0, 3)};
    float dmin = INFINITY, dmax = 0;
    for (float v : six) {
      dmin = std::fmin(dmin, v);
      dmax = std::fmax(dmax, v);
    }
    // The diagonals are among the six distances, which limits the side ratio further: a 1 by 2
    // rectangle has a diagonal of 2.24 and is rejected, while a square reaches only 1.41.
    if (!(dmax <= kSideRatioMax * dmin)) return true;
    float perim = side[0] + side[1] + side[2] + side[3], mean = perim / 4, spread = 0;
    for (float v : side) spread += std::fabs(mean - v);
    // Sides 100, 120, 100, 120 have mean 110 and spread 40, so the score is 1 - 40/440 = 0.91. A
    // memory error of 50 then adds 0.1. The bonus needs a plain score of 0.85, so it ranks good
    // shapes and does not rescue poor ones.
    float score = (spread == 0 || perim == 0) ? 1 : 1 - spread / perim;
    float err = MemoryError(s, q, ids, 4);
    if (err <= kMemoryErrorMax && score >= kBonusScore)
      score += (kMemoryErrorMax - err) / kMemoryErrorMax * kBonusWeight;
    kept[nk++] = {{q[0], q[1], q[2], q[3]}, score};
    // Stopping the walk here keeps nk within the kept array.
    return nk < IRT_MAX_CANDIDATES;
  }, q0);
  int best = -1;
  for (int i = 0; i < nk; i++)
    if (best < 0 || kept[i].score > kept[best].score) best = i;
  if (best < 0 || !(kept[best].score >= s->matchThreshold)) return 0;
  Identify(p, kept[best].q, ids, 4);
  return 1;
}

// Looks for three LEDs in a row: the second must lie within 10 of the midpoint of the outer two.
// The lowest error wins, and a tie keeps the candidate found first.
int irt_matchTriple(int p, const int classes[3], const int ids[3]) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !classes || !ids) return 0;
  std::vector<IrtGroup>& G = s->groups;
  int n = int(G.size());
  if (n < kTripleMinGroups) return 0;
  IrtGroup* bestQ[3] = {};
  float bestErr = kTripleErrorCap;
  int nk = 0;
  int q0[3];
  auto fits = [&](int k, const IrtGroup& g) { return IdFits(g, ids[k]); };
  IrtWalkGroups(G, classes, 3, fits, [&](const int* at) {
    IrtGroup* q[3] = {&G[at[0]], &G[at[1]], &G[at[2]]};
    float mx = (q[0]->x + q[2]->x) / 2, my = (q[0]->y + q[2]->y) / 2;
    if (!(irt_distance(mx, my, q[1]->x, q[1]->y) <= kMidpointReach)) return true;
    float err = MemoryError(s, q, ids, 3);
    if (!(err <= kMemoryErrorMax)) return true;
    float d01 = irt_distance(q[0]->x, q[0]->y, q[1]->x, q[1]->y);
    float d12 = irt_distance(q[1]->x, q[1]->y, q[2]->x, q[2]->y);
    float h = (d01 + d12) / 2;
    // Uneven spacing adds to the error: distances 60 and 50 have mean 55 and add 5 + 5 = 10.
    err += std::fabs(h - d01) + std::fabs(h - d12);
    if (err < bestErr) {
      bestErr = err;
      for (int k = 0; k < 3; k++) bestQ[k] = q[k];
    }
    return ++nk < IRT_MAX_CANDIDATES;
  }, q0);
  if (!bestQ[0]) return 0;
  Identify(p, bestQ, ids, 3);
  return 1;
}

int irt_rememberLed(int p, const IrtGroup* g) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !g || g->ledId < 0 || g->ledId >= IRT_LED_IDS) return -1;
  IrtLedMemory& m = s->memory[g->ledId];
  m.x = g->x;
  m.y = g->y;
  m.age = 0;
  m.spotCount = g->spotCount;
  return 0;
}

// One call ages the memory of every player, so calling it once per player would make positions go
// stale too early.
int irt_ageLedMemory() {
  for (int p = 0; p < IRT_PLAYERS; p++)
    for (auto& m : IrtAimState(p)->memory) m.age.fetch_add(1);
  return 0;
}

// Names leftover groups after the nearest remembered LED with the same spot count. If that LED
// already has a group, the group stays unnamed; the second nearest is not tried. A nonzero mark
// flags the result as inferred, which bars it as a base in irt_inferMissingLeds.
int irt_matchByMemory(int p, int mark) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  int matched = 0;
  for (auto& g : s->groups) {
    if (g.ledId != -1 || g.edge) continue;
    int best = -1;
    float bestD = kMemoryReachStart;
    for (int id = 0; id < IRT_LED_IDS; id++) {
      const IrtLedMemory& m = s->memory[id];
      if (m.spotCount == 0 || m.spotCount != g.spotCount) continue;
      // At distance 20, an age of 10 gives 40 and is accepted; an age of 20 gives 60 and is
      // refused.
      float d = irt_distance(g.x, g.y, m.x, m.y) * (1 + kMemoryAgeWeight * m.age);
      if (d < bestD) {
        bestD = d;
        best = id;
      }
    }
    if (best < 0 || !(bestD < kMemoryReach) || irt_findGroupByLed(p, best)) continue;
    g.ledId = best;
    g.spotCount = s->memory[best].spotCount;
    if (mark) g.inferred = 1;
    irt_rememberLed(p, &g);
    matched++;
  }
  return matched;
}

// Each seen LED predicts its missing neighbours from the learned offsets, and the predictions are
// averaged: (150,100) and (148,100) give (149,100). Inferred groups are never used as a base, and
// the new positions are not written to the LED memory here.
int irt_inferMissingLeds(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  double sx[IRT_OFFSET_LEDS] = {}, sy[IRT_OFFSET_LEDS] = {};
  int cnt[IRT_OFFSET_LEDS] = {};
  for (int b = 0; b < IRT_OFFSET_LEDS; b++)
    for (auto& e : s->offsets[b]) {
      int c = e.neighbour;
      if (c < 0 || c >= IRT_OFFSET_LEDS) continue;
      const IrtGroup* gb = irt_findGroupByLed(p, b);
      // An offset of exactly (0,0) counts as not learned.
      if (!gb || gb->inferred || irt_findGroupByLed(p, c) || (e.dx == 0 && e.dy == 0)) continue;
      sx[c] += gb->x + e.dx;
      sy[c] += gb->y + e.dy;
      cnt[c]++;
    }
  int added = 0;
  for (int c = 0; c < IRT_OFFSET_LEDS; c++) {
    if (cnt[c] == 0 || int(s->groups.size()) >= IRT_MAX_GROUPS) continue;
    IrtGroup g;
    g.ledId = c;
    g.spotCount = 1;
    g.x = float(sx[c] / cnt[c]);
    g.y = float(sy[c] / cnt[c]);
    g.inferred = 1;
    g.label = c;
    g.angle = 1000;
    // Adding may move the vector's storage, so group pointers obtained before this call must not
    // be used after it.
    s->groups.push_back(g);
    added++;
  }
  return added;
}

int irt_updateLedOffsets(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  bool sampleIn = s->in.newestX >= kSampleMinX && s->in.newestX <= kSampleMaxX &&
                  s->in.newestY >= kSampleMinY && s->in.newestY <= kSampleMaxY;
  for (int b = 0; b < IRT_OFFSET_LEDS; b++)
    for (auto& e : s->offsets[b]) {
      const IrtGroup* gc = irt_findGroupByLed(p, e.neighbour);
      const IrtGroup* gb = irt_findGroupByLed(p, b);
      if (!gc || !gb) continue;
      e.dx = gc->x - gb->x;
      e.dy = gc->y - gb->y;
      // The offset above follows every pair that has groups, but the limits widen only on a seen
      // neighbour, a seen base unless threads are enabled, and a newest sample inside the window.
      if (gc->inferred || !(s->in.threadsEnabled || !gb->inferred) || !sampleIn) continue;
      e.minDx = std::fmin(e.minDx, e.dx);
      e.minDy = std::fmin(e.minDy, e.dy);
      e.maxDx = std::fmax(e.maxDx, e.dx);
      e.maxDy = std::fmax(e.maxDy, e.dy);
    }
  return 0;
}

// Reports the first used entry only. Returns 1 with its values, 0 with zeros when the LED has no
// neighbour, and -1 with the outputs untouched for a bad player or LED. The limits come as min dx,
// min dy, max dx, max dy.
int irt_getLedOffset(int p, int led, float* dx, float* dy, float limits[4]) {
  IrtAimPlayer* s = IrtAimState(p);
  float v[6] = {};
  int r = -1;
  if (s && led >= 0 && led < IRT_OFFSET_LEDS) {
    r = 0;
    for (auto& e : s->offsets[led])
      if (e.neighbour != -1) {
        v[0] = e.dx, v[1] = e.dy, v[2] = e.minDx, v[3] = e.minDy, v[4] = e.maxDx, v[5] = e.maxDy;
        r = 1;
        break;
      }
  }
  if (r < 0) return -1;
  if (dx) *dx = v[0];
  if (dy) *dy = v[1];
  if (limits)
    for (int i = 0; i < 4; i++) limits[i] = v[2 + i];
  return r;
}

// Sets the first used entry and leaves its limits alone. irt_updateLedOffsets replaces the value
// once both LEDs have groups.
int irt_setLedOffset(int p, int led, float dx, float dy) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || led < 0 || led >= IRT_OFFSET_LEDS) return -1;
  for (auto& e : s->offsets[led])
    if (e.neighbour != -1) {
      e.dx = dx;
      e.dy = dy;
      return 0;
    }
  return -1;
}

float irt_getMatchThreshold(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  return s ? s->matchThreshold : -1;
}

namespace {

struct QuadPattern {
  int classes[4], ids[4];
};
// Consecutive quads share two LEDs, so one match helps to anchor the next.
const QuadPattern kTwelveQuads[] = {
    {{1, 1, 1, 2}, {0, 1, 6, 7}},  {{1, 1, 2, 1}, {1, 2, 7, 8}},    {{1, 2, 1, 2}, {2, 3, 8, 9}},
    {{2, 2, 2, 2}, {3, 4, 9, 10}}, {{2, 2, 2, 1}, {4, 5, 10, 11}},
};
const QuadPattern kTenQuads[] = {
    {{1, 1, 1, 2}, {0, 1, 2, 3}},
    {{1, 2, 2, 3}, {1, 4, 3, 5}},
    {{2, 3, 3, 1}, {4, 6, 5, 7}},
    {{3, 3, 1, 3}, {6, 8, 7, 9}},
};
struct TriplePattern {
  int classes[3], ids[3];
};
const TriplePattern kTenTriples[] = {{{1, 1, 2}, {0, 1, 4}}, {{2, 3, 3}, {4, 6, 8}}};

}  // namespace

int IrtMatchPatterns(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  int matched = 0;
  if (TwelveLed(s->in.cabinetType)) {
    for (const auto& q : kTwelveQuads) matched += irt_matchQuad(p, q.classes, q.ids);
  } else {
    s->matchThreshold = kStartThreshold;
    // Each round lowers the threshold after it, a matching one included.
    for (int round = 0; round < kThresholdRounds && matched == 0; round++) {
      for (const auto& q : kTenQuads) matched += irt_matchQuad(p, q.classes, q.ids);
      // The rounds run at 0.85, 0.84, 0.83, 0.82 and 0.81. A match in the first round therefore
      // leaves 0.84 for irt_getMatchThreshold to report.
      s->matchThreshold = kStartThreshold - kThresholdStep * (round + 1);
    }
    // Triples run after the quads and can fill in LEDs these left unnamed, but they do not count
    // towards matched.
    for (const auto& t : kTenTriples) irt_matchTriple(p, t.classes, t.ids);
  }
  if (matched > 0) {
    irt_statusLower(NoLightsMask(p));
  } else {
    // Memory can still name groups here, yet the no-lights status is raised whatever it finds.
    irt_matchByMemory(p, 0);
    irt_statusRaise(NoLightsMask(p));
  }
  return matched;
}
