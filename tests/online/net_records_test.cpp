// The client's records and their CRC-checked files: layouts, the two vectors of message files,
// lengths read from damaged files, and saves that fail part way.
#include <dirent.h>

#include <fstream>

#include "core/base/crc32.h"
#include "core/crypt.h"
#include "core/cryptstream.h"
#include "online/client/net_record_local.h"
#include "online/net_test_support.h"
#include "support/failalloc.h"

namespace {

using nettest::Rec;
using qtest::FailAlloc;

// Fixture for the record tests. The client's allocator is replaced by FailAlloc, so a test can
// make a chosen allocation fail and can prove through FailAlloc::live that each block was given
// back.
class NetRecords : public nettest::ClientTest {
 protected:
  // The counters are reset last, so a test's own counting starts from zero.
  void SetUp() override {
    ClientTest::SetUp();
    NetSetAllocator(FailAlloc::Alloc, FailAlloc::Free);
    FailAlloc::Reset();
  }
  // The armed write failure outlives a test. One that leaves early through an ASSERT would hand it
  // to the next test if it were not switched off here.
  void TearDown() override {
    NetRecordFailWriteAt(0);
    FailAlloc::Reset();
    ClientTest::TearDown();
  }
  // The client takes paths that start at its own root, while opendir and rename need the host's.
  // Joining the two works only because the client's paths begin with a slash.
  std::string Real(const std::string& path) const { return root_.path() + path; }
  // A folder that cannot be opened gives the same empty list as an empty one. readdir promises no
  // order, so comparing against more than one name would need a sort first.
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    if (DIR* d = opendir(Real(folder).c_str())) {
      while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
};

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  // Starts at the highest byte and shifts down: bytes 01 00 00 7F give 0x7F000001. The cast to
  // uint8_t keeps a byte of 0x80 or more from being sign-extended over the bytes already gathered.
  // The caller must see to it that four bytes exist at the offset.
  for (int i = 3; i >= 0; i--) v = v << 8 | (uint8_t)s[at + (size_t)i];
  return v;
}

// What a record writer puts on a plain stream.
template <typename Fn>
std::string PlainBytes(Fn write) {
  FILE* f = tmpfile();
  NetRecordIo io;
  NetRecordIoPlain(&io, f);
  EXPECT_EQ(write(&io), NET_FILE_OK);
  // The writer began at offset 0, so the position is the number of bytes written. It has to be
  // taken before the rewind.
  std::string out((size_t)ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
  fclose(f);
  return out;
}

// Reads a record back from plain bytes.
template <typename Fn>
int FromBytes(const std::string& bytes, Fn read) {
  // The stream ends where the string ends, so a shortened string acts as a cut file. Opened for
  // reading, it never writes through the const_cast.
  FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  NetRecordIo io;
  NetRecordIoPlain(&io, f);
  int rc = read(&io);
  fclose(f);
  return rc;
}

// The keys are derived once for a seed (the engine and the queue both ask at start-up); another
// seed derives its own, and the first seed's come back when it is asked again.
TEST_F(NetRecords, KeysFollowTheSeedAskedForLast) {
  // The path is the same on each call, so a differing vector can only come from the seed. The
  // length is given explicitly because a vector may contain zero bytes.
  auto vector = [](const char* seed) {
    EXPECT_EQ(NetRecordKeysDerive(seed, int(strlen(seed))), 0);
    uint8_t iv[16];
    EXPECT_EQ(NetRecordVector("/ordwynuser/messages/m1", iv), 0);
    return std::string(reinterpret_cast<char*>(iv), sizeof iv);
  };
  std::string a = vector("first seed");
  EXPECT_EQ(vector("first seed"), a);
  std::string b = vector("other seed");
  EXPECT_NE(b, a);
  EXPECT_EQ(vector("first seed"), a);
  // With the derived keys dropped, the same seed must still lead to the same vector: nothing may
  // depend on what was derived earlier.
  NetRecordKeysClear();
  EXPECT_EQ(vector("first seed"), a);
}

TEST_F(NetRecords, PayloadsAndResultsAreCopiedWholeOrNotAtAll) {
  NetRequestData* d = nullptr;
  // A payload of size 0 gets no data block, and its CRC is 0.
  ASSERT_EQ(NetRequestDataCreate(&d, 18, 60, 0, 0, nullptr, 1), 0);
  EXPECT_EQ(d->crc, 0u);
  EXPECT_EQ(d->data, nullptr);
  NetRequestDataFree(d, 1);

  Rec unit = Rec(32).text(0, "unit-1");
  ASSERT_EQ(NetRequestDataCreate(&d, 21, 60, 0, unit.size(), unit.data(), 1), 0);
  // A different address shows the payload was copied. The CRC covers all 32 bytes of the record,
  // including the zeros after the text.
  EXPECT_NE(d->data, unit.data());
  EXPECT_EQ(d->crc, Crc32(unit.data(), 32));
  // Every allocation of a deep result, failed in turn, leaves nothing behind.
  const char rows[] = "rows";
  const int before = FailAlloc::live;  // d's two blocks
  for (int n = 1; n <= 3; n++) {
    // Restarting the count makes failAt refer to this call's own allocations: the first is the
    // result, the second the copy of the payload, the third the rows. Each has its own error code.
    FailAlloc::allocNo = 0;
    FailAlloc::failAt = n;
    NetResult* r = nullptr;
    int rc = NetResultCreate(&r, d, 1, 5, NET_CLASS_ROWS, 5, 1, rows, 1);
    EXPECT_EQ(rc, n == 1 ? NET_REC_NO_MEMORY : n == 2 ? NET_REC_COPY_FAILED : NET_REC_ROWS_FAILED);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(FailAlloc::live, before) << n;
  }
  FailAlloc::failAt = 0;
  NetResult* r = nullptr;
  ASSERT_EQ(NetResultCreate(&r, d, 1, 5, NET_CLASS_ROWS, 5, 1, rows, 1), 0);
  EXPECT_EQ(r->rowsCrc, Crc32(rows, 5));
  // Set by hand on the source, to see that a clone carries the flag over. NetRequestEqual returns
  // 0 for equal requests.
  r->onDisk = 1;
  NetResult* c = nullptr;
  ASSERT_EQ(NetResultClone(&c, r, 1), 0);
  EXPECT_EQ(c->onDisk, 1);
  EXPECT_EQ(NetRequestEqual(&c->request, d), 0);
  NetResultFree(c, 1, 1);
  NetResultFree(r, 1, 1);
  NetRequestDataFree(d, 1);
  EXPECT_EQ(FailAlloc::live, 0);
}

TEST_F(NetRecords, LayoutsOfTheThreeRecords) {
  // A result without payload and rows: one 52-byte block and its CRC, pointer words 0.
  NetResult r = {};
  r.request = {18, 60, 0, 0, 0, nullptr};
  r.time = 0x7F000001;
  r.resultClass = NET_CLASS_PENDING;
  std::string b = PlainBytes([&](NetRecordIo* io) { return NetResultWrite(&r, io); });
  ASSERT_EQ(b.size(), 56u);
  EXPECT_EQ(Le32(b, 0), 18u);
  // The request takes the first six words, 24 bytes, so the time follows at 24 and the class at
  // 28.
  EXPECT_EQ(Le32(b, 24), 0x7F000001u);
  EXPECT_EQ(Le32(b, 28), 1u);
  EXPECT_EQ(Le32(b, 48), 0u);
  EXPECT_EQ(Le32(b, 52), Crc32(b.data(), 52));

  // A query message: 56 + 4, then the payload record 24 + 4, then the payload and its CRC.
  Rec unit = Rec(32).text(0, "unit-1");
  // The payload is borrowed from a local record, so this request data must not be passed to
  // NetRequestDataFree.
  NetRequestData d = {21, 60, 1, 32, Crc32(unit.data(), 32), (void*)unit.data()};
  NetRequest m = {};
  m.id = 7;
  m.kind = NET_KIND_QUERY;
  m.queued = 1800000000;
  m.priority = 3;
  m.payload = &d;
  m.result = &r;
  m.onDone = [](NetRequest*) {};
  b = PlainBytes([&](NetRecordIo* io) { return NetMsgWriteRecord(&m, io); });
  ASSERT_EQ(b.size(), 60u + 28u + 36u);
  EXPECT_EQ(Le32(b, 8), 1800000000u);
  // Payload, result and onDone are all set above, yet these words must be zero in the file: an
  // address means nothing to the process that reads it later.
  for (size_t at = 40; at < 56; at += 4) EXPECT_EQ(Le32(b, at), 0u) << at;
  // The payload record starts at 60. Its size is the fourth word, at 72, its pointer the sixth, at
  // 80, and after the record's CRC the payload itself starts at 88.
  EXPECT_EQ(Le32(b, 60 + 12), 32u);
  EXPECT_EQ(Le32(b, 60 + 20), 0u) << "the payload's pointer word";
  EXPECT_EQ(b.substr(88, 6), "unit-1");

  NetRequest back = {};
  // Set beforehand to show that reading clears it. The reader also marks the message as on disk
  // and detached, whatever the writer had.
  back.finished = 1;
  ASSERT_EQ(FromBytes(b, [&](NetRecordIo* io) { return NetMsgReadRecord(&back, io); }), 0);
  EXPECT_EQ(back.id, 7u);
  EXPECT_EQ(back.queued, 1800000000);
  EXPECT_EQ(back.onDisk, 1);
  EXPECT_EQ(back.detached, 1);
  EXPECT_EQ(back.finished, 0);
  EXPECT_EQ(back.result, nullptr);
  EXPECT_EQ(back.onDone, nullptr);
  // The reader allocated this payload, so the caller has to free it.
  auto* bd = (NetRequestData*)back.payload;
  EXPECT_EQ(NetRequestEqual(bd, &d), 0);
  NetRequestDataFree(bd, 1);
  EXPECT_EQ(FailAlloc::live, 0);
}

TEST_F(NetRecords, LengthsFromTheFileAreBoundByItsEnd) {
  const char rows[] = "0123456789";
  NetResult r = {};
  r.request = {18, 60, 0, 0, 0, nullptr};
  // The ten digits are stored without their NUL, and the CRC covers the same ten bytes.
  r.rowSize = 10;
  r.rowCount = 1;
  r.rows = (void*)rows;
  r.rowsCrc = Crc32(rows, 10);
  std::string b = PlainBytes([&](NetRecordIo* io) { return NetResultWrite(&r, io); });
  // Builds a file whose row count, at offset 32, is false but whose record CRC is right. Without
  // the new CRC the record would be refused for its checksum and the length check would not be
  // reached. A count of 0x7FFFFFFF times 10 bytes would wrap to -10 in 32 bits, so the bound has
  // to hold for products of that size too.
  auto patchRows = [&](int count) {
    std::string p = b;
    for (int i = 0; i < 4; i++) p[32 + i] = (char)((uint32_t)count >> (8 * i));
    uint32_t crc = Crc32(p.data(), 52);
    for (int i = 0; i < 4; i++) p[52 + i] = (char)(crc >> (8 * i));
    return p;
  };
  struct Case {
    std::string bytes;
    int rc;
    const char* what;
  };
  const Case cases[] = {
      {b, NET_FILE_OK, "whole"},
      {patchRows(2), NET_FILE_READ, "rows one record past the end"},
      {patchRows(0x7FFFFFFF), NET_FILE_READ, "rows far past the end"},
      {patchRows(-1), NET_FILE_READ, "a negative count"},
      {b.substr(0, b.size() - 1), NET_FILE_READ, "the last byte cut"},
      {b.substr(0, 30), NET_FILE_READ, "a short record"},
      {"", NET_FILE_READ, "empty"},
  };
  for (const Case& c : cases) {
    FailAlloc::Reset();
    NetResult back = {};
    int rc = FromBytes(c.bytes, [&](NetRecordIo* io) { return NetResultRead(&back, io); });
    EXPECT_EQ(rc, c.rc) << c.what;
    // The first letter of a case's text selects the checks: those beginning with 'r' claim rows
    // beyond the end and must be refused before any allocation. The other failures need only leave
    // nothing allocated. Keep this in mind when naming a new case.
    if (rc == 0) {
      EXPECT_EQ(memcmp(back.rows, rows, 10), 0);
      NetPoolFree(back.rows);
    } else if (c.what[0] == 'r') {
      EXPECT_EQ(FailAlloc::allocNo, 0) << c.what << ": refused before allocating";
    }
    EXPECT_EQ(FailAlloc::live, 0) << c.what;
  }
  // A record that already holds buffers is not read into.
  NetResult full = {};
  full.rows = (void*)rows;
  EXPECT_EQ(FromBytes(b, [&](NetRecordIo* io) { return NetResultRead(&full, io); }),
            NET_FILE_ARGS);
}

TEST_F(NetRecords, StatisticsFilesFailTheirCrcWhenChanged) {
  Rec stats(84);
  stats.put<uint32_t>(0, 1800000000u).put<uint32_t>(40, 12);
  EXPECT_EQ(FileWriteCrc(stats.data(), 84, "/ordwynuser/aud/dbquerystats.000.aud"),
            NET_BLOCK_NO_FILE) << "no folder";
  // Creates the folders above the last name, not the name itself: the listing below finds no x.
  root_.make("ordwynuser/aud/x");
  ASSERT_EQ(FileWriteCrc(stats.data(), 84, "/ordwynuser/aud/dbquerystats.000.aud"), 0);
  EXPECT_EQ(Names("/ordwynuser/aud"), std::vector<std::string>{"dbquerystats.000.aud"});
  Rec back(84);
  EXPECT_EQ(FileReadCrc(back.bytes.data(), 84, "/ordwynuser/aud/dbquerystats.000.aud"), 0);
  EXPECT_EQ(back.bytes, stats.bytes);
  std::string bytes = root_.read("ordwynuser/aud/dbquerystats.000.aud");
  ASSERT_EQ(bytes.size(), 88u);
  // Flips one bit inside the value at offset 40, turning 12 into 268. The length stays right, so
  // only the CRC can tell.
  bytes[41] ^= 1;
  root_.write("ordwynuser/aud/dbquerystats.000.aud", bytes);
  EXPECT_EQ(FileReadCrc(back.bytes.data(), 84, "/ordwynuser/aud/dbquerystats.000.aud"),
            NET_BLOCK_BAD_CRC);
  // 86 bytes hold the whole 84-byte record and half of its CRC, which is reported differently from
  // a CRC that does not match.
  root_.write("ordwynuser/aud/dbquerystats.000.aud", bytes.substr(0, 86));
  EXPECT_EQ(FileReadCrc(back.bytes.data(), 84, "/ordwynuser/aud/dbquerystats.000.aud"),
            NET_BLOCK_SHORT_CRC);
  EXPECT_EQ(FileReadCrc(back.bytes.data(), 84, "/ordwynuser/aud/none.aud"), NET_BLOCK_NO_FILE);
}

// The message only points to the request data, which must outlive it.
NetRequest QueryMessage(NetRequestData* d, uint32_t id) {
  NetRequest m = {};
  m.id = id;
  m.kind = NET_KIND_QUERY;
  m.keep = 1;
  m.payload = d;
  return m;
}

TEST_F(NetRecords, MessageFilesReadOnlyAtTheirOwnPath) {
  Rec unit = Rec(32).text(0, "unit-1");
  NetRequestData d = {21, 60, 0, 32, Crc32(unit.data(), 32), (void*)unit.data()};
  NetRequest m = QueryMessage(&d, 41);
  const std::string path = "/ordwynuser/msg/00000041.5.msg";
  root_.make("ordwynuser/msg/x");
  ASSERT_EQ(NetMsgSave(path.c_str(), &m), 0);
  EXPECT_EQ(Names("/ordwynuser/msg"), std::vector<std::string>{"00000041.5.msg"});
  NetRequest back = {};
  ASSERT_EQ(NetMsgLoad(path.c_str(), &back), 0);
  EXPECT_EQ(back.id, 41u);
  NetRequestDataFree((NetRequestData*)back.payload, 1);

  // The bytes stay the same and only the name changes. The vector is derived from the path, so
  // under the new name the file decrypts with the wrong one.
  ASSERT_EQ(rename(Real(path).c_str(), Real("/ordwynuser/msg/00000042.5.msg").c_str()), 0);
  // Cleared because it still holds the payload pointer that was just freed.
  back = {};
  EXPECT_NE(NetMsgLoad("/ordwynuser/msg/00000042.5.msg", &back), 0);
  EXPECT_EQ(back.payload, nullptr);
  EXPECT_EQ(FailAlloc::live, 0);
}

// A message file as the older vector wrote it.
void SaveWithOldVector(const char* path, const NetRequest* m) {
  // An ASSERT here leaves only this helper. The calling test goes on, and then fails when it loads
  // the file.
  uint8_t iv[16];
  ASSERT_EQ(NetRecordOldVector(path, iv), 0);
  // The file key is the client's own: derived from the same seed material.
  uint8_t key[32];
  // 18 is the length of the seed text without its NUL. Counting the terminator would derive
  // another key.
  ASSERT_EQ(CryptDeriveBytes("test seed material", 18, key, 32), 0);
  CipherFile cf;
  ASSERT_EQ(CipherFileOpen(&cf, path, "wb", 0, CRYPT_KIND_AES256_CBC, key, 32, iv, 16), 0);
  NetRecordIo io;
  NetRecordIoCipher(&io, &cf, 0);
  ASSERT_EQ(NetMsgWriteRecord(m, &io), 0);
  ASSERT_EQ(CipherFileClose(&cf), 0);
}

TEST_F(NetRecords, MessageFilesOfTheOlderVectorStillRead) {
  root_.make("ordwynuser/msg/x");
  NetRequest m = {};
  m.id = 9;
  m.kind = NET_KIND_TEXT;
  const char* path = "/ordwynuser/msg/00000009.1.msg";
  SaveWithOldVector(path, &m);
  NetRequest back = {};
  // The load gets nothing but the path, so it has to find out by itself which vector the file was
  // written with. This message has no payload, so nothing needs freeing.
  ASSERT_EQ(NetMsgLoad(path, &back), 0);
  EXPECT_EQ(back.id, 9u);

  // The older vector's table is key material of the keys file.
  uint8_t before[16], after[16];
  NetRecordOldVector(path, before);
  root_.write("q7/ordwyndata/keys/cryptkeys.txt", "netmsgivtable=" + std::string(32, 'a') + "\n");
  ASSERT_EQ(CryptKeysUseFile(nullptr), 0);
  NetRecordOldVector(path, after);
  EXPECT_NE(memcmp(before, after, 16), 0);
  back = {};
  // In CBC a wrong vector spoils only the first 16 bytes. They belong to the message record, whose
  // CRC then no longer matches.
  EXPECT_NE(NetMsgLoad(path, &back), 0) << "another table: the old file no longer reads";
  // The replaced keys would stay in force for later tests. The checks just above are EXPECTs, so a
  // failure there still reaches this line.
  CryptKeysReset();
}

TEST_F(NetRecords, AWriteFailingAtAnyBlockKeepsTheOldFile) {
  root_.make("ordwynuser/msg/x");
  const char* path = "/ordwynuser/msg/00000005.1.msg";
  Rec one = Rec(32).text(0, "first"), two = Rec(32).text(0, "second");
  NetRequestData d1 = {21, 60, 0, 32, Crc32(one.data(), 32), (void*)one.data()};
  NetRequestData d2 = {21, 60, 0, 32, Crc32(two.data(), 32), (void*)two.data()};
  // Both messages share id and path and differ only in payload, so the text read back tells which
  // save took effect.
  NetRequest m1 = QueryMessage(&d1, 5), m2 = QueryMessage(&d2, 5);
  ASSERT_EQ(NetMsgSave(path, &m1), 0);
  // The message, its payload record and the payload are three block writes.
  for (int n = 1; n <= 3; n++) {
    // Armed anew for each save. With n = 3 the message and its payload record are already written
    // when the payload fails, and the old file must still load whole.
    NetRecordFailWriteAt(n);
    EXPECT_EQ(NetMsgSave(path, &m2), NET_FILE_WRITE) << n;
    NetRequest back = {};
    ASSERT_EQ(NetMsgLoad(path, &back), 0) << n;
    EXPECT_STREQ((const char*)((NetRequestData*)back.payload)->data, "first") << n;
    NetRequestDataFree((NetRequestData*)back.payload, 1);
    EXPECT_EQ(Names("/ordwynuser/msg"), std::vector<std::string>{"00000005.1.msg"})
        << "no temporary is left behind";
  }
  // The same save now succeeds, so the failures in the loop came from the injected write alone.
  NetRecordFailWriteAt(0);
  ASSERT_EQ(NetMsgSave(path, &m2), 0);
  NetRequest back = {};
  ASSERT_EQ(NetMsgLoad(path, &back), 0);
  EXPECT_STREQ((const char*)((NetRequestData*)back.payload)->data, "second");
  NetRequestDataFree((NetRequestData*)back.payload, 1);
  // Saving does not create a missing folder.
  EXPECT_EQ(NetMsgSave("/ordwynuser/none/00000005.1.msg", &m2), NET_FILE_OPEN);
}

TEST_F(NetRecords, ResultAndPayloadFilesRoundTrip) {
  root_.make("ordwynuser/querycache/x");
  Rec unit = Rec(32).text(0, "unit-1");
  NetRequestData d = {21, 60, 0, 32, Crc32(unit.data(), 32), (void*)unit.data()};
  ASSERT_EQ(NetRequestDataSave("/ordwynuser/querycache/d.dat", &d), 0);
  NetRequestData db = {};
  ASSERT_EQ(NetRequestDataLoad("/ordwynuser/querycache/d.dat", &db), 0);
  EXPECT_EQ(NetRequestEqual(&db, &d), 0);
  // The record itself is a local, so only the data that the load allocated is given back.
  NetPoolFree(db.data);

  NetResult* r = nullptr;
  std::string rows(576 * 2, 'r');
  ASSERT_EQ(NetResultCreate(&r, &d, 1, 1800000000, NET_CLASS_ROWS, 576, 2, rows.data(), 1), 0);
  ASSERT_EQ(NetResultSave("/ordwynuser/querycache/r.dat", r), 0);
  NetResult back = {};
  ASSERT_EQ(NetResultLoad("/ordwynuser/querycache/r.dat", &back), 0);
  EXPECT_EQ(back.time, 1800000000);
  EXPECT_EQ(back.rowsCrc, r->rowsCrc);
  EXPECT_EQ(memcmp(back.rows, rows.data(), rows.size()), 0);
  // Here too the load filled a local: its rows and its request data are separate blocks and are
  // freed one by one, while the created result is freed whole.
  NetPoolFree(back.rows);
  NetPoolFree(back.request.data);
  NetResultFree(r, 1, 1);
  EXPECT_EQ(NetResultLoad("/ordwynuser/querycache/none.dat", &back), NET_FILE_OPEN);
  EXPECT_EQ(FailAlloc::live, 0);
}

}  // namespace
