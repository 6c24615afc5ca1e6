// The WiFi settings file: the name and key escaped for the shell line, the table values as they
// are, an open network without a key, a save that fails keeping the old file, the mode 0600, the
// key never in the log; the support test through the "/proc" root.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/root.h"
#include "core/sys.h"
#include "diag_fixture.h"
#include "operator/diag_wifi.h"

namespace {

using namespace diagtest;
namespace fs = std::filesystem;

std::vector<std::string> gLog;

WifiNetworkSettings Settings(const char* ssid, int row, const char* key, const char* channel) {
  WifiNetworkSettings s{};
  const DiagWifiEncryption& e = DiagWifiEncryptions()[row];
  snprintf(s.ssid, sizeof s.ssid, "%s", ssid);
  snprintf(s.encType, sizeof s.encType, "%s", e.type);
  snprintf(s.cipher, sizeof s.cipher, "%s", e.cipher);
  snprintf(s.key, sizeof s.key, "%s", key);
  snprintf(s.channel, sizeof s.channel, "%s", channel);
  return s;
}

class DiagWifi : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    gLog.clear();
    SysSetLogSink([](const char* line) { gLog.push_back(line); });
    fs::create_directories(root.path() + "/ordwynsys/dipsw");
  }
  void TearDown() override {
    SysSetLogSink(nullptr);
    SysSetProcRoot(nullptr);
    DiagTest::TearDown();
  }
  std::string File() {
    std::ifstream f(root.path() + DIAG_WIFI_FILE, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return f ? s.str() : "<none>";
  }
};

TEST_F(DiagWifi, TheFileHoldsFiveShellLinesWithTheNameAndKeyEscaped) {
  struct Case {
    WifiNetworkSettings s;
    const char* file;
  } cases[] = {
      {Settings("a\"b`c$d\\e", 6, "k$`\"\\ey12", "11"),
       "ESSID=\"a\\\"b\\`c\\$d\\\\e\"\nENCRYPTION_TYPE=\"WPA2\"\nCIPHER=\"\"\nKEY=\"k\\$\\`\\\"\\\\ey12\"\nCHANNEL=\"11\"\n"},
      {Settings("Open Cafe", 0, "leftover", "auto"),
       "ESSID=\"Open Cafe\"\nENCRYPTION_TYPE=\"NONE\"\nCIPHER=\"\"\nKEY=\"\"\nCHANNEL=\"auto\"\n"},
      {Settings("Shop", 5, "passphrase", "6"),
       "ESSID=\"Shop\"\nENCRYPTION_TYPE=\"WPAPSK\"\nCIPHER=\"TKIP\"\nKEY=\"passphrase\"\nCHANNEL=\"6\"\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DiagWifiSave(&c.s), 0);
    EXPECT_EQ(File(), c.file);
    struct stat st{};
    ASSERT_EQ(stat((root.path() + DIAG_WIFI_FILE).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(root.path() + DIAG_WIFI_FILE ".new"));
  for (const std::string& line : gLog) {
    EXPECT_EQ(line.find("passphrase"), std::string::npos) << line;
    EXPECT_EQ(line.find("ey12"), std::string::npos) << line;
  }
}

TEST_F(DiagWifi, ValuesOutsideTheTablesOrAFailedWriteKeepTheOldFile) {
  WifiNetworkSettings good = Settings("Home", 4, "secret-key", "1");
  ASSERT_EQ(DiagWifiSave(&good), 0);
  const std::string before = File();
  WifiNetworkSettings badChannel = Settings("Home", 4, "secret-key", "15");
  WifiNetworkSettings badType = Settings("Home", 4, "secret-key", "1");
  snprintf(badType.encType, sizeof badType.encType, "%s", "WPA$(x)");
  for (const WifiNetworkSettings* s : {&badChannel, &badType}) {
    EXPECT_EQ(DiagWifiSave(s), DIAG_WIFI_BAD_VALUE);
    EXPECT_EQ(File(), before);
  }
  // The temporary file cannot be made (a folder stands in its place): the old file stays.
  fs::create_directories(root.path() + DIAG_WIFI_FILE ".new/x");
  WifiNetworkSettings next = Settings("Other", 1, "0123456789", "auto");
  EXPECT_EQ(DiagWifiSave(&next), DIAG_WIFI_WRITE_FAILED);
  EXPECT_EQ(File(), before);
  for (const std::string& line : gLog) EXPECT_EQ(line.find("secret-key"), std::string::npos) << line;
}

TEST_F(DiagWifi, TheTablesGiveTheKeyLimitsAndTheMaskShowsNoKey) {
  const int limits[DIAG_WIFI_ENCRYPTIONS][2] = {{0, 0}, {10, 10}, {26, 26}, {58, 58}, {8, 63}, {8, 63}, {8, 63}};
  for (int i = 0; i < DIAG_WIFI_ENCRYPTIONS; i++) {
    EXPECT_EQ(DiagWifiEncryptions()[i].keyMin, limits[i][0]) << i;
    EXPECT_EQ(DiagWifiEncryptions()[i].keyMax, limits[i][1]) << i;
  }
  EXPECT_STREQ(DiagWifiEncryptions()[2].keyPrompt, "ENTER 128-BIT WEP KEY");
  EXPECT_EQ(DiagWifiEncryptions()[0].keyPrompt, nullptr);
  EXPECT_STREQ(DiagWifiChannels()[0], "auto");
  EXPECT_STREQ(DiagWifiChannels()[14], "14");
  char masked[16];
  DiagWifiMaskedKey("abc$d", masked, sizeof masked);
  EXPECT_STREQ(masked, "*****");
}

TEST_F(DiagWifi, SupportFollowsTheWirelessFileOfProc) {
  const std::string proc = root.path() + "/proc";
  fs::create_directories(proc + "/net");
  SysSetProcRoot(proc.c_str());
  EXPECT_EQ(DiagWifiSupported(), 0);
  std::ofstream(proc + "/net/wireless") << "Inter-| sta-|   Quality\n";
  EXPECT_EQ(DiagWifiSupported(), 1);
}

}  // namespace
