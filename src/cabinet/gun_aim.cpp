// Gun aim, outputs with the off-screen hold, camera motion and the tracker statistics.
#include "cabinet/gun_aim.h"

#include <cstring>
#include <ctime>

#include "cabinet/cab.h"
#include "cabinet/inp.h"
#include "core/clock.h"
#include "core/wnd.h"
#include "game/game.h"
#include "game/game_slots.h"

namespace {

// The tracker's extents as floats: aims are compared and scaled in floating point.
constexpr float kTrackerW = float(GUN_TRACKER_W), kTrackerH = float(GUN_TRACKER_H);

struct GunPlayerState {
  int held;
  int offscreen;
  int mode[GUN_CHANNELS];
  int saved[GUN_CHANNELS];
  int connection;
};

struct {
  GunPlayerState player[2];
  float extents[4];
  float scale;
  float offset[2];
  float average[2];
} g;

const int kPattern0[] = {80, 80, 0, 80, 80, 40, -1};
const int kPattern1[] = {20, 20, 0, 18, 20, 40, 16, 20, 40, 14, 20, 40, 12, 20, 40, 10, 20, 40, -1};

const CabHooks* H() { return CabGetHooks(); }
bool ValidPlayer(int p) { return p == 0 || p == 1; }

void Aim(int player, float* x, float* y) {
  *x = -1, *y = -1;
  H()->irtGetAimPoint(player, x, y, 0);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

void GunAimReset() { memset(&g, 0, sizeof(g)); }

int GunGetAimScreen(int player, float* x, float* y) {
  float ax, ay;
  Aim(player, &ax, &ay);
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (x) *x = float(w) * ax / 8000.0f;
  if (y) *y = float(h) / 10.0f - float(h) * ay / 6000.0f;
  return 0;
}

int GunGetAimPixelsRaw(int player, float* x, float* y) {
  float ax, ay;
  Aim(player, &ax, &ay);
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (x) *x = ax * float(w) / kTrackerW;
  if (y) *y = ay * float(h) / kTrackerH;
  return 0;
}

int GunGetAimPixels(int player, float* x, float* y) {
  float ax, ay;
  Aim(player, &ax, &ay);
  bool off = H()->irtIsAimInvalid(player) || ax == -1 || ay == -1 || ax < 0 || ay < 0 ||
             ax > kTrackerW || ay > kTrackerH;
  if (off) {
    if (x) *x = -1;
    if (y) *y = -1;
    return 0;
  }
  return GunGetAimPixelsRaw(player, x, y);
}

int GunGetAimPortrait(int player, float* x, float* y) {
  float ax, ay;
  Aim(player, &ax, &ay);
  if (x) *x = 0.96f * ax;
  if (y) *y = 2.27667f * ay;
  return 0;
}

int GunIsAimInvalid(int player) { return H()->irtIsAimInvalid(player); }

int GunSetOutputMode(int player, int mode, int channel) {
  if (!ValidPlayer(player) || channel < 0 || channel >= GUN_CHANNELS) return -1;
  GunPlayerState& p = g.player[player];
  p.mode[channel] = mode;
  if (p.held) p.saved[channel] = mode;
  else H()->irtSetGunOutputMode(player, mode, channel);
  return 0;
}
int GunSetOutputPeriod(int player, int period, int channel) {
  return H()->irtSetGunOutputPeriod(player, period, channel), 0;
}
int GunSetOutputParam(int player, int value, int channel) {
  return H()->irtSetGunOutputParam(player, value, channel), 0;
}
int GunIsOutputHeld(int player) { return ValidPlayer(player) ? g.player[player].held : 0; }

int GunPlayOutputPattern(int player, int which) {
  if (which == 0) H()->moModeSetPattern(player, kPattern0);
  else if (which == 1) H()->moModeSetPattern(player, kPattern1);
  return 0;
}

int GunSendW1() { return H()->irtGunsSendW1(), 0; }
int GunGetAimOffset(int player, float* x, float* y) { return H()->irtGetAimOffset(player, x, y), 0; }
int GunSetAimOffset(int player, float x, float y) { return H()->irtSetAimOffset(player, x, y), 0; }

int GunRecalibrateAim(int player) {
  float x = 0, y = 0;
  H()->irtGetRawAimPoint(player, &x, &y);
  if (x == 0 && y == 0) return -1;
  H()->irtUpdateAimOffset(player);
  return 0;
}

int GunSwapGuns() { return H()->irtSwapGuns(), 0; }
int GunSetCameraScan(int flag) { return H()->cmgrSetScanAlways(flag), 0; }
int GunRequestCameraScan() { return H()->cmgrRequestScan(2), 0; }

int GunGetFirmwareVersion(int player) {
  int v = -1;
  return H()->irtGetGunFirmwareVersion(&v, player);
}

int GunGetCameraFirmware(int player) {
  int a, b, c, firmware = -1;
  H()->cmgrGetConnectionStats(player, &a, &b, &c, &firmware);
  return firmware;
}

int GunGetCabinetFirmwareVersion() { return H()->cmgrGetCabinetFirmwareVersion(); }
int GunGetGunInfo(int player, int* out) { return H()->cmgrGetGunInfo(player, out), 0; }
int GunGetLedVisibility(int player, int* out) { return H()->irtGetLedVisibility(player, out), 0; }
int GunGetQuality(int player, int* out) { return H()->irtGetQuality(player, out), 0; }
int GunGetStatusWord(int* out) { return H()->irtGetStatusWord(out), 0; }
int GunGetSpotStatA(int player, float* out) {
  float v = H()->irtGetSpotStatA(player);
  if (out) *out = v;
  return 0;
}
int GunGetSpotStatB(int player, int* out) { return H()->irtGetSpotStatB(player, out), 0; }
int GunGetSpotTable(int player, unsigned char* buffer) {
  if (!buffer) return 0;
  return H()->irtGetSpotTable(player, buffer);
}

int GunSetCamMotion(const float* extents) {
  if (!extents) return -1;
  for (int i = 0; i < 4; i++) g.extents[i] = extents[i];
  return 0;
}
int GunSetCamMotionScale(float scale) {
  g.scale = scale;
  return 0;
}

// Eight telemetry records: both players' connection statistics as items 300..307.
int GunReportStats() {
  struct tm tm;
  char when[32] = "";
  if (SysTimeNow(&tm, 0) >= 0) SysTimeFormat(&tm, when, sizeof(when), "%Y-%m-%d %H:%M:%S");
  int v[GUN_STATS_ITEMS];
  for (int p = 0; p < 2; p++)
    H()->cmgrGetConnectionStats(p, &v[4 * p], &v[4 * p + 1], &v[4 * p + 2], &v[4 * p + 3]);
  for (int k = 0; k < GUN_STATS_ITEMS; k++) {
    uint8_t rec[CAB_TELEMETRY_RECORD] = {};
    PutLe32(rec + 32, uint32_t(GUN_STATS_ITEM0 + k));
    memcpy(rec + 36, when, strnlen(when, 31));
    float f = float(v[k]);
    uint32_t bits;
    memcpy(&bits, &f, 4);
    PutLe32(rec + 68, bits);
    H()->netReqSubmitTelemetry(rec);
  }
  return 0;
}

int GunOutputHoldCheck(int player) {
  if (!ValidPlayer(player)) return 0;
  GunPlayerState& p = g.player[player];
  if (CabIsPlaying(player) != 1 || GameGetCabMode() == CAB_MODE_OPERATOR) {
    p.held = 0;
    return 0;
  }
  float x, y;
  GunGetAimPixels(player, &x, &y);
  if (x == -1 && y == -1) {
    p.offscreen++;
    if (p.offscreen >= GUN_OFFSCREEN_CHECKS && !p.held) {
      for (int c = 0; c < GUN_CHANNELS; c++) {
        p.saved[c] = p.mode[c];
        p.mode[c] = 0;
        H()->irtSetGunOutputMode(player, 0, c);
      }
      p.held = 1;
      p.connection = H()->cmgrGetConnectionValue(player, 0);
    }
    return 0;
  }
  p.offscreen = 0;
  if (!p.held) return 0;
  p.held = 0;
  for (int c = 0; c < GUN_CHANNELS; c++) {
    p.mode[c] = p.saved[c];
    H()->irtSetGunOutputMode(player, p.mode[c], c);
  }
  int now = H()->cmgrGetConnectionValue(player, 0);
  bool odd = (p.connection & 1) || (now & 1);
  if (odd && now != p.connection && ((now - p.connection) % 2 == 0)) return 0;
  return p.mode[0] == 2 ? 1 : 0;
}

// The aim average of the playing players leaves out points off the tracker's field, points with
// a zero coordinate and players whose slot runs a continue countdown (a positive continue word).
void GunCamMotionStep(float motion[3], int freeze, int governsVisible) {
  if (freeze) {
    for (int i = 0; i < 3; i++) motion[i] *= 0.9f;
    return;
  }
  float sx = 0, sy = 0;
  int n = 0;
  for (int p = 0; p < 2; p++) {
    if (CabIsPlaying(p) != 1) continue;
    GamePlayerSlotRec* slot = GamePlayerSlot(p);
    if (slot && slot->continueState > 0) continue;
    float x, y;
    Aim(p, &x, &y);
    if (x <= 0 || y <= 0 || x > kTrackerW || y > kTrackerH) continue;
    sx += x, sy += y, n++;
  }
  if (n > 0) g.average[0] = sx / float(n), g.average[1] = sy / float(n);
  float x = Clamp(g.average[0], 0, kTrackerW), y = Clamp(g.average[1], 0, kTrackerH);
  float eh = g.extents[governsVisible ? 2 : 0], ev = g.extents[governsVisible ? 3 : 1];
  float th = eh * (x / kTrackerW - 0.5f), tv = ev * (0.5f - y / kTrackerH);
  if (g.scale != 0) {
    th = Clamp(th * g.scale, -eh < eh ? -eh : eh, eh < -eh ? -eh : eh);
    tv = Clamp(tv * g.scale, -ev < ev ? -ev : ev, ev < -ev ? -ev : ev);
  }
  g.offset[0] += 0.1f * (th - g.offset[0]);
  g.offset[1] += 0.1f * (tv - g.offset[1]);
  motion[0] = g.offset[0];
  motion[1] = g.offset[1];
}
