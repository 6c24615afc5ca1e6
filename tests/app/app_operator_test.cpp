// The operator menus in the built game, walked with the keyboard through the X server over the
// simulated USB I/O board: in attract the test key opens MAIN_MENU (its title in the title
// colour, EXIT in the highlight colour); the volume buttons and start then raise GAME_VOLUME by
// one step and confirm it, fire the ticket test, show the first colour screen (the window full
// of red) and walk the six colours back to their page, and leave by EXIT. After SIGTERM the
// stored GAME_VOLUME is the new one, the board paid the test's one ticket, and no ticket audit
// changed. The projector page reads the simulated serial projector and shows its error state in
// green. WIFI_SETUP over the simulated USB WiFi adapter: the scan's network taken, WPA2 picked, a
// key typed on the keyboard, saved: the program ends with 222 and the settings file holds the five
// lines at mode 0600. TEST_CONN against the stand-in database gateway and file server: the three
// pings succeed and their verdicts stand in green. A server game record naming another version:
// the program ends with 0, "/q7/patchme" holding that version. CARD_TEST over the simulated USB
// HID card reader: a good card's kind and name, and a holder's name of markup shown as plain
// letters with no red.
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "card_hid_sim.h"
#include "card_sim.h"
#include "operator/operator.h"
#include "process_fixture.h"
#include "proj_sim.h"
#include "wifisim_adapter.h"
#include "core/cryptstream.h"
#include "support/dbservers.h"
#include "support/fileserver.h"
#include <sys/stat.h>
#include <X11/keysym.h>

