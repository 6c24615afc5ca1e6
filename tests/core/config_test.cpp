// Configuration readers: settings files by kind, enciphered configuration tables, whole
// enciphered files and the item count of engine lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/hash.h"
#include "core/base/settings.h"
#include "core/config.h"
#include "core/cryptstream.h"
#include "core/fs.h"
#include "core/mem.h"
#include "core/n2.h"
#include "support/testroot.h"

namespace {
// The kind picks both the folder and the extension: "prices" with the ADJ kind becomes
// ordwynuser/adj/prices.adj below the temporary root. The null first argument means the function
// opens and closes a file of its own within the one call.
TEST(SettingsFileOp, ReadAndWriteWholeFilesByKind) {
  qtest::TempRoot root;
  root.write("ordwynuser/adj/prices.adj", "0123456789");
  char buf[10];
  ASSERT_EQ(SettingsFileOp(nullptr, "prices", SETTINGS_KIND_ADJ, SETTINGS_OP_READ_ALL, buf, 10), 0);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  // The file holds 10 bytes and 11 are asked for. A whole-file read is all or nothing, so this is
  // an error and not a shorter success.
  EXPECT_EQ(SettingsFileOp(nullptr, "prices", 1, 4, buf, 11), Q7_ERR_READ) << "short file";
  EXPECT_EQ(SettingsFileOp(nullptr, "absent", 1, 4, buf, 1), Q7_ERR_OPEN);

  root.make("ordwynuser/aud/x");
  // The option bit is or-ed into the operation and must not disturb the choice of operation: the
  // bytes still land unchanged in block.aud.
  ASSERT_EQ(SettingsFileOp(nullptr, "block", SETTINGS_KIND_AUD, SETTINGS_OP_WRITE_ALL | SETTINGS_OP_OPTION,
                           (void*)"audit", 5), 0);
  EXPECT_EQ(root.read("ordwynuser/aud/block.aud"), "audit");
  EXPECT_EQ(SettingsFileOp(nullptr, "block", 9, 4, buf, 1), Q7_ERR_OPEN) << "unknown kind";
  // An unknown kind fails, but an unknown operation returns 0, so a zero result alone does not
  // prove that bytes were moved.
  EXPECT_EQ(SettingsFileOp(nullptr, "block", 1, 77, buf, 1), 0) << "unknown operation";
  // 39 characters at most, extension included: a cut name would name another file.
  EXPECT_EQ(SettingsFileOp(nullptr, std::string(36, 'n').c_str(), 2, 5, (void*)"x", 1), Q7_ERR_OPEN);
  // 35 letters and a four-character extension such as .aud make 39, the longest name accepted. The
  // 36 letters above make 40 and are refused before a shortened name can be used.
  EXPECT_EQ(SettingsFileOp(nullptr, std::string(35, 'n').c_str(), 2, 5, (void*)"x", 1), 0);
}

TEST(SettingsFileOp, CallersFileAndNullFileObject) {
  qtest::TempRoot root;
  root.make("ordwynuser/adj/x");
  FsFile f = {};
  // With a caller's file object the open, transfer and close are separate calls on the same
  // object, so no buffer or length is passed here. The write must be closed before the reopen for
  // reading.
  ASSERT_EQ(SettingsFileOp(&f, "mine", 1, SETTINGS_OP_OPEN_WRITE, nullptr, 0), 0);
  ASSERT_EQ(FsWrite(&f, "abc", 3), 0);
  ASSERT_EQ(SettingsFileOp(&f, "mine", 1, SETTINGS_OP_CLOSE, nullptr, 0), 0);
  ASSERT_EQ(SettingsFileOp(&f, "mine", 1, SETTINGS_OP_OPEN_READ, nullptr, 0), 0);
  char buf[3];
  ASSERT_EQ(FsRead(&f, buf, 3), 0);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(SettingsFileOp(&f, "mine", 1, SETTINGS_OP_CLOSE, nullptr, 0), 0);
  EXPECT_LT(SettingsFileOp(&f, "mine", 1, SETTINGS_OP_CLOSE, nullptr, 0), 0) << "already closed";
  // A null file object is refused, never reported as a successful open.
  EXPECT_LT(SettingsFileOp(nullptr, "mine", 1, SETTINGS_OP_OPEN_READ, nullptr, 0), 0);
  EXPECT_LT(SettingsFileOp(nullptr, "mine", 1, SETTINGS_OP_OPEN_WRITE, nullptr, 0), 0);
}

class EconfTest : public testing::Test {
 protected:
  void SetUp() override { root_.make("q7/ordwyndata/econf/x"); }
  // An ASSERT in a helper returns from the helper only, so a failed write marks the test as failed
  // but the calling test runs on.
  void Write(const char* name, const std::string& text) {
    std::string path = std::string("/q7/ordwyndata/econf/") + name;
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), text.data(), (int)text.size()), 0);
  }
  qtest::TempRoot root_;
};

