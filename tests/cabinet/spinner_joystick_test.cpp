// The spinner's direction filter, the joystick's calibration rule and its sources, and the gun
// aim interface over a recording tracker.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audits/audits.h"
#include "audits/aud_counters.h"
#include "cabinet/cab.h"
#include "cabinet/gun_aim.h"
#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "cabinet/joystick.h"
#include "cabinet/spinner.h"
#include "support/testroot.h"

namespace {

// Builds an eight-byte report: the channel's tag in byte 1, its reading in byte 2 for channel 0 or
// byte 3 for channel 1. Readings are cut to 8 bits.
void Spin(int channel, int raw) {
  uint8_t r[8] = {0, uint8_t(channel ? UIOAI_CHANNEL1 : UIOAI_CHANNEL0), 0, 0, 0, 0, 0, 0};
  r[channel ? 3 : 2] = uint8_t(raw);
  UioaiFeed(r, sizeof(r));
}
// Starting from -1 keeps a value that was never written apart from a published 0.
int Published(int channel) {
  int a = -1, b = -1;
  uioai_get(&a, &b);
  return channel ? b : a;
}

TEST(Spinner, AChannelFollowsFromTheSecondStepInOneDirection) {
  struct Step { int raw, published; };
  UioaiReset();
  Spin(0, 5);  // the first reading is compared with 0: one step up
  EXPECT_EQ(UioaiState(0), UIOAI_UP1);
  UioaiReset();
  Spin(0, 11);
  Spin(0, 10);  // a reversal: at rest with the previous value 10
  ASSERT_EQ(UioaiState(0), UIOAI_IDLE);
  // Starts at rest with 10 as the previous reading and nothing published. Going down, 12 only
  // resets, 11 is the first step in the new direction and 10 the second, so the published value
  // stays 13 until 10.
  const std::vector<Step> table = {
      {11, 0},   // one step up publishes nothing
      {12, 12},  // the second follows
      {13, 13},
      {13, 13},  // no change
      {12, 13},  // the first reversed step only resets
      {11, 13},
      {10, 10},  // the third follows
  };
  for (const Step& s : table) {
    Spin(0, s.raw);
    EXPECT_EQ(Published(0), s.published) << s.raw;
  }
  EXPECT_EQ(Published(1), 0);
  // The tag matches no channel, so the 200s must not reach either one, although the length is
  // right.
  uint8_t other[8] = {0, 0x55, 200, 200, 0, 0, 0, 0};
  UioaiFeed(other, 8);  // neither channel
  EXPECT_EQ(Published(0), 10);
  UioaiFeed(other, 5);  // short: dropped and counted
  EXPECT_EQ(UioaiShortReports(), 1);
  // Channel 1 keeps its own state: 3 is its first step up from 0, 4 the second, which publishes.
  Spin(1, 3);
  Spin(1, 4);
  EXPECT_EQ(Published(1), 4);
}

TEST(Spinner, NoDeviceFailsAtOnce) {
  qtest::TempRoot root;
  EXPECT_EQ(uioai_init(), -1);
  // Closing after a failed start is allowed and reports success.
  EXPECT_EQ(uioai_close(), 0);
}

// Low maps to 0, centre to 50 and high to 100, with a straight line on each side and clamping
// beyond the ends. With 100, 900 and 500, a reading of 300 is halfway to the centre and gives 25.
// Low may be greater than high, which turns the axis round. Without a usable centre a single line
// serves: (700 - 100) / 800 gives 75.
TEST(Joystick, TheThreePointRule) {
  struct Case { float l, h, c, v, want; } cases[] = {
      {100, 900, 500, 500, 50},  {100, 900, 500, 900, 100}, {100, 900, 500, 100, 0},
      {100, 900, 500, 300, 25},  {100, 900, 500, 700, 75},  {100, 900, 500, 1000, 100},
      {100, 900, 500, 0, 0},     {900, 100, 500, 100, 100}, {900, 100, 500, 900, 0},
      {900, 100, 500, 700, 25},  {-1, -1, -1, 1234, 50},    // never calibrated
      {100, 900, 100, 300, 25},  // centre on an end: the straight line
      {100, 900, 2000, 700, 75}, // centre outside the range: the straight line
  };
  for (const Case& c : cases) {
    float v = c.v;
    JoystickMapAxis(c.l, c.h, c.c, &v);
    EXPECT_FLOAT_EQ(v, c.want) << c.l << " " << c.h << " " << c.c << " " << c.v;
  }
  // A null value pointer must be tolerated.
  JoystickMapAxis(1, 2, 3, nullptr);
}

TEST(Joystick, PositionsFromTheSpinnerWhileTheBoardIsAbsent) {
  qtest::TempRoot root;
  AudLoadAllData();
  ASSERT_NE(IoConnect(), 0);  // no board under this root
  float* cal = AudCalibration();
  // -1 throughout marks the axes as never calibrated, so x and y read 50 whatever the raw input
  // is.
  for (int i = 0; i < 6; i++) cal[i] = -1;
  float x = 0, y = 0, z = 7;
  JoystickResetRing();
  EXPECT_EQ(JoystickGetPosition(&x, &y, nullptr), 0);
  EXPECT_FLOAT_EQ(x, 50);
  EXPECT_FLOAT_EQ(y, 50);
  // At least one output is required; asking for none is an error. Asking for z alone works and
  // overwrites the 7 with 0.
  EXPECT_EQ(JoystickGetPosition(nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(JoystickGetPosition(nullptr, nullptr, &z), 0);
  EXPECT_FLOAT_EQ(z, 0);
  UioaiReset();
  // Three rising readings per channel, because the direction filter publishes nothing on the first
  // step.
  for (int v : {100, 150, 200}) Spin(0, v);
  for (int v : {10, 20, 30}) Spin(1, v);
  // Low, high and centre for x, then for y. The raw 200 is x's high end, giving 100; 30 lies
  // halfway between 20 and 40, giving 75.
  JoystickSetCalibration(0, 200, 100, 0, 40, 20);
  // Fills the whole ring with the same readings, so no sample from before the spin can affect the
  // result.
  for (int i = 0; i < JOYSTICK_RING; i++) JoystickSampleStep();
  int a = 0, b = 0;
  JoystickReadRaw(&a, &b);
  EXPECT_EQ(a, 200);
  EXPECT_EQ(b, 30);
  JoystickGetPosition(&x, &y, nullptr);
  EXPECT_FLOAT_EQ(x, 100);
  EXPECT_FLOAT_EQ(y, 75);
  // The spinner state is shared by the tests in this program, so it is put back to rest.
  UioaiReset();
}

// A recording tracker: one aim point per player, the output modes sent, telemetry records.
float g_aim[2][2];
// One flag for both players, independent of the aim point in g_aim.
int g_invalid;
std::vector<int> g_modes;  // player, mode, channel
std::vector<std::vector<uint8_t>> g_records;
int Aim(int p, float* x, float* y, int) {
  *x = g_aim[p][0];
  *y = g_aim[p][1];
  return 0;
}
int Invalid(int) { return g_invalid; }
int SetMode(int p, int m, int c) {
  g_modes.insert(g_modes.end(), {p, m, c});
  return 0;
}
// Copies the record's bytes, so the tests can inspect them after the caller's buffer is gone.
int Telemetry(const uint8_t* r) {
  g_records.emplace_back(r, r + CAB_TELEMETRY_RECORD);
  return 0;
}
// Each number names its source: player 1's second value is 12, so a swapped player or field shows
// at once.
int Stats(int p, int* a, int* b, int* c, int* d) {
  *a = 10 * p + 1, *b = 10 * p + 2, *c = 10 * p + 3, *d = 10 * p + 4;
  return 0;
}

class GunAim : public ::testing::Test {
 protected:
  // The hooks go in before CabInit and GunAimReset, and the recordings are cleared last, so
  // anything those two send is not counted by a test.
  void SetUp() override {
    const CabHooks hooks = {.netReqSubmitTelemetry = Telemetry, .irtGetAimPoint = Aim,
                            .irtIsAimInvalid = Invalid, .irtSetGunOutputMode = SetMode,
                            .cmgrGetConnectionStats = Stats};
    CabSetHooks(&hooks);
    CabInit();
    GunAimReset();
    g_invalid = 0;
    g_modes.clear();
    g_records.clear();
  }
  void TearDown() override { CabSetHooks(nullptr); }
};

// The field is 800 by 600 with its edges included; half a pixel beyond either edge is already off
// the screen. Off-screen aim is reported as -1.
TEST_F(GunAim, PixelsScaleInsideTheTrackerFieldOnly) {
  struct Case { float ax, ay; bool on; } cases[] = {
      {800, 600, true}, {800.5f, 600, false}, {0, 0, true}, {-1, 300, false}, {400, 600.1f, false}};
  for (const Case& c : cases) {
    g_aim[0][0] = c.ax, g_aim[0][1] = c.ay;
    float x = 0, y = 0;
    GunGetAimPixels(0, &x, &y);
    if (c.on) EXPECT_NE(x, -1) << c.ax;
    else EXPECT_EQ(x, -1) << c.ax;
  }
  g_aim[0][0] = 400, g_aim[0][1] = 300;
  g_invalid = 1;
  float x = 0;
  GunGetAimPixels(0, &x, nullptr);
  EXPECT_EQ(x, -1);
  // The portrait call still answers with the invalid flag set, where the pixel call gives -1.
  GunGetAimPortrait(0, &x, nullptr);
  EXPECT_FLOAT_EQ(x, 384);
}

TEST_F(GunAim, AGunOffTheScreenIsHeldAtTheThirdCheck) {
  CabGetStation(0)->state |= CAB_SLOT_PLAYING;
  // These modes are what the hold must save and later restore; the calls they make are cleared
  // before the checks begin.
  GunSetOutputMode(0, 2, 0);
  GunSetOutputMode(0, 1, 2);
  g_modes.clear();
  g_aim[0][0] = -1, g_aim[0][1] = -1;
  EXPECT_EQ(GunOutputHoldCheck(0), 0);
  EXPECT_EQ(GunOutputHoldCheck(0), 0);
  EXPECT_TRUE(g_modes.empty());  // two checks keep the outputs
  GunOutputHoldCheck(0);
  EXPECT_EQ(GunIsOutputHeld(0), 1);
  // The hold switches all three channels of player 0 to mode 0, recorded as player, mode, channel.
  EXPECT_EQ(g_modes, (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 2}));
  g_modes.clear();
  GunSetOutputMode(0, 1, 1);  // while held only the saved mode changes
  EXPECT_TRUE(g_modes.empty());
  g_aim[0][0] = 400, g_aim[0][1] = 300;
  EXPECT_EQ(GunOutputHoldCheck(0), 1);  // channel 0 back in repeat
  // The restore uses the saved modes, including the one changed during the hold: channel 0 gets 2,
  // channel 1 gets 1 and channel 2 gets 1.
  EXPECT_EQ(g_modes, (std::vector<int>{0, 2, 0, 0, 1, 1, 0, 1, 2}));
  // A station that is no longer playing loses its hold at the next check, without waiting for a
  // count.
  CabGetStation(0)->state = 0;
  GunOutputHoldCheck(0);
  EXPECT_EQ(GunIsOutputHeld(0), 0);
}

TEST_F(GunAim, StatisticsGoOutAsEightTelemetryRecords) {
  GunReportStats();
  ASSERT_EQ(g_records.size(), 8u);
  // Four values for player 0 followed by four for player 1, in the order the records go out.
  const float want[8] = {1, 2, 3, 4, 11, 12, 13, 14};
  for (int k = 0; k < 8; k++) {
    const std::vector<uint8_t>& r = g_records[size_t(k)];
    // The record's number is 16 bits, low byte first, and runs from 300 to 307.
    EXPECT_EQ(r[32] | r[33] << 8, 300 + k);
    float v;
    // Copied bytewise, since the float at offset 68 of a byte buffer cannot be read through a
    // float pointer.
    memcpy(&v, r.data() + 68, 4);
    EXPECT_FLOAT_EQ(v, want[k]);
    EXPECT_EQ(r[36 + 4], '-');  // "%Y-%m-%d ..."
  }
}

// With no hooks set, the aim reads as off the screen and invalid, and the camera calls fail with
// -1, but asking for the spot table still returns 0.
TEST(GunAimIdle, TheIdleTrackerAnswers) {
  CabSetHooks(nullptr);
  float x = 0, y = 0;
  GunGetAimPixels(1, &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(GunIsAimInvalid(0), 1);
  EXPECT_EQ(GunGetCameraFirmware(0), -1);
  EXPECT_EQ(GunRecalibrateAim(0), -1);
  uint8_t table[CAB_SPOT_TABLE];
  EXPECT_EQ(GunGetSpotTable(0, table), 0);
}

}  // namespace
