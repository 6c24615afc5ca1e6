// Homographies from identified LEDs to the cabinet's layout, and the three aim modes' frames.
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "gunshell/tracker/irt_aim.h"

namespace {

// A homography has eight degrees of freedom and each point match fixes two, so four matches are
// the least that determine it.
const int kMinPoints = 4;
// Spread applies the same limit to the reference points, in the units of the LED layout.
const double kSamePoint = 1e-3;      // camera pixels: closer points are one point
const double kOnLine = 1e-6;         // relative triangle area under which three points are on a line
const float kCentreX = 400, kCentreY = 300;
const float kQuadUnusedPoint = 0;
const float kSpotsRatioScale = 4;
// This also bounds the writes to ledSeen, which has IRT_MAX_LEDS (12) entries, so it must not grow
// beyond that.
const int kTrackedLeds = 12;

// Types 5 and 6 select the twelve-LED tables. Any other type uses the ten-LED tables, whatever
// ledCount says.
bool TwelveLed(int type) { return type == 5 || type == 6; }
uint32_t NoLightsMask(int p) { return 1u << (p == 0 ? IRT_ST_P1_NO_LIGHTS : IRT_ST_P2_NO_LIGHTS); }

struct Pair {
  int a, b;
};
// Table order matters: irt_aimFromPairs takes the first and the last usable entry as the four
// corners of its fit.
const Pair kTenPairs[] = {{0, 2}, {1, 3}, {4, 5}, {6, 7}, {8, 9}};
const Pair kTwelvePairs[] = {{0, 6}, {1, 7}, {2, 8}, {3, 9}, {4, 10}, {5, 11}};

struct WeightedQuad {
  int ids[4];
  float weight;
};
// Some entries name ids 10 to 19. The usable test in irt_aimFromQuads drops a quad with an id at
// or above ledCount before the layout is indexed, so with 10 LEDs those entries never contribute.
const WeightedQuad kTenWeighted[] = {
    {{0, 1, 2, 3}, 0.1f},    {{1, 4, 3, 5}, 0.1f},    {{4, 6, 5, 7}, 0.1f},
    {{6, 8, 7, 9}, 0.1f},    {{10, 11, 0, 1}, 0.1f},  {{11, 12, 1, 4}, 0.1f},
    {{12, 13, 4, 6}, 0.1f},  {{13, 14, 6, 8}, 0.1f},  {{2, 3, 15, 16}, 0.1f},
    {{3, 5, 16, 17}, 0.1f},  {{5, 7, 17, 18}, 0.1f},  {{7, 9, 18, 19}, 0.1f},
    {{0, 4, 2, 5}, 0.25f},   {{1, 6, 3, 7}, 0.25f},   {{4, 8, 5, 9}, 0.25f},
    {{12, 14, 4, 8}, 0.1f},  {{11, 13, 1, 6}, 0.1f},  {{10, 12, 0, 4}, 0.1f},
    {{0, 6, 2, 7}, 0.5f},    {{1, 8, 3, 9}, 0.5f},    {{0, 8, 2, 9}, 1.0f},
};
// Each quad joins two columns {a, a + 6} and {b, b + 6}, and its weight grows with b - a: 0.1,
// 0.25, 0.5, 0.75 and 1 for gaps of 1 to 5.
const WeightedQuad kTwelveWeighted[] = {
    {{0, 1, 6, 7}, 0.1f},   {{1, 2, 7, 8}, 0.1f},   {{2, 3, 8, 9}, 0.1f},  {{3, 4, 9, 10}, 0.1f},
    {{4, 5, 10, 11}, 0.1f}, {{0, 2, 6, 8}, 0.25f},  {{1, 3, 7, 9}, 0.25f}, {{2, 4, 8, 10}, 0.25f},
    {{3, 5, 9, 11}, 0.25f}, {{0, 3, 6, 9}, 0.5f},   {{1, 4, 7, 10}, 0.5f}, {{2, 5, 8, 11}, 0.5f},
    {{0, 4, 6, 10}, 0.75f}, {{1, 5, 7, 11}, 0.75f}, {{0, 5, 6, 11}, 1.0f},
};

bool Finite(const double* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Points a homography can rest on: at least four distinct, no three on one line (checked on the
// camera side and the reference side).
bool Spread(const double (*pt)[2], int n) {
  if (n < kMinPoints || !Finite(&pt[0][0], 2 * n)) return false;
  double scale = 0;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      double d = std::hypot(pt[i][0] - pt[j][0], pt[i][1] - pt[j][1]);
      // Written as a negated comparison so that a distance that is not a number is refused too.
      if (!(d > kSamePoint)) return false;
      scale = std::fmax(scale, d);
    }
  if (n > kMinPoints) return true;  // a least-squares fit over more points tolerates one line
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      for (int k = j + 1; k < n; k++) {
        // This cross product is twice the triangle's area. Comparing it with the square of the
        // longest distance keeps the test independent of units: with a longest distance of 100 the
        // limit is 1e-6 * 10000 = 0.01.
        double area = (pt[j][0] - pt[i][0]) * (pt[k][1] - pt[i][1]) -
                      (pt[k][0] - pt[i][0]) * (pt[j][1] - pt[i][1]);
        if (std::fabs(area) <= kOnLine * scale * scale) return false;
      }
  return true;
}

// Both floats go into one atomic word, so another thread cannot read x from one frame together
// with y from another.
void SetCentreOffset(IrtAimPlayer* s, float x, float y) { s->centreOffset = IrtPackPoint(x, y); }

// The camera point of the screen reference point through the inverse, minus the camera centre.
void CentreFromInverse(IrtAimPlayer* s, const double Hi[9]) {
  // If the reference point maps to (412, 297), the stored offset is (12, -3). When the mapping
  // fails, the offset of an earlier frame stays.
  float x, y;
  if (IrtMapPoint(Hi, s->in.refX, s->in.refY, &x, &y)) SetCentreOffset(s, x - kCentreX, y - kCentreY);
}

// Null means that no group carries the id, or that the group is inferred and the caller did not
// allow that.
const IrtGroup* LedGroup(int p, int id, int allowInferred) {
  const IrtGroup* g = irt_findGroupByLed(p, id);
  return g && (allowInferred || !g->inferred) ? g : nullptr;
}

void ExportSpots(IrtAimPlayer* s) {
  int n = s->rawCount;
  for (int i = 0; i < n; i++) s->spotExport[i] = IrtPackPoint(s->raw[i][0], s->raw[i][1]);
  // The count is stored after the points, so a reader that sees the new count finds the points
  // already written.
  s->spotExportCount = n;
}

void ExportGroups(IrtAimPlayer* s) {
  int n = int(s->groups.size());
  if (n > IRT_MAX_GROUPS) n = IRT_MAX_GROUPS;
  for (int i = 0; i < n; i++) s->groupExport[i] = IrtPackPoint(s->groups[i].x, s->groups[i].y);
  s->groupExportCount = n;
}

void ClearSeen(IrtAimPlayer* s) {
  for (auto& f : s->ledSeen) f = 0;
}

int Begin(int p, const IrtFrameIn* in, IrtFrameOut* out) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !in || !out) return IRT_AIM_BAD_PLAYER;
  *out = IrtFrameOut();
  // The frame is copied before the load because irt_loadSpots receives only the player number and
  // has to work from the player's state.
  s->in = *in;
  // A missing layout or another LED count becomes 0, which makes both irt_aimFromPairs and
  // irt_aimFromQuads return before they touch leds.
  if (!s->in.leds || (s->in.ledCount != 10 && s->in.ledCount != 12)) s->in.ledCount = 0;
  irt_loadSpots(p);
  ExportSpots(s);
  return IRT_AIM_OK;
}

