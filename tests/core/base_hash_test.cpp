// The base library's hash table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/base/dlist.h"
#include "core/base/hash.h"
#include "support/failalloc.h"
#include "support/testroot.h"

namespace {

int& g_allocNo = qtest::FailAlloc::allocNo;
int& g_failAt = qtest::FailAlloc::failAt;
int& g_live = qtest::FailAlloc::live;
constexpr auto FailingAlloc = qtest::FailAlloc::Alloc;
constexpr auto CountedFree = qtest::FailAlloc::Free;

class BaseHash : public ::testing::Test {
 protected:
  void SetUp() override {
    g_allocNo = g_failAt = g_live = 0;
    ASSERT_EQ(HashInit(&t, 0, FailingAlloc, CountedFree), 0);
  }
  void TearDown() override {
    HashFree(&t);
    EXPECT_EQ(g_live, 0);
  }
  HashTable t;
};

TEST(BaseHashFn, OneAtATime) {
  // Reference values of the one-at-a-time hash.
  EXPECT_EQ(HashBytes("", 0), 0u);
  EXPECT_EQ(HashBytes("a", 1), 0xca2e9442u);
  EXPECT_EQ(TextHash("The quick brown fox jumps over the lazy dog"), 0x519e91f5u);
  unsigned char high[] = {0xff, 0x80};
  EXPECT_EQ(HashBytes(high, 2), HashBytes("\xff\x80", 2));  // bytes taken unsigned
}

// The table computes the hash four bytes a step after a first byte from a table: every length
// up to a few steps must give what the plain byte loop gives.
TEST(BaseHashFn, EveryLengthMatchesThePlainLoop) {
  auto plain = [](const unsigned char* p, size_t n) {
    uint32_t h = 0;
    for (size_t i = 0; i < n; i++) {
      h += p[i];
      h += h << 10;
      h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
  };
  unsigned char bytes[24];  // no NUL, high bytes among them
  for (size_t i = 0; i < sizeof bytes; i++) bytes[i] = (unsigned char)(1 + (0x40 + i * 37) % 255);
  for (size_t n = 0; n <= sizeof bytes; n++) {
    EXPECT_EQ(HashBytes(bytes, n), plain(bytes, n)) << n;
    std::string text((const char*)bytes, n);
    EXPECT_EQ(TextHash(text.c_str()), plain(bytes, n)) << n;
  }
}

// The bucket is the one-at-a-time hash of the key's four bytes (least significant first) modulo
// the count, whatever way the table computes the remainder.
TEST(BaseHashFn, BucketIsTheHashOfTheKeyBytesModuloTheCount) {
  for (int count : {1, 2, 3, 7, 256, 257, 1000, 1024, 65521, 131072, 1000003}) {
    HashTable t;
    ASSERT_EQ(HashInit(&t, count, nullptr, nullptr), 0) << count;
    uint32_t x = 99;
    int wrong = 0;
    uint32_t firstWrong = 0;
    for (int i = 0; i < 20000; i++) {
      uint32_t key = i < 8 ? (i < 4 ? i : 0xFFFFFFFFu - (uint32_t)i) : (x = x * 1664525u + 1013904223u);
      unsigned char bytes[4] = {(unsigned char)key, (unsigned char)(key >> 8),
                                (unsigned char)(key >> 16), (unsigned char)(key >> 24)};
      if (HashBucket(&t, key) != HashBytes(bytes, 4) % (uint32_t)count && wrong++ == 0) firstWrong = key;
    }
    EXPECT_EQ(wrong, 0) << count << " buckets, first at key " << firstWrong;
    HashFree(&t);
  }
  EXPECT_EQ(TextHash("The quick brown fox jumps over the lazy dog"),
            HashBytes("The quick brown fox jumps over the lazy dog", 43));
  EXPECT_EQ(TextHash(""), 0u);
}

TEST_F(BaseHash, DefaultBucketsAndBadArguments) {
  EXPECT_EQ(t.bucketCount, 256);
  EXPECT_EQ(t.flags, 0u);
  HashTable other;
  EXPECT_EQ(HashInit(nullptr, 0, nullptr, nullptr), -1);
  EXPECT_EQ(HashInit(&other, -1, nullptr, nullptr), -1);
  g_allocNo = 0;
  g_failAt = 1;
  EXPECT_EQ(HashInit(&other, 16, FailingAlloc, CountedFree), -2);
  g_failAt = 0;
  EXPECT_EQ(HashSetInt(nullptr, 1, nullptr, 0), -1);
  EXPECT_EQ(HashSetName(&t, nullptr, nullptr, 0), -1);
  EXPECT_EQ(HashRemoveInt(nullptr, 1), -1);
  EXPECT_EQ(HashRemoveName(&t, nullptr), -1);
  EXPECT_EQ(HashCount(nullptr), -1);
}

TEST_F(BaseHash, IntegerKeys) {
  int x = 5;
  EXPECT_EQ(HashSetInt(&t, 10, &x, 0), 0);
  EXPECT_EQ(HashSetInt(&t, 11, nullptr, 4), 0);
  int size = -1;
  EXPECT_EQ(HashGetInt(&t, 10, &size), &x);
  EXPECT_EQ(size, 0);
  const int* zeros = (const int*)HashGetInt(&t, 11, &size);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(*zeros, 0);
  EXPECT_EQ(size, 4);
  int y = 9;
  EXPECT_EQ(HashSetInt(&t, 11, &y, 4), 0);  // replaces, releasing the old copy
  EXPECT_EQ(*(int*)HashGetInt(&t, 11, nullptr), 9);
  EXPECT_EQ(HashCount(&t), 2);
  EXPECT_EQ(HashRemoveInt(&t, 99), 0);
  EXPECT_EQ(HashRemoveInt(&t, 11), 1);
  EXPECT_EQ(HashGetInt(&t, 11, &size), nullptr);
  EXPECT_EQ(HashCount(&t), 1);
}

TEST_F(BaseHash, NameKeysAndDuplicates) {
  EXPECT_EQ(HashSetString(&t, "Key", "one"), 0);
  EXPECT_EQ(HashSetString(&t, "Key", "two"), 0);
  EXPECT_EQ(HashSetString(&t, "key", "lower"), 0);  // case matters
  EXPECT_STREQ(HashGetString(&t, "Key"), "two");
  EXPECT_STREQ(HashGetString(&t, "key"), "lower");
  EXPECT_EQ(HashCount(&t), 2);
  HashEntry* e = HashFindName(&t, "Key");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->key, TextHash("Key"));
  EXPECT_EQ(e->name, (char*)(e + 1));  // the name lives behind the entry

  EXPECT_EQ(HashSetFlags(&t, HASH_DUPLICATES), 0);
  EXPECT_EQ(HashSetString(&t, "Key", "three"), 0);
  EXPECT_EQ(HashCount(&t), 3);
  EXPECT_STREQ(HashGetString(&t, "Key"), "two");  // the oldest is found first
  EXPECT_EQ(HashRemoveName(&t, "Key"), 1);
  EXPECT_STREQ(HashGetString(&t, "Key"), "three");
  EXPECT_EQ(HashRemoveName(&t, "absent"), 0);
}

TEST_F(BaseHash, AddNameStoresOnlyANewName) {
  int a = 1, b = 2;
  EXPECT_EQ(HashAddName(&t, "k", &a, 0), 0);
  EXPECT_EQ(HashAddName(&t, "k", &b, 0), 1);  // there already: unchanged
  EXPECT_EQ(HashGetName(&t, "k", nullptr), &a);
  EXPECT_EQ(HashAddName(&t, "K", &b, 0), 0);
  EXPECT_EQ(HashAddName(nullptr, "k", &a, 0), -1);
  EXPECT_EQ(HashSetFlags(&t, HASH_DUPLICATES), 0);
  EXPECT_EQ(HashAddName(&t, "k", &b, 0), 0);  // duplicates allowed: stored behind the first
  EXPECT_EQ(HashCount(&t), 3);
  EXPECT_EQ(HashGetName(&t, "k", nullptr), &a);
}

// A value read from the table may be stored back under its own name or key.
TEST_F(BaseHash, StoringAnEntrysOwnValueKeepsIt) {
  ASSERT_EQ(HashSetString(&t, "k", "value"), 0);
  EXPECT_EQ(HashSetString(&t, "k", HashGetString(&t, "k")), 0);
  EXPECT_STREQ(HashGetString(&t, "k"), "value");
  int n = 77;
  ASSERT_EQ(HashSetInt(&t, 5, &n, 4), 0);
  EXPECT_EQ(HashSetInt(&t, 5, HashGetInt(&t, 5, nullptr), 4), 0);
  EXPECT_EQ(*(int*)HashGetInt(&t, 5, nullptr), 77);
  EXPECT_EQ(HashCount(&t), 2);
}

TEST_F(BaseHash, CollisionsKeepInsertionOrder) {
  HashFree(&t);
  ASSERT_EQ(HashInit(&t, 1, FailingAlloc, CountedFree), 0);  // one chain for everything
  for (uint32_t k = 1; k <= 20; k++) ASSERT_EQ(HashSetInt(&t, k, nullptr, 0), 0);
  uint32_t k = 1;
  for (HashEntry* e = t.buckets[0]; e; e = e->next) EXPECT_EQ(e->key, k++);
  for (uint32_t k = 1; k <= 20; k++) {  // the head, the second entry and deeper ones
    ASSERT_NE(HashFindInt(&t, k), nullptr) << k;
    EXPECT_EQ(HashFindInt(&t, k)->key, k);
  }
  EXPECT_EQ(HashFindInt(&t, 99), nullptr);
  EXPECT_EQ(HashRemoveInt(&t, 10), 1);
  EXPECT_EQ(HashCount(&t), 19);
  EXPECT_EQ(HashFindInt(&t, 20)->key, 20u);
  EXPECT_EQ(HashFindInt(&t, 10), nullptr);
  for (const char* name : {"n1", "n2", "n3"}) ASSERT_EQ(HashSetString(&t, name, name), 0);
  for (const char* name : {"n1", "n2", "n3"}) EXPECT_STREQ(HashGetString(&t, name), name);
  EXPECT_EQ(HashGetString(&t, "n4"), nullptr);
}

// Growing from one chain: every entry is found again in its bucket, its data where it was, and
// the duplicates of a name keep their order. A failed allocation leaves the table as it was.
TEST_F(BaseHash, ResizeRelinksTheEntriesInPlace) {
  HashFree(&t);
  ASSERT_EQ(HashInit(&t, 1, FailingAlloc, CountedFree), 0);
  HashSetFlags(&t, HASH_DUPLICATES);
  const int kKeys = 500;
  for (uint32_t k = 1; k <= kKeys; k++) ASSERT_EQ(HashSetInt(&t, k, &k, 4), 0);
  ASSERT_EQ(HashSetString(&t, "dup", "first"), 0);
  ASSERT_EQ(HashSetString(&t, "dup", "second"), 0);
  void* data7 = HashGetInt(&t, 7, nullptr);
  int live = g_live;

  g_allocNo = 0;
  g_failAt = 2;  // the new buckets come, their tails do not
  EXPECT_EQ(HashResize(&t, 64), -2);
  EXPECT_EQ(t.bucketCount, 1);
  EXPECT_EQ(g_live, live);
  g_failAt = 0;
  EXPECT_EQ(HashResize(&t, 0), -1);
  EXPECT_EQ(HashResize(nullptr, 8), -1);

  for (int count : {1000, 37, 4096}) {  // odd counts take the multiply-based remainder
    SCOPED_TRACE(count);
    ASSERT_EQ(HashResize(&t, count), 0);
    EXPECT_EQ(t.bucketCount, count);
    EXPECT_EQ(HashCount(&t), kKeys + 2);
    int misplaced = 0;
    for (int b = 0; b < count; b++)
      for (HashEntry* e = t.buckets[b]; e; e = e->next)
        misplaced += (e->name ? int64_t(HashNameChain(&t, e->key) - t.buckets) : int64_t(HashBucket(&t, e->key))) != b;
    EXPECT_EQ(misplaced, 0);
    for (uint32_t k = 1; k <= kKeys; k++) ASSERT_EQ(*static_cast<uint32_t*>(HashGetInt(&t, k, nullptr)), k);
    EXPECT_EQ(HashGetInt(&t, 7, nullptr), data7);
    EXPECT_STREQ(HashGetString(&t, "dup"), "first");
  }
  EXPECT_EQ(HashRemoveName(&t, "dup"), 1);
  EXPECT_STREQ(HashGetString(&t, "dup"), "second");
  EXPECT_EQ(g_live, live - 2);  // one bucket array as before; the removed entry and its copy went
}

TEST_F(BaseHash, OutOfMemory) {
  g_allocNo = 0;
  g_failAt = 1;
  EXPECT_EQ(HashSetName(&t, "a", "xy", 3), -2);
  EXPECT_EQ(HashCount(&t), 0);
  g_allocNo = 0;
  g_failAt = 2;
  EXPECT_EQ(HashSetName(&t, "a", "xy", 3), -3);  // the entry stays, empty
  int size = -1;
  EXPECT_EQ(HashGetName(&t, "a", &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(HashCount(&t), 1);
}

TEST_F(BaseHash, FreeAndInitAgain) {
  HashSetString(&t, "a", "1");
  EXPECT_EQ(HashFree(&t), 0);
  EXPECT_EQ(HashCount(&t), 0);
  EXPECT_EQ(HashFindInt(&t, 1), nullptr);
  EXPECT_EQ(HashGetString(&t, "a"), nullptr);
  EXPECT_EQ(t.hooks.alloc, nullptr);
  EXPECT_EQ(HashInit(&t, 8, FailingAlloc, CountedFree), 0);
  EXPECT_EQ(HashSetString(&t, "a", "2"), 0);
  EXPECT_STREQ(HashGetString(&t, "a"), "2");
}

TEST_F(BaseHash, ForEachStopsOnNegative) {
  for (uint32_t k = 0; k < 5; k++) HashSetInt(&t, k, nullptr, 0);
  int seen = 0;
  EXPECT_EQ(HashForEach(&t, [](HashEntry*, void* u) { return ++*(int*)u; }, &seen), 5);
  seen = 0;
  EXPECT_EQ(HashForEach(&t, [](HashEntry*, void* u) { return ++*(int*)u == 3 ? -1 : 0; }, &seen), 2);
  EXPECT_EQ(HashForEach(&t, nullptr, nullptr), -1);
}

// n = 0 means "all": an array made by the table must have room for every key.
TEST_F(BaseHash, GetKeysAndNamesAllocateRoomForAll) {
  uint32_t* keys = nullptr;
  EXPECT_EQ(HashGetKeys(&t, &keys, 0), 0);
  EXPECT_EQ(keys, nullptr);
  for (uint32_t k = 100; k < 400; k++) HashSetInt(&t, k, nullptr, 0);
  ASSERT_EQ(HashGetKeys(&t, &keys, 0), 300);
  std::set<uint32_t> got(keys, keys + 300);
  EXPECT_EQ(got.size(), 300u);
  EXPECT_EQ(*got.begin(), 100u);
  AllocHooksFree(&t.hooks, keys);
  keys = nullptr;
  EXPECT_EQ(HashGetKeys(&t, &keys, 7), 7);
  AllocHooksFree(&t.hooks, keys);
  uint32_t mine[3];
  keys = mine;
  EXPECT_EQ(HashGetKeys(&t, &keys, 3), 3);
  EXPECT_EQ(HashGetKeys(&t, nullptr, 0), -1);
  EXPECT_EQ(HashGetKeys(nullptr, &keys, 0), -1);

  HashFree(&t);
  HashInit(&t, 0, FailingAlloc, CountedFree);
  for (int i = 0; i < 50; i++) HashSetString(&t, ("n" + std::to_string(i)).c_str(), "v");
  char** names = nullptr;
  ASSERT_EQ(HashGetNames(&t, &names, 0), 50);
  std::set<std::string> all;
  for (int i = 0; i < 50; i++) all.insert(names[i]);
  EXPECT_EQ(all.size(), 50u);
  EXPECT_EQ(all.count("n49"), 1u);
  AllocHooksFree(&t.hooks, names);
  g_allocNo = 0;
  g_failAt = 1;
  names = nullptr;
  EXPECT_EQ(HashGetNames(&t, &names, 0), -1);
  g_failAt = 0;
}

TEST_F(BaseHash, ToLists) {
  HashSetString(&t, "alpha", "1");
  HashSetString(&t, "beta", "2");
  DList l;
  DListInit(&l);
  EXPECT_EQ(HashToList(&t, &l, 0), 2);
  EXPECT_EQ(l.first->size, 0);
  EXPECT_NE(((HashEntry*)l.first->data)->name, nullptr);
  DListClear(&l);
  EXPECT_EQ(HashToList(&t, &l, 1), 2);
  EXPECT_EQ(l.first->size, 4);
  uint32_t key;
  memcpy(&key, l.first->data, 4);
  EXPECT_TRUE(key == TextHash("alpha") || key == TextHash("beta"));
  DListClear(&l);
  EXPECT_EQ(HashNamesToList(&t, &l, 1), 2);
  DListSortStrings(&l);
  EXPECT_STREQ(DListGetString(&l, 0), "alpha");
  EXPECT_EQ(l.first->size, 6);
  DListClear(&l);
  EXPECT_EQ(HashNamesToList(&t, &l, 0), 2);
  EXPECT_EQ(l.first->size, 0);
  DListClear(&l);
  EXPECT_EQ(HashToList(nullptr, &l, 0), -1);
}

// Keys placed by their bucket so the report is known exactly.
uint32_t KeyInBucket(const HashTable* t, uint32_t bucket, uint32_t after) {
  for (uint32_t k = after + 1;; k++)
    if (HashBucket(t, k) == bucket) return k;
}

TEST_F(BaseHash, DumpStatsListsLaterBucketFirstAmongEquals) {
  qtest::TempRoot root;
  uint32_t a = KeyInBucket(&t, 3, 0), b = KeyInBucket(&t, 3, a);
  uint32_t c = KeyInBucket(&t, 7, 0), d = KeyInBucket(&t, 7, c);
  for (uint32_t k : {a, b, c, d}) HashSetInt(&t, k, nullptr, 0);
  ASSERT_EQ(HashDumpStats(&t, "/stats.txt"), 0);
  std::string want =
      "\n256 buckets in table.\n4 nodes found.\n2 collisions found.\n10 most-hit buckets:\n"
      "Index -- # of entries\n7 -- 2\n3 -- 2\n";
  for (int i = 0; i < 8; i++) want += "0 -- 0\n";
  EXPECT_EQ(root.read("stats.txt"), want);
  EXPECT_EQ(HashDumpStats(nullptr, nullptr), -1);
  EXPECT_EQ(HashDumpStats(&t, "/no/such/dir/stats.txt"), -2);
}

TEST_F(BaseHash, DumpStatsKeepsTheTenFullest) {
  qtest::TempRoot root;
  HashFree(&t);
  HashInit(&t, 16, FailingAlloc, CountedFree);
  // Bucket b gets b + 1 entries: the report lists 15 down to 6.
  for (uint32_t b = 0; b < 16; b++) {
    uint32_t k = 0;
    for (uint32_t i = 0; i <= b; i++) HashSetInt(&t, k = KeyInBucket(&t, b, k), nullptr, 0);
  }
  ASSERT_EQ(HashDumpStats(&t, "/s.txt"), 0);
  std::string report = root.read("s.txt");
  EXPECT_NE(report.find("136 nodes found.\n120 collisions found.\n"), std::string::npos);
  EXPECT_NE(report.find("entries\n15 -- 16\n14 -- 15\n"), std::string::npos);
  EXPECT_NE(report.find("7 -- 8\n6 -- 7\n"), std::string::npos);
  EXPECT_EQ(report.find("5 -- 6"), std::string::npos);
}

}  // namespace
