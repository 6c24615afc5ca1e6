// Gun aim and the light-gun tracker interface: the game and the menus reach the tracker through
// these (aim points in screen units, gun outputs with a hold that silences a gun aimed off the
// screen, calibration offsets, camera-finder control, versions, a statistics report). The
// tracker itself sits behind CabHooks; with no camera started it gives its idle answers.
#pragma once

enum { GUN_TRACKER_W = 800, GUN_TRACKER_H = 600, GUN_CHANNELS = 3, GUN_OFFSCREEN_CHECKS = 3 };
enum { GUN_STATS_ITEM0 = 300, GUN_STATS_ITEMS = 8 };

int GunGetAimScreen(int player, float* x, float* y);
int GunGetAimPixels(int player, float* x, float* y);
int GunGetAimPixelsRaw(int player, float* x, float* y);
int GunGetAimPortrait(int player, float* x, float* y);
int GunIsAimInvalid(int player);
int GunSetOutputMode(int player, int mode, int channel);
int GunSetOutputPeriod(int player, int period, int channel);
int GunSetOutputParam(int player, int value, int channel);
int GunIsOutputHeld(int player);
int GunPlayOutputPattern(int player, int which);
int GunSendW1();
int GunGetAimOffset(int player, float* x, float* y);
int GunSetAimOffset(int player, float x, float y);
int GunRecalibrateAim(int player);
int GunSwapGuns();
int GunSetCameraScan(int flag);
int GunRequestCameraScan();
int GunGetFirmwareVersion(int player);
int GunGetCameraFirmware(int player);
int GunGetCabinetFirmwareVersion();
int GunGetGunInfo(int player, int* out);
int GunGetLedVisibility(int player, int* out);
int GunGetQuality(int player, int* out);
int GunGetStatusWord(int* out);
int GunGetSpotStatA(int player, float* out);
int GunGetSpotStatB(int player, int* out);
int GunGetSpotTable(int player, unsigned char* buffer);
int GunSetCamMotion(const float* extents);  // four: the plain pair, then the visible-object pair
int GunSetCamMotionScale(float scale);
int GunReportStats();

// The off-screen hold, one check of a player: 1 when the hold ended with channel 0 back in
// repeat mode (and the connection values allow it), else 0.
int GunOutputHoldCheck(int player);
// One camera-motion step on a camera's three motion fields; governsVisible picks the second
// extent pair. The offsets move a tenth of the way to their targets.
void GunCamMotionStep(float motion[3], int freeze, int governsVisible);
void GunAimReset();
