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
#include "support/testroot.h"

namespace {

struct Posted {
  int code;
  float axes[3];
};
std::vector<Posted> g_posted;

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
    std::string dev = root.make("dev/js0");
    ASSERT_EQ(mkfifo(dev.c_str(), 0600), 0);
    g_posted.clear();
    WndSetEventHook(Record);
    WndInit();  // opens the device
    ASSERT_GE(WndJoyDevice(), 0);
    writer = open(dev.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
  }
  void TearDown() override {
    WndJoyClose();
    WndSetEventHook(nullptr);
    if (writer >= 0) close(writer);
  }
  void Send(uint8_t type, uint8_t number, int16_t value) {
    js_event ev = {0, value, type, number};
    ASSERT_EQ(write(writer, &ev, sizeof(ev)), ssize_t(sizeof(ev)));
  }
};

TEST_F(WndJoyTest, AxisEventsPostTheThreeAxes) {
  Send(JS_EVENT_AXIS, 0, 1200);
  Send(JS_EVENT_AXIS | JS_EVENT_INIT, 2, -300);  // the initial-state bit does not matter
  ASSERT_EQ(WndJoyPoll(), 0);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].code, WND_EVENT_JOY_AXES);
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

TEST_F(WndJoyTest, AtMostThreeEventsAPoll) {
  for (int i = 1; i <= 4; i++) Send(JS_EVENT_AXIS, 1, int16_t(i * 10));
  WndJoyPoll();
  EXPECT_EQ(WndJoyAxes()[1], 30.f);
  WndJoyPoll2();
  EXPECT_EQ(WndJoyAxes()[1], 40.f);
  EXPECT_EQ(g_posted.size(), 2u);
}

TEST_F(WndJoyTest, StopByteEndsThePolls) {
  Send(JS_EVENT_AXIS, 0, 5);
  WndGetState()->stop = 1;
  EXPECT_EQ(WndJoyPoll(), -1);
  EXPECT_EQ(WndJoyPoll2(), -1);
  WndGetState()->stop = 0;
  EXPECT_TRUE(g_posted.empty());
}

TEST(WndJoyAbsent, NoDeviceMeansSilentPolls) {
  qtest::TempRoot root;
  WndInit();
  EXPECT_EQ(WndJoyDevice(), -1);
  EXPECT_EQ(WndJoyPoll(), 0);
  EXPECT_EQ(WndJoyClose(), 0);
}

}  // namespace
