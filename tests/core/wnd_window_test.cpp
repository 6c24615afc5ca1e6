// The GLUT window under Xvfb with Mesa: plain and full-screen windows, the guarded sync calls, and
// a missing display that must fail WndOpen instead of ending the process. GLUT is set up once per
// process, and CTest runs every test in a process of its own.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "support/testroot.h"

namespace {

bool DisplayUp() {
  const char* name = getenv("DISPLAY");
  if (!name || !name[0]) return false;
  Display* d = XOpenDisplay(name);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

// Mesa unloads its driver at exit, and the driver's lifetime allocations then show as leaks of an
// unknown module that no suppression can name. Held loaded, they are suppressed by module name.
void PinGlDriver() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  for (const char* lib : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"})
    if (dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) return;
}

struct WndWindowTest : testing::Test {
  qtest::XLock xlock;
  qtest::TempRoot root;
  void SetUp() override {
    if (!DisplayUp()) GTEST_SKIP() << "no X display (run the tests under Xvfb)";
    PinGlDriver();
    memset(SysGetState(), 0, sizeof(SysState));
    FbInit();
    WndInit();
  }
  std::string Log() { return root.read("ordwynuser/log/syslog_tz5.txt"); }
};

TEST_F(WndWindowTest, PortraitPlainWindow) {
  ASSERT_EQ(FbSetMode(FbModeByName("768x1366")), 0);
  int w, h;
  FbGetSize(&w, &h);
  ASSERT_EQ(WndOpen(w, h, 0), 0);
  const WndState* st = WndGetState();
  EXPECT_EQ(st->ready, 1);
  EXPECT_EQ(st->fullScreen, 0);
  EXPECT_EQ(st->width, 768);
  EXPECT_EQ(st->height, 1366);
  EXPECT_GT(st->windowId, 0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 768);
  WndStop();
  EXPECT_EQ(st->ready, 0);
}

TEST_F(WndWindowTest, FullScreenFallsBackWhereGameModeMakesNoWindow) {
  ASSERT_EQ(WndOpen(640, 480, 1), 0);
  EXPECT_EQ(WndGetState()->ready, 1);
  EXPECT_EQ(WndGetState()->fullScreen, 1);
  EXPECT_GT(WndGetState()->windowId, 0);
}

TEST_F(WndWindowTest, SyncProbeAndSwapIntervalFailQuietlyOnMesa) {
  ASSERT_EQ(WndOpen(320, 240, 0), 0);
  unsetenv("__GL_SYNC_TO_VBLANK");
  int working = WndVsyncProbe();
  WndSetSwapInterval(1);  // refused or accepted, never an X error that ends the process
  if (!working) {
    EXPECT_NE(Log().find("VidStart: glXGetVideoSyncSGI() not working\n"), std::string::npos);
  }
  for (int i = 0; i < 3; i++) {
    glClear(GL_COLOR_BUFFER_BIT);
    WndSwapBuffers();
  }
  EXPECT_GT(WndGetVsync()->lastSwapUs, 0u);
}

TEST_F(WndWindowTest, DriverThatSyncsItselfIsNeverWaitedFor) {
  ASSERT_EQ(WndOpen(320, 240, 0), 0);
  setenv("__GL_SYNC_TO_VBLANK", "1", 1);
  WndVsyncProbe();
  unsetenv("__GL_SYNC_TO_VBLANK");
  const WndVsyncState* vs = WndGetVsync();
  EXPECT_EQ(vs->driverSyncs, 1);
  uint32_t syncs = vs->syncs, timeouts = vs->timeouts;
  for (int i = 0; i < 3; i++) WndSwapBuffers();
  EXPECT_EQ(vs->syncs, syncs);
  EXPECT_EQ(vs->timeouts, timeouts);
}

TEST(WndNoDisplay, OpenFailsAndTheProcessGoesOn) {
  qtest::TempRoot root;
  memset(SysGetState(), 0, sizeof(SysState));
  WndInit();
  const char* old = getenv("DISPLAY");
  std::string saved = old ? old : "";
  setenv("DISPLAY", ":9999", 1);  // no server there
  EXPECT_LT(WndOpen(640, 480, 0), 0);
  EXPECT_EQ(WndGetState()->ready, 0);
  if (old) setenv("DISPLAY", saved.c_str(), 1);
  else unsetenv("DISPLAY");
  EXPECT_NE(root.read("ordwynuser/log/syslog_tz5.txt").find("cannot open display :9999"),
            std::string::npos);
}

// A display without GLX (an X server started with the extension off): freeglut would end the
// process inside glutInit, so WndOpen must refuse it first.
TEST(WndNoGlx, OpenFailsAndTheProcessGoesOn) {
  qtest::XLock xlock;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-extension", "GLX", "-screen", "0",
           "640x480x24", "-nolisten", "tcp", (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } reaper{pid};
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd p = {fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) GTEST_SKIP() << "Xvfb did not start";

  qtest::TempRoot root;
  memset(SysGetState(), 0, sizeof(SysState));
  WndInit();
  const char* old = getenv("DISPLAY");
  std::string saved = old ? old : "";
  std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_LT(WndOpen(640, 480, 0), 0);
  EXPECT_EQ(WndGetState()->ready, 0);
  if (old) setenv("DISPLAY", saved.c_str(), 1);
  else unsetenv("DISPLAY");
  EXPECT_NE(root.read("ordwynuser/log/syslog_tz5.txt").find("display " + display + " has no GLX"),
            std::string::npos);
}

}  // namespace
