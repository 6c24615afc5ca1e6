// The built binary as a process: on a temporary root under a private Xvfb it opens its window,
// logs the banner, and shuts down cleanly on SIGTERM; without a display it fails with its own
// status after running the shutdown chain.
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

TEST(AppProcess, OpensItsWindowLogsTheBannerAndEndsCleanlyOnSigterm) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);

  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r1024x768"});
  int width = 0, height = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height);
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  ASSERT_TRUE(mapped) << "no window appeared; log:\n" << root.read(kLog);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(status, APP_EXIT_OK) << root.read(kLog);

  for (const char* dir : {"ordwynuser/adj", "ordwynuser/aud", "ordwynuser/log", "q7/ordwyndata/ehd_pc"}) {
    struct stat sb;
    EXPECT_EQ(stat((root.path() + "/" + dir).c_str(), &sb), 0) << dir;
  }
  auto lines = LogMessages(root.read(kLog));
  const std::regex banner[] = {
      std::regex("-{30}"),
      std::regex("Welcome to Quendle"),
      std::regex("-{30}"),
      std::regex(R"(Version: 01\.80\.00\.US RELEASE)"),
      std::regex(R"(Build: [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d)"),
      std::regex(R"(Current time: [A-Z][a-z]+ \d\d \d{4} \d\d:\d\d:\d\d)"),
  };
  size_t at = IndexOf(lines, banner[0]);
  ASSERT_NE(at, std::string::npos);
  for (size_t i = 0; i < 6; i++) ASSERT_TRUE(std::regex_match(lines[at + i], banner[i])) << lines[at + i];
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete"), at), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex(".*FAILED.*")), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex("LOCKUP.*")), std::string::npos);
}

TEST(AppProcess, WithoutADisplayStartUpFailsAndStillShutsDown) {
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), "unix:4711", {"-ws"});
  EXPECT_EQ(WaitExit(pid), APP_EXIT_WINDOW);
  auto lines = LogMessages(root.read(kLog));
  size_t failed = IndexOf(lines, std::regex(R"(WndOpen\(\) FAILED! \(-\d+\))"));
  ASSERT_NE(failed, std::string::npos) << root.read(kLog);
  EXPECT_NE(IndexOf(lines, std::regex("Welcome to Quendle")), std::string::npos);
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete"), failed), std::string::npos);
}

TEST(AppProcess, FailedInitOfPhaseOneOpensNoWindowAndShutsDown) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  // A root without the data tree: the text tables are missing, so localizationInit fails.
  qtest::TempRoot root;
  pid_t pid = Spawn(root.path(), x.display, {"-ws"});
  int width = 0, height = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height);
  XCloseDisplay(dpy);
  if (mapped) kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid), APP_EXIT_INIT);
  EXPECT_FALSE(mapped);
  auto lines = LogMessages(root.read(kLog));
  size_t failed = IndexOf(lines, std::regex(R"(localizationInit\(\) FAILED!)"));
  ASSERT_NE(failed, std::string::npos) << root.read(kLog);
  EXPECT_EQ(IndexOf(lines, std::regex("Welcome to Quendle")), std::string::npos)
      << "the command line and the rest of start-up are skipped";
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete"), failed), std::string::npos);
  struct stat sb;
  EXPECT_NE(stat((root.path() + "/ordwynuser/adj").c_str(), &sb), 0) << "no folders made";
}

TEST(AppProcess, ClosingTheWindowRunsTheShutdownChain) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws"});
  int width = 0, height = 0;
  Window win = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &win);
  if (mapped) {
    // What a window manager sends when the user closes the window.
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, &ev);
    XFlush(dpy);
  } else {
    kill(pid, SIGTERM);
  }
  int status = WaitExit(pid);
  XCloseDisplay(dpy);
  ASSERT_TRUE(mapped) << root.read(kLog);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(status, APP_EXIT_OK);
  auto lines = LogMessages(root.read(kLog));
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete")), std::string::npos) << root.read(kLog);
}

TEST(AppProcess, AFatalSignalIsReportedAndCountedAtTheNextStart) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  int width, height;

  pid_t pid = Spawn(root.path(), x.display, {"-ws"});
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height);
  kill(pid, mapped ? SIGSEGV : SIGTERM);
  EXPECT_EQ(WaitExit(pid), 255);
  ASSERT_TRUE(mapped) << root.read(kLog);
  auto lines = LogMessages(root.read(kLog));
  size_t fatal = IndexOf(lines, std::regex(R"(  Received FATAL signal SIGSEGV \(11\))"));
  ASSERT_NE(fatal, std::string::npos) << root.read(kLog);
  EXPECT_NE(IndexOf(lines, std::regex("rdi: [0-9A-F]{16} rsi: [0-9A-F]{16} rbp: [0-9A-F]{16} rsp: [0-9A-F]{16}"), fatal),
            std::string::npos);
  EXPECT_NE(IndexOf(lines, std::regex("Program exiting..."), fatal), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex("Shutdown complete")), std::string::npos);
  EXPECT_EQ(root.read("ordwynuser/log/signal_marks"), "F");

  // The next run adds the count once its audits are loaded, and takes the marker away.
  int in = WatchFolder(root.path() + "/ordwynuser/log", IN_MOVED_FROM | IN_DELETE);
  ASSERT_GE(in, 0);
  pid = Spawn(root.path(), x.display, {"-ws"});
  bool taken = WaitForFileEvents(in, pid, "signal_marks") > 0;
  close(in);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid), APP_EXIT_OK);
  XCloseDisplay(dpy);
  EXPECT_TRUE(taken);
  struct stat sb;
  EXPECT_NE(stat((root.path() + "/ordwynuser/log/signal_marks").c_str(), &sb), 0);
}

}  // namespace
