// modemsim ROOT [--script FILE] [--log FILE]
// Links a pseudo-terminal as ROOT/dev/sierra2 and answers on it as the cabinet's cellular modem:
// ati5 and at+gsn with its IMEI, at+csq with "+CSQ: 17,99", and the operator menu's questions.
// Script lines (one command each, '#' comments):
//   wait MS | imei TEXT | csq RSSI BER | echo on|off | fail CMD on|off | silent CMD on|off
//   split N | raw TEXT (C escapes: \n \r \xHH) | unplug | plug | quit
// With --log every command taken is appended to FILE, one a line. Ends on SIGTERM, SIGINT or quit.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "modem_sim.h"

namespace {

std::atomic<bool> g_quit{false};
void OnSignal(int) { g_quit = true; }
constexpr int kIdleMs = 20;

void RunScript(ModemSim* sim, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    fprintf(stderr, "modemsim: cannot read %s\n", path.c_str());
    return;
  }
  std::string line;
  while (!g_quit && std::getline(in, line)) {
    int r = ModemSimScriptLine(sim, line);
    if (r < 0) fprintf(stderr, "modemsim: bad script line: %s\n", line.c_str());
    if (r == 1) g_quit = true;
  }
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
  ModemSimStart(sim);
  fprintf(stderr, "modemsim: modem on %s/dev/sierra2\n", root.c_str());
  std::thread scriptThread;
  if (!script.empty()) scriptThread = std::thread(RunScript, sim, script);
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
