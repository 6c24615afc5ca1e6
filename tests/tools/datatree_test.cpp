// The data tool and the built data tree: round trips through qdatatool, every enciphered file of
// the tree reading back as its source, and start-up's first init passing on the tree.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/hash.h"
#include "core/base/settings.h"
#include "core/config.h"
#include "core/cryptstream.h"
#include "core/loc.h"
#include "core/mem.h"
#include "support/testroot.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
const std::string kTool = QUENDLE_TEST_BINARY_DIR "/tools/qdatatool/qdatatool";
const std::string kTree = QUENDLE_TEST_DATA_ROOT "/q7/ordwyndata";
const std::string kSources = QUENDLE_TEST_SOURCE_DIR "/data/ordwyndata";

// Runs qdatatool to its end and gives its exit status; -1 stands for a tool that could not be
// started, could not be waited for or was ended by a signal.
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), kTool);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the spawn.
  // The null that follows ends the list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, kTool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads a data file under the current root; rc receives FsReadCipherFile's result.
std::string ReadData(const std::string& path, int* rc) {
  char* buf = nullptr;
  int len = 0;
  *rc = FsReadCipherFile(path.c_str(), &buf, &len);
  if (*rc != 0) return "";
  // The reader's length counts one byte beyond the content: the 70000-byte blob below comes back
  // with len 70001.
  std::string s(buf, len - 1);
  MemFree(buf);
  return s;
}

// Points the root at the built data tree for one test.
class OnDataTree : public testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string, because the setenv that follows may overwrite or free what getenv
    // pointed at.
    old_ = getenv("QUENDLE_ROOT") ? getenv("QUENDLE_ROOT") : "";
    setenv("QUENDLE_ROOT", QUENDLE_TEST_DATA_ROOT, 1);
    // Keys and texts that an earlier test loaded under another root must not serve this one, so
    // both are dropped after the root has changed, and again in TearDown.
    CryptKeysReset();
    localizationClose();
  }
  void TearDown() override {
    localizationClose();
    CryptKeysReset();
    setenv("QUENDLE_ROOT", old_.c_str(), 1);
  }
  std::string old_;
};

TEST(DataTool, RoundTripThroughTheToolAndTheReader) {
  qtest::TempRoot root;
  std::string plain(70000, 0);
  // i * 31 alone would repeat every 256 bytes; the shifted term makes the blocks differ. Byte 0 is
  // 0, while byte 256 is 0 ^ 2 = 2.
  for (size_t i = 0; i < plain.size(); i++) plain[i] = (char)((i * 31) ^ (i >> 7));
  root.write("src/blob.bin", plain);
  root.make("q7/ordwyndata/etest/x");
  const std::string enc = root.path() + "/q7/ordwyndata/etest/blob.bin";
  ASSERT_EQ(RunTool({"encipher", root.path() + "/src/blob.bin", enc}), 0);
  int rc;
  EXPECT_EQ(ReadData("/q7/ordwyndata/etest/blob.bin", &rc), plain);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(RunTool({"decipher", enc, root.path() + "/back.bin"}), 0);
  EXPECT_EQ(root.read("back.bin"), plain);

  // Renamed and changed files fail, in the tool and in the reader alike.
  std::string raw = root.read("q7/ordwyndata/etest/blob.bin");
  // The bytes are the same and only the name differs, so the failure shows that an enciphered file
  // is bound to its name.
  root.write("q7/ordwyndata/etest/renamed.bin", raw);
  EXPECT_NE(RunTool({"decipher", root.path() + "/q7/ordwyndata/etest/renamed.bin", root.path() + "/o"}), 0);
  ReadData("/q7/ordwyndata/etest/renamed.bin", &rc);
  EXPECT_EQ(rc, -9295);
  // One flipped bit in the middle is enough, and the reader answers with the same code as for a
  // renamed file.
  raw[raw.size() / 2] ^= 0x10;
  root.write("q7/ordwyndata/etest/blob.bin", raw);
  ReadData("/q7/ordwyndata/etest/blob.bin", &rc);
  EXPECT_EQ(rc, -9295);

  // Text tables: UTF-8 in, UTF-16 with a mark out.
  root.write("src/t.csv", "K,\"caf\xC3\xA9\",\"\"\n");
  ASSERT_EQ(RunTool({"encipher", root.path() + "/src/t.csv", root.path() + "/q7/ordwyndata/etest/t.csv", "--utf16"}), 0);
  // The length is given because the text holds zero bytes, at the first of which a plain C string
  // would end. It is the 2-byte mark and 12 characters of 2 bytes, 26 in all; the two UTF-8 bytes
  // C3 A9 become E9 00.
  EXPECT_EQ(ReadData("/q7/ordwyndata/etest/t.csv", &rc), std::string("\xFF\xFEK\0,\0\"\0c\0a\0f\0\xE9\0\"\0,\0\"\0\"\0\n\0", 26));
  // C3 opens a two-byte sequence, but a quote follows it, so this is not valid UTF-8 and the
  // conversion has to refuse it.
  root.write("src/bad.csv", "K,\"\xC3\",\"\"\n");
  EXPECT_NE(RunTool({"encipher", root.path() + "/src/bad.csv", root.path() + "/bad.csv", "--utf16"}), 0);
  EXPECT_FALSE(fs::exists(root.path() + "/bad.csv")) << "no partial output";

  root.write("badkeys.txt", "datakeytable=00\n");
  EXPECT_NE(RunTool({"encipher", root.path() + "/src/blob.bin", root.path() + "/x.bin", "--keys", root.path() + "/badkeys.txt"}), 0);
  EXPECT_EQ(RunTool({"bogus"}), 2);
}

