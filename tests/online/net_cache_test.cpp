// The result cache: one answer per request in memory and in its folder, the answers it keeps,
// and the trims of both levels.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "core/base/crc32.h"
#include "online/net_test_support.h"

namespace {

using nettest::gNow;
using nettest::Rec;

int gAvailable = 1;
int Available() { return gAvailable; }

class NetCache : public nettest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    gAvailable = 1;
    NetCacheSetAvailability(Available);
  }
  // An answer to the adjustments request (id 12, one 32-byte unit name) of unit `unit`.
  static NetResult* Answer(const std::string& unit, const std::string& rows, time_t time,
                           int lifetime = 3600, int resultClass = NET_CLASS_ROWS) {
    Rec u = Rec(32).text(0, unit);
    NetRequestData d = {12, lifetime, 0, 32, Crc32(u.data(), 32), (void*)u.data()};
    NetResult* r = nullptr;
    // The rows are the text with its NUL.
    EXPECT_EQ(NetResultCreate(&r, &d, 1, time, resultClass, (int)rows.size() + 1,
                              rows.empty() ? 0 : 1, rows.c_str(), 1), 0);
    return r;
  }
  // Every file below the cache folder, as paths relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    std::function<void(const std::string&)> walk = [&](const std::string& rel) {
      DIR* d = opendir((root_.path() + "/ordwynuser/querycache" + rel).c_str());
      if (!d) return;
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (e->d_type == DT_DIR) walk(rel + "/" + n);
        else out.push_back(rel + "/" + n);
      }
      closedir(d);
    };
    walk("");
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(NetCache, OneAnswerPerRequestInMemory) {
  NetResult* first = Answer("unit-1", "old rows", gNow - 100);
  NetRequestData key = first->request;
  key.data = nullptr;  // the lookups below use a copy of the request
  Rec u = Rec(32).text(0, "unit-1");
  key.data = (void*)u.data();
  ASSERT_EQ(NetCacheStore(first), 0);
  ASSERT_EQ(NetCacheStore(Answer("unit-2", "other", gNow)), 0);
  // The second answer replaces the first, and takes its time when it has none.
  ASSERT_EQ(NetCacheStore(Answer("unit-1", "new rows", 0)), 0);
  EXPECT_EQ(NetCacheMemoryCount(), 2);
  NetResult* got = NetCacheLookup(&key);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ((const char*)got->rows, "new rows");
  EXPECT_EQ(got->time, gNow - 100);
  NetResultFree(got, 1, 1);
  EXPECT_EQ(NetCacheMemoryBytes(), 2 * (76 + 32) + 9 + 6);

  // Not kept: a lifetime of 0, a server error.
  ASSERT_EQ(NetCacheStore(Answer("unit-3", "rows", gNow, 0)), 0);
  ASSERT_EQ(NetCacheStore(Answer("unit-4", "", gNow, 3600, NET_CLASS_SERVER)), 0);
  EXPECT_EQ(NetCacheMemoryCount(), 2);

  EXPECT_EQ(NetCacheRemove(&key), 1);
  EXPECT_EQ(NetCacheRemove(&key), 0);
  EXPECT_EQ(NetCacheLookup(&key), nullptr);
  EXPECT_EQ(NetCacheClearMemory(), 1);
  EXPECT_EQ(NetCacheMemoryBytes(), 0);
}

TEST_F(NetCache, FlushKeepsOneFilePerRequestAndARestartFindsIt) {
  ASSERT_EQ(NetCacheStore(Answer("unit-1", "first", gNow - 10)), 0);
  EXPECT_EQ(NetCacheFlush(), 1);
  EXPECT_EQ(NetCacheFlush(), 0) << "already on disk";
  ASSERT_EQ(Files().size(), 1u);
  ASSERT_EQ(NetCacheStore(Answer("unit-1", "second", gNow)), 0);
  EXPECT_EQ(NetCacheFlush(), 1);
  std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 1u) << "the older file went first";
  Rec u = Rec(32).text(0, "unit-1");
  char want[64];
  snprintf(want, sizeof want, "/0012/%08X/%08X.%d.dat", Crc32(u.data(), 32), Crc32("second", 7),
           (int)gNow);
  EXPECT_EQ(files[0], want);

  // A restart: memory is empty, the folder answers.
  NetCacheClearMemory();
  NetRequestData key = {12, 3600, 0, 32, Crc32(u.data(), 32), (void*)u.data()};
  NetResult* found = NetCacheFind(&key);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ((const char*)found->rows, "second");
  NetResultFree(found, 1, 1);
  Rec other = Rec(32).text(0, "unit-9");
  NetRequestData none = {12, 3600, 0, 32, Crc32(other.data(), 32), (void*)other.data()};
  EXPECT_EQ(NetCacheFind(&none), nullptr);

  // A "."-prefixed name is a temporary being written: never read.
  std::string dir = root_.path() + "/ordwynuser/querycache" + files[0].substr(0, 15);
  ASSERT_EQ(rename((root_.path() + "/ordwynuser/querycache" + files[0]).c_str(),
                   (dir + "/.pending").c_str()), 0);
  EXPECT_EQ(NetCacheFind(&key), nullptr);
  EXPECT_EQ(NetCacheDeleteAll(&key), 0);
}

