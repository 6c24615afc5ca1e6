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
#include "core/proc.h"
#include "operator/diag_wifi.h"

namespace {

using namespace diagtest;
namespace fs = std::filesystem;

// Kept at namespace scope so that the captureless lambda given to SysSetLogSink can reach it;
// SetUp empties it, so a test sees its own lines only.
std::vector<std::string> gLog;

// The row indexes the encryption table and supplies both type and cipher, so a pair built here
// always matches the table. The key is copied whatever the row says, even for row 0, which takes
// none. A test that needs a bad type overwrites encType afterwards.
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
  // The proc root is put back here for derived fixtures and for tests that redirect it themselves,
  // so a later test does not look into this one's folder.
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
  // In the first case each quote, backquote, dollar and backslash gains one backslash: the key's
  // four special characters become eight, while its tail ey12 stays as it is. The second passes a
  // leftover key with the open row and expects KEY to be written empty. In the third the type and
  // the cipher go to separate lines.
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
  // A finished save leaves no temporary file behind.
  EXPECT_FALSE(fs::exists(root.path() + DIAG_WIFI_FILE ".new"));
  // The first key is searched for by its tail ey12, which has nothing to escape, so the check
  // catches the raw and the escaped form alike.
  for (const std::string& line : gLog) {
    EXPECT_EQ(line.find("passphrase"), std::string::npos) << line;
    EXPECT_EQ(line.find("ey12"), std::string::npos) << line;
  }
}

TEST_F(DiagWifi, ValuesOutsideTheTablesOrAFailedWriteKeepTheOldFile) {
  WifiNetworkSettings good = Settings("Home", 4, "secret-key", "1");
  ASSERT_EQ(DiagWifiSave(&good), 0);
  const std::string before = File();
  // The channel table ends its numbers at 14, so "15" is a well-formed number that is still
  // refused.
  WifiNetworkSettings badChannel = Settings("Home", 4, "secret-key", "15");
  WifiNetworkSettings badType = Settings("Home", 4, "secret-key", "1");
  // The type would be a command substitution on a shell line. It has to be refused, not escaped,
  // because only the name and key go through escaping.
  snprintf(badType.encType, sizeof badType.encType, "%s", "WPA$(x)");
  for (const WifiNetworkSettings* s : {&badChannel, &badType}) {
    EXPECT_EQ(DiagWifiSave(s), DIAG_WIFI_BAD_VALUE);
    EXPECT_EQ(File(), before);
  }
  // The temporary file cannot be made (a folder stands in its place): the old file stays.
  fs::create_directories(root.path() + DIAG_WIFI_FILE ".new/x");
  // Row 1 takes exactly 10 characters and this key has 10, so the values are valid and the failure
  // comes from the write alone.
  WifiNetworkSettings next = Settings("Other", 1, "0123456789", "auto");
  EXPECT_EQ(DiagWifiSave(&next), DIAG_WIFI_WRITE_FAILED);
  EXPECT_EQ(File(), before);
  for (const std::string& line : gLog) EXPECT_EQ(line.find("secret-key"), std::string::npos) << line;
}

TEST_F(DiagWifi, TheTablesGiveTheKeyLimitsAndTheMaskShowsNoKey) {
  // One pair of least and greatest length per table row. The WEP rows count hex digits without the
  // 24-bit initialisation vector: 128 - 24 = 104 bits, at 4 bits a digit, gives 26; 64 and 256
  // bits give 10 and 58 the same way. The last three rows share the WPA passphrase range.
  const int limits[DIAG_WIFI_ENCRYPTIONS][2] = {{0, 0}, {10, 10}, {26, 26}, {58, 58}, {8, 63}, {8, 63}, {8, 63}};
  for (int i = 0; i < DIAG_WIFI_ENCRYPTIONS; i++) {
    EXPECT_EQ(DiagWifiEncryptions()[i].keyMin, limits[i][0]) << i;
    EXPECT_EQ(DiagWifiEncryptions()[i].keyMax, limits[i][1]) << i;
  }
  EXPECT_STREQ(DiagWifiEncryptions()[2].keyPrompt, "ENTER 128-BIT WEP KEY");
  // An open network has no prompt, so code that shows the prompt must allow for null.
  EXPECT_EQ(DiagWifiEncryptions()[0].keyPrompt, nullptr);
  // The index of a channel is its number, with "auto" in place of 0.
  EXPECT_STREQ(DiagWifiChannels()[0], "auto");
  EXPECT_STREQ(DiagWifiChannels()[14], "14");
  char masked[16];
  // The mask counts the key as typed: five characters give five stars, and the dollar is not
  // counted with an escape.
  DiagWifiMaskedKey("abc$d", masked, sizeof masked);
  EXPECT_STREQ(masked, "*****");
}

