// The joystick device: axis events of axes 0 to 2 become input event 73, everything else is left.
// A FIFO under the test root stands in for "/dev/js0".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/core.h"
#include "core/wnd_local.h"
#include "support/testroot.h"

namespace {

struct Posted {
  int code;
  float axes[3];
};
std::vector<Posted> g_posted;

// The hook is a plain function pointer with no context argument, so the calls are gathered in a
// global. Data must point to at least three floats; they are copied during the call, and a null
// pointer leaves the axes at zero.
int Record(int code, const void* data) {
  Posted p = {code, {}};
  if (data) memcpy(p.axes, data, sizeof(p.axes));
  g_posted.push_back(p);
  return 0;
}

struct WndJoyTest : testing::Test {
  qtest::TempRoot root;
  int writer = -1;
  void SetUp() override {
    // The FIFO has to exist before WndInit, which opens the device.
    std::string dev = root.make("dev/js0");
    ASSERT_EQ(mkfifo(dev.c_str(), 0600), 0);
    g_posted.clear();
    WndSetEventHook(Record);
    WndInit();  // opens the device
    ASSERT_GE(WndJoyDevice(), 0);
    // Opening a FIFO for writing with O_NONBLOCK fails while nobody reads it, so this must follow
    // WndInit.
    writer = open(dev.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
  }
  void TearDown() override {
    WndJoyClose();
    WndSetEventHook(nullptr);
    // The writer is still -1 when an assertion ended SetUp early.
    if (writer >= 0) close(writer);
  }
  void Send(uint8_t type, uint8_t number, int16_t value) {
    js_event ev = {0, value, type, number};
    ASSERT_EQ(write(writer, &ev, sizeof(ev)), ssize_t(sizeof(ev)));
  }
};

// Two pending events give one post that carries all three axes: axis 0 is 1200, axis 2 is -300,
// and the untouched axis 1 stays 0.
TEST_F(WndJoyTest, AxisEventsPostTheThreeAxes) {
  Send(JS_EVENT_AXIS, 0, 1200);
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 2, -300);  // the initial-state bit does not matter
  ASSERT_EQ(WndJoyPoll(), 0);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].code, INP_EV_JOY);
  EXPECT_EQ(g_posted[0].axes[0], 1200.f);
  EXPECT_EQ(g_posted[0].axes[1], 0.f);
  EXPECT_EQ(g_posted[0].axes[2], -300.f);
  ASSERT_EQ(WndJoyPoll(), 0);
  EXPECT_EQ(g_posted.size(), 1u) << "nothing pending, nothing posted";
}

TEST_F(WndJoyTest, OtherAxesAndButtonsPostNothing) {
  Send(JS_EVENT_AXIS, 3, 500);
  Send(JS_EVENT_BUTTON, 0, 1);
  Send(JS_EVENT_AXIS, 7, 500);
  ASSERT_EQ(WndJoyPoll(), 0);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(WndJoyAxes()[0], 0.f);
}

// The values are 10, 20, 30 and 40. The first poll stops after 30 and leaves 40 in the FIFO for
// WndJoyPoll2, so four events make two posts.
TEST_F(WndJoyTest, AtMostThreeEventsAPoll) {
  for (int i = 1; i <= 4; i++) Send(JS_EVENT_AXIS, 1, int16_t(i * 10));
  WndJoyPoll();
  EXPECT_EQ(WndJoyAxes()[1], 30.f);
  WndJoyPoll2();
  EXPECT_EQ(WndJoyAxes()[1], 40.f);
  EXPECT_EQ(g_posted.size(), 2u);
}

TEST_F(WndJoyTest, StopByteEndsThePolls) {
  // An event is waiting before the stop byte is set, so the empty record below is due to the byte
  // and not to an empty FIFO.
  Send(JS_EVENT_AXIS, 0, 5);
  WndGetState()->stop = 1;
  EXPECT_EQ(WndJoyPoll(), -1);
  EXPECT_EQ(WndJoyPoll2(), -1);
  WndGetState()->stop = 0;
  EXPECT_TRUE(g_posted.empty());
}

