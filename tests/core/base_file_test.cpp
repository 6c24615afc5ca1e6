/*
 * Checks the file, folder, background job and non-blocking transfer calls against real files in a
 * temporary root. The library calls take logical paths such as "/d/f" that resolve under that
 * root, while direct system calls get the full path from Real. Folder walks report through
 * callbacks: Walk gathers and sorts the visited paths, and Skips records the entries the walk
 * passed over. The closed-folder case runs in a forked child because it gives up privileges, and
 * its exit code carries the verdict back. The job scenario runs twice, on workers and in place,
 * and expects the same results both ways.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/file.h"
#include "support/testroot.h"

namespace {

// Gives the path for calls that bypass the library, such as symlink, chmod and fopen. The logical
// path must begin with a slash because the two parts are simply joined.
std::string Real(const qtest::TempRoot& root, const std::string& logical) {
  return root.path() + logical;
}

// Records skipped entries for as long as it lives. The constructor registers this object's address
// and the destructor removes the reporter, so a walk never reports into a dead object. It must not
// be copied or moved while registered, and a second one would take over the first one's reports.
struct Skips {
  std::vector<std::pair<std::string, int>> seen;
  static void Fn(const char* path, int reason, int, void* user) {
    static_cast<Skips*>(user)->seen.emplace_back(path, reason);
  }
  Skips() { DirSetSkipReporter(Fn, this); }
  ~Skips() { DirSetSkipReporter(nullptr, nullptr); }
};

// Returning 0 keeps the walk going. The user pointer must be a vector of strings whenever there is
// something to visit.
int Collect(const char* path, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(path);
  return 0;
}

std::vector<std::string> Walk(const char* top, int recursive, int dirs) {
  std::vector<std::string> got;
  int n = DirWalk(top, recursive, dirs, Collect, &got);
  EXPECT_EQ(n, (int)got.size());
  // Folder entries come back in no fixed order, so the paths are sorted before they are compared.
  std::sort(got.begin(), got.end());
  return got;
}

}  // namespace

TEST(BaseFile, ReadAllOwnBufferWithNulsAndEmptyOrMissingFile) {
  qtest::TempRoot root;
  root.write("d/ten.bin", "0123456789");
  root.write("d/empty.bin", "");
  void* buf = nullptr;
  int len = 0;
  // With a null buffer the call allocates one, which the caller frees. The final 1 adds two zero
  // bytes that the length includes: 10 read and 2 added give 12.
  ASSERT_EQ(FileReadAll("/d/ten.bin", &buf, &len, nullptr, nullptr, 1), 0);
  ASSERT_EQ(len, 12);
  EXPECT_EQ(std::string((char*)buf, 10), "0123456789");
  EXPECT_EQ(((char*)buf)[10], 0);
  EXPECT_EQ(((char*)buf)[11], 0);
  free(buf);
  // The pointer must be null again, since anything else would be taken as the caller's own buffer.
  buf = nullptr;
  // An empty file gives the same -2 as a missing one, and neither leaves a buffer to free.
  EXPECT_EQ(FileReadAll("/d/empty.bin", &buf, &len, nullptr, nullptr, 0), -2);
  EXPECT_EQ(FileReadAll("/d/none.bin", &buf, &len, nullptr, nullptr, 0), -2);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(FileReadAll(nullptr, &buf, &len, nullptr, nullptr, 0), -1);
}

TEST(BaseFile, ReadAllIntoCallerBufferReportsShortRead) {
  qtest::TempRoot root;
  root.write("d/f", "abcdef");
  char mine[16] = {};
  void* buf = mine;
  // With a caller's buffer, the length on entry is the number of bytes wanted. Asking for 4 of the
  // 6 bytes succeeds, while asking for 10 below is a short read and gives -5.
  int len = 4;
  ASSERT_EQ(FileReadAll("/d/f", &buf, &len, nullptr, nullptr, 0), 0);
  EXPECT_EQ(std::string(mine, 4), "abcd");
  len = 10;
  EXPECT_EQ(FileReadAll("/d/f", &buf, &len, nullptr, nullptr, 0), -5);
  EXPECT_EQ(buf, (void*)mine);  // a caller buffer is never released
  len = -1;
  EXPECT_EQ(FileReadAll("/d/f", &buf, &len, nullptr, nullptr, 0), -1);
}

TEST(BaseFile, WriteAllIntsAndTextResolveUnderTheRoot) {
  qtest::TempRoot root;
  // Writing does not create folders, so the folder has to exist first; the write into /nofolder
  // below fails with -2.
  ASSERT_EQ(DirMakePath("/d", 0), 0);
  EXPECT_EQ(FileWriteAll("/d/w", "xyz", 3), 0);
  EXPECT_EQ(qtest::ReadFile(Real(root, "/d/w")), "xyz");
  EXPECT_EQ(FileWriteAll("/d/w", "xyz", 0), -1);
  EXPECT_EQ(FileWriteAll("/nofolder/w", "xyz", 3), -2);
  ASSERT_EQ(FileWriteInt("/d/i", -123456), 0);
  int32_t v = 0;
  ASSERT_EQ(FileReadInt("/d/i", &v), 0);
  EXPECT_EQ(v, -123456);
  EXPECT_EQ(FileSize("/d/i"), 4);
  // Text writes return 1 on success, where the other writes here return 0. The last argument
  // chooses between replacing and appending.
  EXPECT_EQ(FileWriteText("/d/t", "one\n", 0), 1);
  EXPECT_EQ(FileWriteText("/d/t", "two\n", 1), 1);
  EXPECT_EQ(root.read("d/t"), "one\ntwo\n");
  EXPECT_EQ(FileSize("/d/none"), -1);
}

TEST(BaseFile, LinesFindCountAndOffsets) {
  qtest::TempRoot root;
  root.write("d/l.txt", "first\n  \tsecond\nkey: value\nlast");
  char line[64];
  // Line numbers count from 1. The last argument drops leading blanks, and the line break stays in
  // the result.
  ASSERT_EQ(FileReadLine("/d/l.txt", line, sizeof line, 2, 1), 0);
  EXPECT_STREQ(line, "second\n");
  ASSERT_EQ(FileReadLine("/d/l.txt", line, sizeof line, 2, 0), 0);
  EXPECT_STREQ(line, "  \tsecond\n");
  // A buffer of 4 holds three characters and the terminator.
  ASSERT_EQ(FileReadLine("/d/l.txt", line, 4, 1, 0), 0);
  EXPECT_STREQ(line, "fir");
  EXPECT_EQ(FileReadLine("/d/l.txt", line, sizeof line, 9, 0), -3);
  EXPECT_EQ(FileReadLine("/d/none", line, sizeof line, 1, 0), -2);
  // The result is the text after the prefix, here without the blank that follows "key:".
  ASSERT_EQ(FileFindLine("/d/l.txt", line, sizeof line, "key:", 1), 0);
  EXPECT_STREQ(line, "value\n");
  EXPECT_EQ(FileFindLine("/d/l.txt", line, sizeof line, "nokey", 1), -3);
  // The last line has no line break and is not counted.
  EXPECT_EQ(FileCountLines(nullptr, "/d/l.txt"), 3);

  root.write("d/two.txt", "ab\ncd\n");
  long offsets[8] = {};
  // The offsets are the starts of lines, and a break at the very end adds the end of the file as a
  // last start: "ab\ncd\n" gives 0, 3 and 6.
  ASSERT_EQ(FileLineOffsets(nullptr, "/d/two.txt", offsets, 8, 0), 0);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 3);
  EXPECT_EQ(offsets[2], 6);
  FILE* f = fopen(Real(root, "/d/two.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The stream is parked at offset 1 so that a call which moves it and does not put it back shows
  // up in ftell. Its size still counts from the start of the file.
  fseek(f, 1, SEEK_SET);
  EXPECT_EQ(FileCountLines(f, nullptr), 2);
  EXPECT_EQ(ftell(f), 1);
  EXPECT_EQ(FileStreamSize(f), 6);
  EXPECT_EQ(ftell(f), 1);
  fclose(f);
}

TEST(BaseFile, PlainExistsAndByteOrderMark) {
  qtest::TempRoot root;
  root.write("d/le", std::string("\xFF\xFEx\0", 4));
  root.write("d/be", std::string("\xFE\xFF\0x", 4));
  root.write("d/plain", "ab");
  EXPECT_EQ(FileIsPlain("/d/plain"), 1);
  EXPECT_EQ(FileIsPlain("/d"), 0);
  // FileExists answers 0 for yes and a negative number otherwise, while FileIsPlain answers 1 or
  // 0, so the two cannot be swapped in a condition.
  EXPECT_EQ(FileExists("/d/plain"), 0);
  EXPECT_EQ(FileExists("/d"), -2);
  EXPECT_EQ(FileExists(nullptr), -1);
  EXPECT_EQ(FileHasUtf16Bom("/d/le"), 1);
  EXPECT_EQ(FileHasUtf16Bom("/d/be"), 1);
  EXPECT_EQ(FileHasUtf16Bom("/d/plain"), 0);
  EXPECT_EQ(FileHasUtf16Bom("/d/none"), 0);
}

TEST(BaseFile, CopyEmptyAndExactMultipleOfThePieceAndMove) {
  qtest::TempRoot root;
  std::string big(8192, '\0');
  // The pattern includes zero bytes, so a copy that handled the content as text would stop early.
  for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 7);
  root.write("d/big", big);
  root.write("d/empty", "");
  ASSERT_EQ(FileCopy("/d/big", "/d/big2"), 0);
  EXPECT_EQ(root.read("d/big2"), big);
  ASSERT_EQ(FileCopy("/d/empty", "/d/empty2"), 0);
  EXPECT_EQ(root.read("d/empty2"), "");
  // The code tells which end failed: -2 for the source and -3 for the target.
  EXPECT_EQ(FileCopy("/d/none", "/d/x"), -2);
  EXPECT_EQ(FileCopy("/d/big", "/nofolder/x"), -3);
  ASSERT_EQ(FileMove("/d/big2", "/d/moved"), 0);
  EXPECT_EQ(root.read("d/moved"), big);
  EXPECT_EQ(FileIsPlain("/d/big2"), 0);
  EXPECT_EQ(FileMove("/d/none", "/d/x"), -1);
}

// A copy onto the file itself, by its own name or through a link, leaves it whole.
TEST(BaseFile, CopyOntoItselfKeepsTheFile) {
  qtest::TempRoot root;
  root.write("d/self", "keep me");
  // A relative link target is resolved from the folder that holds the link, so plain "self" is
  // enough.
  ASSERT_EQ(symlink("self", Real(root, "/d/alias").c_str()), 0);
  EXPECT_EQ(FileCopy("/d/self", "/d/self"), 0);
  // Opening the target for writing would empty the source before it was read. The names differ
  // here, so the two must be recognised as one file by more than their paths.
  EXPECT_EQ(FileCopy("/d/self", "/d/alias"), 0);
  EXPECT_EQ(root.read("d/self"), "keep me");
}

TEST(BaseFile, DirOpenReadAndMakePath) {
  qtest::TempRoot root;
  // The flag 1 creates missing parents as well, and a trailing slash is accepted.
  EXPECT_EQ(DirMakePath("/a/b/c/", 1), 0);
  EXPECT_EQ(DirExists("/a/b/c"), 1);
  EXPECT_EQ(DirMakePath("/a/b/c/", 1), 0);  // existing path
  EXPECT_EQ(DirMakePath("/a/b", 0), 0);
  EXPECT_EQ(DirMakePath("/x/y", 0), -1);  // no parent without the flag
  EXPECT_EQ(DirMakePath(("/" + std::string(520, 'n')).c_str(), 1), -1);
  root.write("a/file", "f");
  // A plain file stands where a folder is needed, which gives -2 and not -1.
  EXPECT_EQ(DirMakePath("/a/file/sub", 1), -2);

  DirHandle h;
  EXPECT_EQ(DirOpen(&h, ""), -3);
  EXPECT_EQ(DirOpen(&h, "/none"), -2);
  EXPECT_EQ(DirOpen(nullptr, "/a"), -1);
  ASSERT_EQ(DirOpen(&h, "/a"), 0);
  std::vector<std::string> names;
  while (const char* n = DirReadName(&h)) names.push_back(n);
  EXPECT_EQ(DirClose(&h), 0);
  std::sort(names.begin(), names.end());
  // The reader hands out "." and ".." too, so a caller that descends must skip them or it would
  // loop.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "b", "file"}));
}

TEST(BaseFile, WalksNeverFollowLinksAndReportSkippedEntries) {
  qtest::TempRoot root;
  root.write("outside/secret", "s");
  root.write("t/f1", "1");
  root.write("t/sub/f2", "22");
  root.write("t/skip/f3", "333");
  ASSERT_EQ(symlink(Real(root, "/outside").c_str(), Real(root, "/t/link").c_str()), 0);
  Skips skips;

  // With the folder flag 0 only non-folders are listed. The link points at a folder, yet it is
  // listed as an entry of its own and nothing from outside appears.
  EXPECT_EQ(Walk("/t", 1, 0), (std::vector<std::string>{"/t/f1", "/t/link", "/t/skip/f3",
                                                         "/t/sub/f2"}));
  EXPECT_EQ(Walk("/t", 0, 1), (std::vector<std::string>{"/t/f1", "/t/link", "/t/skip", "/t/sub"}));
  EXPECT_EQ(DirCountFiles("/t", 1), 4);
  EXPECT_EQ(DirCountSubdirs("/t", 1), 2);
  // f1, f2 and f3 hold 1, 2 and 3 bytes, and the link itself adds nothing either. Without
  // recursion just f1 counts.
  EXPECT_EQ(DirTotalSize("/t", 1), 6);  // the link's target is not counted
  EXPECT_EQ(DirTotalSize("/t", 0), 1);
  // A missing top folder counts as nothing to visit, so the callback never runs and the null user
  // pointer is not touched.
  EXPECT_EQ(DirWalk("/none", 1, 1, Collect, nullptr), 0);

  char names[2][8] = {"skip", "other"};
  std::vector<std::string> got;
  // The excluded names are passed as one flat table, so the call needs the number of rows, 2, and
  // the width of a row, 8. An excluded folder is neither listed nor entered, which leaves 4
  // entries.
  EXPECT_EQ(DirWalkExcluding("/t", 1, 1, Collect, &got, names[0], 2, 8), 4);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"/t/f1", "/t/link", "/t/sub", "/t/sub/f2"}));

  // An unreadable folder is reported and not entered (root ignores permissions, so the case
  // needs an ordinary user).
  if (geteuid() != 0) {
    root.write("t/closed/x", "x");
    chmod(Real(root, "/t/closed").c_str(), 0);
    Walk("/t", 1, 0);
    // The permissions must be back before the tree is removed below, since an ordinary user cannot
    // empty a folder of mode 0.
    chmod(Real(root, "/t/closed").c_str(), 0755);
    ASSERT_FALSE(skips.seen.empty());
    EXPECT_EQ(skips.seen.back().second, DIR_SKIP_OPEN);
  }

  // The tree goes, the link goes, what it pointed at stays.
  EXPECT_EQ(DirRemoveTree("/t"), 0);
  EXPECT_EQ(DirExists("/t"), 0);
  EXPECT_EQ(root.read("outside/secret"), "s");
  EXPECT_EQ(DirRemoveTree("/none"), -1);
}

namespace {

// Root passes every permission check; without these two capabilities it is held to the modes
// like anyone else, so a folder of mode 0 cannot be opened.
bool DropPermissionOverride() {
  if (geteuid() != 0) return true;
  struct __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of this kernel interface splits the capability sets over two 32-bit halves, so it
  // needs two elements. Both capabilities cleared below have numbers under 32 and sit in the
  // first.
  struct __user_cap_data_struct caps[2] = {};
  if (syscall(SYS_capget, &head, caps) != 0) return false;
  caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  return syscall(SYS_capset, &head, caps) == 0;
}

// In a child without the override: 0 when the walk reported the closed folder and went on.
int ClosedFolderScenario() {
  // 77 means that the case cannot run here, and the parent turns it into a skip. 10, 11 and 12
  // tell which later check failed.
  if (!DropPermissionOverride()) return 77;
  Skips skips;
  std::vector<std::string> got = Walk("/t", 1, 1);
  if (got != std::vector<std::string>{"/t/closed", "/t/f"}) return 10;
  if (skips.seen.size() != 1 || skips.seen[0].first != "/t/closed") return 11;
  return skips.seen[0].second == DIR_SKIP_OPEN ? 0 : 12;
}

}  // namespace

// A folder the walk cannot open is reported and not entered; it is still listed as a folder.
TEST(BaseFile, WalkReportsAFolderItCannotOpen) {
  qtest::TempRoot root;
  root.write("t/closed/x", "x");
  root.write("t/f", "f");
  ASSERT_EQ(chmod(Real(root, "/t/closed").c_str(), 0), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The privileges are given up in the child so that the parent keeps its own. _exit skips
  // destructors and exit handlers, so the child does not tear down the temporary root the parent
  // still uses.
  if (child == 0) _exit(ClosedFolderScenario());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Restored before the checks that can leave the test early, so that the folder is accessible
  // again whichever way it ends.
  chmod(Real(root, "/t/closed").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop the permission override here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BaseFile, RemoveTreeRefusesALinkAtTheTop) {
  qtest::TempRoot root;
  root.write("real/keep", "k");
  ASSERT_EQ(symlink(Real(root, "/real").c_str(), Real(root, "/alias").c_str()), 0);
  EXPECT_EQ(DirRemoveTree("/alias"), -1);
  EXPECT_EQ(root.read("real/keep"), "k");
}

TEST(BaseFile, WalkSkipsOverlongPathsAndStopsOnNegative) {
  qtest::TempRoot root;
  std::string dir = "/w/" + std::string(240, 'd');
  // The logical path of this file has 3 + 240 + 1 + 20 = 264 characters. The helper takes names
  // without the leading slash, hence substr.
  root.write(dir.substr(1) + "/" + std::string(20, 'f'), "x");
  root.write("w/a", "a");
  root.write("w/b", "b");
  root.write("w/c", "c");
  Skips skips;
  std::vector<std::string> got = Walk("/w", 1, 0);
  EXPECT_EQ(got, (std::vector<std::string>{"/w/a", "/w/b", "/w/c"}));
  ASSERT_EQ(skips.seen.size(), 1u);
  EXPECT_EQ(skips.seen[0].second, DIR_SKIP_LENGTH);

  int calls = 0;
  // The callback returns -5 on its second call. The walk must hand that value back unchanged and
  // leave the third file unvisited.
  auto stop = [](const char*, void* user) -> int { return ++*static_cast<int*>(user) == 2 ? -5 : 0; };
  EXPECT_EQ(DirWalk("/w", 0, 0, stop, &calls), -5);
  EXPECT_EQ(calls, 2);
}

namespace {

// Blocks until the worker's last store wakes it: every kind of job, ending done or failed, must
// wake its waiter, or the test hangs.
int WaitJob(FileJob* job) {
  // A job run in place has ended by the time its start call returns.
  if (job->inPlace) EXPECT_NE(FileJobGetState(job), FILEJOB_RUNNING);
  int state = FileJobAwait(job);
  EXPECT_EQ(state, FileJobGetState(job));
  return state;
}

// Every kind of job and its failures, on workers or in place: the same results either way.
void LoadSaveAndOpenReadWrite(int inPlace) {
  qtest::TempRoot root;
  root.write("j/sixty", std::string(60, 'q'));
  FileJob job{};
  // The choice is made once, before the first start, and the same job object then serves all the
  // runs below.
  job.inPlace = inPlace;
  // A 100-byte read of a 60-byte file ends failed, with its error and count.
  ASSERT_EQ(FileJobOpen(&job, "/j/sixty", "rb"), 0);
  ASSERT_EQ(WaitJob(&job), FILEJOB_DONE);
  char buf[100];
  ASSERT_EQ(FileJobRead(&job, buf, 100), 0);
  EXPECT_EQ(WaitJob(&job), FILEJOB_FAILED);
  EXPECT_EQ(FileJobGetError(&job), FILEJOB_EREAD);
  EXPECT_EQ(FileJobGetCount(&job), 60);
  // A failed read leaves the file open, so the job still has to be closed.
  EXPECT_EQ(FileJobClose(&job), 0);

  // A null buffer with length 0 and an allocator pair makes the job size the buffer from the file.
  // After success the buffer belongs to the caller, who frees it.
  ASSERT_EQ(FileJobStart(&job, "/j/sixty", "rb", nullptr, 0, malloc, free), 0);
  ASSERT_EQ(WaitJob(&job), FILEJOB_DONE);
  EXPECT_EQ(FileJobGetLength(&job), 60);
  EXPECT_EQ(std::string((char*)FileJobGetBuffer(&job), 60), std::string(60, 'q'));
  free(FileJobGetBuffer(&job));

  ASSERT_EQ(FileJobStart(&job, "/j/saved", "wb", (void*)"hello", 5, nullptr, nullptr), 0);
  ASSERT_EQ(WaitJob(&job), FILEJOB_DONE);
  EXPECT_EQ(root.read("j/saved"), "hello");

  ASSERT_EQ(FileJobStart(&job, "/j/none", "rb", buf, 10, nullptr, nullptr), 0);
  EXPECT_EQ(WaitJob(&job), FILEJOB_FAILED);
  // A load in one call reports a missing file with its own code, whereas the open below fails with
  // the general open error and keeps errno for the cause.
  EXPECT_EQ(FileJobGetError(&job), FILEJOB_EMISSING);

  ASSERT_EQ(FileJobOpen(&job, "/nofolder/x", "rb"), 0);
  EXPECT_EQ(WaitJob(&job), FILEJOB_FAILED);
  EXPECT_EQ(FileJobGetError(&job), FILEJOB_EOPEN);
  EXPECT_NE(FileJobGetErrno(&job), 0);

  ASSERT_EQ(FileJobOpen(&job, "/j/out", "wb"), 0);
  ASSERT_EQ(WaitJob(&job), FILEJOB_DONE);
  ASSERT_EQ(FileJobWrite(&job, "abc", 3), 0);
  // The write has to end before its count is read, and before the file is closed and its content
  // compared.
  ASSERT_EQ(WaitJob(&job), FILEJOB_DONE);
  EXPECT_EQ(FileJobGetCount(&job), 3);
  FileJobClose(&job);
  EXPECT_EQ(root.read("j/out"), "abc");
  EXPECT_EQ(job.inPlace, inPlace);  // opening the job anew keeps the owner's choice
}

}  // namespace

TEST(BaseFile, FileJobsLoadSaveAndOpenReadWrite) { LoadSaveAndOpenReadWrite(0); }
TEST(BaseFile, FileJobsInPlaceEndWithinTheirCall) { LoadSaveAndOpenReadWrite(1); }

TEST(BaseFile, FileJobArgumentChecks) {
  FileJob job{};
  char buf[4];
  EXPECT_EQ(FileJobStart(nullptr, "/x", "rb", buf, 4, nullptr, nullptr), 2);
  EXPECT_EQ(FileJobStart(&job, nullptr, "rb", buf, 4, nullptr, nullptr), 1);
  EXPECT_EQ(FileJobStart(&job, "/x", "rb", nullptr, 4, nullptr, nullptr), 1);
  EXPECT_EQ(FileJobStart(&job, "/x", "rb", buf, -1, nullptr, nullptr), 1);
  // An allocator without its matching free function is refused, because the job could not release
  // what it had allocated.
  EXPECT_EQ(FileJobStart(&job, "/x", "rb", nullptr, 0, malloc, nullptr), 1);
  EXPECT_EQ(FileJobStart(&job, ("/" + std::string(300, 'p')).c_str(), "rb", buf, 4, nullptr,
                         nullptr), 1);  // never cut to another file's name
  // A refused start still records its failure in the job, so state and error can be read as after
  // a real run.
  EXPECT_EQ(FileJobGetState(&job), FILEJOB_FAILED);
  EXPECT_EQ(FileJobAwait(&job), FILEJOB_FAILED);  // a job that never ran does not block
  EXPECT_EQ(FileJobGetError(&job), FILEJOB_EARGS);
  EXPECT_EQ(FileJobRead(&job, buf, 4), 2);  // no open file
  EXPECT_EQ(FileJobGetState(nullptr), 2);
  EXPECT_EQ(FileJobAwait(nullptr), 2);
  EXPECT_EQ(FileJobGetBuffer(nullptr), nullptr);
}

TEST(BaseFile, NonBlockingTransfersReadToTheEndAndWriteWithoutCreating) {
  qtest::TempRoot root;
  root.write("n/in", "0123456789");
  FdTransfer t;
  ASSERT_EQ(FdOpenNonBlocking(&t, "/n/in", "rb"), 0);
  char buf[10];
  ASSERT_EQ(FdSetTransfer(&t, buf, 10), 0);
  int rc;
  // Polling gives 0 while the transfer is unfinished, 1 when all bytes have moved and 2 on an
  // error or the end of the file.
  while ((rc = FdPoll(&t)) == 0) {
  }
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  // All 10 bytes have been read, so a further request finds nothing, which counts as an error and
  // not as a finished transfer of 0 bytes.
  ASSERT_EQ(FdSetTransfer(&t, buf, 4), 0);
  EXPECT_EQ(FdPoll(&t), 2);  // end of file
  EXPECT_EQ(t.error, FD_EEOF);
  EXPECT_EQ(FdClose(&t), 0);
  // Closing twice is allowed, and polling a closed transfer reports an error.
  EXPECT_EQ(FdClose(&t), 0);
  EXPECT_EQ(FdPoll(&t), 2);

  EXPECT_EQ(FdOpenNonBlocking(&t, "/n/new", "wb"), 4);  // never creates
  EXPECT_EQ(t.error, FD_EOPEN);
  // The file has to exist beforehand, since opening for writing does not create it.
  root.write("n/out", "");
  ASSERT_EQ(FdOpenNonBlocking(&t, "/n/out", "ab"), 0);
  ASSERT_EQ(FdSetTransfer(&t, (void*)"xyz", 3), 0);
  while ((rc = FdPoll(&t)) == 0) {
  }
  EXPECT_EQ(rc, 1);
  void* b;
  int len, done;
  ASSERT_EQ(FdGetTransfer(&t, &b, &len, &done), 0);
  EXPECT_EQ(done, 3);
  FdClose(&t);
  EXPECT_EQ(root.read("n/out"), "xyz");
  EXPECT_EQ(FdSetTransfer(&t, nullptr, 3), 1);
  EXPECT_EQ(FdSetTransfer(nullptr, buf, 3), 2);
}