// Ends a frame for which Begin returned IRT_AIM_OK; the state pointer is not checked again here.
// The caller must have filled out completely, since quality and trackedOnly are published from it.
int Finish(int p, IrtFrameOut* out) {
  IrtAimPlayer* s = IrtAimState(p);
  s->quality = out->quality;
  s->trackedOnly = out->trackedOnly;
  irt_freeSpots(p);
  irt_saveGroups(p);
  s->in.spots = nullptr;  // the caller's buffer is not kept past the frame
  s->in.spotCount = 0;
  return out->hasAim ? IRT_AIM_OK : IRT_AIM_NONE;
}

}  // namespace

int IrtHomography(const double (*camera)[2], const double (*reference)[2], int n, double H[9]) {
  if (!camera || !reference || !H || !Spread(camera, n) || !Spread(reference, n)) return 0;
  cv::Mat src(n, 2, CV_64F), dst(n, 2, CV_64F);
  for (int i = 0; i < n; i++) {
    src.at<double>(i, 0) = camera[i][0];
    src.at<double>(i, 1) = camera[i][1];
    dst.at<double>(i, 0) = reference[i][0];
    dst.at<double>(i, 1) = reference[i][1];
  }
  // Method 0 is a plain least-squares fit over all points without outlier rejection, so one
  // misidentified LED bends the whole result.
  cv::Mat h = cv::findHomography(src, dst, 0);
  if (h.empty() || h.rows != 3 || h.cols != 3 || h.type() != CV_64F) return 0;
  for (int i = 0; i < 9; i++) H[i] = h.at<double>(i / 3, i % 3);
  // H has already been written at this point, so its contents are meaningful only when 1 is
  // returned.
  return Finite(H, 9) ? 1 : 0;
}