namespace {

using namespace apptest;

// The window at the design size, upright: the menus' glyphs are drawn one texel a pixel.
constexpr int kWidth = 768, kHeight = 1366;
constexpr int kSettleFrames = 2;    // drawn frames between a key's press, its release and the next

// The rows of the page title and of the first item, by the page draw's places (from the bottom).
constexpr float kTitleTop = 1 - 0.9f, kTitleBottom = 1 - 0.85f;
constexpr float kFirstItemTop = 1 - 40.0f / 48, kFirstItemBottom = 1 - 36.0f / 48;
constexpr int kTitlePixels = 40, kHighlightPixels = 15;

struct Stored {
  int gameVolume, owed, lifetimePaid, paidOverHistory;
};
Stored ReadStored() {
  AudResetState();
  AudInit();
  AudLoadAllData();
  Stored s = {AdjGet(ADJ_GAME_VOLUME), AudCoinWord(AUD_COIN_CURR_TIX_OWED),
              AudAuditWord(AUD_LIFETIME_TIX_PAID), AudAuditWord(AUD_TIX_PAID_OVER_HIST)};
  AudResetState();
  return s;
}

// The test key held until the game-control loop has seen it (a load may hold its frames), then
// MAIN_MENU drawn: its title in the title colour, EXIT in the highlight colour.
bool OpenMenus(Game& game, Keyboard& keys, Frames& frames, int* title, int* highlight) {
  keys.Key('D', true);
  bool open = game.WaitForLog(std::regex("DiagProc\\(\\): the operator menus are open"));
  keys.Key('D', false);
  return open && frames.Wait(kSettleFrames, game.pid) && game.WaitUntil([&] {
           *title = CountColour(game, 0xD8A761, kTitleTop, kTitleBottom);
           *highlight = CountColour(game, 0x71B7FF, kFirstItemTop, kFirstItemBottom);
           return *title >= kTitlePixels && *highlight >= kHighlightPixels;
         });
}

// The keys that walk down the menus: on each page down the steps given, then select.
std::string Walk(std::initializer_list<int> steps) {
  std::string keys;
  for (int n : steps) keys += std::string(size_t(n), 'v') + "S";
  return keys;
}

// The page texts' glyphs are smoothed: their pixels are shades of the text's colour. Counted over
// a band of rows given as fractions of the height from the top.
constexpr int kLit = 96, kGreyTolerance = 12, kHueMargin = 60, kRedOverOthers = 3;
int CountShades(const Game& game, float top, float bottom, const std::function<bool(const Rgb&)>& is) {
  Shot s = game.Read(0, int(top * float(game.height)), game.width, int((bottom - top) * float(game.height)));
  return s.Empty() ? -1 : s.Count(is);
}
bool WhiteShade(const Rgb& p) {
  return p[0] >= kLit && std::abs(p[0] - p[1]) <= kGreyTolerance && std::abs(p[1] - p[2]) <= kGreyTolerance;
}
bool YellowShade(const Rgb& p) {
  return p[0] >= kLit && std::abs(p[0] - p[1]) <= kGreyTolerance && p[2] + kHueMargin < p[0];
}
// Red's shades have next to no green or blue (the menus' orange has plenty).
bool RedShade(const Rgb& p) { return p[0] >= kLit && p[1] * kRedOverOthers <= p[0] && p[2] * kRedOverOthers <= p[0]; }

TEST(AppOperator, TheTestKeyOpensTheMenusWhoseSettingsAndTestsReachTheCabinet) {
  Game game;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  const Stored before = ReadStored();
  const int raised = DiagVolumeFromScale(DiagVolumeScale(before.gameVolume) + 1);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  auto logged = [&](const char* pattern) { return game.WaitForLog(std::regex(pattern)); };
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool open = false, volume = false, ticket = false, red = false, back = false, closed = false;
  int title = 0, highlight = 0, redPixels = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    open = OpenMenus(game, keys, frames, &title, &highlight);
    // MAIN_MENU: down to OPERATOR_ADJUSTMENTS, in; down four to VOLUME, in; down to GAME_VOLUME,
    // edit, one step up, confirm; up to EXIT and out twice, back on MAIN_MENU's EXIT.
    volume = open && keys.Type("vSvvvvSvSVSVSS");
    // Down to SYSTEM_TESTS, in; down to the ticket dispenser test, fire it.
    const std::string toTests = std::string(size_t(StepsTo(DIAG_PG_MAIN_MENU, "SYSTEM_TESTS_MENU")), 'v') + "S";
    ticket = volume && keys.Type(toTests.c_str()) && keys.Type("vS") &&
             game.WaitUntil([&] { return board.Counts().ticketsPaid[0] == 1; });
    // Down to SCREEN_TESTS (by the page's own count), in; up (round) to COLOR_SCREENS: the first
    // colour is red.
    const std::string toScreens =
        std::string(size_t(StepsTo(DIAG_PG_SYSTEM_TESTS, "SCREEN_TESTS") - StepsTo(DIAG_PG_SYSTEM_TESTS, "TICKET_DISPENSER_TEST")), 'v') +
        "SVS";
    red = ticket && keys.Type(toScreens.c_str()) && game.WaitUntil([&] {
            redPixels = CountColour(game, 0xFF0000, 0, 1);
            return redPixels > kWidth * kHeight * 9 / 10;
          });
    // Six more selects walk the colours and return to SCREEN_TESTS; then EXIT three times.
    back = red && keys.Type("SSSSSS") && game.WaitUntil([&] {
             return CountColour(game, 0xD8A761, kTitleTop, kTitleBottom) >= kTitlePixels;
           });
    closed = back && keys.Type("SSS") && logged("DiagProcExit\\(\\): the operator menus are closed");
  }
  int status = game.Stop();
  BoardSimCounts c = board.Counts();
  board.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open) << "title pixels " << title << ", highlight pixels " << highlight << "\n" << log;
  EXPECT_TRUE(volume && ticket) << "tickets paid " << c.ticketsPaid[0] << "\n" << log;
  EXPECT_TRUE(red) << "red pixels " << redPixels;
  EXPECT_TRUE(back && closed) << log;
  EXPECT_EQ(status, APP_EXIT_OK);
  RecordProperty("title", title);
  RecordProperty("highlight", highlight);
  const Stored after = ReadStored();
  EXPECT_EQ(after.gameVolume, raised) << "from " << before.gameVolume;
  EXPECT_EQ(c.ticketsPaid[0], 1);
  EXPECT_EQ(after.owed, before.owed);
  EXPECT_EQ(after.lifetimePaid, before.lifetimePaid);
  EXPECT_EQ(after.paidOverHistory, before.paidOverHistory);
}

