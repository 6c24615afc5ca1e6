// The message console: its ring of 24 lines and the replacement of the last one, read from the
// console itself and, under Xvfb, back from what it draws and swaps; and the test-switch latch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/wnd.h"
#include "game/game.h"
#include "game/gcon.h"
#include "render/gl_window.h"
#include "support/testroot.h"

namespace {

std::vector<std::string> Shown() {
  std::vector<std::string> out;
  for (int i = 0; i < GCON_LINES; i++)
    if (*GConLine(i)) out.push_back(GConLine(i));
  return out;
}

std::string Line(int n) { return "line " + std::to_string(n); }

TEST(GCon, TheRingKeepsTheLast24LinesOldestFirst) {
  GConInit();
  struct Case {
    int printed;
    int write;
    const char* first;
    const char* last;
  } cases[] = {{1, 1, "line 1", "line 1"},   {23, 23, "line 1", "line 23"},
               {24, 24, "line 1", "line 24"}, {25, 1, "line 2", "line 25"},
               {48, 24, "line 25", "line 48"}, {49, 1, "line 26", "line 49"}};
  int printed = 0;
  for (const Case& c : cases) {
    while (printed < c.printed) GConPrintf("line %d", ++printed);
    std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), size_t(c.printed < 24 ? c.printed : 24)) << c.printed;
    EXPECT_EQ(GConWriteIndex(), c.write) << c.printed;
    EXPECT_EQ(shown.front(), c.first) << c.printed;
    EXPECT_EQ(shown.back(), c.last) << c.printed;
  }
}

TEST(GCon, ReplaceLastReplacesFromTheSecondLineOnAndAddsAtIndexZero) {
  GConInit();
  GConReplaceLast("Verifying .q7 files: 0 of 9");  // nothing written yet: added
  EXPECT_EQ(Shown(), std::vector<std::string>({"Verifying .q7 files: 0 of 9"}));
  GConReplaceLast("Verifying .q7 files: 1 of 9");
  GConReplaceLast("Verifying .q7 files: 2 of 9");
  EXPECT_EQ(Shown(), std::vector<std::string>({"Verifying .q7 files: 2 of 9"}));
  GConInit();
  for (int i = 1; i <= 24; i++) GConPrintf("%s", Line(i).c_str());
  GConPrintf("%s", Line(25).c_str());  // wraps: the write index is 1
  GConReplaceLast("replaced");
  std::vector<std::string> shown = Shown();
  EXPECT_EQ(shown.back(), "replaced");
  EXPECT_EQ(shown[shown.size() - 2], Line(24));
  // Just wrapped (index 0 at the next print): a line is added, not replaced.
  GConInit();
  for (int i = 1; i <= 24; i++) GConPrintf("%s", Line(i).c_str());
  GConReplaceLast("added");
  shown = Shown();
  EXPECT_EQ(shown.back(), "added");
  EXPECT_EQ(shown[shown.size() - 2], Line(24));
  EXPECT_EQ(shown.front(), Line(2));
}

TEST(GCon, LinesAreCutAndNeverReadAsFormats) {
  GConInit();
  GConPrintf("%s", std::string(3000, 'x').c_str());
  EXPECT_EQ(std::string(GConLine(0)).size(), size_t(GCON_LINE_SIZE - 1));
  GConReplaceLast("100%s %n");
  EXPECT_STREQ(GConLine(0), "100%s %n");
  GConReplaceLast(nullptr);
  EXPECT_STREQ(GConLine(0), "");
}

TEST(GCon, TheLatchIsClearedOnlyOnceTheSwitchIsUpOutsideTheMenus) {
  GConSetLatch(1);
  GameSetCabMode(5);
  GConLoop();
  EXPECT_EQ(GConLatch(), 1) << "in the menus the latch stays";
  GameSetCabMode(2);
  GConLoop();
  EXPECT_EQ(GConLatch(), 0);
}

// ---- Read back ------------------------------------------------------------------------------

// The rightmost lit pixel in the band of each console line (rows top-down), or -1, of the
// picture as the console drew it (RGBA, rows top-down).
std::vector<int> RightEdges(const std::vector<uint8_t>& rgba, int width) {
  std::vector<int> edges(GCON_LINES, -1);
  for (int line = 0; line < GCON_LINES; line++)
    for (int y = GCON_Y_STEP * line + 3; y < GCON_Y_STEP * (line + 1) + 3; y++)
      for (int x = 0; x < width; x++) {
        const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
        if (white && x > edges[line]) edges[line] = x;
      }
  return edges;
}

TEST(GConGl, The25thLineOverwritesTheFirstAndTheScreenStartsWithTheOldest) {
  qtest::XLock xlock;
  QTEST_NEED_GL(640, 480);
  ASSERT_EQ(FbSetMode(FbModeByName("640x480")), 0);
  // Each print clears, draws every line and swaps; the picture is read from a target of the
  // test's own, which no window over this one on the shared display can spoil.
  qtest::GlOffscreen target(640, 480);
  ASSERT_TRUE(target.Complete());
  GConInit();
  // Line n is n letters long, so each band's width tells which line it shows.
  for (int n = 1; n <= 25; n++) GConPrintf("%s", std::string(size_t(n), 'H').c_str());
  std::vector<int> edges = RightEdges(target.Read(), 640);
  for (int band = 0; band < GCON_LINES; band++) {
    int letters = band + 2;  // line 1 is gone; line 2 is at the top
    EXPECT_GE(edges[band], GCON_X + 10 * (letters - 1)) << "band " << band;
    EXPECT_LT(edges[band], GCON_X + 10 * letters) << "band " << band;
  }
}

}  // namespace
