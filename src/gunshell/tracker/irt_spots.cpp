// A frame's spots: scaling into tracker coordinates, the neighbour graph, clusters and groups.
#include <cmath>
#include <cstring>

#include "gunshell/tracker/irt_aim.h"

namespace {

const float kCameraScale = 1.25f;
const float kTrackerW = 800, kTrackerH = 600;
const float kReachStart = 60, kReachFloor = 20, kMemberSlack = 1.1f;
const float kNoNeighbourMarker = -1;
const float kDimFraction = 1.0f / 3;
const int kDimCameraType = 2;
const float kEdgeLeft = 10, kEdgeRight = 790, kEdgeTop = 20, kEdgeBottom = 580;
const float kRightAngle = 1.5707964f;
const float kNoAngle = 1000;
const float kRotatedSize = 30;
const int kSplitFactor = 2;

IrtAimPlayer gPlayers[IRT_PLAYERS];
std::atomic<float> gMeanSpotDistance{0};

void ResetPlayer(IrtAimPlayer* s) {
  s->in = IrtFrameIn();
  s->rawCount = 0;
  s->spots.clear();
  s->groups.clear();
  s->savedCount = 0;
  s->meanNeighbour = 0;
  for (auto& m : s->memory) {
    m.x = m.y = 0;
    m.age = 0;
    m.spotCount = 0;
  }
  for (auto& led : s->offsets)
    for (auto& e : led) e = IrtLedOffset();
  s->matchThreshold = 0.85f;
  s->centreOffset = IrtPackPoint(0, 0);
  for (auto& f : s->ledSeen) f = 0;
  s->trackedOnly = 0;
  s->quality = 0;
  s->spotExportCount = 0;
  s->groupExportCount = 0;
  for (auto& q : s->m0Memory)
    for (auto& v : q) v = IrtM0Vector();
  s->m0Options = 3;
}

// Spot records and groups from the scaled spots in s->raw.
int BuildFrame(int p) {
  IrtAimPlayer* s = &gPlayers[p];
  s->spots.clear();
  s->groups.clear();
  // An empty frame ends with no groups at all, not even record 0, which irt_buildGroups would
  // otherwise create.
  if (s->rawCount == 0) {
    s->meanNeighbour = 0;
    return 0;
  }
  // Must be set before the graph is built: irt_buildSpotGraph looks for this marker and then
  // stores 0 in place of an average.
  if (s->rawCount <= 2) s->meanNeighbour = kNoNeighbourMarker;
  // The graph comes first because grouping works on the member lists it leaves in s->spots.
  irt_buildSpotGraph(s->rawCount, s->raw, &s->spots, p);
  irt_buildGroups(p);
  return s->rawCount;
}

}  // namespace

IrtAimPlayer* IrtAimState(int p) { return p >= 0 && p < IRT_PLAYERS ? &gPlayers[p] : nullptr; }

void IrtAimReset() {
  for (auto& s : gPlayers) ResetPlayer(&s);
  gMeanSpotDistance = 0;
  IrdecideReset();
}

uint64_t IrtPackPoint(float x, float y) {
  uint32_t a, b;
  // The bits are copied, not converted: x takes the low 32 bits and y the high ones, so (0, 1)
  // packs to 0x3F80000000000000. IrtUnpackPoint relies on the same layout.
  memcpy(&a, &x, sizeof(a));
  memcpy(&b, &y, sizeof(b));
  return uint64_t(a) | (uint64_t(b) << 32);
}

void IrtUnpackPoint(uint64_t w, float* x, float* y) {
  uint32_t a = uint32_t(w), b = uint32_t(w >> 32);
  if (x) memcpy(x, &a, sizeof(a));
  if (y) memcpy(y, &b, sizeof(b));
}

float IrtMeanSpotDistance() { return gMeanSpotDistance; }

float irt_distance(float ax, float ay, float bx, float by) {
  return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Least-squares line. Returns 1 when fitted, 0 for fewer than two points and -1 when the line is
// vertical; slope and intercept are written only on 1.
int irt_fitLine(const float (*points)[2], int count, float* slope, float* intercept) {
  if (count <= 1) return 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < count; i++) {
    sx += points[i][0];
    sy += points[i][1];
    sxx += double(points[i][0]) * points[i][0];
    sxy += double(points[i][0]) * points[i][1];
  }
  // For (0, 1) and (2, 5) the sums are 2, 6, 4 and 10, so den is 4, the slope (20 - 12) / 4 = 2
  // and the intercept (6 - 4) / 2 = 1. Equal x values make den 0.
  double den = count * sxx - sx * sx;
  if (den == 0) return -1;
  double m = (count * sxy - sx * sy) / den;
  if (slope) *slope = float(m);
  if (intercept) *intercept = float((sy - m * sx) / count);
  return 1;
}

