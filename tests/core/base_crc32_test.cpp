// CRC-32 of blocks, streams and files.
#include <gtest/gtest.h>

#include <string>

#include "core/base/crc32.h"
#include "support/testroot.h"

namespace {

TEST(BaseCrc32, KnownValues) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc32("a", 1), 0xE8B7BE43u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(BaseCrc32, AnySplitGivesTheSameResult) {
  std::string data;
  // The step 37 is odd, so any 256 consecutive positions hold all 256 byte values, zero and those
  // above 127 included.
  for (int i = 0; i < 1000; i++) data += (char)(i * 37 + 11);
  uint32_t whole = Crc32(data.data(), data.size());
  // Splits 0 and 1000 make one of the two updates empty, and that update must leave the running
  // state unchanged. 255, 256 and 257 put the cut just before, on and just after a 256-byte
  // boundary.
  for (size_t split : {0u, 1u, 255u, 256u, 257u, 999u, 1000u}) {
    Crc32State s;
    ASSERT_EQ(Crc32Init(&s), 0);
    Crc32Update(&s, data.data(), split);
    EXPECT_EQ(Crc32Final(&s), Crc32(data.data(), split));  // state kept: feeding goes on
    Crc32Update(&s, data.data() + split, data.size() - split);
    EXPECT_EQ(Crc32Final(&s), whole) << split;
    EXPECT_EQ(s.count, data.size());
  }
  Crc32State s;
  Crc32Init(&s);
  for (char c : data) Crc32Update(&s, &c, 1);
  EXPECT_EQ(Crc32Final(&s), whole);
  // Final on a null state returns 0, which is also the checksum of empty input, so the value alone
  // does not reveal the error.
  EXPECT_EQ(Crc32Init(nullptr), -1);
  EXPECT_EQ(Crc32Final(nullptr), 0u);
}

// A missing file gives 0 like an empty one, but the status tells them apart.
TEST(BaseCrc32, FileStatusSeparatesMissingFromEmpty) {
  qtest::TempRoot root;
  std::string data(70000, 'z');
  root.write("d/big.bin", data);
  root.write("d/empty.bin", "");
  // 99 is none of the statuses expected below, so the first check of st proves that the call
  // stored one.
  int st = 99;
  EXPECT_EQ(FileCrc32("/d/big.bin", &st), Crc32(data.data(), data.size()));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(FileCrc32("/d/empty.bin", &st), 0u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(FileCrc32("/d/missing.bin", &st), 0u);
  EXPECT_EQ(st, -2);
  EXPECT_EQ(FileCrc32(nullptr, &st), 0u);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(FileCrc32("/d/missing.bin"), 0u);
  EXPECT_EQ(FileCrc32("/d", &st), 0u);  // a folder opens but cannot be read
  EXPECT_EQ(st, -3);
}

}  // namespace
