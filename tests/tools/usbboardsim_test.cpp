// The simulated USB I/O board as a person starts it: on a root whose audits hold no calibration
// of the handle (a fresh root without even the audit folder, or a store never calibrated) it
// stores the calibration of its own range before it answers, and nothing else; an operator's
// calibration stays as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "support/testroot.h"

extern char** environ;

namespace {

const std::string kSim = QUENDLE_TEST_BINARY_DIR "/tools/usbboardsim/usbboardsim";
// A sanitizer build on a loaded machine starts slowly; this only ends a simulator that hangs.
constexpr int kAnswerWaitMs = 120000;

pid_t Spawn(std::vector<std::string> args) {
  args.insert(args.begin(), kSim);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  int r = posix_spawn(&pid, kSim.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return r == 0 ? pid : -1;
}

int Exit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the simulator under the root until it answers as a board, then ends it.
bool RunUntilItAnswers(const std::string& root) {
  pid_t sim = Spawn({root, "--quiet"});
  if (sim < 0) return false;
  bool answered = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  while (!answered && std::chrono::steady_clock::now() < until) {
    answered = Exit(Spawn({root, "--probe"})) == 0;
    if (!answered) usleep(50 * 1000);
  }
  kill(sim, SIGTERM);
  return Exit(sim) == 0 && answered;
}

void StoreCalibration(const float* values) {
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  std::copy(values, values + 6, AudCalibration());
  int block = AudBlockByName("calibration");
  AudSetDirty(block);
  ASSERT_EQ(AudSaveBlock(block), 0);
  AudResetState();
}

std::vector<float> LoadedCalibration() {
  AudResetState();
  AudInit();
  AudLoadAllData();
  const float* c = AudCalibration();
  std::vector<float> v(c, c + 6);
  AudResetState();
  return v;
}

TEST(UsbBoardSim, StoresTheHandlesCalibrationWhereNoneIsStoredAndOnlyThat) {
  const std::vector<float> simulated = {0, 4095, 2048, 0, 4095, 2048};
  const std::vector<float> never(6, -1.0f), operatorSet = {310, 3790, 2000, 250, 3850, 2100};
  struct Case {
    const char* what;
    const std::vector<float>* stored;  // null: a fresh root without the audit folder
    const std::vector<float>* after;
  };
  const Case cases[] = {
      {"fresh root", nullptr, &simulated},
      {"never calibrated", &never, &simulated},
      {"calibrated by the operator", &operatorSet, &operatorSet},
  };
  for (const Case& c : cases) {
    qtest::TempRoot root;
    if (c.stored) {
      root.make("ordwynuser/aud/x");
      StoreCalibration(c.stored->data());
    }
    ASSERT_TRUE(RunUntilItAnswers(root.path())) << c.what;
    std::string aud = root.path() + "/ordwynuser/aud/";
    for (const char* copy : {"calibration.000.aud", "calibration.001.aud", "calibration.002.aud"})
      EXPECT_TRUE(std::filesystem::exists(aud + copy)) << c.what << ": " << copy;
    if (!c.stored) {
      // The game's own load makes the other blocks for the game's region; the board writes none.
      for (const auto& e : std::filesystem::directory_iterator(aud))
        EXPECT_EQ(e.path().filename().string().rfind("calibration.", 0), 0u) << e.path();
    }
    EXPECT_EQ(LoadedCalibration(), *c.after) << c.what;
  }
}

}  // namespace
