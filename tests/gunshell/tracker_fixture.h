// The camera manager against simulated cameras: a sysfs fixture and pseudo-terminals under a
// temporary root, a fake clock the test moves, short sleeps and the tracker's console captured.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/thread.h"
#include "core/root.h"
#include "gun_cam_sim.h"
#include "gunshell/tracker/tracker.h"
#include "support/testroot.h"

namespace trktest {

inline std::atomic<int64_t> g_clockUs{int64_t(1700000000) * 1000000};
inline std::mutex g_printLock;
inline std::string g_printed;

inline int64_t FakeClock() { return g_clockUs.load(); }
// The manager's 2 s cycle and 1 s pauses pass in a few milliseconds.
inline int FastSleep(int ms) { return SleepMs(ms >= 100 ? 2 : ms); }
inline void Capture(const char* text) {
  std::lock_guard<std::mutex> g(g_printLock);
  g_printed += text;
}
inline std::string Printed() {
  std::lock_guard<std::mutex> g(g_printLock);
  return g_printed;
}
inline void AdvanceMs(int64_t ms) { g_clockUs += ms * 1000; }

inline bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(g_printLock);
      g_printed.clear();
    }
    TrkSetClock(FakeClock);
    TrkSetSleep(FastSleep);
    TrkSetPrintSink(Capture);
    sys_ = root_.path() + "/sys";
    SysSetSysfsRoot(sys_.c_str());
    irt_statusClear();
    irt_recordReset();
    guninfo_clear();
  }
  void TearDown() override {
    mo_mode_stop();
    cmgr_quit();
    for (auto& c : cams_)
      if (c) GunCamUnplug(c.get());
    SysSetSysfsRoot(nullptr);
    TrkSetPrintSink(nullptr);
    TrkSetSleep(nullptr);
    TrkSetClock(nullptr);
    irt_statusClear();
    guninfo_clear();
  }
  // Camera n of the kind, found under the distributor's and product's names.
  GunCamSim* Plug(int n, int kind, const char* serial, const char* maker = "Dunmere, Inc. (IR)",
                  const char* product = "Lumeno IR camera") {
    EXPECT_EQ(GunCamSysfs(sys_, n, maker, product, serial), 0);
    cams_[n] = std::make_unique<GunCamSim>();
    EXPECT_EQ(GunCamOpen(cams_[n].get(), root_.path().c_str(), n, kind), 0);
    return cams_[n].get();
  }
  void Unplug(int n) {
    GunCamUnplug(cams_[n].get());
    cams_[n].reset();
  }
  // Waits until the camera's reader has set up its line (bytes sent before are discarded).
  static bool Ready(GunCamSim* cam) {
    return WaitFor([cam] { return GunCamLineMatches(cam) == 1; });
  }
  static bool StatusBit(int bit) {
    uint32_t w = 0;
    irt_statusGet(&w);
    return (w >> bit) & 1;
  }

  qtest::TempRoot root_;
  std::string sys_;
  std::unique_ptr<GunCamSim> cams_[2];
};

}  // namespace trktest
