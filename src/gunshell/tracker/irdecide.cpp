// The LED line detector: the two LED rows of the bar as the two strongest parallel lines of a
// Hough transform over spot pairs, each line split into groups, groups matched across the lines
// into columns, the columns fitted to the bar's column pattern and the identified LEDs mapped to
// the layout by a homography.
//
// The bar's pattern (10-LED cabinets) is read off the LED classes: columns (upper, lower) LEDs
// (0,2) (1,3) (4,5) (6,7) (8,9) with spot counts (1,1) (1,2) (2,3) (3,1) (3,3), about equally
// spaced. A chain of matched columns is placed on the pattern by its spacing: the shortest step
// between neighbours of the chain is one column, every column's position is its distance from
// the first in such steps (rounded). The fit tries every shift of the chain over the five
// columns, both line orders (which line is the upper row) and both walking directions, and
// keeps the one with the largest sum of weights (first wins ties). A line is a Hough cell with
// more members than the line threshold (3 at start: two LEDs of one row at least).
#include <GL/gl.h>

#include <algorithm>
#include <bitset>
#include <mutex>
#include <cmath>
#include <cstring>

#include "gunshell/tracker/irt_aim.h"

namespace {

// Finds where a gun points from one frame of camera spots. irdecide_run clears the player's
// results, then Intake sorts the spots, Hough collects spot pairs into cells, Peaks merges cells
// into lines and splits these into groups, and LinePairs scores line pairs with ScorePair and runs
// the best one again to name LEDs and set the aim. The order is fixed: cells, lines and groups
// hold indices into the sorted spots, and pairs hold indices into the lines. Each player has one
// Detector; its drawing copies have a lock and its two offsets are atomic.
const int kAngleBins = 41, kDistBins = 420;
// In degrees, the bins start at 50 and are 2 wide; accepted angles run from 50 to 130.
const float kAngleStart = 0.87266463f, kAngleStep = 0.034906585f;
const float kAngleMin = 0.8726646f, kAngleMax = 2.2689280f;
const float kDistStart = -840, kDistStep = 4, kDistMax = 840;
// Squared lengths, to compare without a square root: 65 and 336.
const float kPairMin2 = 4225, kPairMax2 = 112896;
const int kPeakAngleLast = 38, kPeakDistLast = 417;
const int kMaxLines = 256;
const float kGroupStep = 38.5f;
const int kMaxMatches = 10, kMaxRungs = 10, kMaxPairs = 10;
const float kLineGapMin = 45, kLineGapMax = 320, kLineAngleMax = 0.2181661565f;
const float kAngleLead = 1.5f;
const float kMatchBase = 0.28f, kMatchPerMember = 0.023333333f;
const float kRungLow = 0.688f, kRungHigh = 1.07f;
const float kWeightExact = 1.0f, kWeightNear = 0.125f, kWeightFar = 0.0625f;
const int kDensityCols = 35, kDensityRows = 27, kDensityCell = 23;
const float kCentreX = 400, kCentreY = 300;
const int kColumns = 5, kBarLeds = 10;
const int kStartLineThreshold = 3;
const float kDrawHalfWidth = 7, kDrawNearAlpha = 0.35f, kDrawFarAlpha = 0.05f;
const float kDrawSpotAlpha = 0.3f, kDrawInner = 7, kDrawOuter = 7.4f, kDrawMark = 4;
const int kDrawSegments = 24;

// Columns of the 10-LED bar: LED ids and spot counts (upper, lower).
const int kColumnLeds[kColumns][2] = {{0, 2}, {1, 3}, {4, 5}, {6, 7}, {8, 9}};
const int kColumnClass[kColumns][2] = {{1, 1}, {1, 2}, {2, 3}, {3, 1}, {3, 3}};

// Bit i stands for spots[i] of the detector, so IRT_MAX_SPOTS must not be above 256.
typedef std::bitset<256> SpotSet;

// Members are a set, so a spot that comes in through several pairs counts once; count is kept
// equal to the set's size.
struct Cell {
  SpotSet set;
  int count = 0;
};

struct LineGroup {
  std::vector<int> members;
  float x = 0, y = 0;
};

// The cell index is k * kDistBins + m, and angle and dist are that cell's centre. (dx, dy) runs
// along the line and (nx, ny) across it; dist is the line's position along (nx, ny).
struct Line {
  int count = 0, cell = 0;
  float angle = 0, dist = 0, dx = 0, dy = 0, nx = 0, ny = 0;
  SpotSet set;
  std::vector<LineGroup> groups;
};

struct Match {
  int g1, g2;
  float along, across;
};

struct BestPair {
  float score;
  int a, b;
};

// What the debug drawing shows of the newest frame: the matched groups of the best line pair and
// the members of its two lines.
struct DrawMatch {
  float ax, ay, bx, by;
};
struct DrawSpot {
  float x, y;
};

struct Detector {
  float spots[IRT_MAX_SPOTS][3];
  int spotCount = 0;
  Cell cells[kAngleBins][kDistBins];
  std::vector<int> touched;  // cells written this frame
  std::vector<Line> lines;
  BestPair pairs[kMaxPairs];
  int pairCount = 0;
  int density[kDensityRows][kDensityCols], smooth[kDensityRows][kDensityCols];
  float aimX = -1, aimY = -1;
  int final = 0, rungs = 0;
  int ledFlags[kBarLeds] = {};
  // x and y are packed into one value, so a thread that reads while another writes gets a matching
  // pair.
  std::atomic<uint64_t> offset{0}, centre{0};
  int lineThreshold = kStartLineThreshold;
  std::mutex drawLock;  // the drawing copies, read by the host's drawing thread
  std::vector<DrawMatch> drawMatches;
  std::vector<DrawSpot> drawSpots;
  int drawFinal = 0;
};

Detector gDet[IRT_PLAYERS];
std::atomic<int> gDebugFlags{0};

Detector* Det(int p) { return p >= 0 && p < IRT_PLAYERS ? &gDet[p] : nullptr; }

int Clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Insertion sort by y: 30, 10, 20 become 10, 20, 30. Accepted lines run at 50 to 130 degrees,
// where y grows along the line, so Peaks meets a line's spots roughly in order.
void Intake(Detector* d, const IrtAimPlayer* s) {
  d->spotCount = 0;
  int n = s->rawCount > IRT_MAX_SPOTS ? IRT_MAX_SPOTS : s->rawCount;
  for (int i = 0; i < n; i++) {
    const float* sp = s->raw[i];
    int at = 0;  // before the first spot whose y is at least its own
    while (at < d->spotCount && d->spots[at][1] < sp[1]) at++;
    memmove(d->spots[at + 1], d->spots[at], sizeof(d->spots[0]) * (d->spotCount - at));
    memcpy(d->spots[at], sp, sizeof(d->spots[0]));
    d->spotCount++;
  }
}

void Density(Detector* d) {
  memset(d->density, 0, sizeof(d->density));
  for (int i = 0; i < d->spotCount; i++) {
    float x = d->spots[i][0], y = d->spots[i][1];
    // Written as a negated test so that a NaN fails it too and is not cast to an index.
    if (!(x >= 0 && y >= 0 && x < kDensityCols * kDensityCell && y < kDensityRows * kDensityCell))
      continue;
    int c = int(x / kDensityCell), r = int(y / kDensityCell);
    d->density[r][c]++;
  }
  for (int r = 0; r < kDensityRows; r++)
    for (int c = 0; c < kDensityCols; c++) {
      if (r == 0 || c == 0 || r == kDensityRows - 1 || c == kDensityCols - 1) {
        d->smooth[r][c] = d->density[r][c];
        continue;
      }
      int sum = 0;
      for (int dr = -1; dr <= 1; dr++)
        for (int dc = -1; dc <= 1; dc++) sum += d->density[r + dr][c + dc];
      d->smooth[r][c] = sum;
    }
}

void Hough(Detector* d) {
  // Peaks merges only into cells that already had members, so touched still lists every cell in
  // use.
  for (int idx : d->touched) d->cells[idx / kDistBins][idx % kDistBins] = Cell();
  d->touched.clear();
  for (int i = 0; i < d->spotCount; i++)
    for (int j = i + 1; j < d->spotCount; j++) {
      float vx = d->spots[j][0] - d->spots[i][0], vy = d->spots[j][1] - d->spots[i][1];
      float d2 = vx * vx + vy * vy;
      if (!(d2 >= kPairMin2 && d2 <= kPairMax2)) continue;
      if (vy < 0) vx = -vx, vy = -vy;
      float a = std::atan2(vy, vx);
      if (!(a >= kAngleMin && a <= kAngleMax)) continue;
      float dist = -std::sin(a) * d->spots[i][0] + std::cos(a) * d->spots[i][1];
      if (!(dist >= -kDistMax && dist <= kDistMax)) continue;
      // Angle 1.6 and distance -402 fall in bins 20 and 109. The clamp covers the upper end: a
      // distance of exactly 840 would give 420, one past the last bin.
      int k = Clampi(int(std::floor((a - kAngleStart) / kAngleStep)), 0, kAngleBins - 1);
      int m = Clampi(int(std::floor((dist - kDistStart) / kDistStep)), 0, kDistBins - 1);
      Cell& c = d->cells[k][m];
      if (c.count == 0) d->touched.push_back(k * kDistBins + m);
      c.set.set(i);
      c.set.set(j);
      c.count = int(c.set.count());
    }
}

void Peaks(Detector* d) {
  // Cells are merged in place, in scan order. A cell with a larger neighbour is left for a later
  // merge, between equals the one scanned first takes the other, and a cell without occupied
  // neighbours stays as it is.
  for (int k = 1; k <= kPeakAngleLast; k++)
    for (int m = 1; m <= kPeakDistLast; m++) {
      Cell& c = d->cells[k][m];
      if (c.count == 0) continue;
      bool any = false, larger = false;
      for (int dk = -1; dk <= 1; dk++)
        for (int dm = -1; dm <= 1; dm++) {
          if (!dk && !dm) continue;
          int n = d->cells[k + dk][m + dm].count;
          any |= n > 0;
          larger |= n > c.count;
        }
      if (!any || larger) continue;
      for (int dk = -1; dk <= 1; dk++)
        for (int dm = -1; dm <= 1; dm++) {
          if (!dk && !dm) continue;
          Cell& o = d->cells[k + dk][m + dm];
          if (o.count == 0) continue;
          c.set |= o.set;
          o = Cell();
        }
      // Counted anew from the union: {1,2,3} with {2,3,4} makes 4 members, not 6.
      c.count = int(c.set.count());
    }
  d->lines.clear();
  for (int idx : d->touched) {
    const Cell& c = d->cells[idx / kDistBins][idx % kDistBins];
    if (c.count <= d->lineThreshold) continue;
    Line ln;
    ln.count = c.count;
    ln.cell = idx;
    // Lines are kept by falling count, equals in order of arrival; a full list drops its last.
    auto at = std::find_if(d->lines.begin(), d->lines.end(),
                           [&](const Line& o) { return o.count < ln.count; });
    if (at == d->lines.end() && int(d->lines.size()) >= kMaxLines) continue;
    d->lines.insert(at, ln);
    if (int(d->lines.size()) > kMaxLines) d->lines.pop_back();
  }
  for (Line& ln : d->lines) {
    int k = ln.cell / kDistBins, m = ln.cell % kDistBins;
    ln.angle = (k + 0.5f) * kAngleStep + kAngleStart;
    ln.dist = (m + 0.5f) * kDistStep + kDistStart;
    ln.dx = std::cos(ln.angle);
    ln.dy = std::sin(ln.angle);
    ln.nx = -ln.dy;
    ln.ny = ln.dx;
    ln.set = d->cells[k][m].set;
    float prev = 0;
    for (int i = 0; i < d->spotCount; i++) {
      if (!ln.set.test(i)) continue;
      float t = d->spots[i][0] * ln.dx + d->spots[i][1] * ln.dy;
      // A gap over 38.5 to the previous member starts a new group: positions 100, 120 and 170 make
      // {100, 120} and {170}. The start value of prev isn't used, since the first member opens a
      // group anyway.
      if (ln.groups.empty() || t - prev > kGroupStep) ln.groups.emplace_back();
      ln.groups.back().members.push_back(i);
      prev = t;
    }
    for (LineGroup& g : ln.groups) {
      double sx = 0, sy = 0;
      for (int i : g.members) sx += d->spots[i][0], sy += d->spots[i][1];
      g.x = float(sx / g.members.size());
      g.y = float(sy / g.members.size());
    }
  }
}

// Counts (1,2) against a column of (1,2) score 1, against (1,1) 0.125 and against (3,3) 0.0625. A
// poor column still adds a little, which leaves a score of 0 to mean a refused pair.
float Weight(int got1, int got2, int want1, int want2) {
  int off = std::abs(got1 - want1) + std::abs(got2 - want2);
  return off == 0 ? kWeightExact : (off == 1 ? kWeightNear : kWeightFar);
}

// Scores the line pair; in the final pass also identifies the LEDs and aims.
float ScorePair(int p, Detector* d, int ia, int ib, bool final) {
  const Line* A = &d->lines[ia];
  const Line* B = &d->lines[ib];
  // A is the line with the larger dist whatever the order of the arguments, so gap is at least 0.
  if (B->dist > A->dist) std::swap(A, B);
  float gap = A->dist - B->dist;
  if (gap < kLineGapMin || gap > kLineGapMax || std::fabs(A->angle - B->angle) > kLineAngleMax)
    return 0;
  // Goes half the angle difference beyond B: 90 and 94 degrees give 96. The u vector points along
  // the bar and v across it.
  float dir = A->angle + kAngleLead * (B->angle - A->angle);
  float ux = std::cos(dir), uy = std::sin(dir), vx = -uy, vy = ux;
  auto along = [&](const LineGroup& g) { return g.x * ux + g.y * uy; };
  auto across = [&](const LineGroup& g) { return g.x * vx + g.y * vy; };
  Match matches[kMaxMatches];
  int nm = 0, last = 0, nb = int(B->groups.size());
  for (int i = 0; i < int(A->groups.size()) && nm < kMaxMatches && nb > 0; i++) {
    const LineGroup& g = A->groups[i];
    float t = along(g);
    // The search starts at the last matched group, so matches never step back along B, though two
    // groups of A may share one of B.
    int best = last;
    float bestD = std::fabs(along(B->groups[last]) - t);
    for (int j = last + 1; j < nb; j++) {
      float dj = std::fabs(along(B->groups[j]) - t);
      // The groups are taken to lie in order along the line, so once the distance grows the
      // nearest has been passed.
      if (dj > bestD) break;
      bestD = dj;
      best = j;
    }
    const LineGroup& h = B->groups[best];
    float acr = std::fabs(across(h) - across(g));
    // Larger groups may be further off: 2 and 3 members give 0.35, so at 100 across the offset
    // must stay under 35.
    float limit = (int(g.members.size() + h.members.size()) - 2) * kMatchPerMember + kMatchBase;
    if (!(bestD < limit * acr)) continue;
    matches[nm++] = {i, best, bestD, acr};
    last = best;
  }
  if (nm < 2) return 0;
  // The chain of columns: consecutive matches whose across distances agree.
  int chain[kMaxMatches], nc = 0, rungs = 0;
  chain[nc++] = 0;
  for (int i = 0, j = 1; j < nm && rungs < kMaxRungs; j++) {
    float u = matches[j].across, t = (matches[i].across + matches[j].across) / 2;
    // The new distance is measured against the mean of itself and the chain's last one: after 100,
    // 110 passes (110/105 = 1.048) and 120 fails (120/110 = 1.09). A failed match is skipped and
    // the next is compared with the same i.
    if (u > kRungLow * t && u < kRungHigh * t) {
      chain[nc++] = j;
      rungs++;
      i = j;
    }
  }
  if (rungs == 0) return 0;
  float pos[kMaxMatches], step = INFINITY;
  for (int c = 0; c < nc; c++) {
    const LineGroup& g = A->groups[matches[chain[c]].g1];
    pos[c] = along(g);
    if (c > 0) step = std::fmin(step, std::fabs(pos[c] - pos[c - 1]));
  }
  // Two columns at the same place make the step 0, which is divided by below.
  if (!(step > 0)) return 0;
  int rel[kMaxMatches], span = 0;
  for (int c = 0; c < nc; c++) {
    float r = std::fabs(pos[c] - pos[0]) / step;
    if (!(r < kColumns)) return 0;  // wider than the bar (or not a number)
    // Positions 100, 160 and 280 have a step of 60 and become places 0, 1 and 3, span 3, which
    // leaves shifts 0 and 1 to try.
    rel[c] = int(std::lround(r));
    span = std::max(span, rel[c]);
  }
  // A ratio of 4.6 passes the test above but rounds to 5.
  if (span >= kColumns) return 0;
  float bestScore = 0;
  int bestShift = -1, bestUpperA = 1, bestReverse = 0;
  for (int upperA = 1; upperA >= 0; upperA--)
    for (int reverse = 0; reverse <= 1; reverse++)
      for (int shift = 0; shift + span < kColumns; shift++) {
        float score = 0;
        for (int c = 0; c < nc; c++) {
          // With shift 1 and span 3, places 0, 1 and 3 are columns 1, 2 and 4 forwards and 4, 3
          // and 1 in reverse.
          int col = reverse ? shift + span - rel[c] : shift + rel[c];
          int sa = int(A->groups[matches[chain[c]].g1].members.size());
          int sb = int(B->groups[matches[chain[c]].g2].members.size());
          int up = upperA ? sa : sb, low = upperA ? sb : sa;
          score += Weight(up, low, kColumnClass[col][0], kColumnClass[col][1]);
        }
        if (score > bestScore) {
          bestScore = score;
          bestShift = shift;
          bestUpperA = upperA;
          bestReverse = reverse;
        }
      }
  if (bestShift < 0) return 0;
  // Up to here the detector is untouched, so LinePairs can score pair after pair before one is
  // made final.
  if (!final) return bestScore;
  d->rungs = rungs;
  d->final = 1;
  {
    std::lock_guard<std::mutex> g(d->drawLock);
    d->drawMatches.clear();
    d->drawSpots.clear();
    d->drawFinal = 1;
    for (int m = 0; m < nm; m++) {
      const LineGroup& ga = A->groups[matches[m].g1];
      const LineGroup& gb = B->groups[matches[m].g2];
      d->drawMatches.push_back({ga.x, ga.y, gb.x, gb.y});
    }
    for (const Line* ln : {A, B})
      for (int i = 0; i < d->spotCount; i++)
        if (ln->set.test(i)) d->drawSpots.push_back({d->spots[i][0], d->spots[i][1]});
  }
  IrtAimPlayer* s = IrtAimState(p);
  double cam[2 * kMaxMatches][2], ref[2 * kMaxMatches][2];
  int n = 0;
  for (int c = 0; c < nc; c++) {
    int col = bestReverse ? bestShift + span - rel[c] : bestShift + rel[c];
    const LineGroup& ga = A->groups[matches[chain[c]].g1];
    const LineGroup& gb = B->groups[matches[chain[c]].g2];
    const LineGroup* up = bestUpperA ? &ga : &gb;
    const LineGroup* low = bestUpperA ? &gb : &ga;
    for (int r = 0; r < 2; r++) {
      int led = kColumnLeds[col][r];
      const LineGroup* g = r == 0 ? up : low;
      // An LED that the layout lacks or that already has a group is passed over, so no LED enters
      // the fit twice.
      if (led >= s->in.ledCount || d->ledFlags[led]) continue;
      d->ledFlags[led] = 1;
      cam[n][0] = g->x;
      cam[n][1] = g->y;
      ref[n][0] = s->in.leds[led][0];
      ref[n][1] = s->in.leds[led][1];
      n++;
    }
  }
  // Too few points to fit: the score still stands, but the aim stays at (-1, -1).
  if (n < 2) {
    TrkPrintf("nm=%d\n", n);
    return bestScore;
  }
  double H[9], Hi[9];
  if (!IrtHomography(cam, ref, n, H)) return bestScore;
  float ox, oy, x, y;
  // The camera point that aims is (400, 300) plus the offset; H carries it from the camera to the
  // layout.
  IrtUnpackPoint(d->offset, &ox, &oy);
  if (IrtMapPoint(H, ox + kCentreX, oy + kCentreY, &x, &y)) {
    d->aimX = x;
    d->aimY = y;
  }
  // The way back: the camera point where the reference falls, as an offset from (400, 300). Taking
  // it as the offset makes this same view aim at the reference.
  if (IrtInvert(H, Hi) && IrtMapPoint(Hi, s->in.refX, s->in.refY, &x, &y))
    d->centre = IrtPackPoint(x - kCentreX, y - kCentreY);
  return bestScore;
}

void LinePairs(int p, Detector* d) {
  d->pairCount = 0;
  int nl = int(d->lines.size());
  for (int i = 0; i < nl; i++)
    for (int j = i + 1; j < nl; j++) {
      float score = ScorePair(p, d, i, j, false);
      if (score == 0) continue;
      int at = 0;
      while (at < d->pairCount && d->pairs[at].score >= score) at++;
      if (at >= kMaxPairs) continue;
      // With 10 pairs and at 3, 6 entries move and the last falls out; with 4 pairs and at 1, 3
      // move.
      int moved = std::min(d->pairCount, kMaxPairs - 1) - at;
      memmove(&d->pairs[at + 1], &d->pairs[at], sizeof(BestPair) * moved);
      d->pairs[at] = {score, i, j};
      if (d->pairCount < kMaxPairs) d->pairCount++;
    }
  if (d->pairCount > 0) ScorePair(p, d, d->pairs[0].a, d->pairs[0].b, true);
}

}  // namespace