int irt_loadSpots(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  // One buffer per thread, so frames loaded on different threads do not overwrite each other's
  // spots.
  static thread_local float copy[CMGR_SPOTS][3];
  int count;
  const float* src;
  // Spots supplied in the frame input take precedence; the connection is asked only when there are
  // none.
  if (s->in.spots) {
    count = s->in.spotCount;
    src = s->in.spots;
  } else {
    count = cmgr_get_spots(p, copy);
    src = &copy[0][0];
  }
  // A negative count is treated as an empty frame, and the cap bounds the writes to s->raw.
  if (count < 0) count = 0;
  if (count > IRT_MAX_SPOTS) count = IRT_MAX_SPOTS;
  for (int i = 0; i < count; i++) {
    // Camera point (160, 120) becomes (200, 150), or (600, 450) when flipped, which turns the
    // picture by half a turn.
    float x = src[i * 3] * kCameraScale, y = src[i * 3 + 1] * kCameraScale;
    if (s->in.flip) {
      x = kTrackerW - x;
      y = kTrackerH - y;
    }
    s->raw[i][0] = x;
    s->raw[i][1] = y;
    s->raw[i][2] = src[i * 3 + 2];
  }
  s->rawCount = count;
  return BuildFrame(p);
}

int irt_loadSpotsRotated(int p, const int64_t (*points)[2], int count) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || (count > 0 && !points)) return -1;
  int n = 0;
  for (int i = 0; i < count && n < IRT_MAX_SPOTS; i++) {
    // The axes trade places and y is counted from the bottom: the pair (100, 200) becomes x = 250,
    // y = 600 - 125 = 475.
    float x = float(points[i][1]) * kCameraScale, y = kTrackerH - float(points[i][0]) * kCameraScale;
    // Points off the screen are skipped without using a slot, so n can trail i and the raw list
    // has no gaps.
    if (!(x >= 0 && x <= kTrackerW && y >= 0 && y <= kTrackerH)) continue;
    s->raw[n][0] = x;
    s->raw[n][1] = y;
    // With equal sizes no spot can fall below a third of its group's mean, so none of these is
    // ever marked dim.
    s->raw[n][2] = kRotatedSize;
    n++;
  }
  s->rawCount = n;
  return BuildFrame(p);
}

int irt_buildSpotGraph(int count, const float (*spots)[3], std::vector<IrtSpot>* records, int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !records || count < 0) return -1;
  records->assign(count, IrtSpot());
  std::vector<IrtSpot>& r = *records;
  double sum = 0;
  for (int i = 0; i < count; i++) {
    r[i].x = spots[i][0];
    r[i].y = spots[i][1];
    r[i].size = spots[i][2];
    r[i].otherCount = count - 1;
    r[i].neighbours.reserve(count - 1);
    r[i].distances.reserve(count - 1);
  }
  for (int i = 0; i < count; i++)
    for (int k = 0; k < count; k++) {
      if (k == i) continue;
      float d = irt_distance(r[i].x, r[i].y, r[k].x, r[k].y);
      // neighbours and distances grow in step, so one index serves both.
      r[i].neighbours.push_back(k);
      r[i].distances.push_back(d);
      sum += d;
    }
  // The sum holds each pair twice, hence the division by ordered pairs: three spots 10, 20 and 30
  // apart give 120 / 6 = 20.
  gMeanSpotDistance = count > 1 ? float(sum / (double(count) * (count - 1))) : 0.0f;
  double memberSum = 0;
  int memberCount = 0;
  for (int i = 0; i < count; i++) {
    // Reach is the distance to the nearest spot, held between 20 and 60, and members lie within
    // 1.1 times it. A nearest spot at 30 gives a limit of 33, one at 5 gives 22, and one at 80
    // leaves the spot without members.
    float reach = kReachStart;
    for (float d : r[i].distances)
      if (d < reach) reach = d < kReachFloor ? kReachFloor : d;
    for (int k = 0; k < count - 1; k++)
      if (r[i].distances[k] <= kMemberSlack * reach) {
        // Membership can be one-sided. With spots at x = 0, 35 and 55 on one row, the first takes
        // the second (limit 38.5), but the second takes only the third (limit 22).
        r[i].members.push_back(r[i].neighbours[k]);
        // Summed before the lists are closed, so the mean covers direct members only.
        memberSum += r[i].distances[k];
        memberCount++;
      }
  }
  // No spot with a neighbour leaves nothing to average: the mean is 0.
  if (s->meanNeighbour == kNoNeighbourMarker || memberCount == 0)
    s->meanNeighbour = 0;
  else
    s->meanNeighbour = float(memberSum / memberCount);
  // Close each member list over its members' lists: the whole cluster.
  std::vector<char> in(count);
  for (int i = 0; i < count; i++) {
    std::fill(in.begin(), in.end(), 0);
    in[i] = 1;
    for (int m : r[i].members) in[m] = 1;
    // The list is its own work queue: members appended here are visited by the same loop, which is
    // why it goes by index and rereads the size. If 0 lists 1 and 1 lists 2, spot 0 ends with 1
    // and 2. The in marks keep out duplicates and the spot itself.
    for (size_t w = 0; w < r[i].members.size(); w++) {
      int m = r[i].members[w];
      for (size_t k = 0; k < r[m].members.size(); k++) {
        int q = r[m].members[k];
        if (in[q]) continue;
        in[q] = 1;
        r[i].members.push_back(q);
      }
    }
  }
  return count;
}

