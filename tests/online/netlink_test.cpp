// The link in use, the eth0 link state from kernel text, and the two servers' address refresh
// with its stored copies.
#include "online/links/netlink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "audits/aud_store.h"
#include "core/fs.h"
#include "support/testroot.h"

namespace {

class NetLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
    *NetConnInfoRecord() = {};
  }
  void TearDown() override { NetSetServerSource(nullptr); }
  std::string Stored(const char* name) {
    char bytes[NET_CONN_ADDRESS_TEXT] = {};
    if (AudLoadNamedFile(name, bytes, sizeof bytes, nullptr, nullptr) != 0) return "<none>";
    return std::string(bytes, strnlen(bytes, sizeof bytes));
  }
  bool Exists(const char* name) {
    struct stat st;
    return stat((root_.path() + "/ordwynuser/aud/" + name + ".000.aud").c_str(), &st) == 0;
  }
  void Remove(const char* name) {
    for (const char* ext : {".000.aud", ".001.aud", ".002.aud", ".aud"})
      ::remove((root_.path() + "/ordwynuser/aud/" + name + ext).c_str());
  }
  qtest::TempRoot root_;
};

// No wireless or cellular link here: Ethernet is assumed, with its description.
TEST_F(NetLinkTest, DetectFallsBackToEthernet) {
  ASSERT_EQ(NetDetectConnection(), 0);
  const NetConnInfo* r = NetConnInfoRecord();
  EXPECT_EQ(r->connectionType, NET_CONN_ETHERNET);
  EXPECT_STREQ(r->interfaceName, "eth0");
  EXPECT_STREQ(r->description, "Ethernet (DSL/Cable Modem)");
  EXPECT_NE(r->machineName[0], 0);

  // The details page's record is filled the same way; the system's type stays.
  NetConnInfoRecord()->connectionType = NET_CONN_DIALUP;
  NetConnInfo page{};
  int link = 7;
  EXPECT_EQ(NetGetConnDetails(&page, &link), 0);
  EXPECT_EQ(page.connectionType, NET_CONN_ETHERNET);
  EXPECT_EQ(link, NetEth0LinkUp());
  EXPECT_EQ(NetConnInfoRecord()->connectionType, NET_CONN_DIALUP);
  EXPECT_EQ(NetGetConnDetails(nullptr, &link), -1);
}

TEST(NetLinkScan, FirstLinkLineDecides) {
  struct Case {
    const char* text;
    int start;
    int want;
  } cases[] = {
      {"[ 1.0] e1000: ETH0: Link Up 100 Mbps\n", 0, NET_LINK_UP},
      {"eth0: link down\neth0: link up\n", 1, NET_LINK_DOWN},
      {"usb 1-1: new device\n", NET_LINK_ERROR, NET_LINK_ERROR},
      {"eth0: link u", 0, 0},  // cut short: no match
      {"", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NetEth0LinkScan(c.text, (int)strlen(c.text), c.start), c.want);
  }
  // Only the bytes given are read.
  const char* text = "eth0: link up";
  EXPECT_EQ(NetEth0LinkScan(text, 5, NET_LINK_DOWN), NET_LINK_DOWN);
}

TEST_F(NetLinkTest, DottedHostsAreTakenAndStored) {
  NetServerSource src = {"10.1.2.3", 3306, "10.1.2.4", 443};
  NetSetServerSource(&src);
  EXPECT_EQ(NetRefreshServers(nullptr), 1);
  const NetConnInfo* r = NetConnInfoRecord();
  EXPECT_STREQ(r->dbAddress, "10.1.2.3");
  EXPECT_STREQ(r->dbHost, "10.1.2.3");
  EXPECT_EQ(r->dbPort, 3306);
  EXPECT_STREQ(r->fileAddress, "10.1.2.4");
  EXPECT_EQ(r->filePort, 443);
  EXPECT_EQ(Stored(NET_DB_SERVER_FILE), "10.1.2.3");
  EXPECT_EQ(Stored(NET_FILE_SERVER_FILE), "10.1.2.4");

  // Unchanged: nothing is written.
  Remove(NET_DB_SERVER_FILE);
  Remove(NET_FILE_SERVER_FILE);
  EXPECT_EQ(NetRefreshServers(nullptr), 0);
  EXPECT_FALSE(Exists(NET_DB_SERVER_FILE));
  EXPECT_FALSE(Exists(NET_FILE_SERVER_FILE));

  // Only the file server moves: both files are written again.
  src.fileHost = "10.1.2.5";
  EXPECT_EQ(NetRefreshServers(nullptr), 1);
  EXPECT_EQ(Stored(NET_DB_SERVER_FILE), "10.1.2.3");
  EXPECT_EQ(Stored(NET_FILE_SERVER_FILE), "10.1.2.5");
}

TEST_F(NetLinkTest, LookUpThenStoredFileThenUnchanged) {
  NetServerSource src = {"localhost", 3306, "nohost.invalid", 443};
  NetSetServerSource(&src);
  EXPECT_EQ(NetRefreshServers(nullptr), 1);
  EXPECT_STREQ(NetConnInfoRecord()->dbAddress, "127.0.0.1");
  EXPECT_STREQ(NetConnInfoRecord()->dbHost, "localhost");
  EXPECT_STREQ(NetConnInfoRecord()->fileAddress, "");  // no look-up, no stored file
  EXPECT_EQ(Stored(NET_FILE_SERVER_FILE), "<none>");

  // A failed look-up falls back to the stored address.
  char stored[NET_CONN_ADDRESS_TEXT] = "192.0.2.9";
  ASSERT_EQ(AudSaveNamedFile(NET_FILE_SERVER_FILE, stored, sizeof stored, nullptr, 0), 0);
  EXPECT_EQ(NetRefreshServers(nullptr), 1);
  EXPECT_STREQ(NetConnInfoRecord()->fileAddress, "192.0.2.9");
  EXPECT_STREQ(NetConnInfoRecord()->fileHost, "nohost.invalid");
}

// Overlong texts, in the host setting or a stored file, are cut at the 30-byte field.
TEST_F(NetLinkTest, AddressesAreCutAtTheirField) {
  std::string longHost = "1" + std::string(70, '2');
  char unterminated[NET_CONN_ADDRESS_TEXT];
  memset(unterminated, '7', sizeof unterminated);
  ASSERT_EQ(AudSaveNamedFile(NET_FILE_SERVER_FILE, unterminated, sizeof unterminated, nullptr, 0), 0);
  NetServerSource src = {longHost.c_str(), 1, "nohost.invalid", 2};
  NetSetServerSource(&src);
  EXPECT_EQ(NetRefreshServers(nullptr), 1);
  const NetConnInfo* r = NetConnInfoRecord();
  EXPECT_EQ(strnlen(r->dbAddress, sizeof r->dbAddress), (size_t)NET_CONN_ADDRESS_TEXT - 1);
  EXPECT_EQ(std::string(r->dbAddress), longHost.substr(0, NET_CONN_ADDRESS_TEXT - 1));
  EXPECT_EQ(std::string(r->fileAddress), std::string(NET_CONN_ADDRESS_TEXT - 1, '7'));
  EXPECT_EQ(strnlen(r->dbHost, sizeof r->dbHost), (size_t)NET_CONN_HOST_NAME - 1);
}

}  // namespace
