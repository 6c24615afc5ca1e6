// The input-activity audit's report through the online client to the test gateway: two telemetry
// rows for each reported entry, none for the entries marked not reported.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/fs.h"
#include "gateway_client.h"
#include "online/hwdata.h"
#include "support/dbservers.h"
#include "support/testroot.h"

namespace {

constexpr int64_t kNow = 1800000000;
int64_t HwNow() { return kNow; }
// Start, the two coins, diag, the volume buttons, bill and service.
constexpr int kReported = 8;

TEST(HwDataReport, EachReportedEntrySendsItsCountAndItsAge) {
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  qtest::TempRoot root;
  root.write("ordwynuser/ssl/ca.pem", qtest::ReadFile(servers->caFile()));
  ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
  ASSERT_EQ(nettest::StartGatewayClient(servers), 0);
  HwDataSetClock(HwNow);
  HardwareDataInit();
  HwDataGetTable()[25].lastEvent = int32_t(kNow - 90);
  HwDataGetTable()[25].count = 3;
  size_t from = servers->Log().size();
  EXPECT_EQ(HwDataReport(), 2 * kReported);
  uint64_t round = 0;
  bool drained = nettest::DrainClient(&round);
  nettest::StopGatewayClient();
  HwDataSetClock(nullptr);
  ASSERT_TRUE(drained);
  std::string log = servers->Log().substr(from);
  std::regex call("call GAME_SubmitTelemetryData\\('[^']*', '([0-9]+)', '[0-9-]+ [0-9:]+', '([0-9.]+)', '([0-9]+)'\\);");
  int rows = 0;
  bool coinCount = false, coinAge = false;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), call); it != std::sregex_iterator(); ++it) {
    rows++;
    int id = std::stoi((*it)[1]);
    int index = id % 100;
    EXPECT_TRUE(index == 7 || (index >= 25 && index <= 31)) << "entry " << index << " is not reported";
    if (id == 125) coinCount = (*it)[2] == "3.000000" && (*it)[3] == "0";
    if (id == 225) coinAge = (*it)[2] == "90.000000" && (*it)[3] == "259200";
  }
  EXPECT_EQ(rows, 2 * kReported) << log;
  EXPECT_TRUE(coinCount) << log;
  EXPECT_TRUE(coinAge) << log;
}

}  // namespace
