// The built binary with -p: the program of that name from the data tree runs on the frames, one
// step a frame, and is gone once it ends.
#include <unistd.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "core/cryptstream.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

// One line a frame: each SLOOP 1 waits for the next frame's step.
const char kTicker[] =
    "STATEMACHINE GeneralPurpose\n"
    "PRINT tick1\n"
    "SLOOP 1\n"
    "PRINT tick2\n"
    "SLOOP 1\n"
    "PRINT tick3\n"
    "EXIT\n";

std::vector<TimedLine> Ticks(const std::vector<TimedLine>& lines) {
  std::vector<TimedLine> ticks;
  for (const TimedLine& l : lines)
    if (l.text.rfind("tick", 0) == 0) ticks.push_back(l);
  return ticks;
}

TEST(AppProcess, AProgramGivenWithPPrintsOneLineOnEachOfItsThreeFrames) {
  Game game(Game::kNoData);
  LinkDataExcept(game.root, "eprograms");
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/eprograms/ticker.txt", kTicker, int(sizeof(kTicker) - 1)), 0);

  int out = -1;
  ASSERT_TRUE(game.Start({"-ws", "-pticker"}, {.out = &out}));
  std::vector<TimedLine> lines;
  while (Ticks(lines).size() < 3) {
    std::vector<TimedLine> more = ReadLines(out, 1);
    if (more.empty()) break;
    lines.insert(lines.end(), more.begin(), more.end());
  }
  // The program has ended: twenty more frames print nothing.
  std::vector<TimedLine> after = ReadLines(out, 1, 20 * 17);
  int status = game.Stop();
  std::vector<TimedLine> rest = ReadLines(out, 1000);
  close(out);
  lines.insert(lines.end(), after.begin(), after.end());
  lines.insert(lines.end(), rest.begin(), rest.end());

  std::vector<TimedLine> ticks = Ticks(lines);
  ASSERT_EQ(ticks.size(), 3u) << game.Log();
  EXPECT_EQ(ticks[0].text, "tick1");
  EXPECT_EQ(ticks[1].text, "tick2");
  EXPECT_EQ(ticks[2].text, "tick3");
  // Frames are at least a frame time apart (16.7 ms); one read may take two lines at once.
  const int64_t kFrameUs = 16000;
  EXPECT_GE(ticks[2].atUs - ticks[0].atUs, kFrameUs);
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();
  auto log = game.LogLines();
  EXPECT_EQ(IndexOf(log, std::regex("LOCKUP.*")), std::string::npos) << game.Log();
  EXPECT_EQ(IndexOf(log, std::regex(".*looped too many times.*")), std::string::npos);
}

}  // namespace
