/*
 * Checks how absolute names are put under the folder in QUENDLE_ROOT, and proc and sysfs names
 * under roots set by their own calls. The variable is read on every call, so changing it between
 * two calls changes the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/root.h"
#include "support/testroot.h"

TEST(Root, AbsolutePathsResolveUnderTheRoot) {
  qtest::TempRoot root;
  char out[512];
  ASSERT_GT(SysRootPath("/ordwynuser/log/syslog_tz5.txt", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), root.path() + "/ordwynuser/log/syslog_tz5.txt");
  ASSERT_GT(SysRootPath("relative/file", out, sizeof out), 0);
  EXPECT_STREQ(out, "relative/file");
}

TEST(Root, UnsetRootMeansSlashAndTrailingSlashIsDropped) {
  qtest::TempRoot root;
  char out[64];
  unsetenv("QUENDLE_ROOT");
  SysRootPath("/q7/x", out, sizeof out);
  EXPECT_STREQ(out, "/q7/x");
  setenv("QUENDLE_ROOT", "/tmp/r//", 1);
  SysRootPath("/q7/x", out, sizeof out);
  EXPECT_STREQ(out, "/tmp/r/q7/x");
}

TEST(Root, TooLongIsAnErrorNotACutPath) {
  char out[8];
  // The path needs 18 bytes with its terminator; the buffer is emptied so that no shortened path
  // can be opened by mistake.
  EXPECT_EQ(SysRootPath("/a/very/long/path", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
}

TEST(Root, ProcAndSysfsPointAtFixtures) {
  char out[128];
  SysProcPath("net/route", out, sizeof out);
  EXPECT_STREQ(out, "/proc/net/route");
  SysSetProcRoot("/tmp/fix/proc");
  SysProcPath("net/route", out, sizeof out);
  EXPECT_STREQ(out, "/tmp/fix/proc/net/route");
  SysSetProcRoot(nullptr);
  SysSetSysfsRoot("/tmp/fix/sys");
  // A leading slash is not doubled, and "net/route" above gets one added.
  SysSysfsPath("/class/net", out, sizeof out);
  EXPECT_STREQ(out, "/tmp/fix/sys/class/net");
  SysSetSysfsRoot(nullptr);
}
