// xkeys as a person runs it beside the game: on a private X server it finds the only window, gives
// it the keyboard and types its arguments there, Shift held for the characters that need it; a
// character no key types is named and skipped, and the run ends with status 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/xvfb.h"
// After gtest: Xlib's macros clash with its templates.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const std::string kXkeys = QUENDLE_TEST_BINARY_DIR "/tools/xkeys/xkeys";

struct Typed {
  std::string text;  // what the window's key presses spell
  int shifted = 0;   // presses that came with Shift held
  int status = -1;
  std::string err;
};

// A window on the display, then xkeys with args; what the window received once xkeys ended.
Typed Type(const std::string& display, std::vector<std::string> args) {
  Typed t;
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return t;
  Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0);
  XSelectInput(dpy, w, KeyPressMask | StructureNotifyMask);
  XMapWindow(dpy, w);
  XEvent ev;
  XWindowEvent(dpy, w, StructureNotifyMask, &ev);  // mapped before xkeys looks for it
  while (ev.type != MapNotify) XWindowEvent(dpy, w, StructureNotifyMask, &ev);
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return t;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>("xkeys")};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(kXkeys.c_str(), argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  char buf[256];
  for (ssize_t n; (n = read(errPipe[0], buf, sizeof buf)) > 0;) t.err.append(buf, size_t(n));
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Every press xkeys sent has reached the server before it ended: one round trip brings them.
  XSync(dpy, False);
  while (XCheckWindowEvent(dpy, w, KeyPressMask, &ev)) {
    char text[8] = {};
    KeySym sym;
    int n = XLookupString(&ev.xkey, text, sizeof text - 1, &sym, nullptr);
    t.text.append(text, size_t(n > 0 ? n : 0));
    t.shifted += (ev.xkey.state & ShiftMask) != 0;
  }
  XCloseDisplay(dpy);
  return t;
}

// The tool is built where XTest is.
#define NEED_XKEYS() \
  if (access(kXkeys.c_str(), X_OK) != 0) GTEST_SKIP() << "no xkeys built"

TEST(Xkeys, CapitalsAndShiftedSignsAreTypedWithShift) {
  NEED_XKEYS();
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Typed t = Type(x.display(), {"1111", "s", "+10", "DVdv:;"});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.text, "1111sDVdv:;");
  EXPECT_EQ(t.shifted, 3) << "D, V and the colon";
}

TEST(Xkeys, ACharacterNoKeyTypesIsNamedAndSkipped) {
  NEED_XKEYS();
  qtest::Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Typed t = Type(x.display(), {"a\tb"});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("xkeys: no key for byte 0x09"), std::string::npos) << t.err;
  EXPECT_EQ(t.text, "ab") << "the keys after it are typed";
}

}  // namespace
