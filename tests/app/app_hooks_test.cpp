// After phase 1 the sound layer's functions stand in the hook tables of the lower layers.
#include <gtest/gtest.h>

#include "app/app.h"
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

}  // namespace
