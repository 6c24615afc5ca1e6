// modemsim ROOT [--script FILE] [--log FILE]
// Links a pseudo-terminal as ROOT/dev/sierra2 and answers on it as the cabinet's cellular modem:
// ati5 and at+gsn with its IMEI, at+csq with "+CSQ: 17,99", and the operator menu's questions.
// Script lines (one command each, '#' comments):
//   wait MS | imei TEXT | csq RSSI BER | echo on|off | fail CMD on|off | silent CMD on|off
//   split N | raw TEXT (C escapes: \n \r \xHH) | unplug | plug | quit
// The lines before the first wait apply before the modem answers; the rest run beside it.
// With --log every command taken is appended to FILE, one a line. Ends on SIGTERM, SIGINT or quit.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "modem_sim.h"

namespace {

std::atomic<bool> g_quit{false};
void OnSignal(int) { g_quit = true; }
constexpr int kIdleMs = 20;

std::vector<std::string> ReadScript(const std::string& path) {
  std::vector<std::string> lines;
  if (path.empty()) return lines;
  std::ifstream in(path);
  if (!in) fprintf(stderr, "modemsim: cannot read %s\n", path.c_str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the lines from `at` on; with `setup` only up to the first wait. The line it stopped at.
size_t RunScript(ModemSim* sim, const std::vector<std::string>& lines, size_t at, bool setup) {
  for (; at < lines.size() && !g_quit; at++) {
    if (setup && lines[at].rfind("wait", 0) == 0) break;
    int r = ModemSimScriptLine(sim, lines[at]);
    if (r < 0) fprintf(stderr, "modemsim: bad script line: %s\n", lines[at].c_str());
    if (r == 1) g_quit = true;
  }
  return at;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: modemsim ROOT [--script FILE] [--log FILE]\n");
    return 2;
  }
  std::string root = argv[1], script, log;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--script")) script = argv[i + 1];
    else if (!strcmp(argv[i], "--log")) log = argv[i + 1];
    else {
      fprintf(stderr, "modemsim: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  ModemSim* sim = ModemSimCreate(root.c_str());
  if (!sim) {
    fprintf(stderr, "modemsim: cannot make the pseudo-terminal under %s\n", root.c_str());
    return 1;
  }
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  // The script's lines before its first wait set the modem up before it answers.
  std::vector<std::string> lines = ReadScript(script);
  size_t next = RunScript(sim, lines, 0, true);
  ModemSimStart(sim);
  fprintf(stderr, "modemsim: modem on %s/dev/sierra2\n", root.c_str());
  std::thread scriptThread(RunScript, sim, std::cref(lines), next, false);
  size_t logged = 0;
  while (!g_quit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    std::vector<std::string> taken = ModemSimCommands(sim);
    if (log.empty() || taken.size() == logged) continue;
    std::ofstream out(log, std::ios::app);
    for (; logged < taken.size(); logged++) out << taken[logged] << "\n";
  }
  if (scriptThread.joinable()) scriptThread.join();
  ModemSimDestroy(sim);
  return 0;
}