// H is copied before out is written, so both may be the same array.
int IrtInvert(const double H[9], double out[9]) {
  if (!H || !out || !Finite(H, 9)) return 0;
  cv::Mat h(3, 3, CV_64F), hi;
  for (int i = 0; i < 9; i++) h.at<double>(i / 3, i % 3) = H[i];
  // For a singular matrix the SVD method yields a pseudo-inverse instead of failing, so a return
  // of 1 does not prove that H was invertible.
  cv::invert(h, hi, cv::DECOMP_SVD);
  if (hi.empty()) return 0;
  for (int i = 0; i < 9; i++) out[i] = hi.at<double>(i / 3, i % 3);
  return Finite(out, 9) ? 1 : 0;
}

// The result is homogeneous: out[2] is w, and the caller still has to divide by it, as IrtMapPoint
// does.
int irt_applyHomography(const double H[9], float vx, float vy, double out[3]) {
  if (!H || !out) return -1;
  for (int r = 0; r < 3; r++) out[r] = H[r * 3] * vx + H[r * 3 + 1] * vy + H[r * 3 + 2];
  return 0;
}

int IrtMapPoint(const double H[9], float vx, float vy, float* x, float* y) {
  double v[3];
  if (irt_applyHomography(H, vx, vy, v) != 0 || v[2] == 0) return 0;
  double px = v[0] / v[2], py = v[1] / v[2];
  // The float casts are checked as well, because a finite double can lie outside the range of
  // float. On failure x and y are left unwritten.
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(float(px)) ||
      !std::isfinite(float(py)))
    return 0;
  if (x) *x = float(px);
  if (y) *y = float(py);
  return 1;
}

int IrtGetCentreOffset(int p, float* x, float* y) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  IrtUnpackPoint(s->centreOffset, x, y);
  return 0;
}

// Returns the index of the first step that is not below r: 1.5 exceeds 0.5, 1 and 1.25, stops at
// 1.75 and gives 3.
int IrtQualityLevel(float r) {
  static const float kSteps[] = {0.5f, 1, 1.25f, 1.75f, 2, 2.25f, 2.5f, 2.6f, 2.8f, 3};
  int level = 0;
  for (float step : kSteps) {
    if (r <= step) return level;
    level++;
  }
  return level;  // 10 above 3, and for a ratio that is not a number
}

// Fits one homography through the first and last usable pairs, maps (ax, ay) with it and refreshes
// the centre offset on the way. x and y are 0 when no fit is found.
int irt_aimFromPairs(int p, float ax, float ay, float* x, float* y, int allowInferred) {
  IrtAimPlayer* s = IrtAimState(p);
  if (x) *x = 0;
  if (y) *y = 0;
  if (!s || !s->in.ledCount) return 0;
  const Pair* pairs = TwelveLed(s->in.cabinetType) ? kTwelvePairs : kTenPairs;
  int np = TwelveLed(s->in.cabinetType) ? 6 : 5;
  auto usable = [&](int i) {
    return pairs[i].a < s->in.ledCount && pairs[i].b < s->in.ledCount &&
           LedGroup(p, pairs[i].a, allowInferred) && LedGroup(p, pairs[i].b, allowInferred);
  };
  // With LEDs 0, 2, 4, 5 and 8 visible in the ten-LED layout, {0, 2} is first and {4, 5} is last;
  // {8, 9} is skipped because 9 is missing.
  int first = -1, last = -1;
  for (int i = 0; i < np && first < 0; i++)
    if (usable(i)) first = i;
  for (int i = np - 1; i >= 0 && last < 0; i--)
    if (usable(i)) last = i;
  if (first < 0 || last < 0) return 0;
  int ids[4] = {pairs[first].a, pairs[first].b, pairs[last].a, pairs[last].b};
  double cam[4][2], ref[4][2], H[9], Hi[9];
  for (int k = 0; k < 4; k++) {
    const IrtGroup* g = LedGroup(p, ids[k], allowInferred);
    cam[k][0] = g->x;
    cam[k][1] = g->y;
    ref[k][0] = s->in.leds[ids[k]][0];
    ref[k][1] = s->in.leds[ids[k]][1];
  }
  // One pair alone gives two distinct points: no homography, the centre offset stays.
  if (!IrtHomography(cam, ref, 4, H)) return 0;
  // The centre offset is set before the aim point is mapped, so it can change even when the
  // function returns 0.
  if (IrtInvert(H, Hi)) CentreFromInverse(s, Hi);
  return IrtMapPoint(H, ax, ay, x, y);
}

