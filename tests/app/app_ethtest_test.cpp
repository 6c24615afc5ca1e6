// The Ethernet port test in the built game, in a network namespace of the test's own: a veth
// "eth0" whose far end sends every frame back (tc mirred) stands for the loopback plug. Walked
// with the keyboard from MAIN_MENU to ETH_TEST_PROGRESS: with the mirror the verdict is green,
// without it red. The programs the test stops and the cabinet's network script are stand-ins of
// the root (found first on PATH, and the script under the root), so no real daemon is touched;
// leaving the page starts the script.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "app/app.h"
#include "boardsim.h"
#include "operator/operator.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

constexpr int kTestWaitMs = 240000;  // the test settles 1200 frames before its requests
// The verdict's row (17/48 from the bottom) and the two hint rows below it, as fractions from the top.
constexpr float kVerdictTop = 1 - 19.0f / 48, kVerdictBottom = 1 - 15.0f / 48, kHintsBottom = 1 - 9.0f / 48;
constexpr int kVerdictPixels = 40;

bool Run(const std::string& command) { return system((command + " >/dev/null 2>&1").c_str()) == 0; }

void Script(const std::string& path, const std::string& body) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

struct Outcome {
  bool ready = false, open = false, shown = false, closed = false;
  int green = 0, red = 0;
  int status = -1;
  std::string log, stopped, script;
};

// MAIN_MENU to SYSTEM_TESTS, ONLINE_TESTS_MENU, ETH_PORT_TEST, RUN_TEST: the page until its
// verdict shows in one of the two colours; EXIT (the script starts) and out of the menus.
Outcome RunPortTest() {
  Outcome o;
  Game game;
  const std::string root = game.root.path();
  std::filesystem::create_directories(root + "/ordwynuser/aud");
  Script(root + "/bin/killall", "echo \"$*\" >> \"" + root + "/stopped.txt\"\n");
  Script(root + "/ordwynsys/dipsw/eth.sh", "echo started > \"" + root + "/script.txt\"\n");
  SpawnOptions opt;
  const char* path = getenv("PATH");
  opt.env = {{"PATH", root + "/bin:" + (path ? path : "/usr/bin:/bin")}};
  BoardSim board(20, 5);
  if (board.Start() != 0) return o;
  std::string walk;
  for (auto [page, label] : {std::pair{DIAG_PG_MAIN_MENU, "SYSTEM_TESTS_MENU"},
                             {DIAG_PG_SYSTEM_TESTS, "ONLINE_TESTS_MENU"},
                             {DIAG_PG_ONLINE_TESTS_MENU, "ETH_PORT_TEST"},
                             {DIAG_PG_CONN_LOOPBACK_TEST, "RUN_TEST"}})
    walk += std::string(size_t(StepsTo(page, label)), 'v') + "S";
  if (!game.Start({"-ws", "-r768x1366"}, opt)) return o;
  o.ready = game.WaitForWindow() && game.WaitForAttract();
  if (Frames frames; o.ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    keys.Key('D', true);
    o.open = game.WaitForLog(std::regex("DiagProc\\(\\): the operator menus are open"));
    keys.Key('D', false);
    o.shown = o.open && frames.Wait(Keyboard::kSettleFrames, game.pid) && keys.Type(walk.c_str()) &&
              game.WaitUntil(
                  [&] {
                    o.green = CountColour(game, 0x00FF00, kVerdictTop, kVerdictBottom);
                    o.red = CountColour(game, 0xFF0000, kVerdictTop, kHintsBottom);
                    return o.green >= kVerdictPixels || o.red >= kVerdictPixels;
                  },
                  kTestWaitMs);
    // The page's EXIT (back on ONLINE_TESTS_MENU); then its EXIT, SYSTEM_TESTS' and MAIN_MENU's.
    o.closed = o.shown && keys.Type("SSSS") &&
               game.WaitForLog(std::regex("DiagProcExit\\(\\): the operator menus are closed"));
    o.closed = o.closed && game.WaitUntil([&] { return std::filesystem::exists(root + "/script.txt"); });
  }
  o.status = game.Stop();
  board.Stop();
  o.log = game.Log();
  o.stopped = game.root.read("stopped.txt");
  o.script = game.root.read("script.txt");
  return o;
}

// The namespace with "eth0" and its far end up; mirrored or not. An empty text when it is ready,
// else why it is not.
std::string MakeEth0(bool mirror) {
  if (!Run("ip link set lo up") || !Run("ip link add eth0 type veth peer name qpeer0") || !Run("ip link set qpeer0 up"))
    return "this machine cannot make a veth pair in a network namespace";
  if (!mirror) return "";
  if (!Run("tc qdisc add dev qpeer0 ingress")) return "this machine has no ingress queueing discipline (tc)";
  if (!Run("tc filter add dev qpeer0 parent ffff: matchall action mirred egress redirect dev qpeer0") &&
      !Run("tc filter add dev qpeer0 parent ffff: protocol all u32 match u32 0 0 action mirred egress redirect dev qpeer0"))
    return "this machine cannot mirror frames (tc mirred)";
  return "";
}

// One run in a namespace of its own: the verdict in the mirror's colour and none of the other's,
// the stand-ins run with their fixed arguments.
void RunIn(bool mirror) {
  Namespace ns;
  std::string why;
  if (geteuid() != 0) why = "network namespaces and packet sockets need root: this run is not root";
  else if (!ns.entered()) why = "this machine does not let the test make a network namespace";
  else why = MakeEth0(mirror);
  if (!why.empty()) GTEST_SKIP() << why;
  Outcome o = RunPortTest();
  ASSERT_TRUE(o.ready) << o.log;
  EXPECT_TRUE(o.open) << o.log;
  EXPECT_TRUE(o.shown) << "green " << o.green << ", red " << o.red << "\n" << o.log;
  EXPECT_TRUE(o.closed) << o.log;
  EXPECT_EQ(o.status, APP_EXIT_OK);
  EXPECT_EQ(o.stopped, "-9 dhcpcd\n-9 dhclient\n-9 eth.sh\n");
  EXPECT_EQ(o.script, "started\n");
  EXPECT_GE(mirror ? o.green : o.red, kVerdictPixels);
  EXPECT_EQ(mirror ? o.red : o.green, 0);
  ::testing::Test::RecordProperty("verdict", mirror ? o.green : o.red);
}

TEST(AppEthernet, AMirroredPortTestsGoodInGreen) { RunIn(true); }

TEST(AppEthernet, WithoutAMirrorThePortTestFailsInRed) { RunIn(false); }

}  // namespace
