// Background file jobs: a write and a read on worker threads, key copies gone after the open.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cryptjob.h"
#include "support/testroot.h"

namespace {
const uint8_t kKey[32] = {5, 4, 3, 2, 1};
const uint8_t kIv[16] = {7, 7, 7};

// Waits for the worker to leave the running state (it always does: every path stores a state).
int Wait(const CryptJob* job) {
  while (CryptJobGetState(job) == CRYPT_JOB_RUNNING) sched_yield();
  return CryptJobGetState(job);
}

TEST(CryptJob, WriteThenReadOnWorkerThreads) {
  qtest::TempRoot root;
  const std::string text(50000, 'j');
  CryptJob w{};
  // A zero return means only that the job was started; the outcome of the open shows in the state.
  // Each step must be waited for before the next one is given.
  ASSERT_EQ(CryptJobOpen(&w, "/job.enc", CRYPT_STREAM_WRITE, 1, kKey, 32, kIv, 16), 0);
  ASSERT_EQ(Wait(&w), CRYPT_JOB_DONE);
  EXPECT_EQ(w.key, nullptr) << "copies wiped and freed after the open";
  EXPECT_EQ(w.iv, nullptr);
  ASSERT_EQ(CryptJobWrite(&w, text.data(), (int)text.size()), 0);
  ASSERT_EQ(Wait(&w), CRYPT_JOB_DONE);
  EXPECT_EQ(CryptJobGetCount(&w), (int)text.size());
  // The finish closes the file, and only then is it complete for the reading job.
  EXPECT_EQ(CryptJobFinish(&w), 0);
  EXPECT_EQ(CryptJobGetResult(&w), 0);

  CryptJob r{};
  ASSERT_EQ(CryptJobOpen(&r, "/job.enc", CRYPT_STREAM_READ, 1, kKey, 32, kIv, 16), 0);
  ASSERT_EQ(Wait(&r), CRYPT_JOB_DONE);
  // The buffer asks for 60000 bytes where 50000 exist. Reaching the end early is a finished job,
  // not a failed one: the count gives the real size and the end flag is set.
  std::string back(60000, 0);
  ASSERT_EQ(CryptJobRead(&r, back.data(), (int)back.size()), 0);
  ASSERT_EQ(Wait(&r), CRYPT_JOB_DONE);
  EXPECT_EQ(CryptJobGetCount(&r), (int)text.size());
  EXPECT_EQ(CryptJobAtEnd(&r), 1);
  EXPECT_EQ(back.substr(0, text.size()), text);
  EXPECT_EQ(CryptJobFinish(&r), 0);
}

TEST(CryptJob, FailuresAndNullJobs) {
  qtest::TempRoot root;
  CryptJob j{};
  // The missing file is found on the worker, so the call itself succeeds. The failure arrives as
  // the state, with result 3, the same code CryptStreamOpen gives.
  ASSERT_EQ(CryptJobOpen(&j, "/absent.enc", CRYPT_STREAM_READ, 1, kKey, 32, kIv, 16), 0);
  EXPECT_EQ(Wait(&j), CRYPT_JOB_FAILED);
  EXPECT_EQ(CryptJobGetResult(&j), 3);
  // The key copy must be gone after a failed open as well as after a good one.
  EXPECT_EQ(j.key, nullptr);
  EXPECT_EQ(CryptJobFinish(&j), 0) << "closing a failed open does nothing";
  EXPECT_EQ(CryptJobOpen(nullptr, "/x", 1, 1, kKey, 32, kIv, 16), 1);
  EXPECT_EQ(CryptJobOpen(&j, nullptr, 1, 1, kKey, 32, kIv, 16), 2);
  // Null and overlong paths are refused in the call itself, before there is a state to wait for.
  EXPECT_EQ(CryptJobOpen(&j, std::string(300, 'p').c_str(), 1, 1, kKey, 32, kIv, 16), 2);
  EXPECT_EQ(CryptJobGetState(nullptr), 2);
  EXPECT_EQ(CryptJobGetResult(nullptr), 2);
  EXPECT_EQ(CryptJobGetError(nullptr), 2);
  EXPECT_EQ(CryptJobGetCount(nullptr), 2);
  // A null job is not at its end, whereas the stream and cipher file calls answer 1 for null.
  EXPECT_EQ(CryptJobAtEnd(nullptr), 0);
}
// Fails the second allocation; remembers whether a block handed back still held the key.
int gAllocs = 0;
bool gFreedKey = false;
// The first allocation is the key copy and the second the IV copy, so a null from the second
// leaves a key copy that has to be cleaned up.
void* SecondFails(size_t size) { return ++gAllocs == 2 ? nullptr : malloc(size); }
void NoteFree(void* block) {
  // The block is examined before it is freed, while its content may still be read. The comparison
  // covers 32 bytes, the size of the key copy.
  if (block && memcmp(block, kKey, sizeof kKey) == 0) gFreedKey = true;
  free(block);
}

TEST(CryptJob, KeyCopyIsWipedWhenTheIvCopyCannotBeMade) {
  qtest::TempRoot root;
  CryptJob j{};
  CryptJobSetAllocator(&j, SecondFails, NoteFree);
  gAllocs = 0;
  gFreedKey = false;
  EXPECT_EQ(CryptJobOpen(&j, "/job.enc", CRYPT_STREAM_WRITE, 1, kKey, 32, kIv, 16), 5);
  // Two calls prove that the failure came from the IV copy and not from an earlier step.
  EXPECT_EQ(gAllocs, 2);
  EXPECT_FALSE(gFreedKey) << "the key copy was freed without being overwritten";
  EXPECT_EQ(j.key, nullptr);
  EXPECT_EQ(j.iv, nullptr);
}
}  // namespace
