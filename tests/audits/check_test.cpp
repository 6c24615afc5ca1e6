// The offline check against the loader: for every image of the table, audcheck and the store's
// own load of the copy give the same verdict.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "aud_fixture.h"
#include "audits/aud_check.h"

extern char** environ;

using namespace audtest;

namespace {

std::string Good() { return FileImage(2, Words({111}, 23), 0); }

std::string WithByte(std::string s, size_t at, char c) {
  s[at] = c;
  return s;
}

// A header that announces 10 data bytes in front of the 92 the loader reads: the loader never
// compares the header's length with the block's size.
std::string OtherHeaderLength() {
  std::string s = Good();
  s[16] = 10;
  return s;
}

struct ImageCase {
  const char* name;
  std::string image;
  int check;
};

std::vector<ImageCase> Cases() {
  std::string good = Good();
  return {
      {"Good", good, AUD_CHECK_OK},
      {"TrailingBytes", good + "xyz", AUD_CHECK_OK},
      {"HeaderLengthNotCompared", OtherHeaderLength(), AUD_CHECK_OK},
      {"OtherBlockLength", FileImage(2, Words({111}, 10), 0), AUD_CHECK_SHORT},
      {"Empty", "", AUD_CHECK_SHORT},
      {"HeaderOnly", good.substr(0, 32), AUD_CHECK_SHORT},
      {"ShortHeader", "QNAD", AUD_CHECK_SHORT},
      {"NoVersionWord", good.substr(0, good.size() - 1), AUD_CHECK_SHORT},
      {"BadCrc", WithByte(good, 40, 0x55), AUD_CHECK_CRC},
      {"BadStoredCrc", WithByte(good, 32 + 92, 0x55), AUD_CHECK_CRC},
      {"BadMagic", WithByte(good, 0, 'X'), AUD_CHECK_MAGIC},
  };
}

// Runs the built audcheck on the files; its exit status and what it printed.
int RunAudcheck(const std::vector<std::string>& files, std::string* out) {
  std::string tool = std::string(QUENDLE_TEST_BINARY_DIR) + "/tools/audcheck/audcheck";
  std::vector<char*> argv = {(char*)tool.c_str()};
  for (const std::string& f : files) argv.push_back((char*)f.c_str());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t pid;
  int r = posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (r != 0) {
    close(fds[0]);
    return -1;
  }
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, (size_t)n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

class CheckTest : public AudTest {};

TEST_F(CheckTest, OfflineCheckAndLoaderAgreeOnEveryImage) {
  for (const ImageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Write("coin.000", c.image);
    AudFileInfo info;
    int check = AudCheckFile(File("coin.000").c_str(), (const uint8_t*)c.image.data(),
                             c.image.size(), &info);
    EXPECT_EQ(check, c.check) << AudCheckText(check);
    uint8_t buf[92] = {};
    int loaded = AudLoadNamedFile("coin", buf, sizeof buf, nullptr, nullptr);
    EXPECT_EQ(loaded == 0, check == AUD_CHECK_OK) << "loader " << loaded;
    if (loaded == 0) {
      EXPECT_EQ(buf[0], 111);
    }
    std::string out;
    EXPECT_EQ(RunAudcheck({File("coin.000")}, &out), check == AUD_CHECK_OK ? 0 : 1) << out;
    EXPECT_NE(out.find(std::string(": ") + AudCheckText(c.check) + ";"), std::string::npos) << out;
  }
}

TEST_F(CheckTest, ToolReportsTrailingBytesAndFailsIfAnyFileFails) {
  Write("coin.000", Good() + "xyz");
  Write("coin.001", WithByte(Good(), 40, 0x55));
  std::string out;
  EXPECT_EQ(RunAudcheck({File("coin.000")}, &out), 0);
  EXPECT_NE(out.find("92 data bytes (92 read)"), std::string::npos) << out;
  EXPECT_NE(out.find("3 trailing bytes ignored"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(RunAudcheck({File("coin.000"), File("coin.001")}, &out), 1) << out;
  out.clear();
  EXPECT_EQ(RunAudcheck({File("nothing.000")}, &out), 1);
  EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
}

// The online client keeps files of its own formats in the audit folder: a folder's check passes
// over them, while a damaged copy of a block, even in another format, still fails it.
TEST_F(CheckTest, FolderCheckPassesOverOtherFormatsButNotDamagedBlocks) {
  Write("coin.000", Good());
  Write("hwdata.000", std::string(64, '\x07'));
  Write("dbquerystats.000", "rows");
  std::string out;
  EXPECT_EQ(RunAudcheck({Dir()}, &out), 0) << out;
  EXPECT_NE(out.find("hwdata.000.aud: not an audit store, skipped"), std::string::npos) << out;
  EXPECT_NE(out.find("dbquerystats.000.aud: not an audit store, skipped"), std::string::npos) << out;
  out.clear();
  // Named on the command line, a file is always checked.
  EXPECT_EQ(RunAudcheck({File("hwdata.000")}, &out), 1) << out;
  out.clear();
  Write("coin.001", WithByte(Good(), 0, 'X'));
  EXPECT_EQ(RunAudcheck({Dir()}, &out), 1) << out;
  EXPECT_NE(out.find(std::string("coin.001.aud: ") + AudCheckText(AUD_CHECK_MAGIC)), std::string::npos) << out;
}

TEST_F(CheckTest, LengthAndVersionRulesFollowTheStore) {
  AudFileInfo info;
  auto check = [&](const char* file, const std::string& image) {
    return AudCheckFile(file, (const uint8_t*)image.data(), image.size(), &info);
  };
  // The managed adjustments and unknown names are read by the header's own length, which must
  // announce some data and no more than a store holds.
  std::string man = FileImage(10, std::string(40, '\x01'), 0x201);
  EXPECT_EQ(check("adjustman.002.aud", man), AUD_CHECK_OK);
  EXPECT_EQ(info.checkedLength, 40u);
  EXPECT_EQ(check("adjustman.000.aud", FileImage(10, "", 0x201)), AUD_CHECK_LENGTH);
  std::string huge = man;
  huge[16] = huge[17] = huge[18] = huge[19] = '\xff';
  EXPECT_EQ(check("mystery.aud", huge), AUD_CHECK_LENGTH);
  // The named files outside the blocks are read by their owners' lengths.
  EXPECT_EQ(check("op.001.aud", FileImage(0, std::string(240, 'o'), 0)), AUD_CHECK_OK);
  EXPECT_EQ(check("op.001.aud", FileImage(0, std::string(200, 'o'), 0)), AUD_CHECK_SHORT);
  // A calibration file older than the block's version word is one the loader replaces.
  std::string calib = FileImage(9, std::string(24, '\0'), 0);
  EXPECT_EQ(check("dir/calibration.000.aud", calib), AUD_CHECK_OLDER);
  EXPECT_EQ(check("calibration.aud", FileImage(9, std::string(24, '\0'), 1)), AUD_CHECK_OK);
  for (const char* n : {"calibration.000", "calibration.001", "calibration.002"}) Write(n, calib);
  AudLoadAllData();
  EXPECT_EQ(AudGetBlock(AUD_BLK_CALIBRATION)->olderFile, 1);
}

TEST_F(CheckTest, StoreNamesOfFileNames) {
  char name[40];
  const char* const cases[][2] = {{"/a/b/coin.001.aud", "coin"}, {"coin.aud", "coin"},
                                  {"gamerec.002", "gamerec"},    {"x.003.aud", "x.003"},
                                  {"plain", "plain"}};
  for (const auto& c : cases) {
    ASSERT_EQ(AudStoreNameOf(c[0], name, sizeof name), 0);
    EXPECT_STREQ(name, c[1]);
  }
  EXPECT_EQ(AudStoreNameOf("a-name-that-is-far-too-long-for-the-store.aud", name, 8), -1);
}
