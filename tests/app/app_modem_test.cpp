// The start-up's identity question: the game's IMEI check takes the modem's answer, and the
// modem is handed back to its reply list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "app/app.h"
#include "core/sys.h"
#include "game/game.h"
#include "modem_sim.h"
#include "online/links/modem.h"
#include "online/online.h"
#include "support/testroot.h"

namespace {

constexpr int kWaitMs = 20000;

template <typename F>
bool PollUntil(F done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    NetModemLoop();
    usleep(200);
  }
  return true;
}

TEST(AppModem, TheStartUpAsksForTheIdentityThroughTheGamesCheck) {
  qtest::TempRoot root;
  ModemSim* sim = ModemSimCreate(root.path().c_str());
  ASSERT_NE(sim, nullptr);
  ModemSimStart(sim);
  ModemSimSetImei(sim, "353456789012348");
  NetModemStart();
  NetInstallModemHooks();
  SysState* st = SysGetState();
  ASSERT_EQ(AppModemSetup(st), 0);
  EXPECT_STREQ(st->modemId, "UNABLE TO READ IMEI");  // until the modem answers
  EXPECT_TRUE(PollUntil([&] { return strcmp(st->modemId, "353456789012348") == 0; })) << st->modemId;
  EXPECT_EQ(ModemSimCommands(sim), std::vector<std::string>{"ati5"});
  EXPECT_EQ(ModemReplyList()->count, 0);
  // Handed back: the next answer is listed.
  ModemRequest at = {MODEMOP_SEND, "at\r", 3};
  ASSERT_EQ(ModemOp(&at), 0);
  EXPECT_TRUE(PollUntil([] { return ModemReplyList()->count == 1; }));
  NetModemStop();
  GameSetHooks(nullptr);
  ModemSimDestroy(sim);
}

}  // namespace
