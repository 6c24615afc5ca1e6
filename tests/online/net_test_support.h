// What the online client's tests share: a record built field by field at byte offsets, and the
// client's tables and keys set up under a temporary root.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "online/client/net_client.h"
#include "online/online.h"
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

// The game's client configuration under the root's folders, with both servers on a port nothing
// listens on: for the tests of what the client's start installs, not of its traffic.
template <size_t N>
NetClientConfig UnreachableClientConfig(const char (&seed)[N]) {
  NetClientConfig c{};
  c.messageDir = "/ordwynuser/messages";
  c.queryCacheDir = "/ordwynuser/querycache";
  c.auditDir = "/ordwynuser/aud";
  c.downloadDir = "/ordwynuser/downloads";
  c.gamesHost = "127.0.0.1";
  c.gamesPort = 1;
  c.gamesCaPath = "/ordwynuser/ssl/ca.pem";
  c.filesHost = "127.0.0.1";
  c.filesPort = 1;
  c.filesCaPath = "/ordwynuser/ssl/files.pem";
  c.seed = seed;
  c.seedLen = N;
  return c;
}

}  // namespace nettest
