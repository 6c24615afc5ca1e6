// WIFI_SETUP walked with the cabinet's switches as the operator walks it (test, volume down and up
// press the three dialog buttons, service scrolls the lists) over a scan of recorded networks: a
// scanned name with control characters or a hidden one is typed on the keyboard, a channel the
// scan could not tell is picked from the channel list, the key is typed masked and never logged;
// the save restarts the cabinet with status 222 (in a forked child), every other way out returns
// to WIFI_MENU with the old settings file kept.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/proc.h"
#include "core/root.h"
#include "core/sys.h"
#include "core/wnd.h"
#include "cmdlang/resp.h"
#include "objects/obj.h"
#include "diag_fixture.h"
#include "game/game.h"
#include "operator/diag_online.h"
#include "operator/diag_wifi.h"
#include "operator/text_input.h"

namespace {

using namespace diagtest;
namespace fs = std::filesystem;

struct Net {
  const char* ssid;
  const char* channel;
  int dbm;
};

struct Fake {
  bool adapter = true;
  int scanResult = 0;  // negative: the scan fails
  std::vector<Net> nets;
  int scans = 0;
} gFake;
std::vector<std::string> gLog;
int gExitStatus = -1;

int FindAdapter(char* model, int modelSize, char* name, int nameSize) {
  if (!gFake.adapter) return 0;
  snprintf(model, size_t(modelSize), "%s", "Ralink RT2870");
  snprintf(name, size_t(nameSize), "%s", "rausb0");
  return 1;
}
int Scan(const char* name, DiagWifiNetwork* out, int max) {
  gFake.scans++;
  if (std::string(name) != "rausb0" || gFake.scanResult < 0) return -1;
  int n = 0;
  for (const Net& net : gFake.nets) {
    if (n == max) break;
    DiagWifiNetwork& d = out[n++];
    d = DiagWifiNetwork{};
    snprintf(d.ssid, sizeof d.ssid, "%s", net.ssid);
    snprintf(d.channel, sizeof d.channel, "%s", net.channel);
    snprintf(d.accessPointMac, sizeof d.accessPointMac, "00:11:22:33:44:%02X", n);
    snprintf(d.signal, sizeof d.signal, "%d dBm", net.dbm);
    snprintf(d.quality, sizeof d.quality, "%s", "70/100");
    d.signalDbm = net.dbm;
  }
  return n;
}
int Bars(int dbm) { return dbm < -90 ? 0 : dbm > -40 ? 10 : (dbm + 90) / 5; }
void RecordExit(int status) { gExitStatus = status; }

class WifiSetup : public DiagTest {
 protected:
  static constexpr int kPassLimit = 40000;  // generous: the dialogs' waits add up to a thousand frames
  int wasMode = -1, wasCabMode = 0;
  void SetUp() override {
    DiagTest::SetUp();
    gFake = Fake{};
    gLog.clear();
    gExitStatus = -1;
    SysSetLogSink([](const char* line) { gLog.push_back(line); });
    ProcInit();
    OnlinePagesReset();
    TextInputReset();
    DiagHooks h{};
    h.wifiFindUsbAdapter = FindAdapter;
    h.wifiScanNetworks = Scan;
    h.wifiSignalBars = Bars;
    DiagSetHooks(&h);
    DiagSetExitFunction(RecordExit);
    const std::string proc = root.path() + "/proc";
    fs::create_directories(proc + "/net");
    std::ofstream(proc + "/net/wireless") << "Inter-| sta-|   Quality\n";
    SysSetProcRoot(proc.c_str());
    fs::create_directories(root.path() + "/ordwynsys/dipsw");
    wasMode = FbGetMode();
    FbSetMode(FbModeByName("640x480"));
    wasCabMode = GameGetCabMode();
    GameSetCabMode(CAB_MODE_OPERATOR);
    MakeMenuObjects();
  }
  void TearDown() override {
    ProcInit();
    OnlinePagesReset();
    TextInputReset();
    DiagSetExitFunction(nullptr);
    SysSetProcRoot(nullptr);
    SysSetLogSink(nullptr);
    GameSetCabMode(wasCabMode);
    if (wasMode >= 0) FbSetMode(wasMode);
    DiagTest::TearDown();
  }
  void Passes(int n) {
    for (int i = 0; i < n; i++) {
      ProcSchedule();
      AdvanceMs(16);
    }
  }
  bool WaitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < kPassLimit; i++) {
      if (cond()) return true;
      Passes(1);
    }
    return cond();
  }
  // A text of the dialogs since the last clear, by a part of its markup.
  bool Seen(const std::string& part) const {
    for (const Text& t : R().texts)
      if (t.text.find(part) != std::string::npos) return true;
    return false;
  }
  const Text* Find(const std::string& part) const {
    for (const Text& t : R().texts)
      if (t.text.find(part) != std::string::npos) return &t;
    return nullptr;
  }
  bool Shows(const std::string& part) {
    return WaitFor([&] { return Seen(part); });
  }
  // A switch pressed (test 'D', volume down 'v', volume up 'V', service '6'), then a few frames.
  void Press(char c) {
    R().texts.clear();
    Key(c);
    Passes(8);
  }
  std::string Prompt() {
    std::string out;
    for (const wchar_t* p = TextInputLive()->prompt; *p; p++) out += char(*p);
    return out;
  }
  bool KeyboardUp(const std::string& prompt) {
    return WaitFor([&] { return TextInputActive() && TextInputLive()->runState != 0 && Prompt() == prompt; });
  }
  // The text typed on the keyboard and OK pressed: the keyboard's answer.
  int TypeAndOk(const std::string& text) {
    TextInputConfig* c = TextInputLive();
    size_t n = 0;
    for (; n < text.size() && n < TEXT_INPUT_TEXT - 1; n++) c->typed[n] = wchar_t(text[n]);
    c->typed[n] = 0;
    int rc = TextInputAction(TEXT_INPUT_OK);
    Passes(4);
    return rc;
  }
  // The page entered from WIFI_MENU and the start dialog up.
  bool Open() {
    Enter(DIAG_PG_WIFI_SETUP);
    Draw();
    return Shows("WOULD YOU LIKE TO SCAN FOR");
  }
  bool InMenu() { return WaitFor([&] { return Current() == DiagPage(DIAG_PG_WIFI_MENU) && DiagDrawFunction() == DiagDrawPage; }); }
  // Scan, then the n-th network taken.
  bool UseNetwork(int scrolls) {
    if (!Open()) return false;
    Press('v');
    if (!Shows("SELECT AN AVAILABLE WI-FI NETWORK")) return false;
    for (int i = 0; i < scrolls; i++) Press('6');
    Press('V');
    return true;
  }
  // The encryption list stepped to a row and taken.
  bool PickEncryption(int row) {
    if (!Shows("SELECT THE ENCRYPTION TYPE")) return false;
    for (int i = 0; i < row; i++) Press('6');
    Press('V');
    return true;
  }
  bool Confirm() { return Shows("CONFIRM WI-FI SETTINGS"); }
  std::string File() {
    std::ifstream f(root.path() + DIAG_WIFI_FILE, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return f ? s.str() : "<none>";
  }
  // A whole setup run in a child, whose steps return false when the dialog is not as expected:
  // the child's exit status (222 the restart), 1 for a step that failed, 2 for no exit.
  int Child(const std::function<bool()>& steps) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      DiagSetExitFunction(_exit);
      if (!steps()) _exit(1);
      Passes(kPassLimit);
      _exit(2);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

// The three ways a scanned network reaches the file: as scanned (its name escaped), with its name
// typed again (control characters), and with its channel picked from the list (unknown to the scan).
TEST_F(WifiSetup, AScannedNetworkIsSavedAndTheCabinetRestartsWith222) {
  gFake.nets = {{"Cafe\x07" "Bar", "6", -50}, {"Shop", "UNKNOWN", -70}, {"Home \"$`\\", "11", -60}};
  struct Case {
    int scrolls;
    const char* typedName;  // null: no keyboard for the name
    int encryption;
    const char* key;  // null: none asked
    int channelScrolls;  // -1: no channel list
    const char* file;
  } cases[] = {
      {2, nullptr, 6, "secret-key-1", -1,
       "ESSID=\"Home \\\"\\$\\`\\\\\"\nENCRYPTION_TYPE=\"WPA2\"\nCIPHER=\"\"\nKEY=\"secret-key-1\"\nCHANNEL=\"11\"\n"},
      {0, "CafeBar", 4, "aes-key-22", -1,
       "ESSID=\"CafeBar\"\nENCRYPTION_TYPE=\"WPAPSK\"\nCIPHER=\"AES\"\nKEY=\"aes-key-22\"\nCHANNEL=\"6\"\n"},
      {1, nullptr, 0, nullptr, 3, "ESSID=\"Shop\"\nENCRYPTION_TYPE=\"NONE\"\nCIPHER=\"\"\nKEY=\"\"\nCHANNEL=\"3\"\n"},
  };
  for (const Case& c : cases) {
    fs::remove(root.path() + DIAG_WIFI_FILE);
    int status = Child([&] {
      if (!UseNetwork(c.scrolls)) return false;
      if (c.typedName && (!KeyboardUp("ENTER SSID") || TypeAndOk(c.typedName) != 0)) return false;
      if (!PickEncryption(c.encryption)) return false;
      if (c.key) {
        if (!KeyboardUp("ENTER WPA KEY") || !(TextInputLive()->flags & TEXT_INPUT_FLAG_MASKED)) return false;
        if (TypeAndOk(c.key) != 0) return false;
      }
      if (c.channelScrolls >= 0) {
        if (!Shows("SELECT THE BROADCAST CHANNEL")) return false;
        for (int i = 0; i < c.channelScrolls; i++) Press('6');
        Press('V');
      }
      if (!Confirm()) return false;
      if (c.key && (Seen(c.key) || !Seen(std::string(strlen(c.key), '*')))) return false;
      Press('V');
      return Shows("WI-FI CONFIGURATION SAVED!");
    });
    EXPECT_EQ(status, DIAG_RESTART_STATUS) << c.file;
    EXPECT_EQ(File(), c.file);
    struct stat st{};
    ASSERT_EQ(stat((root.path() + DIAG_WIFI_FILE).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST_F(WifiSetup, EveryOtherWayOutReturnsToTheMenuAndKeepsTheOldFile) {
  std::ofstream(root.path() + DIAG_WIFI_FILE) << "ESSID=\"Old\"\n";
  gFake.nets = {{"Shop", "1", -60}};
  struct Case {
    const char* what;
    std::function<bool()> walk;
  } cases[] = {
      {"Exit on the start dialog", [&] { return Open() && (Press('D'), true); }},
      {"Exit on the network list", [&] { return UseNetwork(0) || true; }},  // replaced below
      {"Cancel on the encryption list", [&] { return UseNetwork(0) && Shows("SELECT THE ENCRYPTION TYPE") && (Press('D'), true); }},
      {"a cancelled key", [&] { return UseNetwork(0) && PickEncryption(5) && KeyboardUp("ENTER WPA KEY") && (Press('S'), true); }},
      {"Start Over", [&] { return UseNetwork(0) && PickEncryption(0) && Confirm() && (Press('D'), true); }},
  };
  cases[1].walk = [&] { return Open() && (Press('v'), Shows("SELECT AN AVAILABLE WI-FI NETWORK")) && (Press('D'), true); };
  for (const Case& c : cases) {
    ProcInit();
    DiagWifiSetupReset();
    Enter(DIAG_PG_WIFI_MENU);
    ASSERT_TRUE(c.walk()) << c.what;
    EXPECT_TRUE(InMenu()) << c.what;
    EXPECT_EQ(File(), "ESSID=\"Old\"\n") << c.what;
    EXPECT_TRUE(WaitFor([] { return ProcFindByName("WiFiEnterNetwor") == nullptr; })) << c.what;
  }
  EXPECT_EQ(gExitStatus, -1);
}

TEST_F(WifiSetup, NoAdapterNoNetworkOrNoSupportSaySoInRedAndReturn) {
  struct Case {
    bool adapter;
    int scan;
    bool support;
    const char* message;
    uint32_t colour;
  } cases[] = {
      {false, 0, true, "WI-FI ADAPTER NOT FOUND!", DIAG_RED},
      {true, -1, true, "UNABLE TO LOCATE ANY", DIAG_RED},  // a failed scan counts as no network
      {true, 0, true, "UNABLE TO LOCATE ANY", DIAG_RED},
      {true, 0, false, "Operating system does not support Wi-Fi!", DIAG_RED},
  };
  for (const Case& c : cases) {
    ProcInit();
    DiagWifiSetupReset();
    gFake.adapter = c.adapter;
    gFake.scanResult = c.scan;
    gFake.nets.clear();
    if (!c.support) fs::remove(root.path() + "/proc/net/wireless");
    R().texts.clear();
    Enter(DIAG_PG_WIFI_SETUP);
    Draw();
    if (c.support) {
      ASSERT_TRUE(Shows("WOULD YOU LIKE TO SCAN FOR")) << c.message;
      Press('v');
    }
    ASSERT_TRUE(Shows(c.message)) << c.message;
    EXPECT_EQ(Find(c.message)->colour, c.colour);
    EXPECT_TRUE(InMenu()) << c.message;
  }
}

TEST_F(WifiSetup, TheListsWrapAndShowTheirRowsAboutTheSelection) {
  gFake.nets = {{"<c 0xFF0000>X", "1", -60}, {"B", "2", -60}, {"C", "3", -60}};
  ASSERT_TRUE(Open());
  Press('v');
  ASSERT_TRUE(Shows("SELECT AN AVAILABLE WI-FI NETWORK"));
  // A scanned name is text, never markup; a short list marks the rows without a network.
  EXPECT_TRUE(Seen("<t><c 0xFF0000>X</t>"));
  EXPECT_TRUE(Seen("<t>  --</t>"));
  Press('6');
  Press('6');
  EXPECT_EQ(DiagWifiSetupSelection(), 2);
  Press('6');  // from the last network back to the first
  EXPECT_EQ(DiagWifiSetupSelection(), 0);
  Press('V');
  ASSERT_TRUE(Shows("SELECT THE ENCRYPTION TYPE"));
  for (int i = 0; i < 5; i++) Press('6');
  EXPECT_TRUE(Seen("Using TKIP cipher."));
  // The encryption list at row 5 of 7: rows 1..6, then 0, 1, 2 below.
  std::vector<std::string> rows;
  for (const Text& t : R().texts)
    if (t.x == 5 / kDiagUnitsX && t.text.rfind("<f sans16>", 0) == 0) rows.push_back(t.text.substr(t.text.find('>', 10) + 1));
  EXPECT_EQ(rows, (std::vector<std::string>{"WEP (64-Bit)", "WEP (128-Bit)", "WEP (256-Bit)", "WPA-PSK (AES)",
                                            "WPA-PSK (TKIP)", "WPA2 (TKIP + AES)", "Disabled / Open",
                                            "WEP (64-Bit)", "WEP (128-Bit)"}));
  EXPECT_EQ(Find("WPA-PSK (TKIP)")->colour, 0xFF8800u);
}

TEST_F(WifiSetup, TheChannelListAt14AndTheConfirmationOfAWpaNetwork) {
  gFake.nets = {{"", "", -60}};  // a hidden network: the name typed, the channel picked
  ASSERT_TRUE(UseNetwork(0));
  ASSERT_TRUE(KeyboardUp("ENTER SSID"));
  ASSERT_EQ(TypeAndOk("Back Room"), 0);
  ASSERT_TRUE(PickEncryption(5));
  ASSERT_TRUE(KeyboardUp("ENTER WPA KEY"));
  EXPECT_NE(TypeAndOk("short"), 0) << "a WPA key has 8 characters or more";
  ASSERT_EQ(TypeAndOk("tkip-pass"), 0);
  ASSERT_TRUE(Shows("SELECT THE BROADCAST CHANNEL"));
  for (int i = 0; i < 14; i++) Press('6');
  std::vector<std::string> rows;
  for (const Text& t : R().texts)
    if (t.x == 5 / kDiagUnitsX && t.text.rfind("<f sans16>", 0) == 0) rows.push_back(t.text.substr(t.text.find('>', 10) + 1));
  EXPECT_EQ(rows, (std::vector<std::string>{"10", "11", "12", "13", "14", "auto", "1", "2", "3"}));
  Press('V');
  ASSERT_TRUE(Confirm());
  EXPECT_TRUE(Seen("<t>WPAPSK (TKIP)</t>"));
  EXPECT_TRUE(Seen("<t>*********</t>"));
  EXPECT_TRUE(Seen("<t>14</t>"));
  EXPECT_TRUE(Seen("<t>Back Room</t>"));
  EXPECT_EQ(DiagWifiEntered()->key, std::string("tkip-pass"));
  EXPECT_EQ(DiagWifiEntered()->cipher, std::string("TKIP"));
  for (const Text& t : R().texts) EXPECT_EQ(t.text.find("tkip-pass"), std::string::npos) << t.text;
  for (const std::string& line : gLog) EXPECT_EQ(line.find("tkip-pass"), std::string::npos) << line;
}

TEST_F(WifiSetup, AWepKeyIsTakenOnlyAtItsExactLength) {
  ASSERT_TRUE(Open());
  Press('V');  // by hand
  ASSERT_TRUE(KeyboardUp("ENTER SSID"));
  ASSERT_EQ(TypeAndOk("Lab"), 0);
  ASSERT_TRUE(PickEncryption(2));
  ASSERT_TRUE(KeyboardUp("ENTER 128-BIT WEP KEY"));
  EXPECT_EQ(TextInputLive()->minLength, 26);
  EXPECT_EQ(TextInputLive()->maxLength, 26);
  EXPECT_NE(TypeAndOk(std::string(25, 'a')), 0);
  EXPECT_EQ(TypeAndOk(std::string(26, 'a')), 0);
  ASSERT_TRUE(Shows("SELECT THE BROADCAST CHANNEL"));  // by hand: no channel yet
}

// Saved on a system that lost its WiFi support meanwhile: no restart; the question's Exit goes back
// to the confirmation with the values kept, Go Back to a new entry from the name.
TEST_F(WifiSetup, ASaveWithoutSupportAsksWhatToDo) {
  gFake.nets = {{"Shop", "1", -60}};
  ASSERT_TRUE(UseNetwork(0));
  ASSERT_TRUE(PickEncryption(0));
  ASSERT_TRUE(Confirm());
  fs::remove(root.path() + "/proc/net/wireless");
  Press('V');
  ASSERT_TRUE(Shows("WHAT WOULD YOU\nLIKE TO DO?"));
  EXPECT_EQ(File(), "ESSID=\"Shop\"\nENCRYPTION_TYPE=\"NONE\"\nCIPHER=\"\"\nKEY=\"\"\nCHANNEL=\"1\"\n");
  Press('D');
  ASSERT_TRUE(Confirm());
  EXPECT_TRUE(Seen("<t>Shop</t>"));
  Press('V');
  ASSERT_TRUE(Shows("WHAT WOULD YOU\nLIKE TO DO?"));
  Press('V');
  ASSERT_TRUE(KeyboardUp("ENTER SSID"));
  EXPECT_EQ(DiagWifiEntered()->ssid, std::string());
  EXPECT_EQ(gExitStatus, -1);
}

TEST_F(WifiSetup, AFailedSaveSaysSoAndKeepsTheOldFile) {
  std::ofstream(root.path() + DIAG_WIFI_FILE) << "ESSID=\"Old\"\n";
  fs::create_directories(root.path() + DIAG_WIFI_FILE ".new/x");  // the temporary file cannot be made
  gFake.nets = {{"Shop", "1", -60}};
  ASSERT_TRUE(UseNetwork(0));
  ASSERT_TRUE(PickEncryption(0));
  ASSERT_TRUE(Confirm());
  Press('V');
  ASSERT_TRUE(Shows("WI-FI CONFIGURATION NOT SAVED!"));
  EXPECT_EQ(Find("WI-FI CONFIGURATION NOT SAVED!")->colour, uint32_t(DIAG_RED));
  EXPECT_TRUE(InMenu());
  EXPECT_EQ(File(), "ESSID=\"Old\"\n");
  EXPECT_EQ(gExitStatus, -1);
}

}  // namespace

namespace {

using namespace diagtest;

// The signal meter's pieces from the built data: one icon at a time, at its place, its bars held
// to 0..10.
TEST_F(WifiSetup, TheSignalIconStandsAloneAtItsPlace) {
  ASSERT_EQ(respExecString("load(sigstrengthWifi)"), 0);
  struct Case {
    int bars;
    const char* name;
  } cases[] = {{7, "wifiSig7"}, {0, "wifiSig0"}, {10, "wifiSig10"}, {14, "wifiSig10"}, {-3, "wifiSig0"}};
  for (const Case& c : cases) {
    DiagWifiIcon(c.bars, 48, 30.45f);
    ObjSweep();  // the frame's end takes the killed icons
    EXPECT_EQ(ObjCountByName("wifiSig*", OBJ_DISP), 1) << c.bars;
    Obj* icon = ObjFindByName(c.name, OBJ_DISP);
    ASSERT_NE(icon, nullptr) << c.bars;
    auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(icon));
    ASSERT_NE(vel, nullptr);
    EXPECT_FLOAT_EQ(vel->translation[0], 48);
    EXPECT_FLOAT_EQ(vel->translation[1], 30.45f);
  }
  DiagWifiKillIcons();
  ObjSweep();
  EXPECT_EQ(ObjCountByName("wifiSig*", OBJ_DISP), 0);
}

}  // namespace
