// audcheck --show on the audit folder as a person reads the money without the menus: the counted
// words of the coin and audit blocks by name, from the copy the loader takes (a damaged first
// copy is reported and passed over), and the exit status of the check.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "audits/audits.h"
#include "support/testroot.h"

extern char** environ;

namespace {

const std::string kTool = QUENDLE_TEST_BINARY_DIR "/tools/audcheck/audcheck";

// Runs audcheck; its exit status and what it printed.
int RunAudcheck(std::vector<std::string> args, std::string* out) {
  args.insert(args.begin(), kTool);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t pid;
  int r = posix_spawn(&pid, kTool.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (r != 0) {
    close(fds[0]);
    return -1;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value printed on the line of a word's name in the named block's section.
std::string ValueOf(const std::string& out, const std::string& block, const std::string& word) {
  size_t at = out.find("\n" + block + " (");
  if (at == std::string::npos) return "";
  std::smatch m;
  std::string rest = out.substr(at);
  if (!std::regex_search(rest, m, std::regex("\n  " + word + " +(-?[0-9.]+)  "))) return "";
  return m[1];
}

TEST(AudcheckShow, PrintsTheCountedWordsByNameFromTheCopyTheLoaderTakes) {
  qtest::TempRoot root;
  root.make("ordwynuser/aud/x");
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  int32_t* coin = AudCoinWords();
  coin[AUD_COIN_COINS_IN] = 3, coin[AUD_COIN_TOTAL_COIN_1] = 12, coin[AUD_COIN_CURR_TIX_OWED] = 7;
  int32_t* audit = AudAuditWords();
  audit[AUD_GAMES_STARTED] = 3, audit[AUD_LIFETIME_TIX_PAID] = 72, audit[AUD_AVG_TICKETS_PER_GAME] = 24;
  reinterpret_cast<float*>(audit)[AUD_AVG_GAME_PRICE] = 1.0f;
  ASSERT_EQ(AudSaveBlock(AUD_BLK_COIN), 0);
  ASSERT_EQ(AudSaveBlock(AUD_BLK_AUDIT), 0);
  coin[AUD_COIN_COINS_IN] = 99;  // in memory only: the tool reads the files
  AudResetState();
  std::string folder = root.path() + "/ordwynuser/aud";

  std::string out;
  ASSERT_EQ(RunAudcheck({"--show", folder}, &out), 0) << out;
  struct Word {
    const char* block;
    const char* name;
    const char* value;
  };
  const Word words[] = {
      {"coin", "coinsIn", "3"},          {"coin", "TOTAL_COIN_1", "12"},
      {"coin", "CURR_TIX_OWED", "7"},    {"audit", "GAMES_STARTED", "3"},
      {"audit", "LIFETIME_TIX_PAID", "72"}, {"audit", "avgTicketsPerGame", "24"},
      {"audit", "avgGamePrice", "1.00"},
  };
  for (const Word& w : words) EXPECT_EQ(ValueOf(out, w.block, w.name), w.value) << w.name << "\n" << out;
  EXPECT_NE(out.find("\ncoin (" + folder + "/coin.000.aud):"), std::string::npos) << out;

  // A damaged first copy: reported, and the words come from the next good one.
  std::string first = folder + "/coin.000.aud";
  std::string bytes = qtest::ReadFile(first);
  bytes[40] ^= 0x5A;
  ASSERT_TRUE(qtest::WriteFile(first, bytes));
  out.clear();
  EXPECT_EQ(RunAudcheck({"--show", folder}, &out), 1);
  EXPECT_NE(out.find(first + ": bad CRC"), std::string::npos) << out;
  EXPECT_NE(out.find("\ncoin (" + folder + "/coin.001.aud):"), std::string::npos) << out;
  EXPECT_EQ(ValueOf(out, "coin", "coinsIn"), "3");

  out.clear();
  EXPECT_EQ(RunAudcheck({"--show"}, &out), 2) << "no file or folder given";
}

}  // namespace
