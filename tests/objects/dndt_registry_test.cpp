// The DNDT registry: built-in rows, growth, lookup with and without the name index, clearing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "objects/dndt.h"

namespace {

// Each test starts from a registry that holds just the built-in rows, made with null allocator
// hooks. TearDown clears it after the body, so a test that clears it itself must call dndt_init
// again before it ends.
class DndtRegistry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, dndt_init(&reg, 0, nullptr, nullptr)); }
  void TearDown() override { dndt_clear(&reg); }
  // Makes a record without members. The memset matters: it leaves memberCount, members and align
  // at zero, so dndt_add_type reads no stray values from the stack.
  DNDataType Basic(const char* name, uns32 size) {
    DNDataType t;
    memset(&t, 0, sizeof(t));
    snprintf(t.name, sizeof(t.name), "%s", name);
    t.size = size;
    return t;
  }
  DNDataRegistry reg;
};

TEST_F(DndtRegistry, BuiltinsInOrderWithNativeSizes) {
  struct Row {
    const char* name;
    uns32 size;
    uns32 align;
  };
  // The position of a row is its index in reg.items, so a built-in inserted in the middle shifts
  // the rows after it. Pointer, wchar_t, time_t and size_t rows take their sizes from the compiler
  // because these differ between platforms.
  const Row rows[DNDT_BUILTIN_COUNT] = {
      {"NULL", 0, 1},
      {"char", 1, 1},
      {"unsigned char", 1, 1},
      {"float", 4, 4},
      {"double", 8, 8},
      {"int", 4, 4},
      {"unsigned int", 4, 4},
      {"void*", sizeof(void*), alignof(void*)},
      {"char*", sizeof(char*), alignof(char*)},
      {"wchar_t*", sizeof(wchar_t*), alignof(wchar_t*)},
      {"short", 2, 2},
      {"unsigned short", 2, 2},
      {"wchar_t", sizeof(wchar_t), alignof(wchar_t)},
      {"uns8", 1, 1},
      {"uns16", 2, 2},
      {"uns32", 4, 4},
      {"uns64", 8, 8},
      {"int8", 1, 1},
      {"int16", 2, 2},
      {"int32", 4, 4},
      {"int64", 8, 8},
      {"time_t", sizeof(time_t), alignof(time_t)},
      {"size_t", sizeof(size_t), alignof(size_t)},
      {"DNDataSmallString", 32, 1},
      {"DNDataTwoSmallStrings", 64, 1},
      {"DNDataLongString", 128, 1},
  };
  // Written as numbers on purpose of the growth test below, which counts on 26 used slots out of
  // 32.
  EXPECT_EQ(26, reg.count);
  EXPECT_EQ(32, reg.capacity);
  EXPECT_EQ(8u, sizeof(void*));
  EXPECT_EQ(8u, sizeof(time_t));
  for (int i = 0; i < DNDT_BUILTIN_COUNT; i++) {
    SCOPED_TRACE(rows[i].name);
    ASSERT_NE(nullptr, reg.items[i]);
    EXPECT_STREQ(rows[i].name, reg.items[i]->name);
    EXPECT_EQ(rows[i].size, reg.items[i]->size);
    EXPECT_EQ(rows[i].align, reg.items[i]->align);
  }
  // The slot after the last record is null, so the list can also be walked up to a null entry.
  EXPECT_EQ(nullptr, reg.items[26]);
  const DNDataType* two = dndt_find_type(&reg, "DNDataTwoSmallStrings");
  ASSERT_NE(nullptr, two);
  ASSERT_EQ(1, two->memberCount);
  EXPECT_STREQ("strings", two->members[0].name);
  EXPECT_STREQ("DNDataSmallString", two->members[0].typeName);
  // Two strings of 32 bytes each give the 64 bytes in the table above.
  EXPECT_EQ(2, two->members[0].count);
}

TEST_F(DndtRegistry, TypeSizes) {
  EXPECT_EQ(8u, dndt_type_size(&reg, "uns64"));
  EXPECT_EQ(sizeof(void*), dndt_type_size(&reg, "Foo*"));  // unregistered pointer
  // An unknown name gives 0, and so does the registered "NULL" on the next line. A size of 0
  // therefore doesn't tell whether a type exists; dndt_find_type does.
  EXPECT_EQ(0u, dndt_type_size(&reg, "Foo"));
  EXPECT_EQ(0u, dndt_type_size(&reg, "NULL"));
  EXPECT_EQ(0u, dndt_type_size(nullptr, "int"));
  EXPECT_EQ(nullptr, dndt_find_type(&reg, "Int"));  // case-sensitive
}

TEST_F(DndtRegistry, GrowsBeforeTheLastSlotIsTaken) {
  char name[16];
  // 26 built-ins plus 5 make 31, which leaves one slot of the 32 free for the closing null.
  for (int i = 0; i < 5; i++) {
    snprintf(name, sizeof(name), "T%d", i);
    DNDataType t = Basic(name, 4);
    ASSERT_EQ(0, dndt_add_type(&reg, &t));
  }
  EXPECT_EQ(31, reg.count);
  EXPECT_EQ(32, reg.capacity);
  DNDataType* keep = dndt_find_type(&reg, "T0");
  // The sixth type takes the count to 32. Without growth items[32] would lie outside the array, so
  // the capacity doubles to 64 first.
  DNDataType t = Basic("T5", 4);
  ASSERT_EQ(0, dndt_add_type(&reg, &t));
  EXPECT_EQ(32, reg.count);
  EXPECT_EQ(64, reg.capacity);
  EXPECT_EQ(nullptr, reg.items[reg.count]);
  EXPECT_EQ(keep, dndt_find_type(&reg, "T0"));  // records keep their addresses
}

