// After phase 1 the sound layer's functions stand in the hook tables of the lower layers.
#include <gtest/gtest.h>

#include "app/app.h"
#include "cabinet/inp.h"
#include "gunshell/tracker/irt_record.h"
#include "gunshell/tracker/tracker.h"
#include "cmdlang/resp.h"
#include "media/media.h"
#include "objects/obj.h"

namespace {

TEST(AppHooks, TheSoundLayerIsInstalled) {
  respSetHooks(nullptr);
  ObjSetHooks(nullptr);
  const ObjHooks* before = ObjGetHooks();
  auto leastPlayVol = before->sndPlayVol;
  auto leastAtObject = before->sndPlayAtObject;
  AppInstallHooks();
  const RespHooks* r = respGetHooks();
  EXPECT_EQ(r->sndPlayNum, SndPlayNum);
  EXPECT_EQ(r->sndPlayNumVol, SndPlayNumVol);
  EXPECT_EQ(r->sndLoadBank, SndLoadBank);
  EXPECT_EQ(r->sndUnloadBank, SndUnloadBank);
  EXPECT_EQ(r->sndSetVolume, SndSetVolume);
  EXPECT_NE(ObjGetHooks()->sndPlayVol, leastPlayVol);
  EXPECT_NE(ObjGetHooks()->sndPlayAtObject, leastAtObject);
  // The command word reaches the layer: its volume setting lands in the sound layer's level.
  int lo = 0, hi = 255;
  SndVolumeLimits(&lo, &hi, 1);
  respExecString("sound(-v 77)");
  EXPECT_EQ(SndGetVolume(), 77);
  respSetHooks(nullptr);
  ObjSetHooks(nullptr);
}

// The cabinet's gun layer asks the tracker, which nothing has started: its own idle answers.
TEST(AppHooks, TheTrackerAnswersTheGunLayer) {
  irt_recordReset();
  AppInstallTrackerHooks();
  const CabHooks* h = CabGetHooks();
  float x = -5, y = -5;
  EXPECT_EQ(h->irtGetAimPoint(0, &x, &y, 0), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(h->irtIsAimInvalid(1), 1);
  int q = 7;
  EXPECT_EQ(h->irtGetQuality(0, &q), 0);
  EXPECT_EQ(q, 0);
  // The firmware version comes back through the member's out.
  irt_setGunFirmwareVersion(0x21, 1);
  int version = 0;
  EXPECT_EQ(h->irtGetGunFirmwareVersion(&version, 1), 0);
  EXPECT_EQ(version, 0x21);
  // Offsets as floats, kept whole.
  EXPECT_EQ(h->irtSetAimOffset(1, 12.7f, -3.2f), 0);
  EXPECT_EQ(h->irtGetAimOffset(1, &x, &y), 0);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -3);
  int seen[IRT_MAX_LEDS];
  EXPECT_EQ(h->irtGetLedVisibility(0, seen), 10);
  uint8_t table[CAB_SPOT_TABLE];
  EXPECT_EQ(h->irtGetSpotTable(0, table), 0);
  // A third player is refused with nothing written.
  version = 9;
  EXPECT_EQ(h->irtGetGunFirmwareVersion(&version, 2), -1);
  EXPECT_EQ(version, 9);
  EXPECT_EQ(h->irtGetAimPoint(2, &x, &y, 0), -1);
  EXPECT_EQ(h->cmgrGetConnectionValue(2, 0), -1);
  int info[5] = {4};
  EXPECT_EQ(h->cmgrGetGunInfo(0, info), -1);  // no camera
  CabSetHooks(nullptr);
  irt_recordReset();
}

}  // namespace
