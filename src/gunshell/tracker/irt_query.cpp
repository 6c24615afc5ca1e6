// The tracker's per-player queries and calibration: what the host reads of a tracking record.
// Every operation refuses a player outside 0 and 1 and writes nothing then.
#include <cmath>
#include <cstring>

#include "gunshell/tracker/irt_record.h"

namespace {

enum {
  LOST_LIMIT = 3,  // more lost frames than this: the aim reads (-1, -1)
  WAIT_POLLS = 100,
  WAIT_POLL_MS = 1,
};
constexpr float TURN_LIMIT_DEG = 10;
constexpr float LEAD_SHARE = 0.5f;
constexpr float SLOW_SHARE = 0.5f;
constexpr float NO_AIM = -1.0f;

// Either pointer may be null; the caller then gets just the other coordinate.
void Put(float* x, float* y, float vx, float vy) {
  if (x) *x = vx;
  if (y) *y = vy;
}
// Both conditions must hold: with aimLost set, 3 lost frames still give the last point and the 4th
// turns it into (-1, -1).
bool LostLong(const IrtPlayerState* r) { return r->aimLost.load() && r->lostFrames.load() > LOST_LIMIT; }
float Dist(IrtPoint a, IrtPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

int irt_getRawAimPoint(int p, float* x, float* y) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  if (LostLong(r)) {
    Put(x, y, NO_AIM, NO_AIM);
    return 0;
  }
  IrtPoint s = r->history[0].xy.Load();
  Put(x, y, s.x, s.y);
  return 0;
}

// Extrapolates from the four newest samples. The lead is half the way from the oldest, s[3], to
// the newest, s[0]: x values 100, 110, 120, 130 give a lead of 15 and a result of 145.
int irt_getAimPoint(int p, float* x, float* y, int mark) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  if (LostLong(r)) {
    Put(x, y, NO_AIM, NO_AIM);
    if (mark) r->aimLost = 1;
    return 0;
  }
  IrtPoint s[IRT_HISTORY];
  int flagged = 0;
  for (int i = 0; i < IRT_HISTORY; i++) {
    s[i] = r->history[i].xy.Load();
    if (r->history[i].flag.load()) flagged++;
  }
  // a3 belongs to the older three samples and a2 to the newer three, so their difference tells how
  // the path's bend has changed.
  float a3 = irt_angle3(s[3].x, s[3].y, s[2].x, s[2].y, s[1].x, s[1].y);
  float a2 = irt_angle3(s[2].x, s[2].y, s[1].x, s[1].y, s[0].x, s[0].y);
  float d32 = Dist(s[3], s[2]), d21 = Dist(s[2], s[1]), d10 = Dist(s[1], s[0]);
  float lx = (s[0].x - s[3].x) * LEAD_SHARE, ly = (s[0].y - s[3].y) * LEAD_SHARE;
  // Halves the lead when the step growth falls. Steps of 10, 20 and 24 grow by 10 and then by 4,
  // and 4 - 10 is negative; on a straight line the lead of 27 becomes 13.5.
  if ((d10 - d21) - (d21 - d32) < 0) lx *= SLOW_SHARE, ly *= SLOW_SHARE;
  if (a2 - a3 > TURN_LIMIT_DEG) lx = 0, ly = 0;
  // The range test that follows is written as a negation so that a NaN coordinate fails it too and
  // falls back to the newest sample.
  float rx = s[0].x + lx, ry = s[0].y + ly;
  // A lead leaving the screen, or a history mixing tracked-only samples, gives the newest.
  if (!(rx >= 0 && rx <= IRT_WIDTH_F && ry >= 0 && ry <= IRT_HEIGHT_F)) rx = s[0].x, ry = s[0].y;
  // With 1 to 3 flagged samples the lead is dropped; with none or all four flagged the samples are
  // of one kind and it stays.
  if (flagged > 0 && flagged < IRT_HISTORY) rx = s[0].x, ry = s[0].y;
  Put(x, y, rx, ry);
  // Once marked, later reads give (-1, -1) if lostFrames is above 3 while aimLost is still set.
  if (mark) r->aimLost = 1;
  return 0;
}

int irt_getAimPointWait(int p, float* x, float* y) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  // Waits for the frame counter to move, for at most 100 sleeps. After a timeout the newest stored
  // sample is returned all the same, and the lost state is not looked at.
  int start = r->frameCounter.load();
  for (int i = 0; i < WAIT_POLLS && r->frameCounter.load() == start; i++) TrkSleep(WAIT_POLL_MS);
  IrtPoint s = r->history[0].xy.Load();
  Put(x, y, s.x, s.y);
  return 0;
}

