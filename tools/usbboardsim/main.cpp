// usbboardsim ROOT [--script FILE] [--quiet] [--probe]: runs the simulated USB I/O board under
// ROOT (the game's QUENDLE_ROOT) and drives it from the terminal: '1' coin, 's' start, 't' test,
// the arrows turn (left, right) and slide (up, down) the handle, 'q' quits. It shows the lamps,
// the outputs, the meters and the tickets paid. --script plays timed keys from a file (lines
// "<ms after start> <key>", key one of 1 s t left right up down q); --quiet runs without the
// terminal; --probe exits 0 when a simulated board already answers under ROOT. Each run is a board
// of its own (its identity is shown): it goes on paying while the game restarts, and a new run is
// a new board to the game.
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "cabinet/usb_seam.h"

namespace {

enum { kCoin1 = 0, kStart1 = 7, kTest = 3 };
enum { kTurn = 1, kSlide = 0 };  // analog inputs 20 and 19
enum { kCentre = 2048, kStep = 256, kMax = 4095, kPayMs = 100 };

volatile sig_atomic_t gQuit;
void OnSignal(int) { gQuit = 1; }

struct Axes {
  int turn = kCentre, slide = kCentre;
};

void Pulse(BoardSim& b, int object) { b.Transitions(object, 2); }

void Nudge(BoardSim& b, Axes&, int* axis, int index, int delta) {
  *axis = std::max(0, std::min(int(kMax), *axis + delta));
  b.SetAnalog(index, *axis);
  b.SendReports();
}

// One key by name: true while running.
bool Key(BoardSim& b, Axes& a, const std::string& k) {
  if (k == "1") Pulse(b, kCoin1);
  else if (k == "s") Pulse(b, kStart1);
  else if (k == "t") Pulse(b, kTest);
  else if (k == "left") Nudge(b, a, &a.turn, kTurn, -kStep);
  else if (k == "right") Nudge(b, a, &a.turn, kTurn, kStep);
  else if (k == "up") Nudge(b, a, &a.slide, kSlide, kStep);
  else if (k == "down") Nudge(b, a, &a.slide, kSlide, -kStep);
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

void Show(BoardSim& b, const Axes& a) {
  BoardSimCounts c = b.Counts();
  std::string lamps;
  for (int i = 0; i < 16; i++) lamps += " .:-=+*#%@"[c.lamps[i] * 9 / 4095];
  printf("\r board %08X lamps [%s] out %02X  meters %d/%d  tickets paid %d/%d left %d  turn %4d slide %4d %s ",
         unsigned(b.Identity()), lamps.c_str(), c.outputs, c.meters[0], c.meters[1], c.ticketsPaid[0],
         c.ticketsPaid[1], c.ticketsLeft[0], a.turn, a.slide, b.HostConnected() ? "linked" : "waiting");
  fflush(stdout);
}

struct ScriptKey {
  int ms;
  std::string key;
};

std::vector<ScriptKey> ReadScript(const char* path) {
  std::vector<ScriptKey> keys;
  std::ifstream in(path);
  ScriptKey k;
  while (in >> k.ms >> k.key) keys.push_back(k);
  return keys;
}

// The joystick's calibration for the simulated range (0..4095, centre 2048) where the audit store
// under the root holds none, so the arrows move the handle.
void SeedCalibration(const std::string& root) {
  struct stat st;
  if (stat((root + "/ordwynuser/aud").c_str(), &st) != 0) return;
  AudInit();
  AudLoadAllData();
  if (AudCalibrationMissing() != AUD_CALIBRATION_MISSING) return;
  const float seed[6] = {0, kMax, kCentre, 0, kMax, kCentre};
  float* c = AudCalibration();
  for (int i = 0; i < 6; i++) c[i] = seed[i];
  int block = AudBlockByName("calibration");
  AudSetDirty(block);
  if (AudSaveBlock(block) == 0) printf("usbboardsim: calibration seeded for the simulated range\n");
}

int Probe() {
  UsbOpenSpec spec = {0x0C70, 0x0780, -1, -1, 0, USB_BACKEND_SIM};
  UsbHandle* h = nullptr;
  if (!UsbSimActive() || UsbOpen(&spec, &h, nullptr) != 0) return 1;
  UsbClose(h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: usbboardsim ROOT [--script FILE] [--quiet] [--probe]\n");
    return 2;
  }
  std::string root = argv[1];
  setenv("QUENDLE_ROOT", root.c_str(), 1);
  const char* script = nullptr;
  bool quiet = false;
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "--script") && i + 1 < argc) script = argv[++i];
    else if (!strcmp(argv[i], "--quiet")) quiet = true;
    else if (!strcmp(argv[i], "--probe")) return Probe();
  }
  std::string dir = root + "/dev/usbsim";
  std::string cmd = dir;  // folders made without a shell
  for (size_t p = 1; p <= cmd.size(); p++)
    if (p == cmd.size() || cmd[p] == '/') mkdir(cmd.substr(0, p).c_str(), 0755);
  if (Probe() == 0) {
    fprintf(stderr, "usbboardsim: a simulated board already runs under %s\n", root.c_str());
    return 1;
  }
  SeedCalibration(root);
  BoardSim board(kPayMs, 5);
  Axes axes;
  board.SetAnalog(kTurn, axes.turn);
  board.SetAnalog(kSlide, axes.slide);
  if (board.Start() != 0) {
    fprintf(stderr, "usbboardsim: cannot listen under %s\n", dir.c_str());
    return 1;
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  bool tty = !quiet && isatty(0);
  termios saved{};
  if (tty) {
    tcgetattr(0, &saved);
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    tcsetattr(0, TCSANOW, &raw);
  }
  std::vector<ScriptKey> keys = script ? ReadScript(script) : std::vector<ScriptKey>{};
  size_t next = 0;
  auto start = std::chrono::steady_clock::now();
  bool running = true;
  while (running && !gQuit) {
    int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    while (next < keys.size() && keys[next].ms <= ms) running = Key(board, axes, keys[next++].key) && running;
    pollfd pfd{0, POLLIN, 0};
    if (tty && poll(&pfd, 1, 50) > 0) {
      char buf[16];
      int n = int(read(0, buf, sizeof(buf)));
      for (int i = 0, used = 1; i < n; i += used) running = Key(board, axes, Decode(buf + i, n - i, &used)) && running;
    } else if (!tty) {
      usleep(50 * 1000);
    }
    if (tty) Show(board, axes);
  }
  if (tty) {
    tcsetattr(0, TCSANOW, &saved);
    printf("\n");
  }
  board.Stop();
  return 0;
}
