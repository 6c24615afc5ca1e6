// jammasim ROOT [--script FILE] [--pay MS] [--counts FILE]
// Links a pseudo-terminal as ROOT/dev/ttyS0 and answers on it as the cabinet's JAMMA board.
// Keys (when standard input is a terminal): '1' coin, 's' start, 't' test, 'e' service,
// 'v' / 'V' volume down / up, 'q' quit. It shows the meters, the lamps and the tickets paid.
// Script lines (one command each, '#' comments):
//   wait MS | coin [N] | start | test | service | key C | switch INPUT N | trackball X Y
//   pull GUN X Y (a trigger pull of gun 1 or 2 at board column X, scan line Y) | gun GUN X Y (its position)
//   raw TEXT (C escapes: \n \r \xHH; for bad lines) | text *R | silent on|off | ready on|off
//   empty DISPENSER on|off | pay | waitpaid N MS | waitfile PATH MS | quit
// The dispensers pay one ticket every --pay MS (default 100). With --counts the counts are
// written to FILE whenever they change, as one line of name=value words.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "jamma_sim.h"

namespace {

std::atomic<bool> g_quit{false};
void OnSignal(int) { g_quit = true; }

void WriteCounts(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text << "\n";
  }
  rename(tmp.c_str(), path.c_str());
}

void RunScript(JamSim* sim, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    fprintf(stderr, "jammasim: cannot read %s\n", path.c_str());
    return;
  }
  std::string line;
  while (!g_quit && std::getline(in, line)) {
    int r = JamSimScriptLine(sim, line);
    if (r < 0) fprintf(stderr, "jammasim: bad script line: %s\n", line.c_str());
    if (r == 1) g_quit = true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: jammasim ROOT [--script FILE] [--pay MS] [--counts FILE]\n");
    return 2;
  }
  std::string root = argv[1], script, counts;
  int payMs = 100;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--script")) script = argv[i + 1];
    else if (!strcmp(argv[i], "--pay")) payMs = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--counts")) counts = argv[i + 1];
  }
  JamSim* sim = JamSimCreate(root.c_str(), "/dev/ttyS0");
  if (!sim) {
    fprintf(stderr, "jammasim: cannot make the pseudo-terminal under %s\n", root.c_str());
    return 1;
  }
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  JamSimStart(sim, payMs);
  fprintf(stderr, "jammasim: board on %s/dev/ttyS0\n", root.c_str());
  std::thread scriptThread;
  if (!script.empty()) scriptThread = std::thread(RunScript, sim, script);
  bool tty = isatty(0);
  struct termios saved;
  if (tty) {
    tcgetattr(0, &saved);
    struct termios t = saved;
    t.c_lflag &= ~tcflag_t(ICANON | ECHO);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 1;
    tcsetattr(0, TCSANOW, &t);
  }
  std::string last;
  while (!g_quit) {
    if (tty) {
      char k;
      if (read(0, &k, 1) == 1) {
        if (k == 'q') break;
        JamSimKey(sim, k);
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string now = JamSimCountsText(JamSimGetCounts(sim));
    if (now != last) {
      last = now;
      WriteCounts(counts, now);
      if (tty) fprintf(stderr, "\r%s   ", now.c_str());
    }
  }
  g_quit = true;
  JamSimAbortScript(sim);
  if (scriptThread.joinable()) scriptThread.join();
  JamSimStop(sim);
  std::string final = JamSimCountsText(JamSimGetCounts(sim));
  WriteCounts(counts, final);
  printf("%s\n", final.c_str());
  if (tty) tcsetattr(0, TCSANOW, &saved);
  JamSimDestroy(sim);
  return 0;
}
