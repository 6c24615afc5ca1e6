// The table generator as the build runs it: a record per file with the file's own size, CRC-32
// and SHA-1, the tree's names for the named groups, named files the tree lacks left out and
// reported, and a file no record can name failing the run with nothing written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/crypt.h"
#include "support/testroot.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

const std::string kTool = QUENDLE_TEST_BINARY_DIR "/tools/filetables/filetables";

struct ToolRun {
  int rc;
  std::string err;
};

// Runs the generator on dataDir with its error output sent to a file, which is read only after the
// tool has ended, so there is no pipe to drain meanwhile. An rc of -1 means that it did not start,
// could not be waited for or was ended by a signal.
ToolRun Generate(const std::string& out, const std::string& dataDir, const std::string& errFile) {
  std::vector<std::string> args = {kTool, out, dataDir};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Truncated on opening, so that err holds the messages of this run alone.
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 0;
  int spawned = posix_spawn(&pid, kTool.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return {-1, ""};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qtest::ReadFile(errFile)};
}

// The line the generator writes for a file of that content.
std::string Row(const std::string& name, const std::string& content) {
  uint8_t md[20];
  int len = sizeof md;
  // 20 digest bytes make 40 hex digits, and the terminator is the 41st character.
  char hex[41];
  CryptDigestBuffer(1, content.data(), int(content.size()), md, &len);
  CryptBytesToHex(md, 20, hex, sizeof hex, 0);
  char line[256];
  // For at.cf with "set a 1\n" the line starts {"at.cf", 8u, and goes on with the CRC padded to
  // eight digits and the digest. The name goes in without escapes, so Row suits only names with no
  // quote or backslash.
  snprintf(line, sizeof line, "{\"%s\", %zuu, 0x%08xu, \"%s\"},", name.c_str(), content.size(),
           Crc32(content.data(), content.size()), hex);
  return line;
}

class FileTablesTool : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so dir has to stay ahead of the three
  // paths built from it.
  qtest::TempDir dir;
  std::string data = dir.path() + "/q7/ordwyndata";
  std::string out = dir.path() + "/tables.cpp";
  std::string err = dir.path() + "/err.txt";
  void Put(const std::string& rel, const std::string& content) {
    fs::create_directories(fs::path(data + "/" + rel).parent_path());
    qtest::WriteFile(data + "/" + rel, content);
  }
};

TEST_F(FileTablesTool, WritesEveryFileOfTheTreeWithItsOwnValues) {
  // Record names are relative to the folder of their group: ecf/at.cf is listed as at.cf,
  // snd/dat/effects/boom.wav as dat/effects/boom.wav and hd_pc/chinese/title.q7 as title.q7.
  Put("ecf/at.cf", "set a 1\n");
  Put("etool2/scenes/ordwynqn/ordwynqn.xml", "<scene/>\n");
  Put("etool2/scenes/ordwynlogo/ordwynlogo.xml", "<not named/>\n");
  Put("eprograms/b.sm", "b\n");
  Put("eprograms/include/a.gls", "a\n");
  Put("hd_pc/arrow_keys.q7", "q7\n");
  Put("hd_pc/chinese/title.q7", "zh\n");
  Put("snd/dat/effects/boom.wav", "RIFF\n");
  Put("econf/servers.txt", "not one of the four\n");
  ToolRun r = Generate(out, data, err);
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string text = qtest::ReadFile(out);
  for (const std::string& row : {Row("at.cf", "set a 1\n"), Row("scenes/ordwynqn/ordwynqn.xml", "<scene/>\n"),
                                 Row("include/a.gls", "a\n"), Row("b.sm", "b\n"), Row("arrow_keys.q7", "q7\n"),
                                 Row("title.q7", "zh\n"), Row("dat/effects/boom.wav", "RIFF\n")})
    EXPECT_NE(text.find(row), std::string::npos) << row;
  // This scene lies beside one that is listed, which shows that the group goes by its names and
  // does not take in whatever its folder holds.
  EXPECT_EQ(text.find("ordwynlogo"), std::string::npos) << "a named group lists only its names";
  EXPECT_EQ(text.find("servers.txt"), std::string::npos);
  EXPECT_EQ(text.find("\"chinese/title.q7\""), std::string::npos) << "the language folder is its own group";
  // The order is that of the relative path and not of the bare file name: b (0x62) comes before
  // the i (0x69) of include, although a.gls alone would sort first.
  EXPECT_LT(text.find("b.sm"), text.find("include/a.gls")) << "folder groups in byte order";
  // Named files the tree lacks: left out, reported, and noted in the source.
  EXPECT_NE(r.err.find("not in the tree, left out: ssl/usa/rdmp.crt"), std::string::npos);
  EXPECT_NE(r.err.find("not in the tree, left out: ecf/sel.cf"), std::string::npos);
  EXPECT_NE(text.find("// not in the tree: ssl/usa/rdmp.crt"), std::string::npos);
  EXPECT_NE(text.find("kDiagBuiltFileTables"), std::string::npos);
}

TEST_F(FileTablesTool, AFileNoRecordCanNameFailsTheRunAndWritesNothing) {
  // The name is 73 characters long with its ending.
  Put("eprograms/" + std::string(70, 'p') + ".sm", "long\n");
  ToolRun r = Generate(out, data, err);
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("name longer than a record holds"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
  // The temporary file must not stay behind after a failed run either.
  EXPECT_FALSE(fs::exists(out + ".tmp"));
}

TEST_F(FileTablesTool, NamesAreWrittenAsCStrings) {
  Put("eprograms/say \"hi\"\\.sm", "q\n");
  ToolRun r = Generate(out, data, err);
  ASSERT_EQ(r.rc, 0) << r.err;
  // The expected text is escaped twice, once for this source and once for the generated one, where
  // each quote and backslash of the name has a backslash before it. The 2u is the size of "q\n".
  EXPECT_NE(qtest::ReadFile(out).find("{\"say \\\"hi\\\"\\\\.sm\", 2u"), std::string::npos);
}

}  // namespace