// Each quad that can be used gives its own aim point in results[i], and their weighted mean goes
// to IRT_QUAD_MEAN. The tables hold 21 and 15 quads, so the slots stay clear of the mean at 50.
int irt_aimFromQuads(int p, float ax, float ay, float results[IRT_QUAD_RESULTS][2]) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !results) return 0;
  for (int i = 0; i < IRT_QUAD_RESULTS; i++) results[i][0] = results[i][1] = kQuadUnusedPoint;
  if (!s->in.ledCount) return 0;
  const WeightedQuad* quads = TwelveLed(s->in.cabinetType) ? kTwelveWeighted : kTenWeighted;
  int nq = TwelveLed(s->in.cabinetType) ? int(std::size(kTwelveWeighted))
                                        : int(std::size(kTenWeighted));
  auto usable = [&](const WeightedQuad& q, int allowInferred) {
    for (int id : q.ids)
      if (id >= s->in.ledCount || !LedGroup(p, id, allowInferred)) return false;
    return true;
  };
  // One quad made wholly of LEDs that are not inferred is enough to shut inferred ones out of all
  // quads. Only when there is none do they take part, and trackedOnly is then 1.
  int allow = 1;
  for (int i = 0; i < nq && allow; i++)
    if (usable(quads[i], 0)) allow = 0;
  s->trackedOnly = allow;
  double sx = 0, sy = 0, sw = 0;
  for (int i = 0; i < nq; i++) {
    if (!usable(quads[i], allow)) continue;
    double cam[4][2], ref[4][2], H[9];
    for (int k = 0; k < 4; k++) {
      const IrtGroup* g = LedGroup(p, quads[i].ids[k], allow);
      cam[k][0] = g->x;
      cam[k][1] = g->y;
      ref[k][0] = s->in.leds[quads[i].ids[k]][0];
      ref[k][1] = s->in.leds[quads[i].ids[k]][1];
    }
    float x, y;
    // A quad without a valid fit or point adds neither position nor weight, so it does not pull
    // the mean towards 0.
    if (!IrtHomography(cam, ref, 4, H) || !IrtMapPoint(H, ax, ay, &x, &y)) continue;
    results[i][0] = x;
    results[i][1] = y;
    sx += double(x) * quads[i].weight;
    sy += double(y) * quads[i].weight;
    sw += quads[i].weight;
  }
  // Dividing by the weights actually used keeps the mean right when quads are missing: x = 400 at
  // weight 0.1 and x = 411 at weight 1 give 451 / 1.1 = 410.
  if (!(sw > 0)) return 0;
  float mx = float(sx / sw), my = float(sy / sw);
  if (!std::isfinite(mx) || !std::isfinite(my)) return 0;
  results[IRT_QUAD_MEAN][0] = mx;
  results[IRT_QUAD_MEAN][1] = my;
  return 1;
}