// MAIN_MENU down three to PROJECTOR_MENU: the yellow progress while the page's process reads
// the projector, then the values with the error state "No Error" in green; EXIT and out.
TEST(AppOperator, TheProjectorPageShowsTheSimulatedProjectorsValues) {
  // The small value font's glyphs are thin and smoothed: their pixels are green, not full green.
  constexpr int kGreenMin = 120, kOtherMax = 40, kGreenPixels = 60;
  auto greenish = [](const Rgb& p) { return p[1] >= kGreenMin && p[0] <= kOtherMax && p[2] <= kOtherMax; };
  Game game;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  ProjSim* projector = ProjSimCreate(game.root.path().c_str());
  ASSERT_NE(projector, nullptr);
  ProjSimStart(projector);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  auto logged = [&](const char* pattern) { return game.WaitForLog(std::regex(pattern)); };
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool open = false, shown = false, closed = false;
  int green = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    int title = 0, highlight = 0;
    open = OpenMenus(game, keys, frames, &title, &highlight);
    shown = open && keys.Type("vvvS") && game.WaitUntil([&] {
              Shot shot = game.Read();
              green = shot.Empty() ? -1 : shot.Count(greenish);
              return green >= kGreenPixels;
            });
    closed = shown && keys.Type("SS") && logged("DiagProcExit\\(\\): the operator menus are closed");
  }
  int status = game.Stop();
  board.Stop();
  std::vector<std::string> commands = ProjSimCommands(projector);
  ProjSimDestroy(projector);
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open) << log;
  EXPECT_TRUE(shown) << "green pixels " << green << ", projector commands " << commands.size() << "\n" << log;
  EXPECT_TRUE(closed) << log;
  EXPECT_EQ(status, APP_EXIT_OK);
  RecordProperty("green", green);
}

// MAIN_MENU to ONLINE_MENU, in; down to CONN_DETAILS, in: the seven labels of the connection
// record and the five of the connection times in the label colour, the times "Never" in white
// (no client has connected); EXIT and out.
TEST(AppOperator, TheConnectionDetailsPageShowsItsLabelsAndTimes) {
  constexpr float kLabelsTop = 1 - 36.5f / 48, kLabelsBottom = 1 - 6.5f / 48;
  constexpr float kTimesLeft = 0.6f, kTimesTop = 1 - 17.5f / 48;  // the time block, right of the labels
  constexpr int kLabelPixels = 300, kNeverPixels = 40;
  const int toOnline = StepsTo(DIAG_PG_MAIN_MENU, "ONLINE_MENU");
  const int toDetails = StepsTo(DIAG_PG_ONLINE_MENU, "CONN_DETAILS");
  ASSERT_GT(toOnline, 0);
  ASSERT_GT(toDetails, 0);
  Game game;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  auto logged = [&](const char* pattern) { return game.WaitForLog(std::regex(pattern)); };
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool open = false, shown = false, closed = false;
  int labels = 0, never = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    int title = 0, highlight = 0;
    open = OpenMenus(game, keys, frames, &title, &highlight);
    std::string walk = Walk({toOnline, toDetails});
    shown = open && keys.Type(walk.c_str()) && game.WaitUntil([&] {
              // The small font's glyphs are thin and smoothed: a label pixel is of the label's hue.
              const int top = int(kLabelsTop * float(game.height)), bottom = int(kLabelsBottom * float(game.height));
              Shot band = game.Read(0, top, game.width, bottom - top);
              labels = band.Empty() ? -1 : band.Count([](const Rgb& p) {
                return p[0] >= 120 && p[0] > p[1] && p[1] > p[2] + 20 && p[2] <= 140;
              });
              const int x = int(kTimesLeft * float(game.width)), timesTop = int(kTimesTop * float(game.height));
              Shot times = game.Read(x, timesTop, game.width - x, bottom - timesTop);
              never = times.Empty() ? -1 : times.Count([](const Rgb& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; });
              return labels >= kLabelPixels && never >= kNeverPixels;
            });
    closed = shown && keys.Type("SSS") && logged("DiagProcExit\\(\\): the operator menus are closed");
  }
  int status = game.Stop();
  board.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open) << log;
  EXPECT_TRUE(shown) << "label pixels " << labels << ", white time pixels " << never << "\n" << log;
  EXPECT_TRUE(closed) << log;
  EXPECT_EQ(status, APP_EXIT_OK);
  RecordProperty("labels", labels);
  RecordProperty("never", never);
}