TEST(WndJoyAbsent, NoDeviceMeansSilentPolls) {
  // The fresh root gets no dev/js0, so the open in WndInit finds no device.
  qtest::TempRoot root;
  WndInit();
  EXPECT_EQ(WndJoyDevice(), -1);
  EXPECT_EQ(WndJoyPoll(), 0);
  EXPECT_EQ(WndJoyClose(), 0);
}

// A joystick driver behind the device requests: three axes with a broken-line correction each.
struct FakeDriver {
  js_corr corr[64];
  std::vector<std::vector<js_corr>> sets;  // the first three records of every JSIOCSCORR
  // A refused set returns before it is recorded, so sets holds just the corrections that took
  // effect.
  bool refuseSet = false;
};
FakeDriver g_driver;

// Stands in for ioctl, since a FIFO does not answer joystick requests. The comma expressions store
// the answer and then return 0. For both correction requests the caller's buffer must hold at
// least three records.
int FakeIoctl(int, unsigned long request, void* arg) {
  if (request == JSIOCGAXES) return *static_cast<unsigned char*>(arg) = 3, 0;
  if (request == JSIOCGCORR) return memcpy(arg, g_driver.corr, sizeof(js_corr) * 3), 0;
  if (request == JSIOCSCORR) {
    if (g_driver.refuseSet) return -1;
    auto* c = static_cast<const js_corr*>(arg);
    g_driver.sets.emplace_back(c, c + 3);
    memcpy(g_driver.corr, arg, sizeof(js_corr) * 3);
    return 0;
  }
  return -1;
}

// SetUp leaves the device closed, so that a test can still change g_driver before it calls
// WndJoyOpen.
struct WndJoyCorrectionTest : testing::Test {
  qtest::TempRoot root;
  void SetUp() override {
    ASSERT_EQ(mkfifo(root.make("dev/js0").c_str(), 0600), 0);
    g_driver = FakeDriver{};
    for (int i = 0; i < 3; i++) {
      g_driver.corr[i].type = JS_CORR_BROKEN;
      g_driver.corr[i].prec = 5;
      // Every coefficient differs, for example axis 2 has 203 at index 3, so a mixed-up axis or a
      // lost field shows.
      for (int k = 0; k < 8; k++) g_driver.corr[i].coef[k] = i * 100 + k;
    }
    WndJoySetIoctl(FakeIoctl);
  }
  void TearDown() override {
    // Closing comes first because it writes the correction back through the installed function.
    WndJoyClose();
    WndJoySetIoctl(nullptr);
  }
};

TEST_F(WndJoyCorrectionTest, RawAxesWhileOpenAndTheDriversCorrectionBackAtClose) {
  FakeDriver before = g_driver;
  WndJoyOpen();
  ASSERT_GE(WndJoyDevice(), 0);
  ASSERT_EQ(g_driver.sets.size(), 1u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(g_driver.sets[0][i].type, JS_CORR_NONE) << i;
    EXPECT_EQ(g_driver.sets[0][i].coef[3], before.corr[i].coef[3]) << "only the type changes";
  }
  WndJoyClose();
  ASSERT_EQ(g_driver.sets.size(), 2u);
  EXPECT_EQ(memcmp(g_driver.corr, before.corr, sizeof(js_corr) * 3), 0) << "restored as found";
  WndJoyClose();
  EXPECT_EQ(g_driver.sets.size(), 2u) << "a second close changes nothing";
}

TEST_F(WndJoyCorrectionTest, ACorrectionThatWasNeverChangedIsNotWrittenBack) {
  g_driver.refuseSet = true;
  WndJoyOpen();
  ASSERT_GE(WndJoyDevice(), 0);
  // The refusal is lifted before the close, so a write-back would succeed and be recorded in sets.
  g_driver.refuseSet = false;
  WndJoyClose();
  EXPECT_TRUE(g_driver.sets.empty());
}

}  // namespace