TEST_F(DiagWifi, SupportFollowsTheWirelessFileOfProc) {
  const std::string proc = root.path() + "/proc";
  fs::create_directories(proc + "/net");
  SysSetProcRoot(proc.c_str());
  // The net folder alone does not count as support; the wireless file has to be there.
  EXPECT_EQ(DiagWifiSupported(), 0);
  std::ofstream(proc + "/net/wireless") << "Inter-| sta-|   Quality\n";
  EXPECT_EQ(DiagWifiSupported(), 1);
  // The simulated adapter's sockets under the root stand in for the wireless extensions.
  fs::remove(proc + "/net/wireless");
  // This folder lies under the root, not under the redirected proc folder. The wireless file is
  // already gone, so the answer 1 below can come from here only.
  fs::create_directories(root.path() + "/dev/wifisim");
  EXPECT_EQ(DiagWifiSupported(), 1);
}

}  // namespace

namespace {

using namespace diagtest;

// What the fake hooks below answer, and in barsAsked what the page last asked for. A test changes
// it between two calls of Show.
struct FakeAdapter {
  bool present = false;
  int linkResult = 0;
  DiagWifiLink link{};
  uint32_t address = 0;
  int barsAsked = 0;
} gAdapter;

int Find(char* model, int modelSize, char* name, int nameSize) {
  if (!gAdapter.present) return 0;
  snprintf(model, size_t(modelSize), "%s", "Ralink RT2870");
  snprintf(name, size_t(nameSize), "%s", "rausb0");
  return 1;
}
// The link data is filled in even when the result is an error, so a test can check that the page
// goes by the result.
int Link(const char*, DiagWifiLink* out) {
  *out = gAdapter.link;
  return gAdapter.linkResult;
}
// The comma operator stores the asked level first and then returns 7, whatever the level.
int Bars(int dbm) { return gAdapter.barsAsked = dbm, 7; }
int LinkUp(const char*) { return 0; }
// Address 0 stands for an interface that has none yet and is answered as a failure.
int Address(const char* name, uint32_t* a) {
  if (std::string(name) != "rausb0" || !gAdapter.address) return -1;
  *a = gAdapter.address;
  return 0;
}
int Mac(const char*, char*) { return -1; }

class DiagWifiDetails : public DiagWifi {
 protected:
  void SetUp() override {
    DiagWifi::SetUp();
    gAdapter = FakeAdapter{};
    ProcInit();
    OnlinePagesReset();
    DiagHooks h{};
    h.wifiFindUsbAdapter = Find;
    h.wifiGetLinkInfo = Link;
    h.wifiSignalBars = Bars;
    DiagSetHooks(&h);
    DiagNetIfHooks n = {LinkUp, Address, Mac};
    DiagSetNetIfHooks(&n);
    proc = root.path() + "/proc";
    fs::create_directories(proc + "/net");
    std::ofstream(proc + "/net/wireless") << "Inter-| sta-|   Quality\n";
    SysSetProcRoot(proc.c_str());
  }
  void TearDown() override {
    OnlinePagesReset();
    DiagSetNetIfHooks(nullptr);
    ProcInit();
    DiagWifi::TearDown();
  }
  // The page entered, its process's first read, the page drawn.
  void Show() {
    OnlinePagesReset();
    Enter(DIAG_PG_WIFI_DETAILS);
    Draw();
    for (int i = 0; i < 20; i++) {  // the read's one-frame sleep, short of its 40-frame wait
      ProcSchedule();
      AdvanceMs(16);
    }
    // The first Draw came before the process had read the adapter; this one shows what it read.
    Draw();
  }
  // The tags on both sides make this a match of the whole value: "Connected" is not found in "Not
  // Connected". The pointer leads into the recorded texts, so look the value up again after each
  // Show.
  const Text* Value(const std::string& words) const {
    for (const Text& t : R().texts)
      if (t.text.find("<t>" + words + "</t>") != std::string::npos) return &t;
    return nullptr;
  }
  std::string proc;
};

TEST_F(DiagWifiDetails, TheStatusFollowsTheLinkModeAndTheAddress) {
  gAdapter.present = true;
  snprintf(gAdapter.link.signal, sizeof gAdapter.link.signal, "%s", "-55 dBm");
  gAdapter.link.signalDbm = -55;
  struct Case {
    int mode;
    // In network byte order: on a little-endian machine 0x0A01A8C0 lies in memory as C0 A8 01 0A,
    // which is 192.168.1.10.
    uint32_t address;
    const char* status;
    uint32_t colour;
  } cases[] = {
      {DIAG_WIFI_ASSOCIATED, 0x0A01A8C0, "Connected", 0x00FF00},
      {DIAG_WIFI_ASSOCIATED, 0, "Obtaining IP Address...", 0xFFFF00},
      {DIAG_WIFI_LOCATING, 0, "Locating Access Point...", 0xFFFF00},
      {0, 0, "Not Connected", DIAG_RED},
  };
  for (const Case& c : cases) {
    gAdapter.link.mode = c.mode;
    gAdapter.address = c.address;
    Show();
    const Text* s = Value(c.status);
    ASSERT_NE(s, nullptr) << c.status;
    EXPECT_EQ(s->colour, c.colour) << c.status;
    EXPECT_NE(Value("Ralink RT2870"), nullptr);
    EXPECT_NE(Value("rausb0"), nullptr);
    // The signal text stays at -55 dBm in all four cases, so N/A in the last one shows that the
    // page ignores it when the mode is 0.
    EXPECT_NE(Value(c.mode ? "-55 dBm" : "N/A"), nullptr);
    EXPECT_EQ(gAdapter.barsAsked, c.mode ? -55 : -120) << "an unlinked adapter's signal counts as -120 dBm";
    EXPECT_EQ(Value("192.168.1.10") != nullptr, c.address != 0);
  }
}

TEST_F(DiagWifiDetails, ANetworkNameIsTextAndNoAdapterOrNoSupportSaySo) {
  gAdapter.present = true;
  gAdapter.link.mode = DIAG_WIFI_ASSOCIATED;
  // The name carries markup and an escape character: the markup has to appear literally, the
  // control character is dropped.
  snprintf(gAdapter.link.ssid, sizeof gAdapter.link.ssid, "%s", "<c 0xFF0000>Free\x1b");
  Show();
  bool literal = false;
  for (const Text& t : R().texts) literal |= t.text.find("<t><c 0xFF0000>Free</t>") != std::string::npos;
  EXPECT_TRUE(literal);
  // The adapter is still found and the link still says associated; the error result alone must
  // turn the page to Not Found and Not Connected.
  gAdapter.linkResult = -95;  // an interface without wireless extensions counts as none
  Show();
  ASSERT_NE(Value("Not Found"), nullptr);
  EXPECT_EQ(Value("Not Found")->colour, uint32_t(DIAG_RED));
  EXPECT_NE(Value("Not Connected"), nullptr);
  fs::remove(proc + "/net/wireless");
  Show();
  // Without support the page starts no reading process at all.
  EXPECT_EQ(ProcFindById(DIAG_WIFI_DETAILS_PROC_ID), nullptr);
  ASSERT_NE(Drawn("Operating system does not support Wi-Fi!"), nullptr);
  EXPECT_EQ(Drawn("Operating system does not support Wi-Fi!")->colour, uint32_t(DIAG_RED));
  Cursor()->handler(DIAG_EV_SELECT, Cursor());
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_WIFI_MENU));
}

}  // namespace
