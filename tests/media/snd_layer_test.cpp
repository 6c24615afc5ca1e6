// The game's sound layer: the volume and its range, aliases, banks by name, distance gains and
// the sounds played at points and objects.
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "core/cryptstream.h"
#include "core/sys.h"
#include "media/kfx_fixture.h"
#include "media/media.h"
#include "objects/obj.h"

namespace {

using kfxtest::Capture;
using kfxtest::Ramp;
using kfxtest::WavBytes;

// Each test gets its own root with an alias file and two banks that share one short wave file.
// SetUp starts the sound layer but loads no bank, so a test that wants "coinpl" loads "bank"
// first.
class SndLayer : public testing::Test {
 protected:
  void SetUp() override {
    const kfx_sys_hooks hooks = {.log = Capture::Log, .clockMs = Capture::Clock};
    kfx_set_sys_hooks(&hooks);
    kfxdrvr_set_thread(0);
    Capture::ms = 0;
    // This state is shared by the whole process; emptying it keeps a folder left by an earlier
    // test out of this SndInit.
    memset(SysGetState()->sndDir, 0, sizeof(SysGetState()->sndDir));
    root.make("q7/ordwyndata/econf/x");
    // An alias value is a playlist name with an optional volume after the dot. The three lines
    // cover a normal volume, no volume and one above 255.
    std::string aliases = "Coin=coinpl.200\nBare=coinpl\nLoud=coinpl.999\n";
    ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/sounds.txt", aliases.data(), int(aliases.size())), 0);
    root.write("q7/ordwyndata/snd/c.wav", WavBytes(Ramp(500, 0, 1)));
    root.write("q7/ordwyndata/snd/bank.txt",
               "PLAYLIST 1,'coinpl',128,0xFFFF\nSETVOL 0,255,0\nPLAY 0,'c.wav',0\nEND\n");
    root.write("q7/ordwyndata/snd/other.txt", "PLAYLIST 2,'other',128,0xFFFF\nPLAY 0,'c.wav',0\nEND\n");
    ASSERT_EQ(SndInit(), 0);
    ObjWorldReset(0);
  }
  void TearDown() override {
    SndShutdown();
    ObjWorldReset(0);
    kfxdrvr_set_thread(1);
    kfx_set_sys_hooks(nullptr);
  }
  // The volume of the newest running player of that playlist, -1 when none runs it.
  int PlayerVolume(const char* name) {

    // Players are told apart by start time alone, and on a tie the later slot wins because of >=.
    // Tests therefore move Capture::ms on before each play whose volume they read.
    int v = -1;
    double newest = -1;
    for (const kfx_player& p : g_kfx.players)
      if (p.playlist && strcmp(p.playlist->name, name) == 0 && p.startMs >= newest) {
        newest = p.startMs;
        v = p.volume;
      }
    return v;
  }
  qtest::TempRoot root;
};

TEST_F(SndLayer, TheVolumeStaysInItsRangeAndScalesTheMaster) {
  EXPECT_EQ(SndGetVolume(), 0);
  int lo = 50, hi = 200;
  // The last argument picks the direction: 1 sets the limits from the two values, 0 writes the
  // current limits into them.
  SndVolumeLimits(&lo, &hi, 1);
  EXPECT_EQ(SndSetVolume(20), 50);
  EXPECT_EQ(SndSetVolume(250), 200);
  EXPECT_EQ(SndGetVolume(), 200);
  EXPECT_EQ(kfx_get_master_volume(), 200);
  // Limits outside 0 to 255 are cut to that range, which the read back below shows.
  lo = -5;
  hi = 300;
  SndVolumeLimits(&lo, &hi, 1);
  SndVolumeLimits(&lo, &hi, 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  SndSetMasterScale(0.5f);
  EXPECT_EQ(SndSetVolume(255), 255);
  // 255 * 0.5 is 127.5, cut to 127. The scale touches only the master volume; SndSetVolume still
  // answers 255.
  EXPECT_EQ(kfx_get_master_volume(), 127);
  SndSetMasterScale(2.0f);
  SndSetVolume(100);
  EXPECT_EQ(kfx_get_master_volume(), 100) << "a scale above 1 gives 1";
  SndSetMasterScale(-0.5f);
  SndSetVolume(100);
  EXPECT_EQ(kfx_get_master_volume(), 100);
  SndMute();
  EXPECT_EQ(SndGetVolume(), 0);
  EXPECT_EQ(kfx_get_master_volume(), 0);
}

// Between 10 and 390 units the expected gains fit log10(1 + (390 - d) / 40): at 200 that is
// log10(5.75), at 390 log10(1), which is 0. Just past 10 it is log10(10.5), about 1.021, so the
// curve starts slightly above the flat gain of 1.
TEST(SndDistance, GainTable) {
  struct Case {
    float d, gain;
  } cases[] = {{0, 1}, {5, 1}, {10, 1}, {200, log10f(5.75f)}, {389, log10f(1.025f)}, {390, 0},
               {395, 0}, {400, 0}, {401, 0}, {1e9f, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SndDistanceGain(c.d), c.gain) << c.d;
  EXPECT_NEAR(SndDistanceGain(10.001f), 1.0212f, 0.0001f) << "the bump just past 10 units";
}

TEST_F(SndLayer, AliasesNumbersAndNames) {
  ASSERT_EQ(SndLoadBank("bank"), 0);
  EXPECT_EQ(SndPlay("Coin"), 0);
  EXPECT_EQ(PlayerVolume("coinpl"), 200);
  Capture::ms = 1;
  SndPlay("Bare");
  EXPECT_EQ(PlayerVolume("coinpl"), 255) << "no volume in the alias: full";
  Capture::ms = 2;
  SndPlay("Loud");
  // The alias asks for 999, which is held to 255.
  EXPECT_EQ(PlayerVolume("coinpl"), 255);
  EXPECT_EQ(SndPlay("Nothing"), -1);
  // SndPlayNumVol answers with the volume after clamping, while SndPlayNum answers 0 for success.
  EXPECT_EQ(SndPlayNumVol(1, 300), 255);
  EXPECT_EQ(SndPlayNumVol(1, -4), 0);
  EXPECT_EQ(SndPlayNum(1), 0);
  EXPECT_EQ(SndPlayVol("coinpl", 99), 0);
  EXPECT_EQ(SndIsPlaying("coinpl"), 1);
  EXPECT_EQ(SndIsPlaying("nope"), -1);
  EXPECT_EQ(SndSetVolumeByName("coinpl", 10, 0), 1);
  EXPECT_EQ(SndSetVolumeByName("nope", 10, 0), -1);
  // The text acts as a bit mask of tracks: 3 is bits 0 and 1, so tracks 0 and 1 both take 40.
  EXPECT_EQ(SndSetTracksVolume("3", 40, 0), 0);
  EXPECT_EQ(g_kfx.tracks[0].step.load(), 40);
  EXPECT_EQ(g_kfx.tracks[1].step.load(), 40);
  SndStopAll();
  // A known playlist that is not running gives 0; an unknown name gives -1, as above.
  EXPECT_EQ(SndIsPlaying("coinpl"), 0);
  char text[16];
  EXPECT_EQ(SndGetVersionText(1, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "1.9.4");
  EXPECT_EQ(SndGetVersionText(0, text, sizeof(text)), -1);
}

// SndLoadBank answers 0 for a fresh load, 1 for a bank already loaded and -1 for a missing file or
// a name that is not plain.
TEST_F(SndLayer, BanksByPlainName) {
  EXPECT_EQ(SndLoadBank("bank"), 0);
  EXPECT_EQ(SndLoadBank("BANK"), 1) << "names match without case";
  EXPECT_EQ(SndLoadBank("missing"), -1);
  for (const char* bad : {"../bank", "snd/bank", "a\\b", ""}) EXPECT_EQ(SndLoadBank(bad), -1) << bad;
  EXPECT_EQ(SndLoadBank(nullptr), -1);
  EXPECT_EQ(SndLoadBank("other"), 0);
  ASSERT_NE(SndFindBank("oth*"), nullptr);
  EXPECT_STREQ(kfx_bank_name(SndFindBank("oth*")), "other");
  // The list is appended to the text already in the buffer, so the buffer must hold a terminated
  // string beforehand.
  char list[128] = "head\n";
  EXPECT_EQ(SndListBanks(list, sizeof(list)), 0);
  EXPECT_STREQ(list, "head\nsound banks loaded:\nbank\nother\n");
  EXPECT_EQ(SndListBanks(nullptr, 10), 1);
  EXPECT_EQ(SndListBanks(list, 0), 1);
  // Reloaded from the folder under their names.
  root.write("q7/ordwyndata/snd/bank.txt", "PLAYLIST 5,'five',128,1\nEND\n");
  EXPECT_EQ(SndReloadBanks(), 0);
  ASSERT_NE(SndFindBank("bank"), nullptr);
  EXPECT_EQ(SndFindBank("bank")->playlists.items[0].number, 5);
  EXPECT_EQ(SndUnloadBank("none"), 1);
  EXPECT_EQ(SndUnloadBank("../other"), 1);
  EXPECT_EQ(SndUnloadBank("other"), 0);
  EXPECT_EQ(SndFindBank("other"), nullptr);
  // "other" is already unloaded, so "bank" is the one left to reload, and its missing file makes
  // the whole reload answer -1.
  unlink((root.path() + "/q7/ordwyndata/snd/bank.txt").c_str());
  EXPECT_EQ(SndReloadBanks(), -1);
}

TEST_F(SndLayer, SoundsAtPointsAndObjectsByTheFirstCamera) {
  ASSERT_EQ(SndLoadBank("bank"), 0);
  Obj* thing = nullptr;
  ASSERT_EQ(ObjAlloc(&thing, OBJ_DISP, sizeof(ObjDisp), OBJA_ROOT | OBJA_KIDS), 0);
  const float far[3] = {0, 0, 700};
  EXPECT_EQ(SndPlayAtPoint("coinpl", far), -1) << "no camera";
  EXPECT_EQ(SndPlayAtObject("coinpl", thing->oid), 0) << "no camera: nothing plays";
  EXPECT_EQ(PlayerVolume("coinpl"), -1);
  EXPECT_EQ(SndPlayAt("Coin", thing, 0), -1) << "no camera: nothing plays";
  EXPECT_EQ(PlayerVolume("coinpl"), -1);
  Obj* cam = nullptr;
  ASSERT_EQ(ObjAlloc(&cam, OBJ_CAM, sizeof(ObjCam), OBJA_ROOT | OBJA_KIDS), 0);
  // The camera stands at z 200 and the object at the origin, 200 units apart. The far point at z
  // 700 is 500 units away, the near one at z 195 only 5.
  reinterpret_cast<ObjCam*>(cam)->position[2] = 200;
  EXPECT_EQ(SndPlayAtObject("coinpl", 999999), -1);
  EXPECT_EQ(SndPlayAtObject("coinpl", thing->oid), 0);
  EXPECT_EQ(PlayerVolume("coinpl"), int(log10f(5.75f) * 255.0f));
  Capture::ms = 1;
  const float near[3] = {0, 0, 195};
  EXPECT_EQ(SndPlayAtPoint("coinpl", near), 0);
  EXPECT_EQ(PlayerVolume("coinpl"), 255);
  Capture::ms = 2;
  EXPECT_EQ(SndPlayAtPoint("coinpl", far), 0);
  // Out of range the sound still starts, with volume 0, so a player is found rather than -1.
  EXPECT_EQ(PlayerVolume("coinpl"), 0) << "beyond 400 units";
  Capture::ms = 3;
  EXPECT_EQ(SndPlayAt("Coin", nullptr, thing->oid), 0);
  // The alias volume is scaled by the distance gain: 200 * 0.7597 is 151.9, cut to 151.
  EXPECT_EQ(PlayerVolume("coinpl"), int(200.0f * log10f(5.75f)));
  EXPECT_EQ(SndPlayAt("Coin", nullptr, 999999), -1);
}

}  // namespace
