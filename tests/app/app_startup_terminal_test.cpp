// Start-up as a person starts the program by hand, reading the terminal: on a machine without a
// sound card start-up stops with "SndInit() FAILED!" (exit 2) and the terminal says so and where
// the log is; without a display it names the window's failure (exit 4); with ALSA pointed at
// tools/alsa-sound-out.conf, as the README's command does, from a folder that holds "build", the
// game starts and writes its sound to build/sound-out.wav.
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

// A sound configuration without any device, as a machine without a sound card has.
const char* const kNoSoundCard = "# no card\n";

// The child's standard error on a pipe, ALSA's configuration at alsaConf and its working
// folder at cwd.
SpawnOptions ReadingStderr(const std::string& cwd, const std::string& alsaConf, int* err) {
  return {.cwd = cwd, .err = err, .env = {{"ALSA_CONFIG_PATH", alsaConf}}};
}

TEST(AppStartupTerminal, TheTerminalSaysWhyStartUpStopped) {
  Game game;
  std::string noCard = game.root.write("no-sound-card.conf", kNoSoundCard);
  std::string alsaNull = std::string(QUENDLE_TEST_SOURCE_DIR) + "/tests/support/alsa-null.conf";
  std::string log = game.root.path() + "/" + kLog;
  struct Case {
    const char* what;
    std::string display, alsa;
    int status;
    const char* line;
  };
  const Case cases[] = {
      {"no sound card", "unix:4711", noCard, APP_EXIT_INIT, "SndInit() FAILED!"},
      {"no display", "unix:4711", alsaNull, APP_EXIT_WINDOW, "WndOpen() FAILED! ("},
  };
  for (const Case& c : cases) {
    int fd = -1;
    ASSERT_TRUE(game.StartOn(c.display, {"-ws"}, ReadingStderr(game.root.path(), c.alsa, &fd)));
    std::string err = ReadAll(fd);
    EXPECT_EQ(game.Wait(), c.status) << c.what << "\n" << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << c.what << "\n" << err;
    std::string stop = "Quendle: start-up stopped (exit status " + std::to_string(c.status) +
                       "); the system log is " + log;
    EXPECT_NE(err.find(stop), std::string::npos) << c.what << "\n" << err;
    EXPECT_NE(game.Log().find(c.line), std::string::npos) << c.what << ": the log has the line too";
  }
}

TEST(AppStartupTerminal, TheReadmesSoundFileConfigurationStartsWithoutASoundCard) {
  Game game;
  qtest::TempDir cwd;  // stands for the repository, where "build" is
  std::filesystem::create_directories(cwd.path() + "/build");
  std::string conf = std::string(QUENDLE_TEST_SOURCE_DIR) + "/tools/alsa-sound-out.conf";
  int fd = -1;
  ASSERT_TRUE(game.Start({"-ws"}, ReadingStderr(cwd.path(), conf, &fd)));
  bool mapped = game.WaitForWindow();
  int status = game.Stop();
  std::string err = ReadAll(fd);
  EXPECT_TRUE(mapped) << err << game.Log();
  EXPECT_EQ(status, APP_EXIT_OK) << err;
  EXPECT_EQ(err.find("FAILED"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(cwd.path() + "/build/sound-out.wav"));
}

}  // namespace