int irdecide_start() { return 0; }
int irdecide_stop() { return 0; }

int irdecide_run(int p) {
  Detector* d = Det(p);
  IrtAimPlayer* s = IrtAimState(p);
  if (!d || !s) return -1;
  // Cleared first, so a frame that yields no line pair reports no aim and no LEDs.
  d->aimX = d->aimY = -1;
  d->final = 0;
  d->rungs = 0;
  memset(d->ledFlags, 0, sizeof(d->ledFlags));
  {
    std::lock_guard<std::mutex> g(d->drawLock);
    d->drawMatches.clear();
    d->drawSpots.clear();
    d->drawFinal = 0;
  }
  // While paused, the last spots are kept and the later stages run on them again.
  if (!(gDebugFlags & IRD_DEBUG_PAUSE)) Intake(d, s);
  Density(d);
  Hough(d);
  Peaks(d);
  // The column pattern is for ten LEDs; other layouts get lines but no aim.
  if (s->in.ledCount == kBarLeds && s->in.leds) LinePairs(p, d);
  return 0;
}

int irdecide_getAimPoint(int p, float* x, float* y) {
  Detector* d = Det(p);
  if (!d) return -1;
  if (x) *x = d->aimX;
  if (y) *y = d->aimY;
  return 0;
}

int irdecide_getLedCount(int p) {
  Detector* d = Det(p);
  if (!d) return -1;
  // Rungs count the steps between columns: 2 rungs join 3 columns, which makes 6 LEDs.
  return d->final ? 2 * d->rungs + 2 : d->rungs;
}

