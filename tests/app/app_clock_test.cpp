// SET_CLOCK in the built game, walked with the keyboard through the X server: the zone list
// stepped with SERVICE and taken with TEST, a refused year asked again with its value, then year
// to second and the half of the day on the on-screen keyboard, and "CLOCK SET SUCCEEDED" on the
// page. After SIGTERM the root's "/etc/localtime" links the picked zone and the machine's clock is
// as it was; a second run cancels on the keyboard and links nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "operator/operator.h"
#include "process_fixture.h"
#include <X11/keysym.h>

namespace {

using namespace apptest;

constexpr int kSettleFrames = 2;
// The status line's small font is drawn smoothed: few of its pixels are the full white.
constexpr int kSmallTextTolerance = 100;
constexpr int kListPixels = 40, kKeyPixels = 40, kStatusPixels = 40;
constexpr uint32_t kListHelp = 0xD8A761, kStatusColour = 0xFFFFFF, kButtonColour = 0xFFCC00;
// The zone list is told by its instruction line under the box (at 0.4167 of the height from the
// bottom) and by its highlighted row inside the box, the status line stands at 0.6875, the
// keyboard by its OK and DEL buttons' colour.
constexpr float kListTop = 1 - 0.44f, kListBottom = 1 - 0.39f;
constexpr float kStatusTop = 1 - 0.72f, kStatusBottom = 1 - 0.66f;
// The highlighted row, 32.5 of the screen's 48 units up: hidden when the box is drawn over it.
constexpr uint32_t kSelectedRow = 0xFFEC80;
constexpr float kRowTop = 1 - 0.70f, kRowBottom = 1 - 0.655f;
constexpr int kRowPixels = 40;

// The root's own time-zone database (the built tree's) and the folder the zone link goes in.
void SeedZones(const Game& game) {
  std::filesystem::create_symlink(std::string(QUENDLE_TEST_DATA_ROOT) + "/usr", game.root.path() + "/usr");
  mkdir((game.root.path() + "/etc").c_str(), 0750);
}

std::string ZoneLink(const Game& game) {
  char buf[1024];
  ssize_t n = readlink((game.root.path() + "/etc/localtime").c_str(), buf, sizeof buf - 1);
  return n < 0 ? "" : std::string(buf, size_t(n));
}

struct Keys {
  Game& game;
  Frames& frames;
  bool Tap(char c) {
    bool capital = c >= 'A' && c <= 'Z';
    game.Key(KeySym(capital ? c - 'A' + 'a' : c), true, capital);
    bool ok = frames.Wait(kSettleFrames, game.pid);
    game.Key(KeySym(capital ? c - 'A' + 'a' : c), false, capital);
    return ok && frames.Wait(kSettleFrames, game.pid);
  }
  bool Type(const std::string& keys) {
    for (char c : keys)
      if (!Tap(c)) return false;
    return true;
  }
};

// Opens the menus with the test key and walks to SET_CLOCK; true once the zone list is drawn.
bool ReachZoneList(Game& game, Keys& keys, int* listPixels, int* rowPixels) {
  const int toAdjustments = StepsTo(DIAG_PG_MAIN_MENU, "OPERATOR_ADJUSTMENTS");
  const int toClock = StepsTo(DIAG_PG_OPERATOR_ADJUSTMENTS, "SET_CLOCK");
  if (toAdjustments < 0 || toClock < 0) return false;
  game.Key(KeySym('d'), true, true);
  bool open = game.WaitForLog(std::regex("DiagProc\\(\\): the operator menus are open"));
  game.Key(KeySym('d'), false, true);
  std::string walk = std::string(size_t(toAdjustments), 'v') + "S" + std::string(size_t(toClock), 'v') + "S";
  return open && keys.Type(walk) && game.WaitUntil([&] {
           *listPixels = CountColour(game, kListHelp, kListTop, kListBottom);
           *rowPixels = CountColour(game, kSelectedRow, kRowTop, kRowBottom);
           return *listPixels >= kListPixels && *rowPixels >= kRowPixels;
         });
}

// The number keyboard shows the ten digits in two centred rows of five; volume down walks them in
// order from the empty first cell, then OK and DEL (SPACE and the mode buttons are not shown),
// then round again. The half of the day shows A and P alike. The moves from one item to the next.
struct Walk {
  std::string cycle;  // the items in the order the cursor visits them; 'O' is OK, '-' DEL
  int at = -1;        // where the cursor stands; -1 the empty first cell
  std::string To(char want) {
    std::string moves;
    int target = int(cycle.find(want));
    if (target < 0) return "";
    while (at != target) {
      at = at < 0 ? 0 : (at + 1) % int(cycle.size());
      moves += 'v';
    }
    return moves;
  }
  // The keys that type the text and accept it.
  std::string Keys(const std::string& text) {
    std::string keys;
    for (char c : text + "O") keys += To(c) + "D";
    return keys;
  }
};
Walk Digits() { return Walk{"0123456789O-"}; }
Walk Halves() { return Walk{"APO-"}; }

// Waits for the keyboard's prompt, as the page logs it when it asks.
bool Asked(Game& game, const std::string& prompt) {
  std::regex re("SetClockproc: " + std::regex_replace(prompt, std::regex("[().]"), "\\$&") + "\n");
  return game.WaitForLog(re);
}

TEST(AppClock, SetClockRefusesAYearThenSetsTheClockInThePickedZone) {
  Game game;
  SeedZones(game);
  const int64_t machineBefore = int64_t(time(nullptr));
  const int64_t steadyBefore = NowMs();
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool list = false, refused = false, keyboard = false, set = false, shown = false;
  int listPixels = 0, rowPixels = 0, keyPixels = 0, statusPixels = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keys keys{game, frames};
    list = ReachZoneList(game, keys, &listPixels, &rowPixels);
    // Three steps down the list: GMT-6 Central; TEST takes it.
    bool zone = list && keys.Type("666D") && Asked(game, "ENTER THE YEAR");
    keyboard = zone && game.WaitUntil([&] {
                 keyPixels = CountColour(game, kButtonColour, 0, 1);
                 return keyPixels >= kKeyPixels;
               });
    refused = keyboard && keys.Type(Digits().Keys("2009")) && Asked(game, "YEAR 2009 INVALID.  ENTER THE YEAR");
    set = refused && keys.Type(Digits().Keys("14")) && Asked(game, "ENTER THE MONTH (1 FOR JANUARY - 12 FOR DECEMBER)") &&
          keys.Type(Digits().Keys("7")) && Asked(game, "ENTER THE DAY (1 - 31)") &&
          keys.Type(Digits().Keys("4")) && Asked(game, "ENTER THE HOUR (1 - 12)") &&
          keys.Type(Digits().Keys("1")) && Asked(game, "ENTER THE MINUTE (0 - 59)") &&
          keys.Type(Digits().Keys("2")) && Asked(game, "ENTER THE SECOND (0 - 59)") &&
          keys.Type(Digits().Keys("3")) && frames.Wait(kSettleFrames, game.pid) &&
          keys.Type(Halves().Keys("P")) && game.WaitForLog(std::regex("SET_CLOCK: the clock was set"));
    shown = set && game.WaitUntil([&] {
              statusPixels = CountColour(game, kStatusColour, kStatusTop, kStatusBottom, kSmallTextTolerance);
              return statusPixels >= kStatusPixels;
            });
  }
  game.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(list) << "list pixels " << listPixels << ", selected row pixels " << rowPixels << "\n" << log;
  EXPECT_TRUE(keyboard) << "key pixels " << keyPixels << "\n" << log;
  EXPECT_TRUE(refused) << log;
  EXPECT_TRUE(set) << log;
  EXPECT_TRUE(shown) << "status pixels " << statusPixels;
  EXPECT_EQ(ZoneLink(game), game.root.path() + "/usr/share/zoneinfo/US/Central");
  // The machine's clock went on as the steady clock did: the run set only its own.
  int64_t machineMoved = int64_t(time(nullptr)) - machineBefore;
  int64_t steadyMoved = (NowMs() - steadyBefore) / 1000;
  EXPECT_LE(std::llabs(machineMoved - steadyMoved), 5) << "the machine's clock moved";
  RecordProperty("statusPixels", statusPixels);
}

TEST(AppClock, StartOnTheKeyboardCancelsAndLinksNothing) {
  Game game;
  SeedZones(game);
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool asked = false, cancelled = false, shown = false;
  int listPixels = 0, rowPixels = 0, statusPixels = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    Keys keys{game, frames};
    asked = ReachZoneList(game, keys, &listPixels, &rowPixels) && keys.Type("D") && Asked(game, "ENTER THE YEAR");
    cancelled = asked && keys.Type("S") && game.WaitForLog(std::regex("SET_CLOCK: cancelled, nothing was set"));
    shown = cancelled && game.WaitUntil([&] {
                  statusPixels = CountColour(game, kStatusColour, kStatusTop, kStatusBottom, kSmallTextTolerance);
                  return statusPixels >= kStatusPixels;
                });
  }
  game.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(asked) << log;
  EXPECT_TRUE(cancelled) << log;
  EXPECT_TRUE(shown) << "status pixels " << statusPixels << "\n" << log;
  EXPECT_EQ(log.find("SET_CLOCK: the clock"), std::string::npos) << "nothing was set";
  EXPECT_EQ(ZoneLink(game), "");
}

}  // namespace