TEST_F(DndtRegistry, DuplicateNamesOldestByScanNewestByIndex) {
  DNDataType a = Basic("Dup", 4), b = Basic("Dup", 8);
  ASSERT_EQ(0, dndt_add_type(&reg, &a));
  ASSERT_EQ(0, dndt_add_type(&reg, &b));
  EXPECT_EQ(4u, dndt_find_type(&reg, "Dup")->size);
  // With the index in place the same name resolves to the record added last, so building or
  // dropping it changes which duplicate callers get: size 4 by scan, 8 by index, 4 again after the
  // drop.
  ASSERT_EQ(0, dndt_build_index(&reg, 0, nullptr, nullptr));
  EXPECT_EQ(DNDT_EARG, dndt_build_index(&reg, 0, nullptr, nullptr));  // already built
  EXPECT_EQ(8u, dndt_find_type(&reg, "Dup")->size);
  DNDataType c = Basic("Later", 2);
  ASSERT_EQ(0, dndt_add_type(&reg, &c));  // entered into the index too
  EXPECT_EQ(2u, dndt_find_type(&reg, "Later")->size);
  EXPECT_EQ(0, dndt_drop_index(&reg));
  EXPECT_EQ(4u, dndt_find_type(&reg, "Dup")->size);
}

TEST_F(DndtRegistry, CallerMemberArraysAreNotReleased) {
  // A static table of the engine's: clearing the registry must leave it alone.
  static DNDataMember members[2] = {{"int", 0, "a", 0, 1, 4}, {"float", 0, "b", 0, 1, 4}};
  DNDataType t = Basic("Static", 8);
  t.memberCount = 2;
  t.members = members;
  ASSERT_EQ(0, dndt_add_type(&reg, &t));
  // The registry keeps the caller's pointer and writes through it, so a member table must be
  // writable and must outlive its registration.
  EXPECT_NE(0u, members[0].nameHash);  // hashes go into the shared array
  const DNDataType* found = dndt_find_type(&reg, "Static");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(4u, found->align);  // derived from the members
  EXPECT_EQ(0, dndt_clear(&reg));
  EXPECT_EQ(0, reg.count);
  EXPECT_STREQ("a", members[0].name);
  // Gives TearDown an initialised registry to clear.
  ASSERT_EQ(0, dndt_init(&reg, 0, nullptr, nullptr));
}

TEST_F(DndtRegistry, BadArguments) {
  EXPECT_EQ(DNDT_EARG, dndt_init(nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(DNDT_EARG, dndt_add_type(&reg, nullptr));
  // The record passed here is a valid one, so the null registry is the only thing that can be
  // refused.
  EXPECT_EQ(DNDT_EARG, dndt_add_type(nullptr, dndt_find_type(&reg, "int")));
  EXPECT_EQ(nullptr, dndt_find_type(&reg, nullptr));
  EXPECT_EQ(DNDT_EARG, dndt_clear(nullptr));
}

// Allocation through the hooks, failing the Nth call.
int g_allocLeft = -1;
// Blocks handed out minus blocks returned. It is back at 0 when as many were released as were
// allocated.
int g_live = 0;
// g_allocLeft of -1 means no limit. A positive value counts down to 0, and from there each call
// fails: with 2, two calls succeed and the third returns null. A refused call doesn't touch
// g_live.
void* CountingAlloc(size_t size) {
  if (g_allocLeft == 0) return nullptr;
  if (g_allocLeft > 0) g_allocLeft--;
  g_live++;
  return malloc(size);
}
void CountingFree(void* p) {
  g_live--;
  free(p);
}

TEST(DndtRegistryHooks, FailedAllocationsLeaveTheRegistryUsable) {
  DNDataRegistry r;
  g_live = 0;
  g_allocLeft = -1;
  ASSERT_EQ(0, dndt_init(&r, 0, CountingAlloc, CountingFree));
  DNDataType t;
  memset(&t, 0, sizeof(t));
  strcpy(t.name, "X");
  t.size = 4;
  // Set only after dndt_init, so the first allocation inside dndt_add_type is the one that fails.
  // The count must stay at 26 and the same record must be accepted once memory is back.
  g_allocLeft = 0;
  EXPECT_EQ(DNDT_ENOMEM, dndt_add_type(&r, &t));
  EXPECT_EQ(26, r.count);
  g_allocLeft = -1;
  EXPECT_EQ(0, dndt_add_type(&r, &t));
  EXPECT_EQ(0, dndt_clear(&r));
  EXPECT_EQ(0, g_live);
  // n is the number of allocations that succeed before one fails. The loop ends at the first n
  // that is enough for the whole of dndt_init, and that registry is cleared below.
  for (int n = 0; n < 40; n++) {  // init failing at each of its allocations releases all
    g_allocLeft = n;
    int rc = dndt_init(&r, 0, CountingAlloc, CountingFree);
    g_allocLeft = -1;
    if (rc == 0) break;
    EXPECT_EQ(DNDT_ENOMEM, rc);
    EXPECT_EQ(0, g_live);
  }
  dndt_clear(&r);
  EXPECT_EQ(0, g_live);
}

}  // namespace
