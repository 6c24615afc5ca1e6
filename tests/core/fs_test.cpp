#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/fs.h"
#include "support/testroot.h"

namespace {

class FsTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  bool Exists(const std::string& rel) { return access((root.path() + rel).c_str(), F_OK) == 0; }
  bool IsDir(const std::string& rel) {
    struct stat st;
    return stat((root.path() + rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
};

// Each mode on an existing file holding "abc" and on a missing file: whether it opens, and what
// the file holds after writing "XY" and closing.
TEST_F(FsTest, OpenModes) {
  struct Case {
    int bits;
    int existingRc;
    const char* existingAfter;  // after FsWrite of "XY"
    int writeRc;
    int missingRc;
    const char* missingAfter;   // null: still missing
  };
  const Case cases[] = {
      {FS_READ, 0, "abc", Q7_ERR_NOT_WRITABLE, Q7_ERR_OPEN, nullptr},
      {FS_READ | 16, 0, "abc", Q7_ERR_NOT_WRITABLE, Q7_ERR_OPEN, nullptr},
      {FS_CREATE, 0, "abc", Q7_ERR_NOT_WRITABLE, Q7_ERR_OPEN, nullptr},  // no write bit: "rb"
      {FS_WRITE, 0, "XYc", 0, Q7_ERR_OPEN, nullptr},                     // update in place
      {FS_READ | FS_WRITE, 0, "XYc", 0, Q7_ERR_OPEN, nullptr},
      {FS_READ | FS_CREATE | FS_WRITE, 0, "XY", 0, 0, "XY"},             // 7 truncates
      {FS_CREATE | FS_WRITE, 0, "XY", 0, 0, "XY"},
      {FS_READ | FS_WRITE | FS_APPEND, 0, "abcXY", 0, 0, "XY"},          // 13 appends
      {FS_WRITE | FS_APPEND | FS_CREATE, 0, "abcXY", 0, 0, "XY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    root.write("d/exist.bin", "abc");
    FsFile f = {};
    ASSERT_EQ(FsOpen(&f, "/d/exist.bin", c.bits), c.existingRc);
    EXPECT_TRUE(f.flags & FS_FLAG_OPEN);
    EXPECT_EQ((f.flags & FS_FLAG_WRITABLE) != 0, (c.bits & FS_WRITE) != 0);
    EXPECT_EQ(FsWrite(&f, "XY", 2), c.writeRc);
    EXPECT_EQ(FsClose(&f), 0);
    EXPECT_EQ(root.read("d/exist.bin"), c.existingAfter);

    unlink((root.path() + "/d/missing.bin").c_str());
    FsFile g = {};
    EXPECT_EQ(FsOpen(&g, "/d/missing.bin", c.bits), c.missingRc);
    if (c.missingRc == 0) {
      EXPECT_EQ(FsWrite(&g, "XY", 2), 0);
      EXPECT_EQ(FsClose(&g), 0);
      EXPECT_EQ(root.read("d/missing.bin"), c.missingAfter);
    } else {
      EXPECT_EQ(g.flags, 0);
      EXPECT_FALSE(Exists("/d/missing.bin"));
    }
  }
}

TEST_F(FsTest, ReadSeekSizeAndErrors) {
  root.write("data.bin", "0123456789");
  FsFile f = {};
  ASSERT_EQ(FsOpen(&f, "/data.bin", FS_READ), 0);
  char buf[16] = {};
  EXPECT_EQ(FsRead(&f, buf, 4), 0);
  EXPECT_STREQ(buf, "0123");
  EXPECT_EQ(FsSize(&f), 10);
  EXPECT_EQ(FsRead(&f, buf, 2), 0);  // the size query left the position alone
  EXPECT_EQ(std::string(buf, 2), "45");
  EXPECT_EQ(FsSeek(&f, 8), 0);
  EXPECT_EQ(FsRead(&f, buf, 4), Q7_ERR_READ);  // only two bytes left
  EXPECT_EQ(FsSeek(&f, -1), Q7_ERR_SEEK);
  EXPECT_EQ(FsFlush(&f), 0);  // read-only: left alone
  EXPECT_EQ(FsSync(&f), 0);
  EXPECT_EQ(FsClose(&f), 0);

  // A closed file: every operation says so and touches nothing.
  EXPECT_EQ(FsClose(&f), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsRead(&f, buf, 1), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsWrite(&f, buf, 1), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsSeek(&f, 0), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsFlush(&f), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsSync(&f), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsSize(&f), Q7_ERR_NOT_OPEN);  // an error, not a size of 0
  EXPECT_EQ(FsSize(nullptr), Q7_ERR_NOT_OPEN);

  root.write("empty.bin", "");
  ASSERT_EQ(FsOpen(&f, "/empty.bin", FS_READ), 0);
  EXPECT_EQ(FsSize(&f), 0);
  EXPECT_EQ(FsClose(&f), 0);
}

TEST_F(FsTest, SizeOfAPipeIsAnError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FsFile f = {};
  f.file = fdopen(fds[0], "rb");
  f.flags = FS_FLAG_OPEN;
  EXPECT_EQ(FsSize(&f), Q7_ERR_SEEK);
  EXPECT_EQ(FsClose(&f), 0);
  close(fds[1]);
}

TEST_F(FsTest, WriteSyncAndClose) {
  FsFile f = {};
  ASSERT_EQ(FsOpen(&f, "/log.txt", FS_READ | FS_CREATE | FS_WRITE), 0);
  EXPECT_EQ(FsWrite(&f, "hello", 5), 0);
  EXPECT_EQ(FsFlush(&f), 0);
  EXPECT_EQ(root.read("log.txt"), "hello");
  EXPECT_EQ(FsWrite(&f, " you", 4), 0);
  EXPECT_EQ(FsSync(&f), 0);
  EXPECT_EQ(FsSize(&f), 9);
  EXPECT_EQ(FsClose(&f), 0);
  EXPECT_EQ(root.read("log.txt"), "hello you");
  // A full device reports the lost write at the latest when the file is closed.
  if (access("/dev/full", W_OK) == 0) {
    FsFile full = {};
    full.file = fopen("/dev/full", "wb");
    ASSERT_NE(full.file, nullptr);
    full.flags = FS_FLAG_OPEN | FS_FLAG_WRITABLE;
    int rc = FsWrite(&full, "x", 1);
    if (rc == 0) rc = FsClose(&full);
    else FsClose(&full);
    EXPECT_EQ(rc, Q7_ERR_WRITE);
  }
}

TEST_F(FsTest, OpenOnPathTriesEachFolderInOrder) {
  root.write("c/x.cf", "c");
  FsFile f = {};
  char found[64];
  ASSERT_EQ(FsOpenOnPath(&f, "/a;/b,/c/", "x.cf", FS_READ, found, sizeof found), 0);
  EXPECT_STREQ(found, "/c/x.cf");
  FsClose(&f);
  root.write("b/x.cf", "b");
  ASSERT_EQ(FsOpenOnPath(&f, "/a;/b,/c/", "x.cf", FS_READ, found, sizeof found), 0);
  EXPECT_STREQ(found, "/b/x.cf");
  FsClose(&f);
  char small[4];
  ASSERT_EQ(FsOpenOnPath(&f, "/a;/b", "x.cf", FS_READ, small, sizeof small), 0);
  EXPECT_STREQ(small, "/b/");
  FsClose(&f);
  EXPECT_EQ(FsOpenOnPath(&f, "/a;/d", "x.cf", FS_READ, found, sizeof found), Q7_ERR_OPEN);
  EXPECT_EQ(FsOpenOnPath(&f, "/a;/b", "x.cf", FS_READ, nullptr, 0), 0);  // found is optional
  FsClose(&f);
  EXPECT_EQ(FsOpenOnPath(nullptr, "/b", "x.cf", FS_READ, nullptr, 0), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsOpenOnPath(&f, nullptr, "x.cf", FS_READ, nullptr, 0), Q7_ERR_NOT_OPEN);
  EXPECT_EQ(FsOpenOnPath(&f, "/b", nullptr, FS_READ, nullptr, 0), Q7_ERR_NOT_OPEN);
  // A folder too long to build a path from is passed over, not opened cut short.
  std::string longList = "/" + std::string(FS_PATH_MAX, 'q') + ";/b";
  ASSERT_EQ(FsOpenOnPath(&f, longList.c_str(), "x.cf", FS_READ, found, sizeof found), 0);
  EXPECT_STREQ(found, "/b/x.cf");
  FsClose(&f);
}

TEST_F(FsTest, OpenOnPathEmptyElementTriesTheBareName) {
  root.write("here/x.cf", "h");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir((root.path() + "/here").c_str()), 0);
  FsFile f = {};
  char found[64];
  int rc = FsOpenOnPath(&f, "/a;", "x.cf", FS_READ, found, sizeof found);
  FsClose(&f);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(found, "x.cf");
}

TEST_F(FsTest, RenameRemoveAndMakePath) {
  root.write("a.txt", "1");
  EXPECT_EQ(FsRename("/a.txt", "/b.txt"), 0);
  EXPECT_EQ(root.read("b.txt"), "1");
  EXPECT_EQ(FsRename("/a.txt", "/c.txt"), Q7_ERR_RENAME);
  EXPECT_EQ(FsRemove("/b.txt"), 0);
  EXPECT_EQ(FsRemove("/b.txt"), Q7_ERR_REMOVE);
  EXPECT_EQ(FsRemove(nullptr), Q7_ERR_REMOVE);

  EXPECT_EQ(FsMakePath("/ordwynuser/log/"), 0);
  EXPECT_TRUE(IsDir("/ordwynuser"));
  EXPECT_TRUE(IsDir("/ordwynuser/log"));
  EXPECT_EQ(FsMakePath("/ordwynuser/log/"), 0);  // existing folders are fine
  EXPECT_EQ(FsMakePath("/q7//ordwyndata/ehd_pc"), 0);
  EXPECT_TRUE(IsDir("/q7/ordwyndata/ehd_pc"));
  root.write("plain", "x");
  EXPECT_EQ(FsMakePath("/plain/sub"), -1);  // a file in the way
  EXPECT_EQ(FsMakePath(nullptr), -1);
}

// The hidden form names its temporary with a leading "." in the destination's folder, so that
// scans of that folder which skip such names never meet a file being written.
TEST_F(FsTest, HiddenReplacementTemporary) {
  root.write("box/dst", "old");
  FsReplace r;
  ASSERT_EQ(FsReplaceBeginHidden(&r, "/box/dst"), 0);
  const char* name = strrchr(r.tmp, '/') + 1;
  EXPECT_EQ(name[0], '.') << r.tmp;
  EXPECT_EQ(strncmp(r.tmp, "/box/.dst.tmp", 13), 0) << r.tmp;
  FILE* f = fopen(r.tmpReal, "wb");
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  fclose(f);
  ASSERT_EQ(FsReplaceCommit(&r), 0);
  EXPECT_EQ(root.read("box/dst"), "new");
  EXPECT_FALSE(Exists(std::string("/box/") + name));
}

}  // namespace