int irdecide_getLedFlags(int p, int out[10]) {
  Detector* d = Det(p);
  if (!d || !out) return -1;
  memcpy(out, d->ledFlags, sizeof(d->ledFlags));
  return kBarLeds;
}

int irdecide_getLineCount(int p) {
  Detector* d = Det(p);
  return d ? int(d->lines.size()) : -1;
}

int irdecide_getPairCount(int p) {
  Detector* d = Det(p);
  return d ? d->pairCount : -1;
}

int irdecide_setOffset(int p, float x, float y) {
  Detector* d = Det(p);
  if (!d) return -1;
  d->offset = IrtPackPoint(x, y);
  return 0;
}

int irdecide_getOffset(int p, float* x, float* y) {
  Detector* d = Det(p);
  if (!d) return -1;
  IrtUnpackPoint(d->offset, x, y);
  return 0;
}

// Not cleared by irdecide_run, so the value is that of the last frame that could be mapped back,
// or the one set by IrdecideReset.
int irdecide_getCentreOffset(int p, float* x, float* y) {
  Detector* d = Det(p);
  if (!d) return -1;
  IrtUnpackPoint(d->centre, x, y);
  return 0;
}

int irdecide_takeCentreOffset(int p) {
  Detector* d = Det(p);
  if (!d) return -1;
  d->offset = d->centre.load();
  return 0;
}

