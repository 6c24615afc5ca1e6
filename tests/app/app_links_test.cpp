// The input-activity audit, the telemetry page and the linked-cabinet channel in the built game:
// a coin key in attract stamps COIN_1 into "hwdata.000.aud" (none before any input); the
// telemetry page shows the sensors' texts in the value colour; tools/cablink's ping over
// 127.0.0.1 is answered with the tool's id and its status report logged.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app.h"
#include "online/hwdata.h"
#include "operator/operator.h"
#include "process_fixture.h"
#include "support/udp_peer.h"
#include <X11/keysym.h>

namespace {

using namespace apptest;

constexpr int kWidth = 768, kHeight = 1366;
// The value colour 0xFFCC00 as the small font's thin smoothed glyphs show it: green at about 0.8 of
// red, no blue (the page's orange header texts carry blue).
constexpr int kRedMin = 120, kBlueMax = 40;
constexpr float kGreenLow = 0.7f, kGreenHigh = 0.9f;
constexpr int kValuePixels = 60;
bool ValueColour(const Rgb& p) {
  return p[0] >= kRedMin && p[2] <= kBlueMax && float(p[1]) >= kGreenLow * float(p[0]) &&
         float(p[1]) <= kGreenHigh * float(p[0]);
}
constexpr int kCoin = 25;
constexpr char kAudit[] = "/ordwynuser/aud/hwdata.000.aud";

// Runs tools/cablink against the game's root: its exit status and its output.
int CabLink(const std::string& root, const std::string& args, std::string* out) {
  std::string cmd = std::string(QUENDLE_TEST_BINARY_DIR) + "/tools/cablink/cablink " + root + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) *out += buf;
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ReadAudit(const std::string& root, HwDataBlock* b) {
  std::string bytes = qtest::ReadFile(root + kAudit);
  if (bytes.size() != sizeof *b) return false;
  memcpy(b, bytes.data(), sizeof *b);
  return true;
}

bool Steps(Keyboard& keys, int downs) {
  for (int i = 0; i < downs; i++)
    if (!keys.Tap('v')) return false;
  return keys.Tap('S');
}

TEST(AppLinks, ACoinIsStampedTheTelemetryPageShowsTheSensorAndThePeerIsAnswered) {
  // The authored telemetry files: the data check at start-up holds every data file to its
  // recorded digest, so a changed one would stop the game short of attract. Their text sensors
  // read what every Linux machine has (the kernel's name, the free memory).
  Game game;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  int sendPort = qtest::FreeUdpPort(), recvPort = qtest::FreeUdpPort();
  game.root.write("ordwynsys/dipsw/cablink",
                  "127.0.0.1 " + std::to_string(sendPort) + " " + std::to_string(recvPort) + "\n");
  int64_t started = int64_t(time(nullptr));
  ASSERT_TRUE(game.Start({"-ws", "-r" + std::to_string(kWidth) + "x" + std::to_string(kHeight)}));
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  struct stat st;
  bool noneBefore = stat((game.root.path() + kAudit).c_str(), &st) != 0;
  bool stamped = false, pinged = false, reported = false, open = false, shown = false;
  HwDataBlock block{};
  std::string pingOut, statusOut;
  int pingStatus = -1, statusStatus = -1, pixels = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    keys.Tap('1');
    stamped = game.WaitUntil([&] { return ReadAudit(game.root.path(), &block) && block.entries[kCoin].lastEvent >= started; });
    pingStatus = CabLink(game.root.path(), "ping --wait 60000", &pingOut);
    pinged = pingStatus == 0 && game.WaitForLog(std::regex("Sending ping reply"));
    statusStatus = CabLink(game.root.path(), "status 1234 5", &statusOut);
    reported = statusStatus == 0 &&
               game.WaitForLog(std::regex("Recv'd status report from [0-9]+: frame 1234, stage 5 \\(I am frame [0-9]+, stage &d\\)"));
    keys.Key('D', true);
    open = game.WaitForLog(std::regex("DiagProc\\(\\): the operator menus are open"));
    keys.Key('D', false);
    open = open && frames.Wait(Keyboard::kSettleFrames, game.pid) &&
           Steps(keys, StepsTo(DIAG_PG_MAIN_MENU, "SYSTEM_INFORMATION_MENU")) &&
           Steps(keys, StepsTo(DIAG_PG_SYSTEM_INFORMATION, "TELEMETRY_STATS"));
    // The page collects for a while before it shows the values.
    shown = open && game.WaitUntil([&] {
              Shot shot = game.Read();
              pixels = shot.Empty() ? -1 : shot.Count(ValueColour);
              return pixels >= kValuePixels;
            });
  }
  int status = game.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(noneBefore);
  EXPECT_TRUE(stamped) << "COIN_1 at " << block.entries[kCoin].lastEvent << ", start " << started;
  EXPECT_TRUE(pinged) << pingStatus << " " << pingOut << log;
  EXPECT_NE(pingOut.find("answered by"), std::string::npos) << pingOut;
  EXPECT_TRUE(reported) << statusStatus << " " << statusOut << log;
  EXPECT_TRUE(open) << log;
  EXPECT_TRUE(shown) << "value pixels " << pixels << "\n" << log;
  EXPECT_EQ(status, APP_EXIT_OK);
}

}  // namespace