TEST_F(OnDataTree, EveryEncipheredFileReadsBackAsItsSource) {
  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(kSources)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), kSources).string();
    // For a file directly in the source folder find gives npos and top is the whole of rel, which
    // is how the test below tells it from a file in a folder.
    std::string top = rel.substr(0, rel.find('/'));
    std::string source = qtest::ReadFile(e.path().string());
    // Files in folders whose names begin with e are read through the cipher. The others, and those
    // at the top whatever their name, must equal their source byte for byte.
    if (top == rel || top[0] != 'e') {
      EXPECT_EQ(qtest::ReadFile(kTree + "/" + rel), source) << rel << " is copied as it is";
      continue;
    }
    int rc;
    std::string got = ReadData("/q7/ordwyndata/" + rel, &rc);
    ASSERT_EQ(rc, 0) << rel;
    // Translation tables are not compared with the source bytes; the game's own parser must get
    // something out of the deciphered text instead.
    if (top.rfind("etranslation", 0) == 0 && rel.size() > 4 && rel.substr(rel.size() - 4) == ".csv") {
      HashTable t = {};
      HashInit(&t, 64, nullptr, nullptr);
      EXPECT_GT(localizationParseText(&t, (const uint8_t*)got.data(), (int)got.size()), 0) << rel;
      HashFree(&t);
    } else {
      EXPECT_EQ(got, source) << rel;
    }
    checked++;
  }
  // Without this the test would pass on a source folder that holds no enciphered files.
  EXPECT_GE(checked, 3);
}

TEST_F(OnDataTree, LocalizationInitPassesForEveryRegion) {
  ASSERT_EQ(localizationInit(), 0) << "start-up's first init on the built tree";
  for (int region = 0; region < LOC_REGION_COUNT; region++) {
    EXPECT_EQ(localizationSelectRegion(region), 0) << "region " << region;
    const LocRecord* rec = nullptr;
    ASSERT_EQ(localizationLookup("TIX_ERR_OWE", &rec, nullptr), 0);
    // A text equal to its own key would mean that no translation was found.
    EXPECT_NE(std::wstring(rec->text), L"TIX_ERR_OWE") << "English fallback, region " << region;
    EXPECT_NE(std::wstring(rec->text).find(L"%d"), std::wstring::npos);
  }
  ASSERT_EQ(localizationSelectRegion(0), 0);
  EXPECT_STREQ(localizationGetGamesHost(), "games-us.quendle.invalid");
}

TEST_F(OnDataTree, ConfigurationFilesRead) {
  for (const char* name : {"gameconf.txt", "servers.txt", "aniactions.txt"}) {
    HashTable t = {};
    EXPECT_EQ(EconfRead(name, &t), 0) << name;
    HashFree(&t);
  }
}

}  // namespace
