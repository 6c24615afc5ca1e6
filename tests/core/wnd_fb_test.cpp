// The screen-mode table and its selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/core.h"
#include "support/testroot.h"

namespace {

TEST(WndFb, ModeTable) {
  // Modes 2 and 11 are both 512x384, so a size does not identify a mode; the name and index do.
  struct {
    int index;
    const char* name;
    int width, height;
  } cases[] = {{0, "320x240", 320, 240},    {1, "400x256", 400, 256},    {2, "512x384", 512, 384},
               {3, "683x384", 683, 384},    {4, "640x480", 640, 480},    {5, "1024x768", 1024, 768},
               {6, "1360x768", 1360, 768},  {7, "1366x768", 1366, 768},  {8, "768x1366", 768, 1366},
               {9, "768x1360", 768, 1360},  {10, "384x683", 384, 683},   {11, "DEV", 512, 384},
               {12, "512x512", 512, 512},   {13, "1024x512", 1024, 512}, {14, "800x600", 800, 600},
               {15, "1152x864", 1152, 864}};
  FbInit();
  for (const auto& c : cases) {
    EXPECT_EQ(FbModeByName(c.name), c.index) << c.name;
    // An ASSERT, because after a refused selection the size read below would belong to the
    // previous mode.
    ASSERT_EQ(FbSetMode(c.index), 0);
    int w = 0, h = 0;
    FbGetSize(&w, &h);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
  // The lookup takes whole names with their case: "640x480 " fails on its trailing space alone,
  // and "1920x1080" is well formed but not in the table.
  for (const char* bad : {"", "640X480", "dev", "640x480 ", "1920x1080"})
    EXPECT_EQ(FbModeByName(bad), -1) << bad;
  EXPECT_EQ(FbModeByName(nullptr), -1);
  // 16 is one past the last index, 15.
  EXPECT_EQ(FbModeAt(16), nullptr);
  EXPECT_EQ(FbModeAt(-1), nullptr);
}

TEST(WndFb, NoModeBeforeSelection) {
  FbInit();
  EXPECT_EQ(FbGetMode(), -1);
  // Starting at 1 shows that FbGetSize writes zeros itself.
  int w = 1, h = 1;
  FbGetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(WndFb, IndexAboveFifteenIsAFault) {
  qtest::TempRoot root;
  memset(SysGetState(), 0, sizeof(SysState));
  FbInit();
  // A valid mode goes first, so that the refused 16 has something it could overwrite.
  ASSERT_EQ(FbSetMode(4), 0);
  EXPECT_EQ(FbSetMode(16), -1);
  EXPECT_EQ(FbGetMode(), 4) << "the mode in force stays";
  EXPECT_NE(root.read("ordwynuser/log/syslog_tz5.txt").find("LOCKUP: 1017\n"), std::string::npos);
}

}  // namespace
