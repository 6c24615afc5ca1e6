// The online client's start installs its hooks into the game: the per-frame jobs, the Ethernet
// link of the network page and the attract's advertisements.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "child_pipe.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "online/links/netlink.h"
#include "online/net_ads.h"
#include "online/net_dispatch.h"
#include "online/online.h"
#include "net_test_support.h"
#include "support/testroot.h"

namespace {

const char kSeed[] = "init test seed material";

// The checks of the child, which starts the client with its engine thread (a thread that lives
// as long as its process): what did not hold, one line each.
std::string StartAndCheck(const qtest::TempRoot& root) {
  std::string failed;
  auto check = [&](bool ok, const char* what) {
    if (!ok) failed += std::string(what) + "\n";
  };
  GameSetHooks(nullptr);
  GameAttractSetHooks(nullptr);
  const GameAttractHooks defaults = GameAttract();
  NetClientConfig c = nettest::UnreachableClientConfig(kSeed);
  if (NetClientInit(&c) != 0) return "the client did not start\n";
  check(GameGetHooks()->dispatchLoop == &DispatchLoop, "the frame's jobs step");
  const GameAttractHooks& a = GameAttract();
  check(a.netEth0LinkUp == &NetEth0LinkUp, "the Ethernet link");
  check(a.wifiFindUsbAdapter != defaults.wifiFindUsbAdapter, "the WiFi adapter's search");
  check(a.adScheduleState == &AdScheduleState, "adScheduleState");
  check(a.adDisplayEnd == &AdDisplayEnd, "adDisplayEnd");
  check(a.adFileName == &AdFileName, "adFileName");
  check(a.adImageType == &AdImageType, "adImageType");
  check(a.adSetDisplayTime != defaults.adSetDisplayTime, "adSetDisplayTime");
  // The file check looks in the ads folder, for plain names with an image's extension only.
  root.write("ordwynuser/ads/spring.tga", "x");
  root.write("ordwynuser/ads/spring.txt", "x");
  check(a.adFileExists("spring.tga") == 1, "adFileExists of a present ad");
  check(a.adFileExists("autumn.tga") == 0, "adFileExists of a missing ad");
  check(a.adFileExists("../ads/spring.tga") == 0, "adFileExists of a path");
  check(a.adFileExists("spring.txt") == 0, "adFileExists of no image");
  return failed;
}

TEST(NetClientInit, InstallsTheJobsTheLinkAndTheAdHooks) {
  qtest::TempRoot root;
  int fd = -1;
  pid_t pid = nettest::ForkWithPipe(
      [&](int out) {
        std::string failed = StartAndCheck(root);
        return write(out, failed.data(), failed.size()) == ssize_t(failed.size()) ? 0 : 1;
      },
      &fd);
  ASSERT_GE(pid, 0);
  std::string failed;
  char buf[512];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) failed.append(buf, size_t(n));
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failed, "") << "not installed as expected";
}

}  // namespace
