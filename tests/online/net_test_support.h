// What the online client's tests share: a record built field by field at byte offsets, and the
// client's tables and keys set up under a temporary root.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "online/client/net_client.h"
#include "support/testroot.h"

namespace nettest {

struct Rec {
  std::vector<uint8_t> bytes;
  explicit Rec(int size) : bytes((size_t)size, 0) {}
  Rec& text(int at, const std::string& s) {
    memcpy(bytes.data() + at, s.data(), s.size());
    return *this;
  }
  template <typename T>
  Rec& put(int at, T v) {
    memcpy(bytes.data() + at, &v, sizeof v);
    return *this;
  }
  template <typename T>
  T get(int at) const {
    T v;
    memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  }
  const void* data() const { return bytes.data(); }
  int size() const { return (int)bytes.size(); }
};

inline time_t gNow = 1800000000;
inline time_t FakeNow() { return gNow; }

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetLoadSystemTables();
    ASSERT_EQ(NetRecordKeysDerive("test seed material", 18), 0);
    NetCacheSetFolder("/ordwynuser/querycache");
    NetCacheSetAvailability(nullptr);
    gNow = 1800000000;
    NetSetTimeSource(FakeNow);
  }
  void TearDown() override {
    NetCacheClearMemory();
    NetSetTimeSource(nullptr);
    NetRecordKeysClear();
  }
  qtest::TempRoot root_;
};

}  // namespace nettest
