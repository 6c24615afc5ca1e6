// The built binary as a process: on a temporary root under a private Xvfb it opens its window,
// logs the banner, and shuts down cleanly on SIGTERM; without a display it fails with its own
// status after running the shutdown chain.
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

// Runs the built game as a separate process and judges it from outside, by its window, exit
// status, log and the files it leaves under its root. The cases cover a normal run, two failed
// starts, a closed window and a fatal signal followed by a restart. Most tests save what they saw,
// end the process, and only then check, so that the log is complete when it is read.
TEST(AppProcess, OpensItsWindowLogsTheBannerAndEndsCleanlyOnSigterm) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", "-r1024x768"}));
  bool mapped = game.WaitForWindow();
  int status = game.Stop();
  ASSERT_TRUE(mapped) << "no window appeared; log:\n" << game.Log();
  EXPECT_EQ(game.width, 1024);
  EXPECT_EQ(game.height, 768);
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();

  for (const char* dir : {"ordwynuser/adj", "ordwynuser/aud", "ordwynuser/log", "q7/ordwyndata/ehd_pc"}) {
    struct stat sb;
    EXPECT_EQ(stat((game.root.path() + "/" + dir).c_str(), &sb), 0) << dir;
  }
  auto lines = game.LogLines();
  // The six banner lines must follow one another directly. The build line pads a one-digit day
  // with a space, so day 4 reads " 4", while the current time line writes it as "04" after the
  // month's full name.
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
  // Searching from the banner onwards proves the order: shutdown is logged after the welcome.
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete"), at), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex(".*FAILED.*")), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex("LOCKUP.*")), std::string::npos);
}

TEST(AppProcess, WithoutADisplayStartUpFailsAndStillShutsDown) {
  Game game;
  // Names a display on which no server is expected, so opening the window fails while the earlier
  // inits succeed.
  ASSERT_TRUE(game.StartOn("unix:4711", {"-ws"}));
  // Waits without sending a signal, since the process has to end by itself.
  EXPECT_EQ(game.Wait(), APP_EXIT_WINDOW);
  auto lines = game.LogLines();
  size_t failed = IndexOf(lines, std::regex(R"(WndOpen\(\) FAILED! \(-\d+\))"));
  ASSERT_NE(failed, std::string::npos) << game.Log();
  EXPECT_NE(IndexOf(lines, std::regex("Welcome to Quendle")), std::string::npos);
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete"), failed), std::string::npos);
}

TEST(AppProcess, FailedInitOfPhaseOneOpensNoWindowAndShutsDown) {
  // A root without the data tree: the text tables are missing, so localizationInit fails.
  Game game(Game::kNoData);
  ASSERT_TRUE(game.Start({"-ws"}));
  bool mapped = game.WaitForWindow();
  // Should a window appear after all, the process would keep running, so it is stopped rather than
  // waited for.
  EXPECT_EQ(mapped ? game.Stop() : game.Wait(), APP_EXIT_INIT);
  EXPECT_FALSE(mapped);
  auto lines = game.LogLines();
  size_t failed = IndexOf(lines, std::regex(R"(localizationInit\(\) FAILED!)"));
  ASSERT_NE(failed, std::string::npos) << game.Log();
  EXPECT_EQ(IndexOf(lines, std::regex("Welcome to Quendle")), std::string::npos)
      << "the command line and the rest of start-up are skipped";
  EXPECT_NE(IndexOf(lines, std::regex("Shutdown complete"), failed), std::string::npos);
  struct stat sb;
  EXPECT_NE(stat((game.root.path() + "/ordwynuser/adj").c_str(), &sb), 0) << "no folders made";
}

// Closing the window has to end in the same way as SIGTERM, with the OK status and the shutdown
// line. Without an -r option the window is 640x480.
TEST(AppProcess, ClosingTheWindowRunsTheShutdownChain) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  // What a window manager sends when the user closes the window.
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = game.window;
  ev.xclient.message_type = XInternAtom(game.dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  // With format 32 the payload is read as longs; the first names the protocol, here the request to
  // close.
  ev.xclient.data.l[0] = long(XInternAtom(game.dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(game.dpy, game.window, False, NoEventMask, &ev);
  // Xlib buffers requests, so without the flush the event could stay in this process while Wait
  // waits for the game to end.
  XFlush(game.dpy);
  int status = game.Wait();
  EXPECT_EQ(game.width, 640);
  EXPECT_EQ(game.height, 480);
  EXPECT_EQ(status, APP_EXIT_OK);
  EXPECT_NE(IndexOf(game.LogLines(), std::regex("Shutdown complete")), std::string::npos) << game.Log();
}

TEST(AppProcess, AFatalSignalIsReportedAndCountedAtTheNextStart) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws"}));
  bool mapped = game.WaitForWindow();
  // The fatal signal is sent only once the window is up; otherwise SIGTERM just ends the process
  // before the assertion below reports the missing window.
  EXPECT_EQ(game.Stop(mapped ? SIGSEGV : SIGTERM), 255);
  ASSERT_TRUE(mapped) << game.Log();
  auto lines = game.LogLines();
  size_t fatal = IndexOf(lines, std::regex(R"(  Received FATAL signal SIGSEGV \(11\))"));
  ASSERT_NE(fatal, std::string::npos) << game.Log();
  EXPECT_NE(IndexOf(lines, std::regex("rdi: [0-9A-F]{16} rsi: [0-9A-F]{16} rbp: [0-9A-F]{16} rsp: [0-9A-F]{16}"), fatal),
            std::string::npos);
  EXPECT_NE(IndexOf(lines, std::regex("Program exiting..."), fatal), std::string::npos);
  // A fatal signal exits without completing the shutdown chain, and leaves a marker file holding
  // one letter for the next run to count.
  EXPECT_EQ(IndexOf(lines, std::regex("Shutdown complete")), std::string::npos);
  EXPECT_EQ(game.root.read("ordwynuser/log/signal_marks"), "F");

  // The next run adds the count once its audits are loaded, and takes the marker away.
  int in = WatchFolder(game.root.path() + "/ordwynuser/log", IN_MOVED_FROM | IN_DELETE);
  ASSERT_GE(in, 0);
  // The same Game object keeps its root, so this run finds the marker left by the first.
  ASSERT_TRUE(game.Start({"-ws"}));
  bool taken = WaitForFileEvents(in, game.pid, "signal_marks") > 0;
  close(in);
  EXPECT_EQ(game.Stop(), APP_EXIT_OK);
  EXPECT_TRUE(taken);
  struct stat sb;
  EXPECT_NE(stat((game.root.path() + "/ordwynuser/log/signal_marks").c_str(), &sb), 0);
}

}  // namespace
