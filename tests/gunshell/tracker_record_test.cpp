// The tracking record without threads: settings, idle answers, refusals, sample bookkeeping,
// extrapolation, quality levels and output payloads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "gunshell/tracker/irt_record.h"
#include "gunshell/tracker/tracker.h"

namespace {

// Writes samples and settings straight into the tracking record on the test's own thread and reads
// them back through the irt_ calls. Frame and Lost both go through IrtRecordAimSample, and the
// queries show what the record made of them. The fixture resets the record around each test and
// installs hooks that capture printed text and count sleeps, since all of this state is shared by
// the whole process. Within a test the order of frames matters, because losses, jumps and
// extrapolation depend on the samples before.
std::string g_printed;
std::atomic<int> g_sleeps{0};
void Capture(const char* text) { g_printed += text; }
// Returns at once, so a polling wait costs no time and leaves only its count.
int CountSleep(int) { return g_sleeps++, 0; }

class IrtRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    g_printed.clear();
    g_sleeps = 0;
    TrkSetPrintSink(Capture);
    TrkSetSleep(CountSleep);
    irt_recordReset();
    irt_statusClear();
  }
  void TearDown() override {
    irt_recordReset();
    TrkSetSleep(nullptr);
    TrkSetPrintSink(nullptr);
  }
  // Scripts a frame's outcome as the aim modes record it.
  static void Frame(int p, float x, float y, int mode = IRT_AIM_MODE_1) {
    IrtRecordAimSample(p, mode, 1, x, y);
  }
  // The zeros are no place on screen: with the seen flag at 0, the raw aim is expected to keep the
  // earlier sample.
  static void Lost(int p) { IrtRecordAimSample(p, IRT_AIM_MODE_1, 0, 0, 0); }
  // The getter hands out the float's bit pattern in an integer; memcpy turns it back without
  // breaking the aliasing rules.
  static float Quality(int p) {
    uint32_t w = 0;
    irt_getQuality(p, &w);
    float q;
    memcpy(&q, &w, sizeof q);
    return q;
  }
};

TEST_F(IrtRecord, SettingsVersionAndLedTables) {
  for (int bad : {9, -1}) {
    g_printed.clear();
    EXPECT_EQ(irt_systemSetCabinetType(bad), -1);
    EXPECT_EQ(g_printed, "irt_systemSetCabinetType error: bad cabinet type " + std::to_string(bad) + "\n");
    EXPECT_EQ(IrtGlobal().cabinetType.load(), 3);
  }
  EXPECT_STREQ(irt_getVersion(), "02.03.00");
  EXPECT_EQ(irt_getLedTable(nullptr), -1);
  struct Case {
    int type, leds;
    double led9x;
  } cases[] = {{0, 10, 804.8}, {3, 10, 788.214}, {5, 12, 480.409}, {6, 12, 483.5}, {8, 10, 1417}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(irt_systemSetCabinetType(c.type), 0);
    const double(*table)[2] = nullptr;
    ASSERT_EQ(irt_getLedTable(&table), 0);
    EXPECT_DOUBLE_EQ(table[9][0], c.led9x);
    // The extra slot gives seen[c.leds] room even for the largest table. Its 77 must survive,
    // which shows that no flag is written past the returned count: for type 3, slot 9 becomes 0
    // and slot 10 stays 77.
    int32_t seen[IRT_MAX_LEDS + 1];
    for (auto& s : seen) s = 77;
    EXPECT_EQ(irt_getLedVisibility(0, seen), c.leds);
    EXPECT_EQ(seen[c.leds - 1], 0);
    EXPECT_EQ(seen[c.leds], 77);
  }
  EXPECT_EQ(irt_setThreadsEnabled(0), 0);
  EXPECT_EQ(irt_setThreadsEnabled(1), 1);
}

