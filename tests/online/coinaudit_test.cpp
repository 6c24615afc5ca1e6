// The coin audit folder's upkeep under a temporary root.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/file.h"
#include "core/sys.h"
#include "online/net_coinaudit.h"
#include "support/testroot.h"

namespace {

// The sink is a plain function pointer with no context argument, so its lines land in a global;
// SetUp empties it so that a test counts its own lines alone.
std::vector<std::string> gLog;
void Sink(const char* line) { gLog.push_back(line); }

class CoinAuditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    SysSetLogSink(Sink);
  }
  void TearDown() override { SysSetLogSink(nullptr); }
  // rel may name a subfolder. The default of 10 bytes gives 61 files the 610 bytes expected in the
  // log line.
  void Month(const std::string& rel, size_t bytes = 10) {
    root_.write("ordwynuser/coinaud/" + rel, std::string(bytes, 'x'));
  }
  // FileExists returns 0 when the file is there.
  bool Exists(const std::string& rel) {
    return FileExists(("/ordwynuser/coinaud/" + rel).c_str()) == 0;
  }
  qtest::TempRoot root_;
};

TEST_F(CoinAuditTest, ByCountTheOldestMonthGoes) {
  // 61 months from 2020-01 on, written newest first so that directory order is no help.
  std::vector<std::string> names;
  // i counts months from January 2020: 60 gives 2025-01, 13 gives 2021-02, 0 gives 2020-01.
  for (int i = 60; i >= 0; --i) {
    char name[32];
    snprintf(name, sizeof name, "%04d-%02d.txt", 2020 + i / 12, 1 + i % 12);
    names.push_back(name);
    Month(name);
  }
  EXPECT_EQ(CoinAuditPrune(), COIN_AUDIT_OK);
  EXPECT_FALSE(Exists("2020-01.txt"));
  EXPECT_TRUE(Exists("2020-02.txt"));
  EXPECT_EQ(DirCountFiles("/ordwynuser/coinaud/", 1), COIN_AUDIT_MAX_FILES);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_NE(gLog[0].find("CoinAudit at 61 files, 610 bytes, deleting file"), std::string::npos);
  EXPECT_EQ(CoinAuditPrune(), COIN_AUDIT_OK);  // within both limits: nothing more
  EXPECT_EQ(gLog.size(), 1u);
}

TEST_F(CoinAuditTest, BySizeAcrossSubfoldersOneOfTheSameMonthAtATime) {
  // The two halves fill the size limit and the newer month's 100 bytes exceed it, so removing
  // either half is enough.
  Month("a/2021-03.txt", COIN_AUDIT_MAX_BYTES / 2);
  Month("b/2021-03.txt", COIN_AUDIT_MAX_BYTES / 2);
  Month("2022-01.txt", 100);
  EXPECT_EQ(CoinAuditPrune(), COIN_AUDIT_OK);
  EXPECT_NE(Exists("a/2021-03.txt"), Exists("b/2021-03.txt"));  // one went, the tie kept the other
  EXPECT_TRUE(Exists("2022-01.txt"));
}

TEST_F(CoinAuditTest, AFileThatWillNotGoEndsThePruningLogged) {
  // 72 files are over the count limit, so pruning has to start with 2020-01.
  for (int m = 1; m <= 12; ++m)
    for (int y = 2020; y < 2026; ++y) {
      char name[32];
      snprintf(name, sizeof name, "%04d-%02d.txt", y, m);
      Month(name);
    }
  std::string oldest = root_.path() + "/ordwynuser/coinaud/2020-01.txt";
  // The immutable flag makes deletion fail even for root; setting it needs privileges and file
  // system support.
  if (system(("chattr +i '" + oldest + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no immutable files on this file system";
  int rc = CoinAuditPrune();
  // Cleared before the checks, since a failed ASSERT returns early and the flagged file would
  // block removal of the temporary root.
  system(("chattr -i '" + oldest + "'").c_str());
  EXPECT_EQ(rc, COIN_AUDIT_STUCK);
  EXPECT_TRUE(Exists("2020-01.txt"));
  EXPECT_TRUE(Exists("2020-02.txt"));  // nothing newer went in its place
  ASSERT_FALSE(gLog.empty());
  EXPECT_NE(gLog.back().find("could not delete"), std::string::npos);
}

// Nothing is written here, so the folder is absent.
TEST_F(CoinAuditTest, NoFolderIsWithinTheLimits) { EXPECT_EQ(CoinAuditPrune(), COIN_AUDIT_OK); }

}  // namespace
