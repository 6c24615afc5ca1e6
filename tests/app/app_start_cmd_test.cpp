// The start-up command of -s, whose text is joined to the option: its words run in order once
// the game has started, so a "print" after the permanent set-up's command file writes its word
// to standard output after that file has run.
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

TEST(AppProcess, AStartCommandPrintsAfterThePermanentSetUp) {
  Game game;
  int out = -1;
  ASSERT_TRUE(game.Start({"-ws", "-sset(str1 atstart) run(perm) print(ready)"}, {.out = &out}));
  std::vector<TimedLine> lines;
  bool ready = false;
  while (!ready) {
    std::vector<TimedLine> more = ReadLines(out, 1);
    if (more.empty()) break;
    for (const TimedLine& l : more) ready = ready || l.text == "ready";
    lines.insert(lines.end(), more.begin(), more.end());
  }
  int status = game.Stop();
  std::vector<TimedLine> rest = ReadLines(out, 1000);
  close(out);
  lines.insert(lines.end(), rest.begin(), rest.end());

  int readyLines = 0;
  for (const TimedLine& l : lines) readyLines += l.text == "ready";
  EXPECT_TRUE(ready) << game.Log();
  EXPECT_EQ(readyLines, 1);
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();
  auto log = game.LogLines();
  EXPECT_EQ(IndexOf(log, std::regex("LOCKUP.*")), std::string::npos) << game.Log();
  EXPECT_EQ(IndexOf(log, std::regex(".*FAILED.*")), std::string::npos) << game.Log();
}

}  // namespace