int irdecide_draw(int p, float scale) {
  Detector* d = Det(p);
  if (!d) return -1;
  int flags = gDebugFlags;
  // Held for the whole drawing, so irdecide_run waits before it clears the copies. The caller
  // needs a current GL context.
  std::lock_guard<std::mutex> g(d->drawLock);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (flags & IRD_DEBUG_LINES) {
    glBegin(GL_QUADS);
    for (const DrawMatch& m : d->drawMatches) {
      float vx = m.bx - m.ax, vy = m.by - m.ay, len = std::hypot(vx, vy);
      if (!(len > 0)) continue;
      float nx = -vy / len * kDrawHalfWidth, ny = vx / len * kDrawHalfWidth;
      glColor4f(float(d->drawFinal), 0, 1, kDrawNearAlpha);
      glVertex2f((m.ax + nx) * scale, (m.ay + ny) * scale);
      glVertex2f((m.ax - nx) * scale, (m.ay - ny) * scale);
      glColor4f(float(d->drawFinal), 0, 1, kDrawFarAlpha);
      glVertex2f((m.bx - nx) * scale, (m.by - ny) * scale);
      glVertex2f((m.bx + nx) * scale, (m.by + ny) * scale);
    }
    glEnd();
  }
  if (flags & IRD_DEBUG_SPOT_SIZE) {
    glColor4f(1, 1, 0, kDrawSpotAlpha);
    for (const DrawSpot& sp : d->drawSpots) {
      // A ring from 7 to 7.4, both scaled by the member mark's factor.
      glBegin(GL_TRIANGLE_STRIP);
      // The last step repeats the first angle, which closes the ring.
      for (int k = 0; k <= kDrawSegments; k++) {
        float a = 2 * float(M_PI) * k / kDrawSegments, c = std::cos(a), sn = std::sin(a);
        glVertex2f((sp.x + c * kDrawInner * kDrawMark) * scale, (sp.y + sn * kDrawInner * kDrawMark) * scale);
        glVertex2f((sp.x + c * kDrawOuter * kDrawMark) * scale, (sp.y + sn * kDrawOuter * kDrawMark) * scale);
      }
      glEnd();
    }
  }
  glDisable(GL_BLEND);
  return int(d->drawMatches.size());
}