// Numbers start at 1 and record 0 belongs to no spot; the returned count includes it.
int irt_buildGroups(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  std::vector<IrtSpot>& r = s->spots;
  s->groups.clear();
  int c = 0;
  for (auto& sp : r) {
    if (sp.members.empty()) {
      sp.group = ++c;
    } else {
      int g = r[sp.members[0]].group;
      sp.group = g ? g : ++c;
    }
  }
  // Evens out numbers where membership is one-sided. For spots at 0, 35 and 55 the first pass
  // gives 1, 2, 2; the first spot then passes 1 to both others, and group 2 is left empty.
  for (auto& sp : r)
    for (int m : sp.members) r[m].group = sp.group;
  int n = c + 1;
  s->groups.assign(n, IrtGroup());
  std::vector<double> sizeSum(n, 0);
  std::vector<int> all(n, 0);
  for (auto& sp : r) {
    sizeSum[sp.group] += sp.size;
    all[sp.group]++;
  }
  std::vector<std::vector<int>> kept(n);
  for (int i = 0; i < int(r.size()); i++) {
    int g = r[i].group;
    // The mean includes the dim spots themselves, and all[g] is at least 1 because this spot was
    // counted.
    double mean = sizeSum[g] / all[g];
    // On camera type 2, sizes 30, 30 and 6 have a mean of 22, so the 6 is below 7.33 and dim. It
    // keeps its group number but adds nothing to the group's count, centre or angle.
    if (s->in.cameraType == kDimCameraType && r[i].size < mean * kDimFraction) {
      r[i].dim = 1;
      continue;
    }
    kept[g].push_back(i);
  }
  std::vector<float> pts;
  for (int j = 0; j < n; j++) {
    IrtGroup& g = s->groups[j];
    // Stays for groups with fewer than two kept spots; it lies far outside what atan can return,
    // so it cannot pass for a real angle.
    g.angle = kNoAngle;
    double sx = 0, sy = 0;
    pts.clear();
    for (int i : kept[j]) {
      sx += r[i].x;
      sy += r[i].y;
      pts.push_back(r[i].x);
      pts.push_back(r[i].y);
    }
    g.spotCount = int(kept[j].size());
    if (g.spotCount >= 2) {
      float slope = 0;
      int fit = irt_fitLine(reinterpret_cast<const float(*)[2]>(pts.data()), g.spotCount, &slope,
                            nullptr);
      // A vertical row has no slope, so it gets a quarter turn in radians directly.
      g.angle = fit == -1 ? kRightAngle : std::atan(slope);
    }
    // An empty group (record 0, or a number no spot kept) stays at (0, 0).
    if (g.spotCount > 0) {
      g.x = float(sx / g.spotCount);
      g.y = float(sy / g.spotCount);
    }
    // An empty group, left at (0, 0), also counts as lying on the edge.
    g.edge = g.x < kEdgeLeft || g.x > kEdgeRight || g.y < kEdgeTop || g.y > kEdgeBottom;
    g.label = -1;
  }
  return n;
}