// MAIN_MENU to ONLINE_MENU, WIFI_MENU, WIFI_SETUP: "Scan Networks" (volume down), the one network
// taken (volume up), WPA2 six rows down the encryption list (service), the key typed: the keyboard's
// first key eight times (volume down, then test eight times), back round to OK (volume up twice)
// and taken (test); "Save Settings" (volume up). The scan gave the channel: no channel list.
TEST(AppOperator, AWifiSetupSavesTheSettingsAndRestartsWith222) {
  constexpr int kRestart = 222, kKeyLength = 8, kWpa2Row = 6;
  const int toOnline = StepsTo(DIAG_PG_MAIN_MENU, "ONLINE_MENU");
  const int toWifi = StepsTo(DIAG_PG_ONLINE_MENU, "WIFI_MENU");
  const int toSetup = StepsTo(DIAG_PG_WIFI_MENU, "WIFI_SETUP");
  ASSERT_GT(toOnline, 0);
  ASSERT_GE(toWifi, 0);
  ASSERT_GT(toSetup, 0);
  Game game;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  std::filesystem::create_directories(game.root.path() + "/ordwynsys/dipsw");
  WifiSimConfig config;
  WifiSimCell cell;
  cell.ap[5] = 0x42;
  cell.essid = "Shop";
  cell.freq = 6;
  cell.quality = 60;
  cell.level = 200;
  config.cells.push_back(cell);
  WifiSimAdapter adapter(config);
  ASSERT_EQ(adapter.Plug(), 0);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  auto logged = [&](const char* pattern) { return game.WaitForLog(std::regex(pattern)); };
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool open = false, dialog = false, list = false, encryption = false, key = false, confirm = false;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    int title = 0, highlight = 0;
    open = OpenMenus(game, keys, frames, &title, &highlight);
    std::string walk = Walk({toOnline, toWifi, toSetup});
    // With QUENDLE_SHOT_DIR set, the dialogs' pictures are kept there.
    auto shot = [&](const char* name) {
      const char* dir = getenv("QUENDLE_SHOT_DIR");
      if (dir && frames.Wait(kSettleFrames * 4, game.pid)) WritePpm(std::string(dir) + "/" + name + ".ppm", game.Read());
      return true;
    };
    dialog = open && keys.Type(walk.c_str()) && logged("WIFI_SETUP: scan or enter the network by hand") &&
             shot("wifi_setup_start");
    list = dialog && keys.Type("v") && logged("WIFI_SETUP: the network list is shown") && shot("wifi_setup_networks");
    encryption = list && keys.Type("V") && logged("WIFI_SETUP: the encryption list is shown") &&
                 shot("wifi_setup_encryption");
    key = encryption && keys.Type((std::string(size_t(kWpa2Row), '6') + "V").c_str()) &&
          logged("WIFI_SETUP: the key is asked for") && shot("wifi_setup_key");
    confirm = key && keys.Type(("v" + std::string(size_t(kKeyLength), 'D') + "VVD").c_str()) &&
              logged("WIFI_SETUP: the settings are shown for confirmation") && shot("wifi_setup_confirm");
    if (confirm) keys.Type("V");
  }
  int status = confirm ? game.Wait() : game.Stop();
  board.Stop();
  adapter.Unplug();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open && dialog) << log;
  EXPECT_TRUE(list && encryption) << log;
  EXPECT_TRUE(key && confirm) << log;
  EXPECT_EQ(status, kRestart) << log;
  const std::string file = game.root.read("ordwynsys/dipsw/wifi_config");
  EXPECT_TRUE(std::regex_match(file, std::regex("ESSID=\"Shop\"\nENCRYPTION_TYPE=\"WPA2\"\nCIPHER=\"\"\n"
                                                "KEY=\"(.)\\1{7}\"\nCHANNEL=\"6\"\n")))
      << file;
  struct stat st{};
  ASSERT_EQ(stat((game.root.path() + "/ordwynsys/dipsw/wifi_config").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The key is in the file alone: never in the log.
  const size_t at = file.find("KEY=\"");
  if (at != std::string::npos) EXPECT_EQ(log.find(file.substr(at + 5, kKeyLength)), std::string::npos);
}

// MAIN_MENU to ONLINE_MENU, TEST_CONN: the ICMP echo to the games host, the database's server time
// and the file server's probe all answer; the verdict column holds three green "SUCCESS" at least
// (more with the machine's own interfaces).
TEST(AppOperator, TheConnectionTestShowsThreeGreenSuccesses) {
  constexpr float kVerdictLeft = 57.0f / 64;  // the verdicts stand at x 59 of 64
  constexpr int kOneVerdictPixels = 40;
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  qtest::FileServer* files = qtest::FileServer::Get();
  ASSERT_NE(files, nullptr);
  ASSERT_TRUE(files->Put("index.html", "<html></html>\n"));
  const int toOnline = StepsTo(DIAG_PG_MAIN_MENU, "ONLINE_MENU");
  const int toTest = StepsTo(DIAG_PG_ONLINE_MENU, "TEST_CONN");
  ASSERT_GT(toOnline, 0);
  ASSERT_GT(toTest, 0);
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "econf");
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  std::string names = "US_games_host=127.0.0.1\nUS_games_port=" + std::to_string(servers->port()) +
                      "\nUS_files_host=127.0.0.1\nUS_files_port=" + std::to_string(files->port()) + "\n";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/servers.txt", names.data(), (int)names.size()), 0);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool open = false, tested = false, green = false;
  int greenPixels = 0;
  std::smatch pings;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    int title = 0, highlight = 0;
    open = OpenMenus(game, keys, frames, &title, &highlight);
    std::string walk = Walk({toOnline, toTest});
    tested = open && keys.Type(walk.c_str()) &&
             game.WaitForLog(std::regex("TEST_CONN: server ping [0-9.]+ ms, database ping [0-9.]+ ms, "
                                        "file server ping [0-9.]+ ms"));
    green = tested && game.WaitUntil([&] {
              const int x = int(kVerdictLeft * float(game.width));
              Shot column = game.Read(x, 0, game.width - x, game.height);
              greenPixels = column.Empty() ? -1 : column.Count([](const Rgb& p) {
                return p[1] >= 120 && p[0] <= 60 && p[2] <= 60;
              });
              return greenPixels >= 3 * kOneVerdictPixels;
            });
    if (const char* dir = getenv("QUENDLE_SHOT_DIR")) WritePpm(std::string(dir) + "/test_conn.ppm", game.Read());
  }
  int status = game.Stop();
  board.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open && tested) << log;
  EXPECT_TRUE(green) << "green verdict pixels " << greenPixels << "\n" << log;
  EXPECT_EQ(status, APP_EXIT_OK);
  RecordProperty("green", greenPixels);
}