int irdecide_getDrawCounts(int p, int* matches, int* spots) {
  Detector* d = Det(p);
  if (!d) return -1;
  std::lock_guard<std::mutex> g(d->drawLock);
  if (matches) *matches = int(d->drawMatches.size());
  if (spots) *spots = int(d->drawSpots.size());
  return d->drawFinal;
}

int irdecide_setDebugFlags(int flags) {
  // One set of flags serves all players: pause acts in irdecide_run, lines and spot size in
  // irdecide_draw.
  gDebugFlags = flags;
  return 0;
}

int irdecide_setLineThreshold(int p, int threshold) {
  Detector* d = Det(p);
  if (!d) return -1;
  d->lineThreshold = threshold;
  return 0;
}

// Leaves the Hough cells alone: touched still lists them and the next Hough empties them.
void IrdecideReset() {
  for (int p = 0; p < IRT_PLAYERS; p++) {
    Detector* d = Det(p);
    d->spotCount = 0;
    d->lines.clear();
    d->pairCount = 0;
    d->aimX = d->aimY = -1;
    d->final = d->rungs = 0;
    memset(d->ledFlags, 0, sizeof(d->ledFlags));
    d->offset = IrtPackPoint(0, 0);
    d->centre = IrtPackPoint(0, 0);
    d->lineThreshold = kStartLineThreshold;
  }
  gDebugFlags = 0;
}
