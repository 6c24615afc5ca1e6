// The library's tables: the volume curve, the name key, track and master volumes, markers and
// the signal ring.
#include "media/kfx_fixture.h"

#include <cmath>

namespace {

using kfxtest::KfxTest;

// Steps outside 0 to 255 are clamped, so -5 gives the value of step 0. Step 0 is 4 and not 0,
// which makes the lowest volume very quiet but not silent.
TEST(KfxCurve, ThirdOfADecibelStepsWithFullVolumeExactlyOne) {
  struct Case {
    int step, curve;
  } cases[] = {{0, 4}, {1, 4}, {128, 501}, {200, 7940}, {201, 8250}, {254, 63069}, {255, 65535},
               {-5, 4}, {300, 65535}};
  for (const Case& c : cases) EXPECT_EQ(kfx_curve(c.step), c.curve) << c.step;
  for (int i = 1; i < 255; i++) {
    double db = 20 * log10(double(kfx_curve(i)) / kfx_curve(i - 1));
    // The entries are whole numbers, too coarse lower down for a tolerance of 0.01 dB: steps 0 and
    // 1 are both 4, which is 0 dB apart.
    if (i > 150) {
      EXPECT_NEAR(db, 1.0 / 3, 0.01) << i;
    }
  }
}

// The keys are fixed values, so any change to the hash shows here. The literal after \x91 is split
// because c, a and f would otherwise be read as more hex digits.
TEST(KfxNameKey, BitForBit) {
  struct Case {
    const char* text;
    uint32_t key;
  } cases[] = {
      {"", 0},
      {"a", 0x60E57921},
      {"A", 0x40455101},
      {"attract_tune", 0x32693128},
      {"tune.wav", 0x70F0DC37},
      {"/q7/ordwyndata/snd/music.txt", 0x7CBE2ECA},
      {"\x91" "caf\xE9", 0x2ACCE2E5},  // bytes above 127 count as negative characters
      {"PLAYLIST", 0x42F246AF},
  };
  for (const Case& c : cases) EXPECT_EQ(kfx_name_key(c.text), c.key) << c.text;
  EXPECT_EQ(kfx_name_key(nullptr), 0u);
}

TEST_F(KfxTest, TrackAndMasterVolumesClampAndGiveTheirGains) {
  // Tracks run from 0 to 15. A bad track number is refused with -1, while a bad volume is clamped
  // and accepted.
  EXPECT_EQ(kfx_set_track_volume(16, 100), -1);
  EXPECT_EQ(kfx_set_track_volume(-1, 100), -1);
  ASSERT_EQ(kfx_set_track_volume(3, 255), 0);
  EXPECT_EQ(g_kfx.tracks[3].gain.load(), 1.0f);
  ASSERT_EQ(kfx_set_track_volume(3, -20), 0);
  EXPECT_EQ(g_kfx.tracks[3].step.load(), 0);
  EXPECT_EQ(g_kfx.tracks[3].gain.load(), 4.0f / 65535.0f);
  kfx_set_track_volume(3, 999);
  EXPECT_EQ(g_kfx.tracks[3].step.load(), 255);
  kfx_set_master_volume(300);
  EXPECT_EQ(kfx_get_master_volume(), 255);
  EXPECT_EQ(g_kfx.masterGain.load(), 1.0f);
  kfx_set_master_volume(-3);
  EXPECT_EQ(kfx_get_master_volume(), 0);
  EXPECT_EQ(kfx_channel_busy(16), -1);
  EXPECT_EQ(kfx_channel_busy(0), 0);
  int a, b, c;
  kfx_get_version(&a, &b, &c);
  // The three parts are packed into one number for a single comparison: 1, 9 and 4 give 10904.
  EXPECT_EQ(a * 10000 + b * 100 + c, 10904);
}

TEST_F(KfxTest, MarkersAreTakenOnceAndNumberedByTheirLow16Bits) {
  EXPECT_EQ(kfx_marker_take(5), 0);
  kfx_marker_set(5);
  // Only the low 16 bits count, so 0x10007 sets marker 7.
  kfx_marker_set(0x10007);
  EXPECT_EQ(kfx_marker_take(5), 1);
  EXPECT_EQ(kfx_marker_take(5), 0);
  EXPECT_EQ(kfx_marker_take(7), 1);
}

TEST_F(KfxTest, TheSignalRingKeeps1024AndDropsTheOldest) {
  int n = -1;
  EXPECT_EQ(kfx_signal_pop(&n), -1);
  for (int i = 1; i <= 1024; i++) kfx_signal_push(i);
  ASSERT_EQ(kfx_signal_pop(&n), 0);
  EXPECT_EQ(n, 1) << "1024 fit";
  // One signal was popped, so 1023 are left and this one fits without a loss.
  kfx_signal_push(1025);
  kfx_signal_push(1026);  // the ring is full again: 2 is dropped
  ASSERT_EQ(kfx_signal_pop(&n), 0);
  EXPECT_EQ(n, 3);
  // The count starts at 1 for the 3 just popped; 3 to 1026 are 1024 signals. The last pop fails
  // and leaves n as it was, so n still holds 1026.
  int count = 1;
  while (kfx_signal_pop(&n) == 0) count++;
  EXPECT_EQ(count, 1024);
  EXPECT_EQ(n, 1026);
}

}  // namespace
