// The built binary as a process: on a temporary root under a private Xvfb it opens its window,
// logs the banner, and shuts down cleanly on SIGTERM; without a display it fails with its own
// status after running the shutdown chain.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/testroot.h"
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <X11/Xlib.h>

namespace {

const char* kLog = "ordwynuser/log/syslog_tz5.txt";
const int kWaitMs = 90000;

// A private X server, so that no other test's windows are mistaken for ours.
struct Xvfb {
  qtest::XLock lock;  // released after the server has gone
  pid_t pid = -1;
  std::string display;

  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, kWaitMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display = ":" + number;
    return true;
  }
  // A connection that sees every window mapped on the server's root, or null.
  Display* Watch() const {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return nullptr;
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XFlush(dpy);
    return dpy;
  }
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

pid_t Spawn(const std::string& root, const std::string& display, std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("QUENDLE_ROOT", root.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    // The GL driver keeps allocations for the process lifetime; leak checks stay with the
    // in-process tests, where its module can be named.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::string bin = std::string(QUENDLE_TEST_BINARY_DIR) + "/quendle";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("quendle"));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Blocks on the X connection until a top-level window is mapped (gives its size), or until the
// child ends without one.
bool WaitForMappedWindow(Display* dpy, pid_t child, int* width, int* height, Window* window = nullptr) {
  int pidfd = int(syscall(SYS_pidfd_open, child, 0));
  pollfd p[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {pidfd, POLLIN, 0}};
  struct Closer {
    int fd;
    ~Closer() { if (fd >= 0) close(fd); }
  } closer{pidfd};
  for (;;) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != MapNotify) continue;
      XWindowAttributes wa;
      if (!XGetWindowAttributes(dpy, ev.xmap.window, &wa)) continue;
      *width = wa.width;
      *height = wa.height;
      if (window) *window = ev.xmap.window;
      return true;
    }
    if (poll(p, pidfd >= 0 ? 2 : 1, kWaitMs) <= 0 || (p[1].revents & POLLIN)) return false;
  }
}

// A root with the built data tree as its read-only part and fresh writable state.
void LinkData(const qtest::TempRoot& root) {
  std::string data = std::string(QUENDLE_TEST_DATA_ROOT) + "/q7";
  struct stat sb;
  if (stat(data.c_str(), &sb) == 0) symlink(data.c_str(), (root.path() + "/q7").c_str());
}

std::vector<std::string> LogMessages(const std::string& text) {
  std::vector<std::string> out;
  const std::regex prefix(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] \d\d:\d\d:\d\d \d{4}: )");
  size_t pos = 0, nl;
  while ((nl = text.find('\n', pos)) != std::string::npos) {
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    EXPECT_TRUE(std::regex_search(line, prefix)) << line;
    out.push_back(line.size() > 26 ? line.substr(26) : line);
  }
  return out;
}

size_t IndexOf(const std::vector<std::string>& lines, const std::regex& re, size_t from = 0) {
  for (size_t i = from; i < lines.size(); i++)
    if (std::regex_match(lines[i], re)) return i;
  return std::string::npos;
}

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

// Blocks until a file of that name leaves the watched folder (renamed or removed), or the child
// ends first.
bool WaitForFileTaken(int inotifyFd, pid_t child, const char* name) {
  int pidfd = int(syscall(SYS_pidfd_open, child, 0));
  pollfd p[2] = {{inotifyFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
  bool seen = false;
  while (!seen) {
    if (poll(p, pidfd >= 0 ? 2 : 1, kWaitMs) <= 0 || (p[1].revents & POLLIN)) break;
    alignas(inotify_event) char buf[4096];
    ssize_t n = read(inotifyFd, buf, sizeof(buf));
    for (ssize_t off = 0; off < n;) {
      auto* ev = reinterpret_cast<inotify_event*>(buf + off);
      if (ev->len && strcmp(ev->name, name) == 0) seen = true;
      off += ssize_t(sizeof(inotify_event) + ev->len);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return seen;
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
  int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(in, 0);
  ASSERT_GE(inotify_add_watch(in, (root.path() + "/ordwynuser/log").c_str(), IN_MOVED_FROM | IN_DELETE), 0);
  pid = Spawn(root.path(), x.display, {"-ws"});
  bool taken = WaitForFileTaken(in, pid, "signal_marks");
  close(in);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid), APP_EXIT_OK);
  XCloseDisplay(dpy);
  EXPECT_TRUE(taken);
  struct stat sb;
  EXPECT_NE(stat((root.path() + "/ordwynuser/log/signal_marks").c_str(), &sb), 0);
}

}  // namespace
