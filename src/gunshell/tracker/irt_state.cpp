// The tracking records and library-wide state, the cabinets' LED layouts and the reset to the
// values at load and at start.
#include <cstdlib>

#include "gunshell/tracker/irt_record.h"

namespace {

// Types 5 and 6 are the two rows of kLayout with twelve positions; the other rows list ten and
// leave the rest zero, so bound an LED index by IrtLedCountOf.
enum { LEDS_10 = 10, LEDS_12 = 12, TWELVE_A = 5, TWELVE_B = 6, IRT_MODE0_OPTIONS = 3 };

// LED positions in screen coordinates, indexed by LED identifier.
const double kLayout[IRT_CABINET_TYPES][IRT_MAX_LEDS][2] = {
    {{-29.7, -441.2}, {182.8, -441.2}, {-24.9, -109.7}, {184.7, -109.7}, {396.2, -441.2},
     {392.3, -109.7}, {606.7, -441.2}, {600, -109.7}, {815.3, -441.2}, {804.8, -109.7}},
    {{15.769, -339.101}, {197.109, -338.427}, {25.756, -78.202}, {211.827, -74.157},
     {385.808, -335.73}, {396.321, -72.135}, {575.558, -336.404}, {552.431, -72.135},
     {755.848, -337.753}, {747.438, -76.854}},
    {{15.769, -339.101}, {197.109, -338.427}, {25.756, -78.202}, {211.827, -74.157},
     {385.808, -335.73}, {396.321, -72.135}, {575.558, -336.404}, {552.431, -72.135},
     {755.848, -337.753}, {747.438, -76.854}},
    {{-20.626, -409.003}, {181.215, -409.003}, {-10.313, -98.392}, {198.895, -98.392},
     {394.843, -409.003}, {406.63, -98.392}, {605.525, -409.003}, {577.532, -98.392},
     {802.947, -409.003}, {788.214, -98.392}},
    {{28.188, -361.765}, {204.027, -361.765}, {33.557, -84.706}, {216.107, -84.706},
     {390.604, -361.765}, {400.671, -84.706}, {577.181, -361.765}, {552.349, -84.706},
     {753.02, -361.765}, {744.295, -84.706}},
    {{38.16, 879.881}, {186.712, 879.881}, {331.857, 879.881}, {480.409, 879.881},
     {627.598, 879.881}, {775.468, 879.881}, {35.434, 1066.77}, {183.305, 1066.77},
     {332.538, 1066.77}, {480.409, 1066.77}, {629.642, 1066.77}, {778.876, 1066.77}},
    {{30.629, 703.346}, {188.149, 701.115}, {336.19, 698.885}, {482.042, 696.654},
     {627.165, 695.167}, {773.017, 694.424}, {29.17, 847.584}, {186.691, 846.097},
     {335.46, 844.61}, {483.5, 840.892}, {629.353, 839.405}, {775.205, 837.918}},
    {{59.9, -379.1}, {229.2, -383.9}, {65.28, -111.1}, {231, -116}, {397.5, -385.1},
     {399.3, -118.3}, {565, -387.5}, {564.1, -120.7}, {729.8, -387.5}, {728, -121.9}},
    {{25, 21}, {371, 23}, {31, 427}, {394, 428}, {729, 25}, {747, 429}, {1087, 27},
     {1045, 430}, {1422, 27}, {1417, 429}},
};

// Fields irt_systemStart and the load share.
void StartValues(IrtPlayerState* r) {
  for (auto& h : r->history) h.xy.Store(0, 0), h.flag = 0;
  r->aimOffsetX = IRT_AIM_OFFSET_X;
  r->aimOffsetY = IRT_AIM_OFFSET_Y;
  r->decideOffset.Store(float(IRT_AIM_OFFSET_X), float(IRT_AIM_OFFSET_Y));
  r->flip = 0;
  r->trackedOnly = 0;
  r->centreOffset.Store(0, 0);
  r->decideCentreOffset.Store(0, 0);
  r->aimLost = 0;
  r->lostFrames = 0;
  // No point is valid until IrtRecordAimSample accepts a finite one, although aimLost starts at 0.
  r->aimInvalid = 1;
  r->meanNeighbourDistance = 0;
  r->zReportMatch = 0;
  r->quality = 0;
  r->aimStep = 0;
  r->jumpCount = 0;
  // 1 means no W1 is due: TrackingThread sends it only on finding 0, which it stores itself after
  // a silence.
  r->w1Sent = 1;
  r->cameraType = 0;
  // irt_systemStart comes through here too, so a mode set before the start is lost.
  r->aimMode = 0;
  r->mode2Active = 0;
  for (int c = 0; c < IRT_CHANNELS; c++) {
    r->outputMode[c] = 0;
    r->outputPeriod[c] = IRT_OUTPUT_PERIOD;
    r->outputParam[c] = IRT_OUTPUT_PARAM;
  }
}

}  // namespace

// The two statics initialise in order, on first use. The lambda must reach s directly: calling
// IrtPlayer there would re-enter this function while once is still being initialised.
IrtSystem& IrtGlobal() {
  static IrtSystem s;
  static bool once = [] {
    for (int p = 0; p < IRT_PLAYERS; p++) StartValues(&s.players[p]);
    return true;
  }();
  (void)once;
  return s;
}

IrtPlayerState* IrtPlayer(int p) {
  if (p < 0 || p >= IRT_PLAYERS) return nullptr;
  return &IrtGlobal().players[p];
}

// Leaves firmwareVersion, frameCounter and the spot counts alone, unlike IrtStateReset, so what
// arrived between cmgr_init and this call is kept.
void IrtPlayerStart(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  if (!r) return;
  StartValues(r);
  irt_setAimMode0Options(p, IRT_MODE0_OPTIONS);
}

// Does not join the tracking threads or change started; irt_systemStop is still what ends a
// running tracker.
void IrtStateReset() {
  IrtSystem& s = IrtGlobal();
  IrtAimReset();
  for (int p = 0; p < IRT_PLAYERS; p++) {
    IrtPlayerState* r = &s.players[p];
    StartValues(r);
    r->firmwareVersion = 0;
    r->frameCounter = 0;
    for (auto& f : r->ledSeen) f = 0;
    r->spotCount = 0;
    // The export and saved counts change under the player's own lock, released at the end of each
    // pass, so two players' locks are never held together here.
    std::lock_guard<std::mutex> g(r->exportLock);
    r->spotExportCount = 0;
    r->groupExportCount = 0;
    r->savedCount = 0;
  }
  s.cabinetType = IRT_CABINET_TYPE_AT_LOAD;
  s.threadsEnabled = 1;
  // TrackingThread leaves its loop while this is set, so irt_systemStart must clear it before
  // creating the threads.
  s.stop = 1;
  s.swapBusy = 0;
  s.meanSpotDistance = 0;
  s.logCallback = nullptr;
  s.pending = 0;
}

// A type outside the table also gives 10, while IrtLedTable gives null for it. Type 6 gives 12,
// type 7 gives 10.
int IrtLedCountOf(int type) { return type == TWELVE_A || type == TWELVE_B ? LEDS_12 : LEDS_10; }
int IrtLedCount() { return IrtLedCountOf(IrtGlobal().cabinetType.load()); }
// The result points into constant storage and is indexed as [led][0] for x and [led][1] for y:
// type 5, LED 6 is 35.434, 1066.77.
const double (*IrtLedTable(int type))[2] {
  if (type < 0 || type >= IRT_CABINET_TYPES) return nullptr;
  return kLayout[type];
}
