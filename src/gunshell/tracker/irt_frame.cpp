// One aim computation of a tracking thread: the frame's input from the tracking record, the aim
// mode the cabinet and the player chose, the sample bookkeeping, and what the host reads of the
// frame published into the record.
#include <atomic>
#include <mutex>

#include "gunshell/tracker/irt_record.h"

namespace {

std::atomic<IrtAimFrameFn> g_aimFrame{nullptr};

IrtFrameIn FrameInput(int p, IrtPlayerState* r, int mode) {
  IrtSystem& s = IrtGlobal();
  IrtFrameIn in;
  in.cabinetType = s.cabinetType.load();
  in.leds = IrtLedTable(in.cabinetType);
  in.ledCount = IrtLedCountOf(in.cabinetType);
  in.cameraType = r->cameraType.load();
  in.flip = r->flip.load();
  in.threadsEnabled = s.threadsEnabled.load();
  if (mode == IRT_AIM_MODE_2) {
    IrtPoint o = r->decideOffset.Load();  // the detector's own offset store
    in.aimOffsetX = o.x, in.aimOffsetY = o.y;
  } else {
    in.aimOffsetX = float(r->aimOffsetX.load()), in.aimOffsetY = float(r->aimOffsetY.load());
  }
  IrtPoint newest = r->history[0].xy.Load();
  in.newestX = newest.x, in.newestY = newest.y;
  irt_getReferencePoint(&in.refX, &in.refY);
  (void)p;
  return in;
}

// The frame's results for the host, copied on the thread that computed them.
void Publish(int p, IrtPlayerState* r, const IrtFrameOut& out, int mode) {
  IrtAimPlayer* a = IrtAimState(p);
  r->quality = out.quality;
  for (int i = 0; i < IRT_MAX_LEDS; i++) r->ledSeen[i] = a->ledSeen[i].load();
  r->meanNeighbourDistance = a->meanNeighbour.load();
  r->spotCount = a->rawCount;
  IrtGlobal().meanSpotDistance = IrtMeanSpotDistance();
  float cx, cy;
  if (IrtGetCentreOffset(p, &cx, &cy) == 0) r->centreOffset.Store(cx, cy);
  if (mode == IRT_AIM_MODE_2 && irdecide_getCentreOffset(p, &cx, &cy) == 0)
    r->decideCentreOffset.Store(cx, cy);
  std::lock_guard<std::mutex> g(r->exportLock);
  int n = a->spotExportCount.load();
  n = n < 0 ? 0 : (n > IRT_MAX_SPOTS ? IRT_MAX_SPOTS : n);
  for (int i = 0; i < n; i++) IrtUnpackPoint(a->spotExport[i].load(), &r->spotExport[i][0], &r->spotExport[i][1]);
  r->spotExportCount = n;
  n = a->groupExportCount.load();
  n = n < 0 ? 0 : (n > IRT_MAX_SPOTS ? IRT_MAX_SPOTS : n);
  for (int i = 0; i < n; i++)
    IrtUnpackPoint(a->groupExport[i].load(), &r->groupExport[i][0], &r->groupExport[i][1]);
  r->groupExportCount = n;
  int saved = irt_getSavedGroups(p, r->saved, IRT_MAX_GROUPS);
  r->savedCount = saved < 0 ? 0 : saved;
}

void TrackerFrame(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  int tenLeds = IrtLedCount() == IRT_OFFSET_LEDS;
  int chosen = r->aimMode.load();
  int mode = tenLeds && (chosen == IRT_AIM_MODE_0 || chosen == IRT_AIM_MODE_2) ? chosen : IRT_AIM_MODE_1;
  IrtFrameIn in = FrameInput(p, r, mode);
  IrtFrameOut out;
  if (mode == IRT_AIM_MODE_2)
    irt_aimMode2Frame(p, &in, &out);
  else if (mode == IRT_AIM_MODE_0)
    irt_aimMode0Frame(p, &in, &out);
  else
    irt_aimMode1Frame(p, &in, &out);
  r->mode2Active = mode == IRT_AIM_MODE_2;
  r->trackedOnly = out.trackedOnly;
  Publish(p, r, out, mode);
  IrtRecordAimSample(p, mode, out.hasAim, out.x, out.y);
  r->frameCounter++;
}

}  // namespace

void IrtSetAimFrame(IrtAimFrameFn fn) { g_aimFrame = fn; }

void IrtRunAimFrame(int p) {
  if (!IrtPlayer(p)) return;
  IrtAimFrameFn fn = g_aimFrame.load();
  (fn ? fn : TrackerFrame)(p);
}

// Spot record i of the frame being computed; only the player's own thread has one, between
// loading its spots and freeing them.
IrtSpot* irt_getSpot(int p, int i) {
  IrtAimPlayer* a = IrtAimState(p);
  if (!a || i < 0 || size_t(i) >= a->spots.size()) return nullptr;
  return &a->spots[size_t(i)];
}