// The server's record of this cabinet names version 01.81.00.US, the running one is 01.80.00: the
// start-up's update check writes the patch request and the program ends with 0 (before the
// attract, so the operator's own check is never reached).
TEST(AppOperator, ADifferentServerVersionIsRequestedAndTheProgramEndsWith0) {
  static constexpr char kUnitName[] = "4141-QUENZ", kVersion[] = "01.81.00.US";
  qtest::DbServers* servers = qtest::DbServers::Get();
  ASSERT_NE(servers, nullptr);
  servers->Sql(std::string("REPLACE INTO physical_games (unit_id, f16) VALUES ('") + kUnitName + "', '" + kVersion +
               "')");
  // The gateway serves every test of the program: the record goes again whatever happens here.
  struct Forget {
    qtest::DbServers* servers;
    ~Forget() { servers->Sql(std::string("DELETE FROM physical_games WHERE unit_id = '") + kUnitName + "'"); }
  } forget{servers};
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "econf");
  game.root.write("ordwynsys/unitnumber", "4141\n");
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  std::string names = "US_games_host=127.0.0.1\nUS_games_port=" + std::to_string(servers->port()) + "\n";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/econf/servers.txt", names.data(), (int)names.size()), 0);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool asked = game.WaitForLog(std::regex("DoPatchNow has told the game to exit"));
  int status = asked ? game.Wait() : game.Stop();
  board.Stop();
  std::string log = game.Log();
  EXPECT_TRUE(asked) << log;
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(game.root.read("q7/patchme"), kVersion);
}

}  // namespace

