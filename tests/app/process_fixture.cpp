/*
 * Runs the built binary as a child process under a temporary root and an X display, and lets a
 * test watch and steer it from outside. A run goes from Game::Start through Spawn to
 * WaitForWindow, which fills in the window that the readback, key and mouse calls need, and ends
 * in Stop or Wait, which reap the child and turn its end into one number. Waits on the child also
 * watch for its end, so a crash cuts them short. The audit and menu helpers work differently: they
 * call the program's own code inside the test process and reset its global state around their
 * work.
 */
#include "process_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>

#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "cabinet/coinq.h"
#include "operator/operator.h"
#include "support/child.h"
// After the fixture: XTest's and Xutil's headers need Xlib's types.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

namespace apptest {

// Relative to the run's root: a caller puts the root's path and a slash before it.
const char* const kLog = "ordwynuser/log/syslog_tz5.txt";
const char* const kAttractSceneOnly = "-sset(str1 atstart) run(perm) run(demo) fc(fcAtStart ordwynattract)";
const char* const kSelfPlayOnly = "-sset(str1 atstart) run(perm) fc(fcAtStart atautoplay)";
const std::regex kGameRunning("GameStart\\(\\): the game is running");
// Logged once the loop has set its mode and its switch callbacks, at the first scene of a pass.
const std::regex kAttractPlays("AtProc: pass [0-9]+ plays ");

// The steady clock keeps deadlines right when the wall clock is set; its values only mean
// something as differences.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int64_t NowMs() { return NowUs() / 1000; }

namespace {

// An error on a test's connection (a readback of a window that has just gone) is told and the
// test goes on: Xlib's own handler would end the test process in the middle of its waits.
int TellXError(Display* dpy, XErrorEvent* e) {
  char text[128] = {};
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  fprintf(stderr, "X error on the test's connection: %s (request %d.%d)\n", text, e->request_code, e->minor_code);
  return 0;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Selecting SubstructureNotify on the root window is what brings the MapNotify of a new top-level
// window to this connection, so it has to happen before the child starts. XFlush sends the
// selection out, as nothing else here would. The error handler is set for the whole test process,
// not for this connection alone. The caller closes the display.
Display* WatchDisplay(const std::string& display) {
  XSetErrorHandler(TellXError);
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return nullptr;
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XFlush(dpy);
  return dpy;
}

// The condition is tested before the clock, so it runs at least once even with a wait of 0, and
// once more after the last sleep. With waitMs 100, pollMs 30 and a quick condition the tests fall
// at about 0, 30, 60, 90 and 120 ms, and then it gives up.
bool WaitUntil(const std::function<bool()>& cond, int waitMs, int pollMs) {
  int64_t until = NowMs() + waitMs;
  for (;;) {
    if (cond()) return true;
    if (NowMs() >= until) return false;
    usleep(useconds_t(pollMs) * 1000);
  }
}

namespace {

// Whether the child has ended, leaving it to be waited for: its status stays for WaitExit.
bool Ended(pid_t pid) {
  // With WNOHANG a child that still runs gives a return of 0 and leaves si_pid at 0, hence the
  // cleared struct. An error, such as a child already reaped, counts as ended.
  siginfo_t info = {};
  return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

}  // namespace

// The condition goes before the check on the child, so something the child did just before it
// ended still counts. The flag tells the two reasons for stopping apart: a child that ended gives
// false.
bool WaitWhileRunning(pid_t pid, int waitMs, const std::function<bool()>& cond, int pollMs) {
  bool ended = false;
  bool held = WaitUntil([&] {
    if (cond()) return true;
    ended = Ended(pid);
    return ended;
  }, waitMs, pollMs);
  return held && !ended;
}

namespace {

// The pipe's writing end in the child, on `target`; the reading end for the parent in *read.
struct ChildPipe {
  // Ends left at -1 mean that the stream is not redirected: InChild and InParent then do nothing
  // and the child keeps the test's own stream.
  int fds[2] = {-1, -1};
  bool Open(int* read) {
    if (!read) return true;
    // Close-on-exec drops both original ends when the child executes the binary; the copy dup2
    // makes on the target does not carry the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    *read = fds[0];
    return true;
  }
  void InChild(int target) const {
    if (fds[1] >= 0) dup2(fds[1], target);
  }
  // While the parent holds a writing end, a reader of the pipe never sees its end of file, so this
  // has to run after the fork.
  void InParent() const {
    if (fds[1] >= 0) close(fds[1]);
  }
};

}  // namespace

pid_t Spawn(const std::string& root, const std::string& display, std::vector<std::string> args,
            const SpawnOptions& opt) {
  ChildPipe out, err;
  if (!out.Open(opt.out) || !err.Open(opt.err)) return -1;
  // Taken before the fork, since getpid() in the child would give the child's own number.
  pid_t test = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    qtest::EndWithParent(test);
    out.InChild(STDOUT_FILENO);
    err.InChild(STDERR_FILENO);
    // The child leaves by _exit so that the test's exit handlers and copied stdio buffers do not
    // run a second time. A test sees 126 for a working folder that cannot be entered and 127 for a
    // binary that cannot be executed.
    if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(126);
    setenv("QUENDLE_ROOT", root.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    // The GL driver keeps allocations for the process lifetime; leak checks stay with the
    // in-process tests, where its module can be named.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // Set last, so a test's own values override the three above.
    for (const auto& [name, value] : opt.env) setenv(name.c_str(), value.c_str(), 1);
    std::string bin = std::string(QUENDLE_TEST_BINARY_DIR) + "/quendle";
    // The pointers lead into the strings of args, which must stay untouched until execv has taken
    // them.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("quendle"));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  out.InParent();
  err.InParent();
  return pid;
}

// Stops at count lines, at the end of the file, on an error, or when no input comes for waitMs;
// that wait starts anew with each read. One read may complete several lines: they share its time,
// and the result can exceed count. With count 1, a read of "a\nb\nc" returns a and b; the
// unfinished c is left out.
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

// Takes the descriptor over and closes it. The count of size_t(-1) is never reached, so reading
// goes on until the pipe ends or falls silent.
std::string ReadAll(int fd) {
  std::string text;
  for (const TimedLine& l : ReadLines(fd, size_t(-1))) text += l.text + "\n";
  close(fd);
  return text;
}

namespace {

// A descriptor that poll reports as readable once the process has ended, so one poll can cover the
// child and another input. It is negative when the system refuses it, and the users below then go
// on without it.
struct PidFd {
  int fd;
  explicit PidFd(pid_t child) : fd(int(syscall(SYS_pidfd_open, child, 0))) {}
  ~PidFd() {
    if (fd >= 0) close(fd);
  }
};

// Every thread's stack of a child that stopped moving, from the debugger when the machine has one.
std::string ThreadStacks(pid_t pid) {
  if (access("/usr/bin/gdb", X_OK) != 0) return "(no debugger on this machine)";
  // The shell's 2>&1 puts the debugger's own complaints, such as a refused attach, into the text
  // too.
  std::string cmd = "/usr/bin/gdb -p " + std::to_string(pid) +
                    " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt 30' 2>&1";
  std::string text;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) text.append(buf, n);
    pclose(f);
  }
  return text;
}

}  // namespace

// Gives the exit status, 0 to 255, or minus the signal's number, so a child killed here for being
// stuck gives -9; -1000 means it could not be waited for. The child is reaped afterwards and its
// pid must not be used again. A server above 0 adds that process's state and stacks to the
// failure, since a child waiting for a reply from its X server looks stuck itself.
int WaitExit(pid_t pid, pid_t server) {
  // A child that does not end within the wait is stuck: its stacks go into the failure, then it is
  // killed, so the test fails with the reason instead of running into its time-out.
  PidFd pidfd(pid);
  pollfd p = {pidfd.fd, POLLIN, 0};
  // Only a poll that timed out gives 0. Without a pidfd the block is skipped and waitpid waits
  // without a limit.
  if (pidfd.fd >= 0 && poll(&p, 1, kExitWaitMs) == 0) {
    std::string serverStacks = server > 0 ? "\nits X server " + std::to_string(server) + ", " +
                                                qtest::ReadFile("/proc/" + std::to_string(server) + "/stat") +
                                                ThreadStacks(server)
                                          : "";
    ADD_FAILURE() << "the child " << pid << " did not end within " << kExitWaitMs / 1000
                  << " s; its threads:\n" << ThreadStacks(pid) << serverStacks;
    kill(pid, SIGKILL);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

namespace {

// Waits for input on fd or the child's end: true when fd is readable.
bool PollFor(int fd, const PidFd& child) {
  // The child's end wins even when fd has input as well. When only fd is polled, the second entry
  // keeps its zero revents and reads as still running.
  pollfd p[2] = {{fd, POLLIN, 0}, {child.fd, POLLIN, 0}};
  return poll(p, child.fd >= 0 ? 2 : 1, kWaitMs) > 0 && !(p[1].revents & POLLIN);
}

}  // namespace

// Takes the first window mapped on a connection from WatchDisplay. The queue is emptied before
// each poll because Xlib may already have read events off the socket, where poll can no longer see
// them. The outputs are written only on success.
bool WaitForMappedWindow(Display* dpy, pid_t child, int* width, int* height, Window* window) {
  PidFd pidfd(child);
  for (;;) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != MapNotify) continue;
      XWindowAttributes wa;
      // The size comes from here because a MapNotify carries none. The call fails for a window
      // that has gone again, and the search goes on.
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
  // Without a data tree on the machine the root simply gets no q7.
  if (stat(data.c_str(), &sb) == 0) symlink(data.c_str(), (root.path() + "/q7").c_str());
}

void LinkDataExcept(const qtest::TempRoot& root, const std::string& own) {
  namespace fs = std::filesystem;
  fs::path data = fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata";
  fs::path mine = fs::path(root.path()) / "q7" / "ordwyndata";
  // The excluded folder becomes a real, empty one in the root, so what is written there does not
  // reach the shared data tree; its neighbours are links.
  fs::create_directories(mine / own);
  // With the error code a missing data tree gives an empty loop instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data, ec))
    if (entry.path().filename() != own) fs::create_symlink(entry.path(), mine / entry.path().filename());
}

void CopyDataFolder(const qtest::TempRoot& root, const std::string& own) {
  namespace fs = std::filesystem;
  // Has to come first: it makes the empty folder that the copy then fills. Being real files, the
  // copies can be changed without touching the data tree.
  LinkDataExcept(root, own);
  fs::copy(fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata" / own,
           fs::path(root.path()) / "q7" / "ordwyndata" / own,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Gives a descriptor the caller closes, or -1. Only events after this call are reported, so the
// watch goes up before the child that is to cause them.
int WatchFolder(const std::string& folder, uint32_t mask) {
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd >= 0 && inotify_add_watch(fd, folder.c_str(), mask) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Gives how many events for the name came in one read, or 0 when the child ended or nothing came
// within the wait. Events for other names are used up and the wait begins again.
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
      // Records vary in length: len counts the name with its padding and is 0 for an event without
      // a name.
      off += ssize_t(sizeof(inotify_event) + ev->len);
    }
    if (!seen) continue;
    if (atUs) *atUs = NowUs();
    return seen;
  }
}

std::vector<std::string> LogMessages(const std::string& text) {
  std::vector<std::string> out;
  // The stamp is always 26 characters wide: weekday 3, month 3, day 2, time 8 and year 4, four
  // spaces between them, then the colon and a space. The substr below relies on that width. A last
  // line without its newline is left out, as the child may still be writing it.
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

// The expression has to match the whole line, unlike in WaitForLog, which searches; a pattern for
// a line's start therefore ends in ".*".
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

int32_t StoredCoinWord(const qtest::TempRoot& root, int word) {
  std::string bytes = root.read("ordwynuser/aud/coin.000.aud");
  // Words are four bytes each after the header, so word 3 starts 12 bytes past it. A file too
  // short for the word gives -1.
  size_t at = AUD_HEADER_SIZE + size_t(word) * 4;
  if (bytes.size() < at + 4) return -1;
  int32_t v;
  memcpy(&v, bytes.data() + at, 4);
  return v;
}

// ---- Readback -----------------------------------------------------------------------------------

int Shot::Count(const std::function<bool(const Rgb&)>& is, int x0, int y0, int x1, int y1, int step) const {
  // The box is cut to the picture, so callers may pass one that reaches over its edges; x1 and y1
  // are exclusive. The step applies both ways: 4 over a box of 100 by 100 looks at 625 pixels.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width), y1 = std::min(y1, height);
  int n = 0;
  for (int y = y0; y < y1; y += step)
    for (int x = x0; x < x1; x += step) n += is(At(x, y));
  return n;
}

namespace {

// Shifts the mask's field down and scales it to 0 to 255. For mask 0xF800 and pixel 0x8000 the
// field is 16 of 31, which gives 16 * 255 / 31 = 131. A zero mask has to return early, or the
// shifting would never end.
int Channel(unsigned long p, unsigned long mask) {
  if (!mask) return 0;
  while (!(mask & 1)) mask >>= 1, p >>= 1;
  return int((p & mask) * 255 / mask);
}

}  // namespace

// Gives an empty Shot when nothing could be read. The server refuses a rectangle that reaches
// outside the window, and that error goes to the handler WatchDisplay set.
Shot ReadWindow(Display* dpy, Window w, int x, int y, int width, int height) {
  Shot s;
  if (!dpy || width <= 0 || height <= 0) return s;
  XImage* img = XGetImage(dpy, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return s;
  s.width = width, s.height = height;
  s.px.resize(size_t(width) * size_t(height));
  // The server's 24-bit screen as 32-bit little-endian words: read straight from the image.
  bool plain = img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xFF0000 &&
               img->green_mask == 0xFF00 && img->blue_mask == 0xFF;
  for (int row = 0; row < height; row++)
    for (int col = 0; col < width; col++) {
      if (plain) {
        // A little-endian 0xRRGGBB word lies in memory as blue, green, red. Rows are
        // bytes_per_line apart, which may be more than width * 4.
        const auto* b = reinterpret_cast<const uint8_t*>(img->data + row * img->bytes_per_line + col * 4);
        s.px[size_t(row) * size_t(width) + size_t(col)] = {b[2], b[1], b[0]};
        continue;
      }
      unsigned long p = XGetPixel(img, col, row);
      s.px[size_t(row) * size_t(width) + size_t(col)] = {Channel(p, img->red_mask), Channel(p, img->green_mask),
                                                         Channel(p, img->blue_mask)};
    }
  XDestroyImage(img);
  return s;
}

// The connection is borrowed and has to outlive this object, whose destructor still uses it.
// NonEmpty reports once when the window's damage stops being empty and then stays silent until
// Drawn clears it.
bool Frames::Start(Display* dpy, Window w) {
  int error = 0;
  if (!dpy || !XDamageQueryExtension(dpy, &event_, &error)) return false;
  dpy_ = dpy;
  damage_ = XDamageCreate(dpy, w, XDamageReportNonEmpty);
  XSync(dpy, False);
  return damage_ != 0;
}

Frames::~Frames() {
  if (!damage_) return;
  // The server dropped the damage with its window when the child ended first.
  auto* told = XSetErrorHandler(IgnoreXError);
  XDamageDestroy(dpy_, damage_);
  // Errors arrive late: without this round trip the one for a vanished damage would come after the
  // old handler is back.
  XSync(dpy_, False);
  XSetErrorHandler(told);
}

// Counts the reports since the last call. Draws between a report and its subtract merge into one,
// so the number is a lower bound. Each subtract arms the next report; the last check, which finds
// nothing, also flushes it to the server. Other events stay queued for their own readers.
int Frames::Drawn() {
  if (!dpy_) return 0;
  int n = 0;
  XEvent e;
  while (XCheckTypedEvent(dpy_, event_ + XDamageNotify, &e)) {
    XDamageSubtract(dpy_, damage_, None, None);
    n++;
  }
  return n;
}

// Needs a Start that succeeded. Reports from before the call are thrown away, and every new one
// moves the deadline on, so a slow child passes and only one that stops drawing for kWaitMs fails.
bool Frames::Wait(int n, pid_t pid) {
  Drawn();
  int seen = 0;
  int64_t until = NowMs() + kWaitMs;
  while (NowMs() < until) {
    int now = Drawn();
    if ((seen += now) >= n) return true;
    if (now) until = NowMs() + kWaitMs;
    if (Ended(pid)) return false;
    pollfd p = {ConnectionNumber(dpy_), POLLIN, 0};
    // The child's end does not show on this connection, so the short poll bounds how late it is
    // noticed.
    poll(&p, 1, 50);
  }
  return false;
}

// ---- One run -----------------------------------------------------------------------------------

Game::Game(Data data) {
  if (data == kDataTree) LinkData(root);
}

Game::~Game() {
  if (Running()) {
    // Asks first and kills only after the wait. Ended leaves the child unreaped, so the waitpid
    // after it still has something to collect.
    kill(pid, SIGTERM);
    if (!WaitUntil([&] { return Ended(pid); }, kWaitMs, 20)) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (dpy) XCloseDisplay(dpy);
}

bool Game::StartOn(const std::string& display, std::vector<std::string> args, const SpawnOptions& opt) {
  if (Running()) return false;
  window = 0, width = 0, height = 0, focused_ = false;
  // A window of an earlier run must not be taken for this one's.
  if (dpy) XSync(dpy, True);
  // Spawned only after the old events are discarded; the other way round the new window's own
  // MapNotify could be lost.
  pid = Spawn(root.path(), display, std::move(args), opt);
  return pid > 0;
}

namespace {

// The handle's calibration over the simulated board's whole range, as tools/usbboardsim stores it.
constexpr float kSimAxisMax = 4095.0f, kSimAxisCentre = 2048.0f;

}  // namespace

void SeedCalibration(const std::string& root) {
  const char* was = getenv("QUENDLE_ROOT");
  // Copied, because the setenv that follows may invalidate the pointer getenv gave. The pointer
  // itself is later only tested, to tell an unset variable from an empty one.
  std::string previous = was ? was : "";
  setenv("QUENDLE_ROOT", root.c_str(), 1);
  const float seed[6] = {0, kSimAxisMax, kSimAxisCentre, 0, kSimAxisMax, kSimAxisCentre};
  // Reset before and after, so that no state loaded under another root is written here and none of
  // this root's stays behind for the test.
  AudResetState();
  if (AudSeedCalibration(seed) == AUD_SEED_FAILED) ADD_FAILURE() << "the calibration could not be seeded";
  AudResetState();
  if (was) setenv("QUENDLE_ROOT", previous.c_str(), 1);
  else unsetenv("QUENDLE_ROOT");
}

bool SeedAudits(const qtest::TempRoot& root, const std::function<void()>& change) {
  for (const char* dir : {"/ordwynuser/aud", "/ordwynuser/adj"})
    std::filesystem::create_directories(root.path() + dir);
  AudResetState();
  bool ok = AudInit() == 0;
  if (ok) {
    AudLoadAllData();
    // Runs between load and save, so it edits the loaded values. The save after it is the
    // adjustments' one; StoreCentredCalibration saves its block itself.
    change();
    ok = AudSaveAdjustments() == 0;
  }
  if (!ok) ADD_FAILURE() << "the audit stores under " << root.path() << " could not be seeded";
  AudResetState();
  return ok;
}

bool StoreCentredCalibration() {
  const float centred[6] = {0.0f, 50.0f, 100.0f, 0.0f, 50.0f, 100.0f};
  std::copy(centred, centred + 6, AudCalibration());
  bool ok = AudSaveBlock(AudBlockByName("calibration")) == 0;
  if (!ok) ADD_FAILURE() << "the calibration block could not be saved";
  return ok;
}

bool StartToCoins(Game& game, Frames& frames, const std::vector<std::string>& args) {
  if (!game.Start(args)) return false;
  if (!game.WaitForWindow()) {
    ADD_FAILURE() << "no window; log:\n" << game.Log();
    return false;
  }
  if (!frames.Start(game.dpy, game.window)) {
    ADD_FAILURE() << "the window's draws cannot be watched";
    return false;
  }
  if (!game.WaitForAttract()) {
    ADD_FAILURE() << "no attract; log:\n" << game.Log();
    return false;
  }
  // Wait counts from its own call, so at least this many frames are drawn after the attract loop
  // began.
  if (!frames.Wait(COINQ_CHECK_EVERY, game.pid)) {
    ADD_FAILURE() << "no frames after the attract; log:\n" << game.Log();
    return false;
  }
  return true;
}

bool Game::Start(std::vector<std::string> args, const SpawnOptions& opt) {
  // Before the spawn, so the child finds the calibration in place when it starts.
  if (calibrated) SeedCalibration(root.path());
  if (!x.Running()) {
    if (!x.Start()) {
      ADD_FAILURE() << "Xvfb did not start";
      return false;
    }
    // Connected and listening before the child exists, so its window cannot be mapped unseen.
    dpy = WatchDisplay(x.display());
    if (!dpy) {
      ADD_FAILURE() << "no connection to " << x.display();
      return false;
    }
  }
  return StartOn(x.display(), std::move(args), opt);
}

bool Game::WaitForWindow() {
  return dpy && Running() && WaitForMappedWindow(dpy, pid, &width, &height, &window);
}

bool Game::WaitUntil(const std::function<bool()>& cond, int waitMs, int pollMs) const {
  return Running() && WaitWhileRunning(pid, waitMs, cond, pollMs);
}

bool Game::WaitForLog(const std::regex& re, int waitMs) const {
  return WaitUntil([&] { return std::regex_search(Log(), re); }, waitMs, 100);
}

// The deadline moves on with each new highest step, not with a repeated or lower one: with waitMs
// 1000, steps at 900 and 1800 ms keep it going. The outer limit is as good as endless, so the
// inner deadline decides. Both success and a stall end the inner wait with true, hence the last
// test of reached.
bool Game::WaitForSteps(const std::function<int()>& step, int last, int waitMs, int pollMs) const {
  int reached = -1;
  int64_t until = NowMs() + waitMs;
  return WaitUntil([&] {
    int now = step();
    if (now > reached) reached = now, until = NowMs() + waitMs;
    return now >= last || NowMs() >= until;
  }, INT32_MAX, pollMs) && reached >= last;
}

bool Game::WaitForAttract() const { return WaitForLog(kGameRunning) && WaitForLog(kAttractPlays); }

void Game::Key(KeySym sym, bool down, bool shift) {
  if (!dpy || !window) {
    ADD_FAILURE() << "a key before the window";
    return;
  }
  // Without a window manager the keyboard goes where the pointer is, which may be off the window.
  if (!focused_) XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
  focused_ = true;
  KeyCode code = XKeysymToKeycode(dpy, sym), shiftKey = shift ? XKeysymToKeycode(dpy, XK_Shift_L) : 0;
  // Shift goes down before the key and comes up after it, so the key's press and release both
  // happen with shift held.
  if (shiftKey && down) XTestFakeKeyEvent(dpy, shiftKey, True, 0);
  XTestFakeKeyEvent(dpy, code, down ? True : False, 0);
  if (shiftKey && !down) XTestFakeKeyEvent(dpy, shiftKey, False, 0);
  XSync(dpy, False);
}

void Game::Mouse(int x, int y, unsigned button, bool down) {
  if (!dpy || !window) {
    ADD_FAILURE() << "a click before the window";
    return;
  }
  int rootX = 0, rootY = 0;
  Window child = 0;
  // Callers give window coordinates, but the fake motion takes the root's. The pointer moves
  // first, so that the button lands there; a full click takes two calls, down and up.
  XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(dpy, -1, rootX, rootY, 0);
  XTestFakeButtonEvent(dpy, button, down ? True : False, 0);
  XSync(dpy, False);
}

void Game::Tap(KeySym sym) {
  Key(sym, true);
  Key(sym, false);
}

Shot Game::Read(int x0, int y0, int w, int h) const { return ReadWindow(dpy, window, x0, y0, w, h); }

int Game::Stop(int sig) {
  if (!Running()) return -1000;
  kill(pid, sig);
  return Wait();
}

int Game::Wait() {
  if (!Running()) return -1000;
  int status = WaitExit(pid, x.pid());
  // Once reaped, the number may pass to another process, which the destructor would otherwise
  // signal.
  pid = -1;
  return status;
}

void WritePpm(const std::string& path, const Shot& shot) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
  for (const Rgb& p : shot.px) fputc(p[0], f), fputc(p[1], f), fputc(p[2], f);
  fclose(f);
}

// The colour is 0xRRGGBB, so 0x283CA0 asks for 40, 60, 160, each channel within the tolerance. Top
// and bottom are fractions of the height from the top: 0.25 to 0.5 of 600 rows covers 150 to 299.
// An unreadable window gives -1, distinct from no match.
int CountColour(const Game& game, uint32_t rgb, float top, float bottom, int tolerance) {
  const int want[3] = {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)};
  Shot s = game.Read();
  if (s.Empty()) return -1;
  return s.Count([&](const Rgb& p) {
    bool near = true;
    for (int i = 0; i < 3; i++) near &= std::abs(p[i] - want[i]) <= tolerance;
    return near;
  }, 0, int(top * float(s.height)), s.width, int(bottom * float(s.height)));
}

// Counts the selectable items ahead of the label: with A selectable, B not and C selectable, C is
// 1 step away. An empty label ends the table, and a label not found gives -1.
int StepsTo(int page, const char* label) {
  DiagPagesReset();
  DiagMenuPage* p = DiagPage(page);
  p->flags = 0;
  DiagGetState()->current = p;  // the masks are the current page's
  DiagRefreshFlags();
  int steps = -1;
  for (int i = 0, n = 0; i < DIAG_ITEMS && p->items[i].label[0] && steps < 0; i++) {
    if (strcmp(p->items[i].label, label) == 0) steps = n;
    if (DiagItemSelectable(&p->items[i])) n++;
  }
  DiagGetState()->current = nullptr;
  return steps;
}

int LitInRow(const Game& game, float yFrac) {
  // For the turned screen, whose height runs along the window's x: a strip 20 pixels wide over the
  // middle half of the window's height. At width 1366 and 0.447 it covers x 600 to 619.
  Shot s = game.Read(int(yFrac * float(game.width)) - 10, game.height / 4, 20, game.height / 2);
  if (s.Empty()) return -1;
  return s.Count([](const Rgb& p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; });
}

bool CoinPageShows(const Game& game, bool max) {
  // Exactly one of these two rows may be lit, chosen by max. An unreadable row gives -1, which is
  // neither above nor equal to 0, so the answer is false. Each row is a separate read and may show
  // a different frame.
  int amount = LitInRow(game, 0.447f), maxed = LitInRow(game, 0.497f);
  return LitInRow(game, 0.564f) > 0 && LitInRow(game, 0.356f) > 0 &&
         (max ? maxed > 0 && amount == 0 : amount > 0 && maxed == 0);
}

Namespace::Namespace() {
  // Opened before unshare, while the path still names the original network namespace; the
  // destructor needs this descriptor to go back. When unshare is refused, entered_ stays false and
  // nothing has to be undone.
  home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  entered_ = home_ >= 0 && unshare(CLONE_NEWNET) == 0;
}

Namespace::~Namespace() {
  if (entered_) setns(home_, CLONE_NEWNET);
  if (home_ >= 0) close(home_);
}

}  // namespace apptest