TEST_F(IrtRecord, IdleAnswersAndRefusedPlayers) {
  for (int p : {0, 1}) {
    // Starts away from 0, so the zeros expected below must have been written by the call.
    float x = 5, y = 5;
    EXPECT_EQ(irt_getRawAimPoint(p, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(irt_getAimPoint(p, &x, &y, 0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(irt_isAimInvalid(p), 1);
    EXPECT_EQ(Quality(p), 0);
    EXPECT_EQ(irt_getW1Sent(p), 1);
    int ox, oy;
    EXPECT_EQ(irt_getAimOffset(p, &ox, &oy), 0);
    EXPECT_EQ(ox, 490);
    EXPECT_EQ(oy, -20);
  }
  // Outside 0 and 1: refused and nothing written.
  for (int p : {-1, 2, 1000}) {
    SCOPED_TRACE(p);
    float x = 7, y = 7;
    uint32_t w = 7;
    int ix = 7, iy = 7;
    int32_t flags[IRT_MAX_LEDS] = {7};
    uint8_t table[IRT_SPOT_EXPORT_BYTES] = {7};
    EXPECT_EQ(irt_getRawAimPoint(p, &x, &y), -1);
    EXPECT_EQ(irt_getAimPoint(p, &x, &y, 1), -1);
    EXPECT_EQ(irt_getAimPointWait(p, &x, &y), -1);
    EXPECT_EQ(irt_getCentreOffset(p, &x, &y), -1);
    EXPECT_EQ(irt_getAimStep(p, &x), -1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(irt_getQuality(p, &w), -1);
    EXPECT_EQ(irt_getSpotStatB(p, &w), -1);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(irt_getAimOffset(p, &ix, &iy), -1);
    EXPECT_EQ(ix, 7);
    EXPECT_EQ(irt_getLedVisibility(p, flags), -1);
    EXPECT_EQ(flags[0], 7);
    EXPECT_EQ(irt_getSpots(p, table), -1);
    EXPECT_EQ(irt_getGroups(p, table), -1);
    EXPECT_EQ(table[0], 7);
    // This query has no error value: a refused player reads the same as one whose aim is lost.
    EXPECT_EQ(irt_isAimInvalid(p), 1);
    EXPECT_EQ(irt_setAimOffset(p, 1, 1), -1);
    EXPECT_EQ(irt_updateAimOffset(p), -1);
    EXPECT_EQ(irt_setFlip(p, 1), -1);
    EXPECT_EQ(irt_setAimMode(p, 2), -1);
    EXPECT_EQ(irt_setGunOutputMode(p, 1, 0), -1);
    EXPECT_EQ(irt_setGunOutputPeriod(p, 1, 0), -1);
    EXPECT_EQ(irt_setGunOutputParam(p, 1, 0), -1);
    EXPECT_EQ(irt_sendGunOutput(p, 0), -1);
    EXPECT_EQ(irt_getGunInput(p, 0), -1);
    EXPECT_EQ(irt_getGunInputBit0(p), -1);
    EXPECT_EQ(cmgr_get_connection_value(p, 0), -1);
    int info[5] = {7};
    EXPECT_EQ(cmgr_get_gun_info(p, info), -1);
    EXPECT_EQ(info[0], 7);
    EXPECT_EQ(irt_resetGunInfo(p), -1);
    EXPECT_EQ(irt_getSpot(p, 0), nullptr);
  }
  // A channel outside 0 to 2 stores nothing.
  EXPECT_EQ(irt_setGunOutputMode(0, 1, 3), -1);
  EXPECT_EQ(irt_setGunOutputMode(0, 1, -1), -1);
  for (int c = 0; c < IRT_CHANNELS; c++) EXPECT_EQ(IrtPlayer(0)->outputMode[c].load(), 0);
}

TEST_F(IrtRecord, LostFramesAndTheRawAim) {
  Frame(0, 100, 200);
  Frame(0, 110, 200);
  // Losses in a row: the last sample stands through 3, (-1, -1) from the 4th.
  struct Step {
    int lost;
    float x;
  } steps[] = {{1, 110}, {2, 110}, {3, 110}, {4, -1}, {5, -1}};
  int lost = 0;
  // The loss count carries on from row to row, so each row adds a single loss.
  for (const Step& s : steps) {
    while (lost < s.lost) Lost(0), lost++;
    SCOPED_TRACE(s.lost);
    float x, y;
    irt_getRawAimPoint(0, &x, &y);
    EXPECT_EQ(x, s.x);
    // The aim counts as invalid from the first loss, while the raw place stands for two more. A
    // caller can't tell from the place alone that the frame was lost.
    EXPECT_EQ(irt_isAimInvalid(0), 1);
    float step = 9;
    irt_getAimStep(0, &step);
    EXPECT_EQ(step, 0);
  }
  EXPECT_EQ(IrtPlayer(0)->lostFrames.load(), 5);
  Frame(0, 120, 200);
  float x, y;
  irt_getRawAimPoint(0, &x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(irt_isAimInvalid(0), 0);
  EXPECT_EQ(IrtPlayer(0)->lostFrames.load(), 0);
  // The other player's record is untouched; no point at all is never recorded.
  EXPECT_EQ(irt_isAimInvalid(1), 1);
  // The seen flag is 1 here, yet a NaN coordinate makes the frame count as lost and the place
  // stays at 120.
  IrtRecordAimSample(0, IRT_AIM_MODE_1, 1, NAN, 5);
  EXPECT_EQ(irt_isAimInvalid(0), 1);
  irt_getRawAimPoint(0, &x, &y);
  EXPECT_EQ(x, 120);
}

TEST_F(IrtRecord, JumpsAreIgnoredFourTimesInAimModeZeroOnly) {
  Frame(0, 100, 100, IRT_AIM_MODE_0);
  float x, y, step;
  // The kept place stays at 100 through four jumps, so the step reads 400 each time; the fifth
  // jump is believed and moves the place to 500.
  for (int jump = 1; jump <= 5; jump++) {
    Frame(0, 500, 100, IRT_AIM_MODE_0);
    irt_getRawAimPoint(0, &x, &y);
    irt_getAimStep(0, &step);
    EXPECT_EQ(step, 400) << jump;  // measured from the kept place
    EXPECT_EQ(x, jump <= 4 ? 100 : 500) << jump;
  }
  // A short step resets the count.
  Frame(0, 520, 100, IRT_AIM_MODE_0);
  EXPECT_EQ(IrtPlayer(0)->jumpCount.load(), 0);
  // The same jump in aim mode 1 is taken at once.
  Frame(1, 100, 100);
  Frame(1, 500, 100);
  irt_getRawAimPoint(1, &x, &y);
  EXPECT_EQ(x, 500);
}

TEST_F(IrtRecord, ExtrapolationLeadsSlowsTurnsAndStaysOnScreen) {
  struct Case {
    const char* name;
    float pts[4][2];  // oldest first
    float x, y;
  } cases[] = {
      {"constant speed", {{100, 100}, {110, 100}, {120, 100}, {130, 100}}, 145, 100},
      {"slowing", {{100, 100}, {130, 100}, {155, 100}, {165, 100}}, 181.25f, 100},
      {"turn", {{100, 100}, {110, 100}, {120, 100}, {120, 110}}, 120, 110},
      {"off screen", {{700, 100}, {730, 100}, {760, 100}, {790, 100}}, 790, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not per case, so the history has to be emptied here or the last
    // case's points would mix in.
    irt_recordReset();
    for (auto& pt : c.pts) Frame(0, pt[0], pt[1]);
    float x, y;
    ASSERT_EQ(irt_getAimPoint(0, &x, &y, 0), 0);
    // At constant speed the lead is one and a half steps: 130 + 15 = 145. The slowing case leads
    // by 16.25, half of what one and a half of its mean step (65 / 3) would give. After a turn, or
    // when the lead would leave the screen (790 + 45 = 835), the newest sample comes back
    // unchanged rather than clamped to an edge.
    EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
  }
  // Tracked-only samples mixed into the history: the newest sample as it is.
  irt_recordReset();
  // These points move at a steady 10 and would lead to 145; the one tracked-only sample holds the
  // answer at 130.
  for (int i = 0; i < 4; i++) {
    IrtPlayer(0)->trackedOnly = i == 3;
    Frame(0, 100 + 10 * i, 100, IRT_AIM_MODE_0);
  }
  float x, y;
  irt_getAimPoint(0, &x, &y, 1);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(IrtPlayer(0)->aimLost.load(), 1);  // the mark
}

TEST_F(IrtRecord, AimPointWaitPollsAHundredTimesWithoutAFrame) {
  Frame(0, 300, 200);
  float x = 0, y = 0;
  // Running out of polls is no error: the call returns 0 with the last sample, so the result
  // doesn't tell whether a new frame came.
  ASSERT_EQ(irt_getAimPointWait(0, &x, &y), 0);
  EXPECT_EQ(g_sleeps.load(), 100);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
}

TEST_F(IrtRecord, OutputPayloads) {
  struct Case {
    int channel, mode, param, period;
    const char* payload;  // null: nothing is sent
  } cases[] = {
      {0, 1, 24, 100, "010C32"}, {2, 0, 24, 100, "200000"}, {1, 2, 0, 510, "1200FF"},
      {0, 1, 24, 600, "010C12"}, {0, 3, 511, 2, "03FF01"},  {0, 4, 24, 100, nullptr},
      {0, -1, 24, 100, nullptr}, {3, 1, 24, 100, nullptr},
  };
  for (const Case& c : cases) {
    char out[8] = "xxxxxx";
    // The payload is a channel digit, a mode digit, then param and period halved, as two hex
    // digits each: 24 gives 0C and 100 gives 32. Mode 0 sends zeros for both.
    int rc = IrtBuildOutputPayload(c.channel, c.mode, c.param, c.period, out);
    if (c.payload) {
      EXPECT_EQ(rc, 0);
      EXPECT_STREQ(out, c.payload);
    } else {
      EXPECT_EQ(rc, -1);
    }
  }
  // No camera: the setting is stored for the next resend, nothing is sent.
  EXPECT_EQ(irt_setGunOutputPeriod(1, 600, 0), -1);
  // So -1 from a setter can mean that only the sending failed, unlike a bad player or channel,
  // where nothing is stored.
  EXPECT_EQ(IrtPlayer(1)->outputPeriod[0].load(), 600);
  EXPECT_EQ(irt_setGunOutputMode(1, 4, 0), 0);  // a mode that sends nothing
  EXPECT_EQ(IrtPlayer(1)->outputMode[0].load(), 4);
}

TEST_F(IrtRecord, CalibrationTakesTheCentreOffset) {
  IrtPlayerState* r = IrtPlayer(1);
  r->centreOffset.Store(-3.7f, 12.9f);
  ASSERT_EQ(irt_updateAimOffset(1), 0);
  int x, y;
  irt_getAimOffset(1, &x, &y);
  // The stored integers are cut toward zero, so -3.7 gives -3 and not -4; the centre offset itself
  // keeps its fraction.
  EXPECT_EQ(x, -3);
  EXPECT_EQ(y, 12);
  float cx, cy;
  irt_getCentreOffset(1, &cx, &cy);
  EXPECT_FLOAT_EQ(cx, -3.7f);
  // Aim mode 2's frames: the detector's own centre offset goes into the store.
  r->mode2Active = 1;
  r->decideCentreOffset.Store(20.5f, -8.25f);
  ASSERT_EQ(irt_updateAimOffset(1), 0);
  EXPECT_FLOAT_EQ(r->decideOffset.Load().x, 20.5f);
  irt_getAimOffset(1, &x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, -8);
  // A non-finite offset changes nothing.
  r->decideCentreOffset.Store(NAN, 1);
  EXPECT_EQ(irt_updateAimOffset(1), -1);
  irt_getAimOffset(1, &x, &y);
  EXPECT_EQ(x, 20);
  // Player 0 is untouched.
  irt_getAimOffset(0, &x, &y);
  EXPECT_EQ(x, 490);
}

TEST_F(IrtRecord, LogAndPendingWord) {
  // Static, because the callback is a lambda without captures and can't reach an ordinary local.
  // It outlives the test, hence the clear.
  static std::string logged;
  logged.clear();
  EXPECT_EQ(irt_log("before %d", 1), 0);  // no callback: nothing
  irt_setLogCallback([](const char* t) { logged += t; });
  irt_log("frame %d of %s", 7, "p1");
  EXPECT_EQ(logged, "frame 7 of p1");
  std::string longText(3000, 'a');
  logged.clear();
  irt_log("%s", longText.c_str());
  EXPECT_EQ(logged.size(), 1023u);
  // TearDown doesn't remove the callback, so the test does it.
  irt_setLogCallback(nullptr);
  uint32_t word = 0xA1B2C3D4;
  EXPECT_EQ(irt_setPending(&word), 0);
  EXPECT_EQ(IrtGlobal().pending.load(), 0xA1B2C3D4u);
  EXPECT_EQ(irt_setPending(nullptr), -1);
}

}  // namespace
