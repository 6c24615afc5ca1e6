// The online client's start installs its hooks into the game: the per-frame jobs, the Ethernet
// link of the network page and the attract's advertisements.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "game/game_attract.h"
#include "gateway_client.h"
#include "online/links/netlink.h"
#include "online/net_ads.h"
#include "online/net_dispatch.h"
#include "online/online.h"
#include "support/testroot.h"

namespace {

const char kSeed[] = "init test seed material";

TEST(NetClientInit, InstallsTheJobsTheLinkAndTheAdHooks) {
  qtest::TempRoot root;
  GameSetHooks(nullptr);
  GameAttractSetHooks(nullptr);
  const GameAttractHooks defaults = GameAttract();
  const GameHooks gameDefaults = *GameGetHooks();

  NetClientConfig c{};
  c.messageDir = "/ordwynuser/messages";
  c.queryCacheDir = "/ordwynuser/querycache";
  c.auditDir = "/ordwynuser/aud";
  c.downloadDir = "/ordwynuser/downloads";
  c.gamesHost = "127.0.0.1";
  c.gamesPort = 1;
  c.filesHost = "127.0.0.1";
  c.filesPort = 1;
  c.seed = kSeed;
  c.seedLen = sizeof kSeed;
  ASSERT_EQ(NetClientInit(&c), 0);

  EXPECT_EQ(GameGetHooks()->dispatchLoop, &DispatchLoop);
  EXPECT_NE(GameGetHooks()->dispatchLoop, gameDefaults.dispatchLoop);
  const GameAttractHooks& a = GameAttract();
  EXPECT_EQ(a.netEth0LinkUp, &NetEth0LinkUp);
  EXPECT_EQ(a.adScheduleState, &AdScheduleState);
  EXPECT_EQ(a.adDisplayEnd, &AdDisplayEnd);
  EXPECT_EQ(a.adFileName, &AdFileName);
  EXPECT_EQ(a.adImageType, &AdImageType);
  EXPECT_NE(a.adSetDisplayTime, defaults.adSetDisplayTime);
  // The file check looks in the ads folder, for plain names with an image's extension only.
  root.write("ordwynuser/ads/spring.tga", "x");
  EXPECT_EQ(a.adFileExists("spring.tga"), 1);
  EXPECT_EQ(a.adFileExists("autumn.tga"), 0);
  EXPECT_EQ(a.adFileExists("../ads/spring.tga"), 0);

  nettest::StopGatewayClient();
  GameSetHooks(nullptr);
  GameAttractSetHooks(nullptr);
}

}  // namespace
