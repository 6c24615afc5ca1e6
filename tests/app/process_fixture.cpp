#include "process_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace apptest {

const char* const kLog = "ordwynuser/log/syslog_tz5.txt";
const char* const kAttractSceneOnly = "-sset(str1 atstart) run(perm) run(demo) fc(fcAtStart ordwynattract)";
const char* const kSelfPlayOnly = "-sset(str1 atstart) run(perm) fc(fcAtStart atautoplay)";

bool Xvfb::Start() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    // Wide and high enough for the cabinet's 1366x768 and the tall 768x1366 windows.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1400x24", "-nolisten",
           "tcp", "-noreset", (char*)nullptr);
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

Display* Xvfb::Watch() const {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return nullptr;
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XFlush(dpy);
  return dpy;
}

Xvfb::~Xvfb() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

namespace {

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

pid_t SpawnWith(const std::string& root, const std::string& display, std::vector<std::string> args,
                int outFd, const std::string& cwd = "") {
  pid_t pid = fork();
  if (pid == 0) {
    if (outFd >= 0) dup2(outFd, STDOUT_FILENO);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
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

}  // namespace

pid_t Spawn(const std::string& root, const std::string& display, std::vector<std::string> args) {
  return SpawnWith(root, display, std::move(args), -1);
}

pid_t SpawnIn(const std::string& cwd, const std::string& root, const std::string& display,
              std::vector<std::string> args) {
  return SpawnWith(root, display, std::move(args), -1, cwd);
}

pid_t SpawnPiped(const std::string& root, const std::string& display, std::vector<std::string> args,
                 int* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = SpawnWith(root, display, std::move(args), fds[1]);
  close(fds[1]);
  *out = fds[0];
  return pid;
}

std::vector<TimedLine> ReadLines(int fd, size_t count, int waitMs) {
  std::vector<TimedLine> lines;
  std::string partial;
  while (lines.size() < count) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, waitMs < 0 ? kWaitMs : waitMs) <= 0) break;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) break;
    int64_t at = NowUs();
    partial.append(buf, size_t(n));
    for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
      lines.push_back({partial.substr(0, nl), at});
      partial.erase(0, nl + 1);
    }
  }
  return lines;
}

bool WaitWhileRunning(pid_t pid, int waitMs, const std::function<bool()>& cond, int pollMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(useconds_t(pollMs) * 1000);
  }
  return false;
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

namespace {

struct PidFd {
  int fd;
  explicit PidFd(pid_t child) : fd(int(syscall(SYS_pidfd_open, child, 0))) {}
  ~PidFd() {
    if (fd >= 0) close(fd);
  }
};

// Waits for input on fd or the child's end: true when fd is readable.
bool PollFor(int fd, const PidFd& child) {
  pollfd p[2] = {{fd, POLLIN, 0}, {child.fd, POLLIN, 0}};
  return poll(p, child.fd >= 0 ? 2 : 1, kWaitMs) > 0 && !(p[1].revents & POLLIN);
}

}  // namespace

bool WaitForMappedWindow(Display* dpy, pid_t child, int* width, int* height, Window* window) {
  PidFd pidfd(child);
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
    if (!PollFor(ConnectionNumber(dpy), pidfd)) return false;
  }
}

void LinkData(const qtest::TempRoot& root) {
  std::string data = std::string(QUENDLE_TEST_DATA_ROOT) + "/q7";
  struct stat sb;
  if (stat(data.c_str(), &sb) == 0) symlink(data.c_str(), (root.path() + "/q7").c_str());
}

void LinkDataExcept(const qtest::TempRoot& root, const std::string& own) {
  namespace fs = std::filesystem;
  fs::path data = fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata";
  fs::path mine = fs::path(root.path()) / "q7" / "ordwyndata";
  fs::create_directories(mine / own);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data, ec))
    if (entry.path().filename() != own) fs::create_symlink(entry.path(), mine / entry.path().filename());
}

int WatchFolder(const std::string& folder, uint32_t mask) {
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd >= 0 && inotify_add_watch(fd, folder.c_str(), mask) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int WaitForFileEvents(int inotifyFd, pid_t child, const char* name, int64_t* atUs) {
  PidFd pidfd(child);
  for (;;) {
    if (!PollFor(inotifyFd, pidfd)) return 0;
    alignas(inotify_event) char buf[4096];
    ssize_t n = read(inotifyFd, buf, sizeof(buf));
    int seen = 0;
    for (ssize_t off = 0; off < n;) {
      auto* ev = reinterpret_cast<inotify_event*>(buf + off);
      if (ev->len && strcmp(ev->name, name) == 0) seen++;
      off += ssize_t(sizeof(inotify_event) + ev->len);
    }
    if (!seen) continue;
    if (atUs)
      *atUs = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now().time_since_epoch()).count();
    return seen;
  }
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

size_t IndexOf(const std::vector<std::string>& lines, const std::regex& re, size_t from) {
  for (size_t i = from; i < lines.size(); i++)
    if (std::regex_match(lines[i], re)) return i;
  return std::string::npos;
}

size_t CountOf(const std::vector<std::string>& lines, const std::regex& re) {
  size_t n = 0;
  for (const auto& line : lines) n += std::regex_match(line, re);
  return n;
}

}  // namespace apptest