TEST_F(NetCache, NothingIsWrittenWhileTheDiskIsUnavailable) {
  ASSERT_EQ(NetCacheStore(Answer("unit-1", "rows", gNow)), 0);
  gAvailable = 0;
  EXPECT_EQ(NetCacheFlush(), 0);
  EXPECT_TRUE(Files().empty());
  gAvailable = 1;
  EXPECT_EQ(NetCacheFlush(), 1);
}

TEST_F(NetCache, TrimMemoryByAgeThenByOrder) {
  const time_t old = gNow - 57 * 24 * 3600;
  for (int i = 0; i < 2010; i++)
    ASSERT_EQ(NetCacheStore(Answer("u" + std::to_string(i), "r", i < 5 ? old : gNow)), 0);
  NetCacheTrimMemory();
  EXPECT_EQ(NetCacheMemoryCount(), 2000);
  auto has = [](const std::string& unit) {
    Rec u = Rec(32).text(0, unit);
    NetRequestData key = {12, 3600, 0, 32, Crc32(u.data(), 32), (void*)u.data()};
    NetResult* r = NetCacheLookup(&key);
    NetResultFree(r, 1, 1);
    return r != nullptr;
  };
  EXPECT_FALSE(has("u0"));   // too old
  EXPECT_FALSE(has("u9"));   // the oldest added of the fresh ones
  EXPECT_TRUE(has("u10"));
  EXPECT_TRUE(has("u2009"));

  // Too many bytes: one large answer goes by order once no age removes it.
  NetCacheClearMemory();
  ASSERT_EQ(NetCacheStore(Answer("big", std::string(5000000, 'b'), gNow)), 0);
  ASSERT_EQ(NetCacheStore(Answer("small", "s", gNow)), 0);
  NetCacheTrimMemory();
  EXPECT_EQ(NetCacheMemoryCount(), 1);
  EXPECT_FALSE(has("big"));
  EXPECT_TRUE(has("small"));
}

TEST_F(NetCache, TrimFolderByNameTimeThenBySize) {
  // Sparse files: sizes count, the disk holds nothing.
  auto put = [&](const std::string& rel, off_t size) {
    std::string p = root_.make("ordwynuser/querycache/0012/0000ABCD/" + rel);
    FILE* f = fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), size), 0);
    fclose(f);
  };
  const off_t mb20 = 20 * 1000 * 1000;
  const long old = (long)gNow - 57 * 24 * 3600;
  put("11111111." + std::to_string(old) + ".dat", mb20);
  put("22222222." + std::to_string((long)gNow) + ".dat", mb20);
  put("33333333.notatime.dat", mb20);
  gAvailable = 0;
  NetCacheTrimFolder();
  EXPECT_EQ(Files().size(), 3u) << "nothing while the disk is unavailable";
  gAvailable = 1;
  NetCacheTrimFolder();
  std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "/0012/0000ABCD/22222222." + std::to_string((long)gNow) + ".dat");
  EXPECT_EQ(files[1], "/0012/0000ABCD/33333333.notatime.dat") << "no time: kept by age";

  // Still too large when nothing is old: files go one by one until it fits.
  put("44444444.notatime.dat", mb20);
  put("55555555.notatime.dat", mb20);
  NetCacheTrimFolder();
  EXPECT_EQ(Files().size(), 2u);
  int count;
  int64_t bytes;
  NetCacheFolderUsage(&count, &bytes);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bytes, 2 * mb20);
}

TEST_F(NetCache, PurgeEmptiesBothLevels) {
  ASSERT_EQ(NetCacheStore(Answer("unit-1", "a", gNow)), 0);
  ASSERT_EQ(NetCacheStore(Answer("unit-2", "b", gNow)), 0);
  ASSERT_EQ(NetCacheFlush(), 2);
  NetCachePurge();
  EXPECT_EQ(NetCacheMemoryCount(), 0);
  EXPECT_TRUE(Files().empty());
  struct stat st;
  EXPECT_NE(stat((root_.path() + "/ordwynuser/querycache/0012").c_str(), &st), 0)
      << "the emptied folders are gone";
  EXPECT_EQ(stat((root_.path() + "/ordwynuser/querycache").c_str(), &st), 0);
}

}  // namespace