// SYSTEM_TESTS_MENU, ONLINE_TESTS_MENU, CARD_TEST with the simulated USB HID card reader on the
// root, opened by the game at its start. A good operator card shows its kind and its holder's name
// in white; a player card whose holder's name is "<c 0xFF0000>X" shows the name as its own plain
// letters: white, and not one red pixel on the page.
TEST(AppOperator, TheCardTestShowsTheHoldersNameAsPlainText) {
  constexpr int kSetupCommands = 6, kSwipes = 3, kSwipeWaitMs = 4000;
  constexpr int kLetterPixels = 8;  // a glyph's lit pixels, at least
  constexpr float kNameTop = 1 - 28.5f / 48, kNameBottom = 1 - 25.5f / 48;  // the name's row, 27
  const std::string kGoodName = "JOHN DOE", kMarkupName = "<c 0xFF0000>X";
  const int toTests = StepsTo(DIAG_PG_MAIN_MENU, "SYSTEM_TESTS_MENU");
  const int toOnline = StepsTo(DIAG_PG_SYSTEM_TESTS, "ONLINE_TESTS_MENU");
  const int toCard = StepsTo(DIAG_PG_ONLINE_TESTS_MENU, "CARD_TEST");
  ASSERT_GT(toTests, 0);
  ASSERT_GT(toOnline, 0);
  ASSERT_GT(toCard, 0);
  Game game;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  CardHidSim reader;
  ASSERT_EQ(reader.Plug(), 0);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool setUp = false, open = false, good = false, markup = false;
  int goodWhite = 0, markupWhite = 0, red = -1;
  const std::string number = CardSimNumber("123456789001002003");
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    setUp = game.WaitUntil([&] { return reader.Commands().size() >= size_t(kSetupCommands); });
    int title = 0, highlight = 0;
    open = setUp && OpenMenus(game, keys, frames, &title, &highlight);
    std::string walk = Walk({toTests, toOnline, toCard});
    open = open && keys.Type(walk.c_str()) && frames.Wait(kSettleFrames * 4, game.pid);
    // The page's process takes the reader's events a pass after the page opens: a card swiped
    // before that is the game's, so the swipe is repeated until the page has shown one.
    auto swipe = [&](const std::string& t1, const std::string& t2, const char* shown) {
      for (int i = 0; i < kSwipes; i++)
        if (reader.Swipe(t1, t2) == 0 && game.WaitForLog(std::regex(shown), kSwipeWaitMs)) return true;
      return false;
    };
    auto white = [&] { return CountShades(game, kNameTop, kNameBottom, WhiteShade); };
    auto shot = [&](const char* name) {
      if (const char* dir = getenv("QUENDLE_SHOT_DIR")) WritePpm(std::string(dir) + "/" + name + ".ppm", game.Read());
    };
    good = open && swipe(CardSimTrack1(':', "DOE/JOHN", number), CardSimTrack2(':', number), "CARD_TEST: Operator card") &&
           game.WaitUntil([&] { return (goodWhite = white()) >= int(kGoodName.size() - 1) * kLetterPixels; });
    shot("card_test_good");
    markup = good && swipe(CardSimTrack1('<', kMarkupName, number), "", "CARD_TEST: Player card") &&
             game.WaitUntil([&] { return (markupWhite = white()) > goodWhite; });
    if (markup && frames.Wait(kSettleFrames, game.pid)) red = CountShades(game, 0, 1, RedShade);
    shot("card_test_markup");
  }
  int status = game.Stop();
  board.Stop();
  reader.Unplug();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(setUp) << reader.Commands().size() << " commands\n" << log;
  EXPECT_TRUE(open) << log;
  EXPECT_TRUE(good) << "name pixels " << goodWhite << "\n" << log;
  EXPECT_TRUE(markup) << "name pixels " << markupWhite << " (good card " << goodWhite << ")\n" << log;
  EXPECT_EQ(red, 0);
  EXPECT_EQ(status, APP_EXIT_OK);
  // The holder's name is the card's own text: never in the log.
  EXPECT_EQ(log.find(kMarkupName), std::string::npos);
  EXPECT_EQ(log.find(kGoodName), std::string::npos);
  RecordProperty("good_name_pixels", goodWhite);
  RecordProperty("markup_name_pixels", markupWhite);
}

