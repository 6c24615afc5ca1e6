// Start-up as a person starts the program by hand, reading the terminal: on a machine without a
// sound card start-up stops with "SndInit() FAILED!" (exit 2) and the terminal says so and where
// the log is; without a display it names the window's failure (exit 4); with ALSA pointed at
// tools/alsa-sound-out.conf, as the README's command does, from a folder that holds "build", the
// game starts and writes its sound to build/sound-out.wav.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

// A sound configuration without any device, as a machine without a sound card has.
const char* const kNoSoundCard = "# no card\n";

struct Started {
  pid_t pid = -1;
  int err = -1;  // the reading end of the child's standard error
};

// The built binary with its standard error on a pipe, ALSA's configuration at alsaConf and its
// working folder at cwd.
Started SpawnReadingStderr(const std::string& cwd, const std::string& root, const std::string& display,
                           const std::string& alsaConf, std::vector<std::string> args) {
  Started s;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return s;
  std::string bin = std::string(QUENDLE_TEST_BINARY_DIR) + "/quendle";
  s.pid = fork();
  if (s.pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("QUENDLE_ROOT", root.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ALSA_CONFIG_PATH", alsaConf.c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char*> argv = {const_cast<char*>("quendle")};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  s.err = fds[0];
  return s;
}

std::string ReadAll(int fd) {
  std::string text;
  for (const TimedLine& l : ReadLines(fd, size_t(-1))) text += l.text + "\n";
  close(fd);
  return text;
}

TEST(AppStartupTerminal, TheTerminalSaysWhyStartUpStopped) {
  qtest::TempRoot root;
  LinkData(root);
  std::string noCard = root.write("no-sound-card.conf", kNoSoundCard);
  std::string alsaNull = std::string(QUENDLE_TEST_SOURCE_DIR) + "/tests/support/alsa-null.conf";
  std::string log = root.path() + "/" + kLog;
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
    Started s = SpawnReadingStderr(root.path(), root.path(), c.display, c.alsa, {"-ws"});
    ASSERT_GT(s.pid, 0);
    std::string err = ReadAll(s.err);
    EXPECT_EQ(WaitExit(s.pid), c.status) << c.what << "\n" << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << c.what << "\n" << err;
    std::string stop = "Quendle: start-up stopped (exit status " + std::to_string(c.status) +
                       "); the system log is " + log;
    EXPECT_NE(err.find(stop), std::string::npos) << c.what << "\n" << err;
    EXPECT_NE(root.read(kLog).find(c.line), std::string::npos) << c.what << ": the log has the line too";
  }
}

TEST(AppStartupTerminal, TheReadmesSoundFileConfigurationStartsWithoutASoundCard) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  qtest::TempDir cwd;  // stands for the repository, where "build" is
  std::filesystem::create_directories(cwd.path() + "/build");
  std::string conf = std::string(QUENDLE_TEST_SOURCE_DIR) + "/tools/alsa-sound-out.conf";
  Started s = SpawnReadingStderr(cwd.path(), root.path(), x.display, conf, {"-ws"});
  ASSERT_GT(s.pid, 0);
  int width = 0, height = 0;
  bool mapped = WaitForMappedWindow(dpy, s.pid, &width, &height);
  XCloseDisplay(dpy);
  kill(s.pid, SIGTERM);
  int status = WaitExit(s.pid);
  std::string err = ReadAll(s.err);
  EXPECT_TRUE(mapped) << err << root.read(kLog);
  EXPECT_EQ(status, APP_EXIT_OK) << err;
  EXPECT_EQ(err.find("FAILED"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(cwd.path() + "/build/sound-out.wav"));
}

}  // namespace
