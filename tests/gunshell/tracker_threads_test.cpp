// The tracker end to end: simulated cameras, the manager's readers and the tracking threads, with
// the aim step scripted so that only the threads' own bookkeeping is under test.
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gunshell/tracker/irt_record.h"
#include "tracker_fixture.h"

namespace trktest {
namespace {

// Each frame lands one sample further right; every 5th frame sees nothing.
void ScriptedFrame(int p) {
  IrtPlayerState* r = IrtPlayer(p);
  int n = r->frameCounter.load();
  IrtRecordAimSample(p, IRT_AIM_MODE_1, n % 5 != 4, float(n), 100);
  r->frameCounter++;
}

// The commands in a camera's input, split as the camera reads them ("W5...", "W1").
std::vector<std::string> SplitCommands(const std::string& bytes, std::string* rest) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    size_t w = bytes.find('W', i);
    if (w == std::string::npos) break;
    size_t z = bytes.find('z', w);
    if (z == std::string::npos || z + 3 > bytes.size()) {
      *rest = bytes.substr(w);
      return out;
    }
    out.push_back(bytes.substr(w, z - w));
    i = z + 3;
  }
  rest->clear();
  return out;
}

class IrtThreads : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    IrtSetAimFrame(ScriptedFrame);
  }
  void TearDown() override {
    irt_systemStop();
    IrtSetAimFrame(nullptr);
    CameraFixture::TearDown();
  }
  void SendFrame(GunCamSim* cam) {
    GunCamImage img;
    GunCamDrawSpot(&img, 320, 240, 2);
    GunCamSend(cam, GunCamPacket('X', GunCamXBody(GunCamBlobs(img), GUNCAM_KIND_FAST, nullptr)));
  }
  // Every command the camera has taken so far.
  std::vector<std::string> Commands(GunCamSim* cam) {
    pending_ += GunCamTakeCommands(cam);
    auto got = SplitCommands(pending_, &pending_);
    all_.insert(all_.end(), got.begin(), got.end());
    return all_;
  }
  static int Count(const std::vector<std::string>& v, const std::string& c) {
    int n = 0;
    for (auto& s : v) n += s == c;
    return n;
  }
  std::string pending_;
  std::vector<std::string> all_;
};

