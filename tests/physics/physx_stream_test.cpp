// The cooking streams: growth of the memory writer, reads back through the reader, a writer that
// cannot grow failing the cook, and the file stream.
#include <cstdlib>

#include "physics/physx_stream.h"
#include "physics/sdk/sdk.h"
#include "support/testroot.h"
#include <gtest/gtest.h>

namespace {

// A store that does not fit grows the buffer to size + request + 4096. The first byte gives 0 + 1
// + 4096 = 4097, the next 4096 bytes fill that exactly, and one more gives 4097 + 1 + 4096 = 8194.
TEST(PhysXStream, TheWriterGrowsToTheRequestAndFourKilobytesMore) {
  MemoryWriteBuffer w;
  EXPECT_EQ(w.capacity(), 0u);
  EXPECT_EQ(w.data(), nullptr);  // nothing stored: nothing to free
  w.storeByte(7);
  EXPECT_EQ(w.size(), 1u);
  EXPECT_EQ(w.capacity(), 4097u);
  std::vector<uint8_t> more(4096, 1);
  w.storeBuffer(more.data(), (uint32_t)more.size());
  EXPECT_EQ(w.size(), 4097u);
  EXPECT_EQ(w.capacity(), 4097u);
  w.storeByte(9);
  EXPECT_EQ(w.capacity(), 8194u);
  EXPECT_EQ(w.data()[0], 7);
  EXPECT_EQ(w.data()[4097], 9);
  EXPECT_EQ(w.readByte(), 0);
  EXPECT_EQ(w.readDword(), 0u);
  EXPECT_EQ(w.readDouble(), 0.0);
  // Clearing resets the size but keeps the memory for reuse.
  w.clear();
  EXPECT_EQ(w.size(), 0u);
  EXPECT_EQ(w.capacity(), 8194u);
}

TEST(PhysXStream, ValuesReadBackAndTheReaderStopsAtTheBytesWritten) {
  MemoryWriteBuffer w;
  // These take 2 + 4 + 4 + 8 = 18 bytes with no type marks between them, so the reader must ask
  // for the same types in the same order. The byte read after them is past the end: it returns 0
  // and sets the failure state.
  w.storeWord(0xBEEF).storeDword(0x12345678).storeFloat(1.5f).storeDouble(-2.25);
  MemoryReadBuffer r(w.data(), w.size());
  EXPECT_EQ(r.readWord(), 0xBEEF);
  EXPECT_EQ(r.readDword(), 0x12345678u);
  EXPECT_EQ(r.readFloat(), 1.5f);
  EXPECT_EQ(r.readDouble(), -2.25);
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.readByte(), 0);
  EXPECT_TRUE(r.failed());
}

void* NoMemory(size_t) { return nullptr; }

TEST(PhysXStream, AWriterThatCannotGrowFailsTheCook) {
  AllocHooks none{NoMemory, free};
  MemoryWriteBuffer w(&none);
  w.storeByte(1);
  EXPECT_TRUE(w.failed());
  EXPECT_EQ(w.size(), 0u);
  SdkCooking* cooking = SdkCookingGet(SDK_VERSION);
  ASSERT_EQ(SdkCookingInit(cooking), SDK_OK);
  float pts[24];
  // Bits 0, 1 and 2 of i pick the signs of x, y and z: corner 5 is (0.5, -0.5, 0.5).
  for (int i = 0; i < 8; i++)
    pts[3 * i] = i & 1 ? 0.5f : -0.5f, pts[3 * i + 1] = i & 2 ? 0.5f : -0.5f, pts[3 * i + 2] = i & 4 ? 0.5f : -0.5f;
  SdkConvexMeshDesc d;
  d.points = pts;
  d.pointCount = 8;
  MemoryWriteBuffer fails(&none);
  EXPECT_EQ(SdkCookConvexMesh(cooking, d, fails), SDK_FAIL);
  MemoryWriteBuffer ok;
  // The same description cooks with a working writer, so the failure above came from the stream
  // and not from the points.
  EXPECT_EQ(SdkCookConvexMesh(cooking, d, ok), SDK_OK);
  SdkCookingClose(cooking);
}

TEST(PhysXStream, TheFileStreamWritesAndReadsUnderTheRoot) {
  qtest::TempRoot root;
  {
    // The inner block ends the writer's life before the file is opened for reading.
    UserStream out("/mesh.bin", false);
    ASSERT_TRUE(out.isOpen());
    out.storeDword(42).storeFloat(0.25f);
    EXPECT_FALSE(out.failed());
  }
  UserStream in("/mesh.bin", true);
  EXPECT_EQ(in.readDword(), 42u);
  EXPECT_EQ(in.readFloat(), 0.25f);
  EXPECT_EQ(in.readByte(), 0);  // past the end
  EXPECT_TRUE(in.failed());
  UserStream missing("/none.bin", true);
  EXPECT_FALSE(missing.isOpen());
  EXPECT_TRUE(missing.failed());
  EXPECT_EQ(missing.readWord(), 0);
}

}  // namespace
