// The store's CRC-32 names give core's CRC over the same bytes, one-shot, fed in pieces and over a
// whole file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audits/aud_store.h"
#include "support/testroot.h"

namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = char(i * 37 + 11);
  return s;
}

// Sizes around the 64-byte pieces a file is read in.
const size_t kSizes[] = {0, 1, 9, 63, 64, 65, 1000};

TEST(AudCrc, OneShotAndRunningMatchCoreOverTheSameBytes) {
  for (size_t n : kSizes) {
    SCOPED_TRACE(n);
    std::string d = Bytes(n);
    uint32_t core = Crc32(d.data(), d.size());
    EXPECT_EQ(AudCrc32(d.data(), uint32_t(n)), core);
    AudCrc32State s;
    ASSERT_EQ(AudCrc32Begin(&s), 0);
    for (size_t at = 0; at < n; at += 7) AudCrc32Add(&s, d.data() + at, int(std::min<size_t>(7, n - at)));
    EXPECT_EQ(s.count, n);
    EXPECT_EQ(AudCrc32End(&s), core);
    EXPECT_EQ(AudCrc32End(&s), core);  // the end leaves the state as it was
  }
  EXPECT_EQ(AudCrc32("123456789", 9), 0xCBF43926u);
}

TEST(AudCrc, NothingIsFedForLengthsOfZeroOrLessAndNullStatesAreRefused) {
  AudCrc32State s;
  AudCrc32Begin(&s);
  AudCrc32Add(&s, "abc", 3);
  uint32_t before = AudCrc32End(&s);
  for (int length : {0, -1, -100}) EXPECT_EQ(AudCrc32Add(&s, "xyz", length), 0) << length;
  EXPECT_EQ(s.count, 3u);
  EXPECT_EQ(AudCrc32End(&s), before);
  EXPECT_EQ(AudCrc32Begin(nullptr), -1);
  EXPECT_EQ(AudCrc32Add(nullptr, "abc", 3), -1);
  EXPECT_EQ(AudCrc32End(nullptr), 0u);
}

TEST(AudCrc, AFileGivesTheCrcOfItsBytesAndAMissingOneZero) {
  qtest::TempRoot root;
  for (size_t n : kSizes) {
    SCOPED_TRACE(n);
    std::string d = Bytes(n);
    root.write("aud/f.bin", d);
    EXPECT_EQ(Crc32File("/aud/f.bin"), Crc32(d.data(), d.size()));
  }
  EXPECT_EQ(Crc32File("/aud/missing.bin"), 0u);
  EXPECT_EQ(Crc32File(nullptr), 0u);
}

}  // namespace
