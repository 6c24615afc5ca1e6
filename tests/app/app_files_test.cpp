// The data-file checks in the built game: FILE_TEST, reached from MAIN_MENU with the keyboard,
// runs through every file of the built tree to a green "Test_Completed" with no failed names;
// and a tree whose copied sound folder holds one damaged file starts with that file logged and
// the data-file warning on screen, the file left as it was.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "operator/operator.h"
#include "process_fixture.h"
#include <X11/keysym.h>

namespace {

using namespace apptest;

constexpr int kSettleFrames = 2;
constexpr int kTextPixels = 40;

bool Tap(Game& game, Frames& frames, char c) {
  bool capital = c >= 'A' && c <= 'Z';
  game.Key(KeySym(capital ? c - 'A' + 'a' : c), true, capital);
  bool ok = frames.Wait(kSettleFrames, game.pid);
  game.Key(KeySym(capital ? c - 'A' + 'a' : c), false, capital);
  return ok && frames.Wait(kSettleFrames, game.pid);
}

// The result line and the failed list below it, by the test screen's places (from the bottom).
constexpr float kResultTop = 1 - 0.60f, kResultBottom = 1 - 0.54f;
constexpr float kListTop = 1 - 0.535f, kListBottom = 1 - 0.40f;

TEST(AppFiles, FileTestReadsTheBuiltTreeBackGreen) {
  const int toTests = StepsTo(DIAG_PG_MAIN_MENU, "SYSTEM_TESTS_MENU");
  const int toFiles = StepsTo(DIAG_PG_SYSTEM_TESTS, "FILE_TEST");
  ASSERT_GT(toTests, 0);
  ASSERT_GT(toFiles, 0);
  Game game;
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool ready = game.WaitForWindow() && game.WaitForAttract();
  bool open = false, started = false, green = false;
  int greenPixels = 0, redResult = 0, redList = 0;
  if (Frames frames; ready && frames.Start(game.dpy, game.window)) {
    game.Key(KeySym('d'), true, true);
    open = game.WaitForLog(std::regex("DiagProc\\(\\): the operator menus are open"));
    game.Key(KeySym('d'), false, true);
    open = open && frames.Wait(kSettleFrames, game.pid);
    std::string keys = std::string(size_t(toTests), 'v') + "S" + std::string(size_t(toFiles), 'v') + "S";
    started = open;
    for (char c : keys) started = started && Tap(game, frames, c);
    green = started && game.WaitUntil([&] {
              greenPixels = CountColour(game, 0x00FF00, kResultTop, kResultBottom);
              return greenPixels >= kTextPixels;
            });
    redResult = CountColour(game, 0xFF0000, kResultTop, kResultBottom);
    redList = CountColour(game, 0xFF0000, kListTop, kListBottom);
  }
  game.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(open && started) << log;
  EXPECT_TRUE(green) << "green pixels " << greenPixels;
  EXPECT_EQ(redResult, 0) << "a red result means failures";
  EXPECT_EQ(redList, 0) << "no failed names listed";
  EXPECT_EQ(log.find("DiagCheckAllFiles(): error"), std::string::npos) << "the start-up check passed";
  RecordProperty("green", greenPixels);
}

TEST(AppFiles, ADamagedFileInACopiedTreeIsLoggedAndTheWarningShown) {
  namespace fs = std::filesystem;
  Game game(Game::kNoData);
  CopyDataFolder(game.root, "snd");
  const std::string damaged = game.root.path() + "/q7/ordwyndata/snd/fxtest.wav";
  std::string bytes = qtest::ReadFile(damaged);
  ASSERT_GT(bytes.size(), 64u);
  bytes[bytes.size() / 2] ^= 0x5A;
  ASSERT_TRUE(qtest::WriteFile(damaged, bytes));
  ASSERT_TRUE(game.Start({"-ws", "-r768x1366"}));
  bool ready = game.WaitForWindow();
  bool logged = ready && game.WaitForLog(std::regex("DiagCheckAllFiles\\(\\): error in snd file fxtest\\.wav\\."));
  bool flagged = logged && game.WaitForLog(std::regex("GameStart\\(\\): \\.cf file check produced errors\\."));
  int red = 0;
  // The warning's red line stands at 0.469 of the height from the bottom.
  bool shown = flagged && game.WaitUntil([&] {
                 red = CountColour(game, 0xFF0000, 1 - 0.50f, 1 - 0.44f);
                 return red >= kTextPixels;
               });
  game.Stop();
  std::string log = game.Log();
  ASSERT_TRUE(ready) << log;
  EXPECT_TRUE(logged && flagged) << log;
  EXPECT_TRUE(shown) << "red pixels " << red;
  std::vector<std::string> lines = LogMessages(log);
  EXPECT_EQ(CountOf(lines, std::regex("DiagCheckAllFiles\\(\\): error in .*")), 1u) << "one file, one failure";
  EXPECT_EQ(qtest::ReadFile(damaged), bytes) << "nothing is repaired";
}

}  // namespace