// The table is written as an enciphered file and parsed by EconfRead. Comment lines give no
// entries, and each value stays text until a typed getter converts it with its own default.
TEST_F(EconfTest, ReadsNameValueTables) {
  Write("gameconf.txt", "# comment\nOBJ_BRIDGE_TIME=24.0\nWAITFOR_TIMEOUT_FORCEKILL_DELAY=15000\n");
  HashTable t = {};
  ASSERT_EQ(EconfRead("gameconf.txt", &t), 0);
  EXPECT_EQ(CfgGetInt(&t, "WAITFOR_TIMEOUT_FORCEKILL_DELAY", 0), 15000);
  EXPECT_FLOAT_EQ(CfgGetFloat(&t, "OBJ_BRIDGE_TIME", 0), 24.0f);
  HashFree(&t);

  Write("empty.txt", "# nothing but a comment\n");
  HashTable e = {};
  EXPECT_EQ(EconfRead("empty.txt", &e), 0);
  // A file without entries is still a success. The count may be zero or negative for such a table,
  // so callers should test for more than zero.
  EXPECT_LE(HashCount(&e), 0);
  HashFree(&e);
  // An absent file has its own code, apart from the -1 for null arguments and the -9295 for a file
  // that opens but cannot be read correctly.
  EXPECT_EQ(EconfRead("absent.txt", &e), -9293);
  EXPECT_EQ(EconfRead(nullptr, &e), -1);
  EXPECT_EQ(EconfRead("x", nullptr), -1);
}

// The length word is written by hand through the stream layer, because the normal writer takes the
// length from its content and would not store -1. No content follows the word.
TEST_F(EconfTest, StoredLengthOfMinusOneIsAReadError) {
  CryptStream s;
  ASSERT_EQ(CryptDataFileOpen(&s, "/q7/ordwyndata/econf/neg.txt", CRYPT_STREAM_WRITE), 0);
  const uint8_t minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  int n = 4;
  ASSERT_EQ(CryptStreamWrite(&s, minusOne, &n), 0);
  ASSERT_EQ(CryptStreamClose(&s), 0);
  HashTable t = {};
  EXPECT_EQ(EconfRead("neg.txt", &t), -9295);
  HashFree(&t);
}

TEST_F(EconfTest, GameLoadEncFile) {
  root_.make("q7/ordwyndata/exml/x");
  const std::string xml = "<telemLUT><sensor id=\"1\"/></telemLUT>";
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/exml/telemLUT.xml", xml.data(), (int)xml.size()), 0);
  char* buf = nullptr;
  int size = 0;
  // The name and the folder come separately, and the folder carries its closing slash.
  ASSERT_EQ(GameLoadEncFile("telemLUT.xml", "/q7/ordwyndata/exml/", &buf, &size), 0);
  EXPECT_EQ(std::string(buf, size), xml);
  // The reported size leaves out the terminating zero, so buf[size] may be read and the text can
  // go straight to a parser that expects a C string. The caller owns the buffer and releases it
  // with MemFree.
  EXPECT_EQ(buf[size], 0);
  MemFree(buf);
  // Here an absent file gives plain -1, not the -9293 that EconfRead returns, so this caller
  // cannot tell it from a null name.
  EXPECT_EQ(GameLoadEncFile("none.xml", "/q7/ordwyndata/exml/", &buf, &size), -1);
  EXPECT_EQ(GameLoadEncFile(nullptr, "/q7/", &buf, &size), -1);
}

// Only the three nodes marked N2_OBJ count; the plain node shares the list and is passed over. The
// result does not depend on the starting node: head, middle item and plain node all give 3, while
// null and an empty list give 0.
TEST(ListCountItems, CountsItemNodesFromHeadOrMember) {
  N2 head;
  NodeListInit(&head);
  N2Item items[3] = {};
  N2 plain = {};
  for (N2Item& it : items) {
    it.lnk.type = N2_OBJ;
    it.lnk.sub = 1;
    NodeListAppend(&head, &it.lnk);
  }
  plain.type = N2_PLAIN;
  NodeListAppend(&head, &plain);
  EXPECT_EQ(ListCountItems(&head), 3);
  EXPECT_EQ(ListCountItems(&items[1].lnk), 3);
  EXPECT_EQ(ListCountItems(&plain), 3);
  EXPECT_EQ(ListCountItems(nullptr), 0);
  N2 empty;
  NodeListInit(&empty);
  EXPECT_EQ(ListCountItems(&empty), 0);
}

}  // namespace
