// usbboardsim ROOT [--script FILE|-] [--quiet] [--probe]: runs the simulated USB I/O
// board under ROOT (the game's QUENDLE_ROOT) and drives it from the terminal: '1' coin, 's' start,
// 't' test, 'q' quits; left and right slide the handle's platform, up and down tilt it. An arrow
// moves the platform while it is held (a press nudges it). It shows the lamps, the outputs, the
// meters, the tickets paid and the handle's two axes.
// --script plays timed keys, one a line: "<ms after start> <key> [<ms held>]", key one of
// 1 s t left right up down q; an arrow without a time held is one press. "-" reads the lines from
// standard input as they come (a line whose time has passed plays at once), so another program
// can steer the handle. --quiet runs without the terminal; --probe exits 0 when a simulated board
// already answers under ROOT. Each run is a board of its own (its identity is shown): it goes on
// paying while the game restarts, and a new run is a new board to the game.
// On start a root whose audits hold no calibration of the handle (a fresh root too) gets the one
// of the simulated range, before the board answers: a game that connects to the board loads its
// audits after the connect, so it plays with the calibration whichever of the two started first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audits/aud_counters.h"
#include "boardsim.h"
#include "cabinet/usb_seam.h"
#include "core/fs.h"
#include "handle_axis.h"

namespace {

enum { kCoin1 = 0, kStart1 = 7, kTest = 3 };
enum { kSlide = 0, kTurn = 1 };  // analog inputs 19 (sideways) and 20 (tilt)
enum { kPayMs = 100, kReportMs = 5 };
// The loop's step: the axes move and the keys are read this often.
enum { kTickMs = 4, kShowMs = 50 };
enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

volatile sig_atomic_t gQuit;
void OnSignal(int) { gQuit = 1; }

struct Handle {
  HandleAxis slide, turn;
};

void Pulse(BoardSim& b, int object) { b.Transitions(object, 2); }

// One key by name, held for holdMs when it is an arrow (0: one press): false for "q".
bool Key(BoardSim& b, Handle& h, const std::string& k, int64_t now, int holdMs) {
  int hold = holdMs > 0 ? holdMs : HANDLE_AXIS_TAP_MS;
  if (k == "1") Pulse(b, kCoin1);
  else if (k == "s") Pulse(b, kStart1);
  else if (k == "t") Pulse(b, kTest);
  else if (k == "left") h.slide.Hold(-1, now, hold);
  else if (k == "right") h.slide.Hold(1, now, hold);
  else if (k == "up") h.turn.Hold(1, now, hold);
  else if (k == "down") h.turn.Hold(-1, now, hold);
  else if (k == "q") return false;
  return true;
}

// Terminal bytes to key names; arrows arrive as ESC [ A..D.
std::string Decode(const char* buf, int n, int* used) {
  *used = 1;
  if (n >= 3 && buf[0] == 27 && buf[1] == '[') {
    *used = 3;
    switch (buf[2]) {
      case 'A': return "up";
      case 'B': return "down";
      case 'C': return "right";
      case 'D': return "left";
    }
    return "";
  }
  return std::string(1, buf[0]);
}

void Show(BoardSim& b, const Handle& h) {
  BoardSimCounts c = b.Counts();
  std::string lamps;
  for (int i = 0; i < 16; i++) lamps += " .:-=+*#%@"[c.lamps[i] * 9 / 4095];
  printf("\r board %08X lamps [%s] out %02X  meters %d/%d  tickets paid %d/%d left %d  slide %4d tilt %4d %s ",
         unsigned(b.Identity()), lamps.c_str(), c.outputs, c.meters[0], c.meters[1], c.ticketsPaid[0],
         c.ticketsPaid[1], c.ticketsLeft[0], h.slide.Value(), h.turn.Value(), b.HostConnected() ? "linked" : "waiting");
  fflush(stdout);
}

struct ScriptKey {
  int64_t ms;
  std::string key;
  int holdMs;
};

// Script lines as they can be read: a file at once, a pipe as its writer sends them.
class Script {
 public:
  bool Open(const char* path) {
    fd_ = strcmp(path, "-") == 0 ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
  }
  int Fd() const { return ended_ ? -1 : fd_; }
  // Reads what is there now; lines that do not parse are reported and skipped.
  void Read() {
    if (ended_ || fd_ < 0) return;
    char buf[512];
    for (;;) {
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        partial_.append(buf, size_t(n));
        continue;
      }
      if (n == 0) ended_ = true;
      break;
    }
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos || (ended_ && !partial_.empty());) {
      if (nl == std::string::npos) nl = partial_.size();
      Parse(partial_.substr(0, nl));
      partial_.erase(0, nl < partial_.size() ? nl + 1 : nl);
    }
  }
  // The keys whose time has come, in the script's order.
  bool Due(int64_t now, ScriptKey* k) {
    if (next_ >= keys_.size() || keys_[next_].ms > now) return false;
    *k = keys_[next_++];
    return true;
  }

 private:
  void Parse(const std::string& line) {
    line_++;
    long long ms = 0;
    char key[16];
    int hold = 0;
    size_t lead = line.find_first_not_of(" \t\r");
    if (lead == std::string::npos || line[lead] == '#') return;
    int n = sscanf(line.c_str(), "%lld %15s %d", &ms, key, &hold);
    if (n < 2 || ms < 0 || hold < 0) {
      fprintf(stderr, "usbboardsim: script line %d ignored: %s\n", line_, line.c_str());
      return;
    }
    keys_.push_back({ms, key, n == 3 ? hold : 0});
  }

  int fd_ = -1;
  bool ended_ = false;
  int line_ = 0;
  std::string partial_;
  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
};

