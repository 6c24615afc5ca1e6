// tools/wifisim ROOT [--networks FILE]: puts a WiFi adapter of the adapter table on the simulated
// USB bus under ROOT and answers its interface's Wireless Extensions requests from FILE until
// interrupted.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "wifisim_adapter.h"

namespace {

// Written by the signal handler and read by main's wait loop, so it has the type that C allows a
// handler to set.
volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// No ESSID, no access point and so no address: the attract's wait for an address shows.
constexpr char kDefaultNetworks[] =
    "cell ap=00:1A:2B:3C:4D:01 essid=ArcadeFloor freq=6 quality=62 level=-48 flags=0x0b\n"
    "cell ap=00:1A:2B:3C:4D:02 hidden freq=2.462e9 quality=30 level=-77 flags=0x0b\n"
    "cell ap=00:1A:2B:3C:4D:03 essid=Snacks freq=1 quality=45 level=-66 flags=0x0b\n"
    "scan delay=1500\n";

// The words and keys listed here are the ones WifiSimParse accepts, so a word added there needs
// its line here too.
constexpr char kUsage[] =
    "usage: wifisim ROOT [--networks FILE]\n"
    "FILE holds lines of \"word key=value ...\" ('#' starts a comment):\n"
    "  adapter row=0..5 ifname=NAME mac=XX:..:XX [nowireless]\n"
    "  link essid=NAME index=N ap=XX:..:XX mode=N freq=HZ|CHANNEL rate=BPS quality= level= noise= flags=\n"
    "  range maxqual=N maxlevel=N we=N | range none\n"
    "  scan ready|never|refuse|eperm|short delay=MS cut=BYTES\n"
    "  cell ap=XX:..:XX essid=NAME [hidden] mode=N freq=HZ|CHANNEL quality= level= noise= flags= order=aemfq\n"
    "  cells count=N\n"
    "  aplist ap=XX:..:XX quality= level= noise= flags= | aplist nostats\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    fputs(kUsage, stderr);
    return 2;
  }
  // A file replaces this text whole: without a scan line of its own, the delay is WifiSimConfig's
  // 0 and not the 1500 ms above.
  std::string text = kDefaultNetworks;
  for (int i = 2; i < argc; i++) {
    // As the last argument, --networks has no file after it and falls through to the usage text
    // with exit code 2.
    if (strcmp(argv[i], "--networks") == 0 && i + 1 < argc) {
      std::ifstream f(argv[++i]);
      if (!f) {
        fprintf(stderr, "wifisim: cannot read %s\n", argv[i]);
        return 1;
      }
      std::stringstream s;
      s << f.rdbuf();
      text = s.str();
    } else {
      fputs(kUsage, stderr);
      return 2;
    }
  }
  WifiSimConfig config;
  std::string error;
  if (WifiSimParse(text, &config, &error) != 0) {
    fprintf(stderr, "wifisim: %s\n", error.c_str());
    return 1;
  }
  // Set before Plug, which makes its paths under the root, and before the serving thread exists,
  // since setenv must not race with another thread's getenv.
  setenv("QUENDLE_ROOT", argv[1], 1);
  WifiSimAdapter adapter(config);
  if (adapter.Plug() != 0) {
    fprintf(stderr, "wifisim: cannot make the adapter's sockets under %s/dev\n", argv[1]);
    return 1;
  }
  printf("wifisim: %s under %s (adapter row %d)\n", adapter.Ifname().c_str(), argv[1], config.row);
  // Printed only once Plug has succeeded, and flushed because stdout is buffered in a pipe: a
  // script waiting for this line would otherwise hang.
  fflush(stdout);
  // The default action would end the process without Unplug and leave the socket file behind.
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  while (!gStop) pause();
  adapter.Unplug();
  return 0;
}
