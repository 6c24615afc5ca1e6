// The mixer thread: paced by the monotonic clock on a device that holds nothing (the file grows
// in real time, the thread never spins), and main-thread calls while it runs.
#include "media/kfx_fixture.h"

#include <chrono>
#include <thread>

#include "media/soundlib/kfx_drvr.h"

namespace {

using kfxtest::KfxDeviceTest;
using kfxtest::Ramp;
using kfxtest::WavBytes;

TEST(KfxPace, ADeviceThatHoldsNothingIsPacedByTheClock) {
  // Each due time is worked out from the start and not from the one before, so the fraction cut
  // off never adds up. A period is 92879818 ns, about 93 ms, and the product needs 64 bits.
  auto due = [](int k) { return int64_t(1000000000) + int64_t(k) * 4096 * 1000000000 / 44100; };
  const int64_t period = int64_t(4096) * 1000000000 / 44100;
  kfx_pacer p = {};
  p.rate = 44100;
  p.periodFrames = 4096;
  int64_t now = 1000000000;
  EXPECT_EQ(kfxdrvr_pace(&p, 0, now), due(1)) << "the first period takes its time";
  EXPECT_EQ(kfxdrvr_pace(&p, 0, due(1)), due(2));
  EXPECT_EQ(kfxdrvr_pace(&p, 0, due(2) + 5), due(3)) << "due times do not drift";
  int64_t late = now + 10 * period;
  // The result is the time to wait for, and 0 means no wait. Ten periods after the start is too
  // late to catch up in a burst, so the count begins anew.
  EXPECT_EQ(kfxdrvr_pace(&p, 0, late), 0) << "after a stall it counts again from now";
  EXPECT_EQ(kfxdrvr_pace(&p, 0, late), late + period);
  // Queued frames also reset the count, which is why the next call with an empty device is due one
  // period after its own time.
  EXPECT_EQ(kfxdrvr_pace(&p, 4000, late), 0) << "a device that queues paces itself";
  EXPECT_EQ(kfxdrvr_pace(&p, 0, late + 5), late + 5 + period);
}

class KfxThread : public KfxDeviceTest {
 protected:
  void SetUp() override {
    KfxDeviceTest::SetUp();
    // The thread is switched on before the tests call StartDevice, so that start-up runs with it.
    kfxdrvr_set_thread(1);
    kfx_set_sys_hooks(nullptr);  // the real clock and log
    const kfx_sys_hooks quiet = {.log = kfxtest::Capture::Log};
    kfx_set_sys_hooks(&quiet);
  }
};

TEST_F(KfxThread, TheFileGrowsInRealTimeWhileTheGameCallsIn) {
  Write("a.wav", WavBytes(Ramp(20000, -10000, 1)));
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(StartDevice(), 0);
  ASSERT_NE(Load("b.txt",
                 "PLAYLIST 1,'p',128,0xFFFF\nSETVOL 0,200,0.1\nPLAY 0,'a.wav',0\n[0.05] SIGNAL 3\nEND\n"
                 "PLAYLIST 2,'q',200,0xFFFF\nSETVOL 0,100,0\nPLAY 0,'a.wav',1\nEND\n"),
            nullptr);
  int signals = 0;
  // Forty rounds of 10 ms take at least 400 ms, more than four periods of 93 ms. The first
  // playlist also gets past its 50 ms signal before kfx_stop_all in round 20.
  for (int i = 0; i < 40; i++) {
    kfx_play(nullptr, 1 + i % 2, 200);
    kfx_set_mask_volume(0xFFFF, 150, 0.2f);
    kfx_is_name_playing("p");
    kfx_track_status();
    kfx_set_master_volume(200 + i);
    int n;
    while (kfx_signal_pop(&n) == 0) signals++;
    if (i == 20) kfx_stop_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The bank is freed while the thread still runs and its sounds may be on tracks, so the library
  // has to let go of them first.
  kfx_bank_free(kfx_bank_at(0));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<int16_t> got = Output();
  double frames = double(got.size() / 2);
  EXPECT_GE(frames, 4096) << "the thread wrote";
  // The extra 0.2 s, or 8820 frames, allows for whole periods and for what is written between
  // taking the time and reading the file.
  EXPECT_LE(frames, (seconds + 0.2) * 44100) << "no faster than real time";
  EXPECT_GT(signals, 0);
}

}  // namespace