// The calibration of the simulated range (0..4095, centre 2048) where the root's audits hold none,
// so the arrows move the handle from the game's first run.
void SeedCalibration() {
  const float seed[6] = {0, HANDLE_AXIS_MAX, HANDLE_AXIS_CENTRE, 0, HANDLE_AXIS_MAX, HANDLE_AXIS_CENTRE};
  int r = AudSeedCalibration(seed);
  if (r == AUD_SEED_WRITTEN) printf("usbboardsim: calibration seeded for the simulated range\n");
  fflush(stdout);
  if (r == AUD_SEED_FAILED) fprintf(stderr, "usbboardsim: the handle's calibration could not be stored\n");
}

int Probe() {
  UsbOpenSpec spec = {0x0C70, 0x0780, -1, -1, 0, USB_BACKEND_SIM};
  UsbHandle* h = nullptr;
  if (!UsbSimActive() || UsbOpen(&spec, &h, nullptr) != 0) return kExitFailed;
  UsbClose(h);
  return kExitOk;
}

int64_t NowMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: usbboardsim ROOT [--script FILE|-] [--quiet] [--probe]\n");
    return kExitUsage;
  }
  std::string root = argv[1];
  setenv("QUENDLE_ROOT", root.c_str(), 1);
  const char* scriptPath = nullptr;
  bool quiet = false;
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "--script") && i + 1 < argc) scriptPath = argv[++i];
    else if (!strcmp(argv[i], "--quiet")) quiet = true;
    else if (!strcmp(argv[i], "--probe")) return Probe();
  }
  if (FsMakePath("/dev/usbsim") != 0) {
    fprintf(stderr, "usbboardsim: cannot make %s/dev/usbsim\n", root.c_str());
    return kExitFailed;
  }
  if (Probe() == 0) {
    fprintf(stderr, "usbboardsim: a simulated board already runs under %s\n", root.c_str());
    return kExitFailed;
  }
  Script script;
  if (scriptPath && !script.Open(scriptPath)) {
    fprintf(stderr, "usbboardsim: cannot read the script %s\n", scriptPath);
    return kExitFailed;
  }
  SeedCalibration();
  BoardSim board(kPayMs, kReportMs);
  Handle handle;
  board.SetAnalog(kTurn, handle.turn.Value());
  board.SetAnalog(kSlide, handle.slide.Value());
  if (board.Start() != 0) {
    fprintf(stderr, "usbboardsim: cannot listen under %s/dev/usbsim\n", root.c_str());
    return kExitFailed;
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  bool scriptOnStdin = scriptPath && !strcmp(scriptPath, "-");
  bool tty = !quiet && !scriptOnStdin && isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    tcgetattr(STDIN_FILENO, &saved);
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  auto start = std::chrono::steady_clock::now();
  bool running = true;
  int64_t shownAt = -kShowMs;
  while (running && !gQuit) {
    int64_t now = NowMs(start);
    script.Read();
    for (ScriptKey k; running && script.Due(now, &k);) running = Key(board, handle, k.key, now, k.holdMs);
    pollfd fds[2];
    int n = 0;
    if (tty) fds[n++] = {STDIN_FILENO, POLLIN, 0};
    if (script.Fd() >= 0) fds[n++] = {script.Fd(), POLLIN, 0};
    if (poll(fds, nfds_t(n), kTickMs) > 0 && tty && (fds[0].revents & POLLIN)) {
      char buf[16];
      int got = int(read(STDIN_FILENO, buf, sizeof(buf)));
      now = NowMs(start);
      for (int i = 0, used = 1; i < got; i += used)
        running = Key(board, handle, Decode(buf + i, got - i, &used), now, 0) && running;
    }
    now = NowMs(start);
    if (handle.slide.Step(now)) board.SetAnalog(kSlide, handle.slide.Value());
    if (handle.turn.Step(now)) board.SetAnalog(kTurn, handle.turn.Value());
    if (tty && now - shownAt >= kShowMs) {
      Show(board, handle);
      shownAt = now;
    }
  }
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    printf("\n");
  }
  BoardSimCounts c = board.Counts();
  board.Stop();
  // What the board did, for a person after the run and for a program that drove it.
  printf("usbboardsim: meters %d/%d, tickets paid %d/%d, left %d/%d\n", c.meters[0], c.meters[1],
         c.ticketsPaid[0], c.ticketsPaid[1], c.ticketsLeft[0], c.ticketsLeft[1]);
  return kExitOk;
}