// ONLINE_MENU, WIFI_MENU, WIFI_DETAILS with the simulated USB WiFi adapter on the root, linked to
// an access point: the page's process finds the adapter and reads the link; its model and the
// network's name stand in white, the status (an address not yet obtained) in yellow.
TEST(AppOperator, TheWifiDetailsPageShowsTheSimulatedAdaptersLink) {
  constexpr float kStatusTop = 1 - 36.5f / 48, kStatusBottom = 1 - 33.5f / 48;    // row 35
  constexpr float kAdapterTop = 1 - 33.5f / 48, kAdapterBottom = 1 - 30.5f / 48;  // row 32
  constexpr float kSsidTop = 1 - 21.5f / 48, kSsidBottom = 1 - 18.5f / 48;        // row 20
  constexpr int kTextPixels = 40;
  const int toOnline = StepsTo(DIAG_PG_MAIN_MENU, "ONLINE_MENU");
  const int toWifi = StepsTo(DIAG_PG_ONLINE_MENU, "WIFI_MENU");
  const int toDetails = StepsTo(DIAG_PG_WIFI_MENU, "WIFI_DETAILS");
  ASSERT_GT(toOnline, 0);
  ASSERT_GE(toWifi, 0);
  ASSERT_GT(toDetails, 0);
  Game game;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  WifiSimConfig config;
  config.essid = "Shop";
  config.essidFlags = 1;
  config.ap[5] = 0x42;
  config.freq = 6;
  config.quality = 60;
  config.level = 200;
  config.hasStats = true;
  WifiSimAdapter adapter(config);
  ASSERT_EQ(adapter.Plug(), 0);
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool open = false, shown = false;
  int status = 0, model = 0, ssid = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keyboard keys{game, frames};
    int title = 0, highlight = 0;
    open = OpenMenus(game, keys, frames, &title, &highlight);
    std::string walk = Walk({toOnline, toWifi, toDetails});
    shown = open && keys.Type(walk.c_str()) && game.WaitUntil([&] {
              status = CountShades(game, kStatusTop, kStatusBottom, YellowShade);
              model = CountShades(game, kAdapterTop, kAdapterBottom, WhiteShade);
              ssid = CountShades(game, kSsidTop, kSsidBottom, WhiteShade);
              return status >= kTextPixels && model >= kTextPixels && ssid >= kTextPixels;
            });
    if (const char* dir = getenv("QUENDLE_SHOT_DIR"); dir && frames.Wait(kSettleFrames * 4, game.pid))
      WritePpm(std::string(dir) + "/wifi_details.ppm", game.Read());
  }
  int exitStatus = game.Stop();
  board.Stop();
  adapter.Unplug();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open) << log;
  EXPECT_TRUE(shown) << "status " << status << ", adapter " << model << ", ssid " << ssid << " pixels\n" << log;
  EXPECT_EQ(exitStatus, APP_EXIT_OK);
}
