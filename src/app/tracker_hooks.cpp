// The cabinet's gun layer over the light-gun tracker. Nothing here starts the tracker: until a
// title does, its records give their idle answers (aim (0, 0) and invalid, quality 0).
#include "app/app.h"
#include "cabinet/inp.h"
#include "gunshell/tracker/irt_record.h"
#include "gunshell/tracker/tracker.h"

namespace {

// The layer's offsets are floats; the tracker keeps whole camera points.
int GetAimOffset(int p, float* x, float* y) {
  // The whole-number locals stand between the tracker's ints and the layer's floats. The caller's
  // floats are written after a result of 0, so an error leaves them as they were, and either
  // pointer may be null when one axis is enough.
  int ix = 0, iy = 0;
  int rc = irt_getAimOffset(p, &ix, &iy);
  if (rc != 0) return rc;
  if (x) *x = float(ix);
  if (y) *y = float(iy);
  return 0;
}
// The conversion cuts toward zero, so 3.9 is set as 3 and -3.9 as -3; a fraction is lost before
// the tracker sees it.
int SetAimOffset(int p, float x, float y) { return irt_setAimOffset(p, int(x), int(y)); }
int GetFirmware(int* out, int p) {
  // The player is checked first because irt_getGunFirmwareVersion returns the version itself,
  // which leaves no room for an error code. Note that out comes before p here, unlike in the
  // neighbouring adapters.
  if (!IrtPlayer(p)) return -1;
  if (out) *out = irt_getGunFirmwareVersion(p);
  return 0;
}
int GetLedVisibility(int p, int* out) { return irt_getLedVisibility(p, out); }
// The cast hands over the same 32 bits without converting them, so a value with its top bit set
// reads as negative on the layer's side.
int GetQuality(int p, int* out) { return irt_getQuality(p, reinterpret_cast<uint32_t*>(out)); }
int GetStatusWord(int* out) { return irt_getStatusWord(reinterpret_cast<uint32_t*>(out)); }
int GetSpotStatB(int p, int* out) { return irt_getSpotStatB(p, reinterpret_cast<uint32_t*>(out)); }
int GetSpotTable(int p, uint8_t* table) { return irt_getSpots(p, table); }

}  // namespace

void AppInstallTrackerHooks() {
  // GetSpotTable passes the caller's buffer on without a size, so a table smaller than the export
  // would be overrun. The build stops if the two sizes drift apart.
  static_assert(int(CAB_SPOT_TABLE) == int(IRT_SPOT_EXPORT_BYTES), "the layer's point table is the export");
  // Tracker functions that already fit a hook are entered directly, the others through the
  // adapters above. Designated initializers must follow the order in which CabHooks declares its
  // fields, so a new hook goes in at its declared place.
  const CabHooks cab = {
      .irtGetAimPoint = irt_getAimPoint,
      .irtGetRawAimPoint = irt_getRawAimPoint,
      .irtIsAimInvalid = irt_isAimInvalid,
      .irtSetGunOutputMode = irt_setGunOutputMode,
      .irtSetGunOutputPeriod = irt_setGunOutputPeriod,
      .irtSetGunOutputParam = irt_setGunOutputParam,
      .irtGunsSendW1 = irt_gunsSendW1,
      .moModeSetPattern = mo_mode_set_pattern,
      .irtGetAimOffset = GetAimOffset,
      .irtSetAimOffset = SetAimOffset,
      .irtUpdateAimOffset = irt_updateAimOffset,
      .irtSwapGuns = irt_swapGuns,
      .cmgrSetScanAlways = cmgr_set_scan_always,
      .cmgrRequestScan = cmgr_request_scan,
      .irtGetGunFirmwareVersion = GetFirmware,
      .cmgrGetConnectionStats = cmgr_get_connection_stats,
      .cmgrGetCabinetFirmwareVersion = cmgr_get_cabinet_firmware_version,
      .cmgrGetGunInfo = cmgr_get_gun_info,
      .cmgrGetConnectionValue = cmgr_get_connection_value,
      .irtGetLedVisibility = GetLedVisibility,
      .irtGetQuality = GetQuality,
      .irtGetStatusWord = GetStatusWord,
      .irtGetSpotStatA = irt_getSpotStatA,
      .irtGetSpotStatB = GetSpotStatB,
      .irtGetSpotTable = GetSpotTable,
  };
  CabSetHooks(&cab);
}