// Cuts member links longer than twice the shortest link in the group: with links of 20, 25 and 45
// the 45 goes. Only member lists change; group numbers and the group records stay as
// irt_buildGroups made them.
int irt_splitFarMembers(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  std::vector<IrtSpot>& r = s->spots;
  auto dist = [&](int a, int b) { return irt_distance(r[a].x, r[a].y, r[b].x, r[b].y); };
  for (int g = 1; g < int(s->groups.size()); g++) {
    bool again = true;
    while (again) {
      again = false;
      float lo = INFINITY, hi = 0;
      for (int i = 0; i < int(r.size()); i++) {
        if (r[i].group != g) continue;
        for (int m : r[i].members) {
          float d = dist(i, m);
          lo = std::fmin(lo, d);
          hi = std::fmax(hi, d);
        }
      }
      // A group without links leaves lo infinite and hi 0, so the loop ends here.
      if (!(hi > kSplitFactor * lo)) break;
      for (int i = 0; i < int(r.size()) && !again; i++) {
        if (r[i].group != g) continue;
        for (size_t k = 0; k < r[i].members.size(); k++) {
          int m = r[i].members[k];
          if (dist(i, m) <= kSplitFactor * lo) continue;
          r[i].members.erase(r[i].members.begin() + k);
          // The reverse link goes too, if there is one, so the pair is not found again from the
          // other side.
          auto& back = r[m].members;
          for (size_t b = 0; b < back.size(); b++)
            if (back[b] == i) {
              back.erase(back.begin() + b);
              break;
            }
          // One cut per pass: erasing alters the list being walked, so the scan starts over. Every
          // pass removes a link, which bounds the loop.
          again = true;
          break;
        }
      }
    }
  }
  return 0;
}

int irt_freeSpots(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  s->spots.clear();
  return 0;
}

int irt_saveGroups(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return -1;
  int n = int(s->groups.size());
  if (n > IRT_MAX_GROUPS) n = IRT_MAX_GROUPS;
  for (int i = 0; i < n; i++) {
    const IrtGroup& g = s->groups[i];
    // Filled by position, so the order here has to follow the field order of IrtSavedGroup.
    s->saved[i] = {g.ledId, g.spotCount, g.x, g.y};
  }
  s->savedCount = n;
  // The live groups are gone after saving, so group lookups and relabelling must happen before
  // this call.
  s->groups.clear();
  return n > 0;
}

int irt_getSavedGroups(int p, IrtSavedGroup* out, int max) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || !out) return -1;
  int n = s->savedCount;
  if (n > max) n = max;
  // The guard keeps a negative count from turning into a huge unsigned size.
  memcpy(out, s->saved, sizeof(IrtSavedGroup) * (n > 0 ? n : 0));
  return n;
}

int irt_getGroupCount(int p) {
  IrtAimPlayer* s = IrtAimState(p);
  return s ? int(s->groups.size()) : -1;
}

IrtGroup* irt_getGroup(int p, int i) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s || i < 0 || i >= int(s->groups.size())) return nullptr;
  // Points into the vector, so the pointer holds only until the groups are rebuilt or cleared.
  return &s->groups[i];
}

IrtGroup* irt_findGroupByLed(int p, int id) {
  IrtAimPlayer* s = IrtAimState(p);
  if (!s) return nullptr;
  // If several groups carry the same id, the lowest-numbered one is returned, and irt_relabelGroup
  // changes that one alone.
  for (auto& g : s->groups)
    if (g.ledId == id) return &g;
  return nullptr;
}

int irt_relabelGroup(int p, int id, int newId) {
  IrtGroup* g = irt_findGroupByLed(p, id);
  if (!g) return 0;
  g->ledId = newId;
  return 1;
}

int irt_getGroupClass(int p, int i, float* x, float* y) {
  IrtGroup* g = irt_getGroup(p, i);
  if (!g) return -1;
  if (x) *x = g->x;
  if (y) *y = g->y;
  // Dim spots are not in this count. An empty group gives 0 with the point (0, 0), while -1 means
  // no such group.
  return g->spotCount;
}