TEST_F(IrtThreads, FramesBecomeSamplesAndASilenceBringsW1Again) {
  GunCamSim* cam = Plug(0, GUNCAM_KIND_FAST, "SER0");
  ASSERT_EQ(irt_systemStart(), 1);
  ASSERT_TRUE(Ready(cam));
  IrtPlayerState* r = IrtPlayer(0);
  // The camera's type is read once it is known.
  int info[4] = {};
  GunCamSend(cam, GunCamPacket('Y', GunCamYBody(info, 0, 0x21, 2)));
  // The connection itself changes the camera's frame counter (none, then 0): one frame.
  ASSERT_TRUE(WaitFor([&] { return r->frameCounter.load() == 1; }));
  for (int i = 2; i <= 4; i++) {
    SendFrame(cam);
    ASSERT_TRUE(WaitFor([&] { return r->frameCounter.load() == i; })) << i;
  }
  float x, y;
  irt_getRawAimPoint(0, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(irt_isAimInvalid(0), 0);
  ASSERT_TRUE(WaitFor([&] { return r->cameraType.load() == 2; }));
  EXPECT_EQ(irt_getGunFirmwareVersion(0), 0x21);
  // The fifth frame sees nothing.
  SendFrame(cam);
  ASSERT_TRUE(WaitFor([&] { return r->frameCounter.load() == 5; }));
  EXPECT_EQ(irt_isAimInvalid(0), 1);
  irt_getRawAimPoint(0, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(Count(Commands(cam), "W1"), 0);  // no silence yet

  // A second of silence: W1 is due and the 'Z' check is forgotten.
  uint8_t z[32] = {};
  GunCamSend(cam, GunCamPacket('Z', GunCamZBody(z, z)));
  ASSERT_TRUE(WaitFor([] { return irt_getZReportMatch(0) == 1; }));
  ASSERT_TRUE(WaitFor([] { return irt_getW1Sent(0) == 0; }));
  EXPECT_EQ(irt_getZReportMatch(0), 0);
  SendFrame(cam);
  ASSERT_TRUE(WaitFor([&] { return Count(Commands(cam), "W1") == 1; }));
  EXPECT_EQ(irt_getW1Sent(0), 1);
  // Player 1 has no camera: its thread only ticks.
  EXPECT_EQ(IrtPlayer(1)->frameCounter.load(), 0);
  EXPECT_EQ(irt_isAimInvalid(1), 1);
}

TEST_F(IrtThreads, ThreeThreadsSendWholePayloads) {
  GunCamSim* cam = Plug(0, GUNCAM_KIND_FAST, "SER0");
  ASSERT_EQ(irt_systemStart(), 1);
  ASSERT_TRUE(Ready(cam));
  ASSERT_EQ(irt_setGunOutputMode(0, 1, 0), 0);
  ASSERT_EQ(irt_setGunOutputMode(0, 2, 1), 0);
  GunCamImage img;
  GunCamDrawSpot(&img, 100, 100, 2);
  GunCamSetImage(cam, img);
  GunCamStream(cam, 1);
  // The host changes channel 0's param, the pattern thread plays steps and the tracking thread
  // resends channels 0 and 1 every 900 frames, all at once. Channel 1 is set once: more of its
  // payloads are resends.
  static const int kSteps[] = {40, 60, 0, 80, 20, 0, -1};  // the fake clock stands still
  std::atomic<int> done{0};
  std::thread host([&] {
    for (int i = 0; !done.load(); i++) {
      irt_setGunOutputParam(0, i % 2 ? 24 : 48, 0);
      if (i % 8 == 0) mo_mode_set_pattern(0, kSteps);
      SleepMs(2);
    }
  });
  IrtPlayerState* r = IrtPlayer(0);
  bool resent = WaitFor(
      [&] {
        auto c = Commands(cam);
        return r->frameCounter.load() >= 900 && Count(c, "W5120C32") >= 2 && Count(c, "W5311E14") >= 1;
      },
      120);
  done = 1;
  host.join();
  GunCamStream(cam, 0);
  EXPECT_TRUE(resent);
  // Whole payloads only: the host's two, the resends' (channel 1 at param 24, period 100), the
  // pattern's steps.
  const std::set<std::string> valid = {"W5010C32", "W5011832", "W5120C32", "W5311E14",
                                       "W5310A28"};
  auto all = Commands(cam);
  int w5 = 0;
  for (auto& c : all) {
    if (c.rfind("W5", 0) != 0) continue;
    w5++;
    EXPECT_TRUE(valid.count(c)) << c;
  }
  EXPECT_GT(w5, 10);
  EXPECT_GE(Count(all, "W5120C32"), 2);  // the setter's and a resend
}

TEST_F(IrtThreads, StopEndsTheThreadsAndAStartWhileRunningChangesNothing) {
  ASSERT_EQ(irt_systemStart(), 1);
  EXPECT_EQ(irt_systemStart(), 1);
  EXPECT_EQ(IrtGlobal().stop.load(), 0);
  EXPECT_EQ(irt_systemStop(), 0);
  EXPECT_EQ(IrtGlobal().stop.load(), 1);
  EXPECT_EQ(irt_systemStop(), 0);
  // Without threads the tracker still answers its queries.
  irt_setThreadsEnabled(0);
  ASSERT_EQ(irt_systemStart(), 1);
  float x = 5, y = 5;
  irt_getAimPoint(0, &x, &y, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(irt_isAimInvalid(0), 1);
  irt_systemStop();
  irt_setThreadsEnabled(1);
}

}  // namespace
}  // namespace trktest

namespace trktest {
namespace {

const int kClasses10[10] = {1, 1, 1, 2, 2, 3, 3, 1, 3, 3};
constexpr double kViewScale = 0.45;  // the bar stays in view for aims across the screen
constexpr double kSpotStep = 8, kSpotRadius = 1.7;

// The simulated camera renders the cabinet's bar for a scripted aim; the tracking thread's own
// aim modes find it again.
std::string DebugGroups() {
  IrtSavedGroup g[64];
  int n = IrtGetSavedGroups(0, g, 64);
  std::string out = " groups:";
  for (int i = 0; i < n; i++)
    out += " [" + std::to_string(g[i].ledId) + " " + std::to_string(g[i].spotCount) + " " +
           std::to_string(int(g[i].x)) + "," + std::to_string(int(g[i].y)) + "]";
  return out;
}

class IrtThreadsAim : public CameraFixture {
 protected:
  void TearDown() override {
    irt_systemStop();
    CameraFixture::TearDown();
  }
  static void Show(GunCamSim* cam, double tx, double ty) {
    double G[9];
    GunCamAimView(tx, ty, 400, 300, kViewScale, G);
    GunCamImage img;
    GunCamRenderBar(&img, {IrtLedTable(3), kClasses10, 10, kSpotStep, kSpotRadius}, G);
    GunCamSetImage(cam, img);
  }
};

TEST_F(IrtThreadsAim, EachAimModeFindsTheScriptedAim) {
  GunCamSim* cam = Plug(0, GUNCAM_KIND_FAST, "SER0");
  ASSERT_EQ(irt_systemStart(), 1);
  ASSERT_TRUE(Ready(cam));
  ASSERT_EQ(irt_setAimOffset(0, 0, 0), 0);
  GunCamStream(cam, 5);
  struct Case {
    int mode;
    float tolerance;
  } cases[] = {{1, 1}, {0, 1}, {2, 1}};  // the simulator's blobs centre within a tenth of a pixel
  const float aims[][2] = {{200, 150}, {600, 450}, {400, 300}};
  IrtPlayerState* r = IrtPlayer(0);
  for (const Case& c : cases) {
    ASSERT_EQ(irt_setAimMode(0, c.mode), 0);
    for (auto& aim : aims) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " aim " << aim[0] << "," << aim[1]);
      Show(cam, aim[0], aim[1]);
      int from = r->frameCounter.load();
      ASSERT_TRUE(WaitFor([&] { return r->frameCounter.load() > from + 3; }));
      float x = -1, y = -1;
      ASSERT_TRUE(WaitFor([&] {
        irt_getRawAimPoint(0, &x, &y);
        return std::fabs(x - aim[0]) < c.tolerance && std::fabs(y - aim[1]) < c.tolerance;
      }, 5)) << x << "," << y << DebugGroups();
      EXPECT_EQ(irt_isAimInvalid(0), 0);
      EXPECT_EQ(StatusBit(IRT_ST_P1_NO_LIGHTS), false);
      uint32_t q = 0;
      irt_getQuality(0, &q);
      float quality;
      memcpy(&quality, &q, sizeof quality);
      EXPECT_GT(quality, 0);
    }
  }
  // The bar out of sight: the frames are lost and the fault is raised.
  GunCamSetImage(cam, GunCamImage());
  ASSERT_TRUE(WaitFor([] { return irt_isAimInvalid(0) == 1 && StatusBit(IRT_ST_P1_NO_LIGHTS); }));
  GunCamStream(cam, 0);
}

}  // namespace
}  // namespace trktest