int irt_isAimInvalid(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  // A player out of range reads as invalid aim, not as an error code.
  return r ? r->aimInvalid.load() : 1;
}

int irt_getQuality(int p, uint32_t* out) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  float q = r->quality.load();
  // Copies the bits without converting the number: 1.0 arrives as 0x3F800000.
  if (out) memcpy(out, &q, sizeof q);
  return 0;
}

int irt_getAimStep(int p, float* out) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  if (out) *out = r->aimStep.load();
  return 0;
}

float irt_getSpotStatA(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  return r ? r->meanNeighbourDistance.load() : 0;
}

int irt_getSpotStatB(int p, uint32_t* out) {
  if (!IrtPlayer(p)) return -1;
  // The player is only checked here; the value is library-wide, so both players read the same one.
  float d = IrtGlobal().meanSpotDistance.load();
  if (out) memcpy(out, &d, sizeof d);
  return 0;
}

float irt_getMeanSpotDistance() { return IrtGlobal().meanSpotDistance.load(); }

int irt_getLedVisibility(int p, int32_t* out) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !out) return -1;
  // out must have room for one int per LED of the current cabinet type.
  int n = IrtLedCount();
  for (int i = 0; i < n; i++) out[i] = r->ledSeen[i].load();
  return n;
}

int irt_getSpots(int p, void* out) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !out) return -1;
  std::lock_guard<std::mutex> g(r->exportLock);
  // The whole export is copied whatever the count, so out needs the full IRT_SPOT_EXPORT_BYTES.
  // The lock keeps the returned count matched to the entries.
  memcpy(out, r->spotExport, IRT_SPOT_EXPORT_BYTES);
  return r->spotExportCount;
}

int irt_getGroups(int p, void* out) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !out) return -1;
  std::lock_guard<std::mutex> g(r->exportLock);
  memcpy(out, r->groupExport, IRT_SPOT_EXPORT_BYTES);
  return r->groupExportCount;
}

int IrtGetSavedGroups(int p, IrtSavedGroup* out, int max) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r || !out || max < 0) return -1;
  std::lock_guard<std::mutex> g(r->exportLock);
  // A result equal to max can mean that more groups were saved than fitted.
  int n = r->savedCount < max ? r->savedCount : max;
  memcpy(out, r->saved, sizeof(IrtSavedGroup) * size_t(n));
  return n;
}

int irt_getSpotCount(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  return r ? r->spotCount.load() : 0;
}

int irt_getW1Sent(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  return r ? r->w1Sent.load() : 1;
}

int irt_setFlip(int p, int flag) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  r->flip = flag;
  return 0;
}

int irt_setPending(const void* source) {
  if (!source) return -1;
  uint32_t w;
  // Reads four bytes through memcpy, so source needs no alignment.
  memcpy(&w, source, sizeof w);
  IrtGlobal().pending = w;
  return 0;
}

int irt_getStatusWord(uint32_t* out) {
  irt_statusText(nullptr);
  return irt_statusGet(out);
}

// ---- Calibration -------------------------------------------------------------------------------

int irt_setAimOffset(int p, int x, int y) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  r->aimOffsetX = x;
  r->aimOffsetY = y;
  // The offset is held twice, as ints and as a packed float pair. irt_getAimOffset reads the float
  // pair, so both must be written together.
  r->decideOffset.Store(float(x), float(y));
  return 0;
}

int irt_getAimOffset(int p, int* x, int* y) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  IrtPoint o = r->decideOffset.Load();
  // The conversion cuts toward zero: an untruncated 12.7 stored by aim mode 2 reads as 12, and
  // -12.7 as -12.
  if (x) *x = int(o.x);
  if (y) *y = int(o.y);
  return 0;
}

int irt_getCentreOffset(int p, float* x, float* y) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  IrtPoint c = r->centreOffset.Load();
  Put(x, y, c.x, c.y);
  return 0;
}

int irt_updateAimOffset(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return -1;
  if (r->mode2Active.load()) {
    // Aim mode 2 takes its detector's own centre offset into its store, untruncated.
    IrtPoint d = r->decideCentreOffset.Load();
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return -1;
    r->decideOffset.Store(d.x, d.y);
    return 0;
  }
  IrtPoint c = r->centreOffset.Load();
  // Converting a NaN or infinity to int is undefined, so such a centre is refused and the old
  // offset stays.
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return -1;
  return irt_setAimOffset(p, int(std::trunc(c.x)), int(std::trunc(c.y)));
}
