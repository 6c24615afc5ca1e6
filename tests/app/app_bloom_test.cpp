// The frame's bloom against the sequence it replaced, on the game's own pictures: the whole
// start-up runs in a child process over the built data tree under a private X server, plays the
// attract scene or the self-playing game for a while, then draws the same frame with the
// reference bloom, with the frame's bloom and with none, and reads each back. The two blooms
// must agree within 2 levels per channel, with the post effect's own values and with a strong
// one (low threshold, full strength, scale above 1) that makes the bloom cover most of the picture.
#include <sys/wait.h>
#include <unistd.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "cabinet/cab_game.h"
#include "core/core.h"
#include "core/loc.h"
#include "game/game.h"
#include "gunshell/slot_table.h"
#include "process_fixture.h"
#include "render/render.h"
#include "render/vid.h"
#include "support/child.h"

namespace {

using namespace apptest;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kFramesMax = 4000;      // to the scene's start, whatever the machine's pace
constexpr int kFramesInScene = 240;   // after it started: its pieces loaded and moving
constexpr int kLevelsAllowed = 2;
constexpr int kBloomSeen = 16;        // levels the strong bloom must add somewhere

using Picture = std::vector<uint8_t>;

Picture ReadBack() {
  Picture p(size_t(kWidth) * kHeight * 3);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, p.data());
  return p;
}

int MaxDifference(const Picture& a, const Picture& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); i++) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

void NoBloom(DrawState*, int) {}

Picture Draw(DrawBloomPass pass) {
  DrawSetBloomPass(pass);
  DrawFrame();
  return ReadBack();
}

// Reference against the frame's bloom, and reference against none: "<differs> <bloom adds>".
std::string Compare() {
  Picture reference = Draw(DrawBloomReference);
  Picture frame = Draw(nullptr);
  Picture none = Draw(NoBloom);
  return std::to_string(MaxDifference(reference, frame)) + " " + std::to_string(MaxDifference(reference, none));
}

void StrongValues(DrawPostFxValues* v) {
  *v = DrawPostFxDefaults();
  v->bloomThreshold = 0.6f;
  v->bloomAlpha = 1.0f;
  v->bloomScale = 1.5f;
}

// The child: start-up as the process runs it, frames until the scene has played a while, then
// the comparisons on one line of the pipe.
[[noreturn]] void Child(const std::string& startCmd, const std::string& scene, int fd) {
  SlotOpsInstall();
  SysState* st = SysGetState();
  st->screenMode = FB_MODE_DEFAULT;
  CabInstallHooks();
  int failed = AppInitPhase1();
  AppInstallHooks();
  std::vector<std::string> args = {"quendle", "-ws", "-r640x480", "-f16", startCmd};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  AppParseOptions(int(argv.size()), argv.data(), st);
  AppFillDefaults(st, localizationGetRegionIndex());
  AppMakeFolders(st);
  AppResetModules();
  std::string line = "no start";
  if (!failed && AppOpenWindow(st) >= 0) {
    std::regex started("plays " + scene);
    int after = -1;
    for (int i = 0; i < kFramesMax && after < kFramesInScene; i++) {
      GameDisplayFrame();
      if (after >= 0) after++;
      else if (i % 30 == 0 && std::regex_search(qtest::ReadFile(std::string(getenv("QUENDLE_ROOT")) + "/" + kLog), started))
        after = 0;
    }
    line = "no scene";
    if (after >= kFramesInScene) {
      VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_NO_SWAP);
      line = Compare();
      const DrawPostFxHooks strong = {.values = StrongValues};
      DrawSetPostFxHooks(&strong);
      line += " " + Compare();
    }
  }
  line += "\n";
  ssize_t n = write(fd, line.data(), line.size());
  _exit(n == ssize_t(line.size()) ? 0 : 1);
}

struct Figures {
  int differs = -1, adds = -1, strongDiffers = -1, strongAdds = -1;
};

Figures RunScene(const std::string& startCmd, const std::string& scene, std::string* raw) {
  qtest::TempRoot root;
  LinkData(root);
  SeedCalibration(root.path());
  qtest::Xvfb x;
  EXPECT_TRUE(x.Start()) << "Xvfb did not start";
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    qtest::EndWithParent(parent);
    close(fds[0]);
    setenv("DISPLAY", x.display().c_str(), 1);
    Child(startCmd, scene, fds[1]);
  }
  close(fds[1]);
  std::vector<TimedLine> lines = ReadLines(fds[0], 1);
  close(fds[0]);
  EXPECT_EQ(WaitExit(pid), 0);
  Figures f;
  *raw = lines.empty() ? "(nothing)" : lines[0].text;
  sscanf(raw->c_str(), "%d %d %d %d", &f.differs, &f.adds, &f.strongDiffers, &f.strongAdds);
  return f;
}

void ExpectSamePicture(const std::string& startCmd, const std::string& scene) {
  std::string raw;
  Figures f = RunScene(startCmd, scene, &raw);
  SCOPED_TRACE("child: " + raw);
  ASSERT_GE(f.differs, 0) << "the scene did not play";
  EXPECT_LE(f.differs, kLevelsAllowed) << "the post effect's own bloom";
  EXPECT_LE(f.strongDiffers, kLevelsAllowed) << "the strong bloom";
  EXPECT_GE(f.strongAdds, kBloomSeen) << "the strong bloom shows nothing to compare";
}

TEST(AppBloom, AttractSceneMatchesReference) { ExpectSamePicture(kAttractSceneOnly, "ordwynattract"); }

TEST(AppBloom, GameFrameMatchesReference) { ExpectSamePicture(kSelfPlayOnly, "atautoplay"); }

}  // namespace