// Identification runs first, since both aim functions look groups up by LED id. The aim point
// comes from the quads alone.
int irt_aimMode1Frame(int p, const IrtFrameIn* in, IrtFrameOut* out) {
  int r = Begin(p, in, out);
  if (r != IRT_AIM_OK) return r;
  IrtAimPlayer* s = IrtAimState(p);
  IrtMatchPatterns(p);
  irt_inferMissingLeds(p);
  irt_updateLedOffsets(p);
  ExportGroups(s);
  ClearSeen(s);
  int seen = 0;
  for (int id = 0; id < kTrackedLeds; id++) {
    const IrtGroup* g = irt_findGroupByLed(p, id);
    // Inferred LEDs do not count as seen, yet their groups remain in n below, so they lower the
    // quality.
    if (g && !g->inferred) {
      s->ledSeen[id] = 1;
      seen++;
    }
  }
  int n = int(s->groups.size());
  // The float factor comes first, so the division is not an integer one. Six LEDs seen among 12
  // groups give 4 * 6 / 12 = 2, which is level 4.
  float ratio = s->rawCount > 0 && n > 0 ? kSpotsRatioScale * seen / n : 0;
  out->quality = float(IrtQualityLevel(ratio));
  float ax = s->in.aimOffsetX + kCentreX, ay = s->in.aimOffsetY + kCentreY, ux, uy;
  // Called for the centre offset it stores; ux and uy are not used. Inferred LEDs are admitted
  // only after the first attempt fails.
  if (!irt_aimFromPairs(p, ax, ay, &ux, &uy, 0)) irt_aimFromPairs(p, ax, ay, &ux, &uy, 1);
  float results[IRT_QUAD_RESULTS][2];
  if (irt_aimFromQuads(p, ax, ay, results)) {
    out->hasAim = 1;
    out->x = results[IRT_QUAD_MEAN][0];
    out->y = results[IRT_QUAD_MEAN][1];
  }
  out->trackedOnly = s->trackedOnly;
  r = Finish(p, out);
  // Takes no player number: the LED memory ages for both players, and only after this frame has
  // finished with it.
  irt_ageLedMemory();
  return r;
}

int irt_aimMode0Frame(int p, const IrtFrameIn* in, IrtFrameOut* out) {
  int r = Begin(p, in, out);
  if (r != IRT_AIM_OK) return r;
  IrtAimPlayer* s = IrtAimState(p);
  ExportGroups(s);
  ClearSeen(s);
  float x, y;
  irt_aimMode0Fit(p, s->in.aimOffsetX + kCentreX, s->in.aimOffsetY + kCentreY, &x, &y);
  // The pair (-1, -1) is the fit's marker for no aim; a single coordinate of -1 is still a valid
  // point.
  if (x == -1 && y == -1) {
    irt_statusRaise(NoLightsMask(p));
  } else {
    irt_statusLower(NoLightsMask(p));
    out->hasAim = 1;
    out->x = x;
    out->y = y;
  }
  int seen = 0, live = 0;
  // ClearSeen ran before the fit, so only flags set since then are counted.
  for (auto& f : s->ledSeen) seen += f != 0;
  // Unlike mode 1, excluded groups are left out of the divisor and do not lower the quality.
  for (auto& g : s->groups) live += g.excluded == 0;
  float ratio = s->rawCount > 0 && live > 0 ? kSpotsRatioScale * seen / live : 0;
  out->quality = float(IrtQualityLevel(ratio));
  out->trackedOnly = s->trackedOnly;
  return Finish(p, out);
}

int irt_aimMode2Frame(int p, const IrtFrameIn* in, IrtFrameOut* out) {
  int r = Begin(p, in, out);
  if (r != IRT_AIM_OK) return r;
  IrtAimPlayer* s = IrtAimState(p);
  // This mode publishes no groups; without the reset, readers would keep seeing those of an
  // earlier frame from another mode.
  s->groupExportCount = 0;
  ClearSeen(s);
  // The aim offset of this mode is the decision part's offset store, handed in by the caller.
  irdecide_setOffset(p, s->in.aimOffsetX, s->in.aimOffsetY);
  irdecide_run(p);
  int flags[10];
  irdecide_getLedFlags(p, flags);
  // The detector reports ten flags; entries 10 and 11 stay 0 from ClearSeen.
  for (int i = 0; i < 10; i++) s->ledSeen[i] = flags[i];
  int leds = irdecide_getLedCount(p);
  // Quality here is the LED count itself, capped at 10, not a level from IrtQualityLevel.
  out->quality = float(leds > 10 ? 10 : leds);
  // The status bit follows the LED count and not the aim point, so a frame can have LEDs, a
  // lowered bit and still no aim.
  if (out->quality == 0)
    irt_statusRaise(NoLightsMask(p));
  else
    irt_statusLower(NoLightsMask(p));
  float x, y;
  irdecide_getAimPoint(p, &x, &y);
  if (!(x == -1 && y == -1)) {
    out->hasAim = 1;
    out->x = x;
    out->y = y;
  }
  out->trackedOnly = 0;
  return Finish(p, out);
}
