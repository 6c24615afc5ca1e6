// Light-gun scan data: the scan points of one line, the spot where the light was seen (the
// longest run of lit scan lines and the column seen most often in it), its centre mapped through
// the gun's calibration to the coordinate range.
#include <cmath>
#include <cstring>

#include "cabinet/jamma_local.h"

namespace {

enum : uint8_t {
  GUN_HIGH_NIBBLE = 0xF0, GUN_PAIR_LINE = 0x3, GUN_PAIR_DARK = 0xB, GUN_PAIR_END1 = 0xC,
  GUN_PAIR_END2 = 0xE, GUN_TRIGGER = 0x3,
};

// Lines count up by one per pair from the 10-bit number in m[3] and m[4], and columns have 11
// bits: m[5] = 0x01, m[6] = 0x40 gives 320. The caller must pass at least 7 bytes; an odd last
// byte is ignored.
int Decode(const uint8_t* m, int n, int xs[], int ys[]) {
  int count = 0;
  int line = ((m[3] & 3) << 8) | m[4];
  xs[count] = ((m[5] & 7) << 8) | m[6];
  ys[count++] = line;
  for (int i = 7; i + 1 < n && count < JAMMA_GUN_POINTS; i += 2) {
    int kind = m[i] >> 4;
    if (kind == GUN_PAIR_END1 || kind == GUN_PAIR_END2) break;
    if (kind == GUN_PAIR_LINE) {
      xs[count] = ((m[i] & 7) << 8) | m[i + 1];
      ys[count++] = ++line;
    } else if (kind == GUN_PAIR_DARK) {
      // A dark line is kept as a point with column -1, so it breaks a run in FindSpot while the
      // line number still advances.
      xs[count] = -1;
      ys[count++] = ++line;
    }
  }
  return count;
}

struct Spot {
  int first, length, column;
};

// With columns {100, -1, 200, 201, 201} the run starts at index 2, has length 3 and gives column
// 201. On equal lengths or equal hits the earlier one stays.
Spot FindSpot(const int xs[], int count) {
  Spot best = {0, 0, -1};
  for (int i = 0; i < count;) {
    if (xs[i] < 0) {
      i++;
      continue;
    }
    int j = i;
    while (j < count && xs[j] >= 0) j++;
    if (j - i > best.length) best = {i, j - i, -1};
    i = j;
  }
  int bestHits = 0;
  for (int i = best.first; i < best.first + best.length; i++) {
    int hits = 0;
    for (int k = best.first; k < best.first + best.length; k++) hits += xs[k] == xs[i];
    if (hits > bestHits) bestHits = hits, best.column = xs[i];
  }
  return best;
}

// Clamps to 0..range-1 after scaling: offset 20, scale 2 and range 640 turn 320 into 600 and 400
// into 639.
int Map(float v, float offset, float scale, float range) {
  if (scale == 0.0f) scale = 0.001f;
  float r = (v - offset) * scale;
  if (r < 0) r = 0;
  if (r > range - 1) r = range - 1;
  return int(std::lround(r));
}

void Fill(JammaSpotList* list, const int xs[], const int ys[], int from, int count) {
  list->count = count;
  for (int i = 0; i < count; i++) list->xy[i][0] = xs[from + i], list->xy[i][1] = ys[from + i];
}

}  // namespace

void JammaHandleGun(JammaBoard* b, int gun, const uint8_t* m, int n) {
  if ((m[1] & GUN_HIGH_NIBBLE) != GUN_HIGH_NIBBLE) return;
  bool trigger = (m[1] & GUN_TRIGGER) == GUN_TRIGGER;
  uint32_t cont = gun ? JF_CONT_GUN2 : JF_CONT_GUN1;
  // Without the trigger bits a scan is reported just for a gun in continuous mode.
  if (!trigger && !(b->flags & cont)) return;
  int xs[JAMMA_GUN_POINTS], ys[JAMMA_GUN_POINTS];
  int count = Decode(m, n, xs, ys);
  Spot s = FindSpot(xs, count);
  JammaGun& g = b->gun[gun];
  float cy = s.length ? float(ys[s.first]) + float(s.length - 1) / 2.0f : float(ys[0]);
  float cx = s.column >= 0 ? float(s.column) : 0.0f;
  g.x = Map(cx, g.offX, g.scaleX, b->rangeX);
  g.y = Map(cy, g.offY, g.scaleY, b->rangeY);
  g.points = count;
  g.size = s.length;
  // Both guns share these static lists, and the next reported scan overwrites them, so a callback
  // that keeps the points must copy them.
  static JammaSpotList spot, all;
  Fill(&spot, xs, ys, s.first, s.length);
  Fill(&all, xs, ys, 0, count);
  int kind = (trigger ? JAMMA_CB_TRIGGER : JAMMA_CB_POSITION) | (gun << 8);
  if (b->callback)
    b->callback(kind, g.x, g.y, g.points, g.size, reinterpret_cast<intptr_t>(&spot),
                reinterpret_cast<intptr_t>(&all));
}
