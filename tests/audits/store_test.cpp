// The audit store: file layout, the corruption table of the loader, versions, intervals, folders.
#include <filesystem>
#include <functional>
#include <zlib.h>

#include "aud_fixture.h"

using namespace audtest;
namespace fs = std::filesystem;

class StoreTest : public AudTest {};

TEST_F(StoreTest, SavedFileIsByteExact) {
  ASSERT_EQ(AudLoadAllData(), Q7_ERR_OPEN);  // fresh cabinet: no managed copy yet
  AudCoinWords()[AUD_COIN_COINS_IN] = 0x01020304;
  AudCoinWords()[AUD_COIN_TICKET_ERROR] = 1;
  ASSERT_EQ(AudSaveBlock(AUD_BLK_COIN), 0);
  std::string f = Read("coin.000");
  ASSERT_EQ(f.size(), 32u + 92u + 8u);
  std::string data = f.substr(32, 92);
  EXPECT_EQ(f.substr(0, 4), "QNAD");
  EXPECT_EQ(Le32(f, 4), 2u);   // block index
  EXPECT_EQ(Le32(f, 8), 9u);   // format version
  EXPECT_EQ(Le32(f, 12), 0u);
  EXPECT_EQ(Le32(f, 16), 92u);
  EXPECT_EQ(f.substr(20, 12), std::string(12, '\0'));
  EXPECT_EQ(data.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(Le32(data, 88), 1u);
  EXPECT_EQ(Le32(f, 124), (uint32_t)crc32(0, (const Bytef*)data.data(), 92));
  EXPECT_EQ(Le32(f, 128), AudGetBlock(AUD_BLK_COIN)->fileVersion);
  EXPECT_EQ(f, FileImage(2, data, 0));
  EXPECT_EQ(Read("coin.001"), f);
  EXPECT_EQ(Read("coin.002"), f);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->lastCrc, Le32(f, 124));
  // Beside each copy its spare holds the version before (the zeros the fresh load saved); the
  // folder holds nothing else.
  for (const char* c : {"coin.000", "coin.001", "coin.002"})
    EXPECT_EQ(qtest::ReadFile(File(c) + ".tmp"), FileImage(2, Words({}, 23), 0)) << c;
  for (auto& e : fs::directory_iterator(Dir())) {
    std::string n = e.path().filename().string();
    EXPECT_TRUE(n.ends_with(".aud") || n.ends_with(".aud.tmp")) << n;
  }
}

TEST_F(StoreTest, AdjustmentBlocksCarryTheirVersionWord) {
  AudLoadAllData();
  std::string f = Read("adjustdef.001");
  ASSERT_EQ(f.size(), 32u + 740u + 8u);
  EXPECT_EQ(Le32(f, 4), 0u);
  EXPECT_EQ(Le32(f, 32 + 740 + 4), 0x201u);
  // id 1: value 1, id 1, min 1, max 255
  EXPECT_EQ(Le32(f, 32), 1u);
  EXPECT_EQ(Le32(f, 36), 1u);
  EXPECT_EQ(Le32(f, 44), 255u);
}

// What each copy of "coin" holds before the load.
enum Kind { kGood, kOther, kBadCrc, kBadMagic, kTruncated, kEmpty, kMissing };

struct CorruptCase {
  const char* name;
  Kind copies[4];  // .000, .001, .002, the single file
  int32_t expect;  // credits after the load; 0 = defaults
  bool restored;
};

static std::string CoinFile(Kind k) {
  std::string good = FileImage(2, Words({111}, 23), 0);
  switch (k) {
    case kGood: return good;
    case kOther: return FileImage(2, Words({222}, 23), 0);
    case kBadCrc: {
      std::string s = FileImage(2, Words({777}, 23), 0);
      s[32 + 8] ^= 0x55;  // a data byte no longer matches the stored CRC
      return s;
    }
    case kBadMagic: {
      std::string s = good;
      s[0] = 'X';
      return s;
    }
    case kTruncated: return good.substr(0, 32 + 50);
    case kEmpty: return "";
    default: return "";
  }
}

class CorruptionTest : public AudTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptionTest, LoadsTheFirstGoodCopyElseDefaults) {
  const CorruptCase& c = GetParam();
  const char* names[4] = {"coin.000", "coin.001", "coin.002", "coin"};
  for (int i = 0; i < 4; i++)
    if (c.copies[i] != kMissing) Write(names[i], CoinFile(c.copies[i]));
  W().utc = 1767225600 + 55;
  AudLoadAllData();
  EXPECT_EQ(AudCoinWords()[AUD_COIN_COINS_IN], c.expect);
  // Bytes that failed their CRC never reach the live block.
  for (int w = 1; w < 23; w++) EXPECT_EQ(AudCoinWords()[w], 0) << w;
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->restored, c.restored ? 1 : 0);
  if (c.restored) {
    EXPECT_EQ(AudResetTimes()[AUD_RTIME_CREDITS], 1767225600 + 55);
    EXPECT_EQ(AudResetTimes()[AUD_RTIME_COIN_COUNTERS], 1767225600 + 55);
    EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->loadErrors, 1);
  }
  // Damaged copies are repaired from the good one at once; restored defaults are saved at once.
  std::string expect = FileImage(2, Words({c.expect}, 23), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Read(names[i]), expect) << names[i];
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CorruptionTest,
    ::testing::Values(
        CorruptCase{"AllGood", {kGood, kGood, kGood, kMissing}, 111, false},
        CorruptCase{"BadMagicFirst", {kBadMagic, kGood, kGood, kMissing}, 111, false},
        CorruptCase{"BadCrcFirst", {kBadCrc, kGood, kGood, kMissing}, 111, false},
        CorruptCase{"BadCrcTwo", {kBadCrc, kBadCrc, kGood, kMissing}, 111, false},
        CorruptCase{"BadCrcThree", {kBadCrc, kBadCrc, kBadCrc, kMissing}, 0, true},
        CorruptCase{"BadCrcThreeAndSingle", {kBadCrc, kBadCrc, kBadCrc, kBadCrc}, 0, true},
        CorruptCase{"TruncatedFirst", {kTruncated, kGood, kGood, kMissing}, 111, false},
        CorruptCase{"EmptyFirst", {kEmpty, kGood, kGood, kMissing}, 111, false},
        CorruptCase{"AllEmpty", {kEmpty, kEmpty, kEmpty, kMissing}, 0, true},
        CorruptCase{"CopiesDisagree", {kOther, kGood, kGood, kMissing}, 222, false},
        CorruptCase{"OnlySingleFile", {kMissing, kMissing, kMissing, kGood}, 111, false},
        CorruptCase{"BadCopiesGoodSingle", {kBadCrc, kTruncated, kBadMagic, kGood}, 111, false},
        CorruptCase{"NothingThere", {kMissing, kMissing, kMissing, kMissing}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, LoadNamedFileResults) {
  uint8_t buf[92] = {};
  uint32_t crc = 0, ver = 0;
  EXPECT_EQ(AudLoadNamedFile("coin", buf, sizeof buf, &crc, &ver), Q7_ERR_OPEN);
  Write("coin.000", CoinFile(kBadCrc));
  Write("coin.001", CoinFile(kBadCrc));
  Write("coin.002", CoinFile(kBadCrc));
  Write("coin", CoinFile(kBadCrc));
  EXPECT_EQ(AudLoadNamedFile("coin", buf, sizeof buf, &crc, &ver), -1);
  EXPECT_EQ(buf[0], 0);  // the buffer keeps what it had
  Write("coin", CoinFile(kTruncated));
  EXPECT_EQ(AudLoadNamedFile("coin", buf, sizeof buf, &crc, &ver), Q7_ERR_READ);
  // A header's length is not compared: a file of another length fails its CRC.
  Write("coin.000", FileImage(2, Words({5}, 10), 0));
  Write("coin.001", CoinFile(kGood));
  EXPECT_EQ(AudLoadNamedFile("coin", buf, sizeof buf, &crc, &ver), 0);
  EXPECT_EQ(buf[0], 111);
}

TEST_F(StoreTest, OlderCalibrationVersionIsRejected) {
  std::string floats(24, '\0');
  for (int i = 0; i < 6; i++) {
    float f = 0.5f;
    memcpy(&floats[i * 4], &f, 4);
  }
  for (const char* n : {"calibration.000", "calibration.001", "calibration.002"})
    Write(n, FileImage(9, floats, 0));
  AudLoadAllData();
  AudBlock* b = AudGetBlock(AUD_BLK_CALIBRATION);
  EXPECT_EQ(b->olderFile, 1);
  EXPECT_EQ(b->rejectedVersion, 0u);
  EXPECT_EQ(AudCalibration()[3], -1.0f);
  EXPECT_EQ(AudCalibrationMissing(), -1);
  EXPECT_EQ(Le32(Read("calibration.000"), 32 + 24 + 4), 1u);
  // A newer version is accepted and kept as the file's version.
  for (const char* n : {"calibration.000", "calibration.001", "calibration.002"})
    Write(n, FileImage(9, floats, 7));
  Restart();
  EXPECT_EQ(AudCalibration()[3], 0.5f);
  EXPECT_EQ(AudGetBlock(AUD_BLK_CALIBRATION)->fileVersion, 7u);
  EXPECT_EQ(AudCalibrationMissing(), 0);
}

TEST_F(StoreTest, PerFrameStepHonoursIntervalsAndFrameSaveBits) {
  AudLoadAllData();
  AudSetDirty(AUD_BLK_ADJUST);
  AudSetDirty(AUD_BLK_AUDIT);
  AudSetDirty(AUD_BLK_COIN);
  AudGetBlock(AUD_BLK_ADJUST)->lastSaveMs = W().clockMs;
  AudGetBlock(AUD_BLK_COIN)->lastSaveMs = W().clockMs;
  // The step hands the due blocks over; their rounds are waited for here.
  EXPECT_EQ(AudLoop(), 0);
  EXPECT_EQ(AudSaveWait(), 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 0);    // interval 0: every step
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 1);  // 30 ms not yet passed
  W().clockMs += 29;
  AudLoop();
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 1);
  W().clockMs += 1;
  AudLoop();
  EXPECT_EQ(AudSaveWait(), 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->lastSaveMs, W().clockMs);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 1);  // not frame-saved
  W().clockMs += 100;
  EXPECT_EQ(AudFlushAll(), 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 0);
}

TEST_F(StoreTest, SaveHalfAClockRangeAgoIsDue) {
  AudLoadAllData();
  AudSetDirty(AUD_BLK_ADJUST);
  AudGetBlock(AUD_BLK_ADJUST)->lastSaveMs = W().clockMs - 0x80000000u;
  AudLoop();
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 0);
}

TEST_F(StoreTest, MissingFolderFailsSavesAndKeepsBlocksDirty) {
  AudLoadAllData();
  fs::remove_all(Dir());
  AudSetDirty(AUD_BLK_COIN);
  EXPECT_EQ(AudWriteFile("coin.000", "x", 1, nullptr, 2), Q7_ERR_OPEN);
  EXPECT_EQ(AudSaveBlock(AUD_BLK_COIN), -1);
  EXPECT_EQ(AudLoop(), 0);  // handed over again
  EXPECT_EQ(AudSaveWait(), -1);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 1);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->saveErrors, 2);
  EXPECT_EQ(AudSaveAll(), -1);
}

TEST_F(StoreTest, BlockedBlockRefusesSavesWithoutCountingAnError) {
  AudLoadAllData();
  AudGetBlock(AUD_BLK_AUDIT)->saveBlocked = 1;
  EXPECT_EQ(AudTouch(AUD_BLK_AUDIT), -1);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 1);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->saveErrors, 0);
  EXPECT_EQ(AudRestoreDefaults(12), -1);
  AudSetDirty(99);  // ignored
}

TEST_F(StoreTest, FolderListWritesFirstAndReadsWhereTheFileIs) {
  root.make("aud2/x");
  AudSetDirList("/aud2,/ordwynuser/aud/");
  Write("coin", CoinFile(kGood));  // only the second folder holds the single file
  AudLoadAllData();
  EXPECT_EQ(AudCoinWords()[AUD_COIN_COINS_IN], 111);
  ASSERT_EQ(AudSaveBlock(AUD_BLK_COIN), 0);
  EXPECT_TRUE(fs::exists(root.path() + "/aud2/coin.000.aud"));
  EXPECT_FALSE(fs::exists(File("coin.000")));
}

TEST_F(StoreTest, NamesAreBoundedAndPlain) {
  std::string longName(40, 'a');
  EXPECT_EQ(AudWriteFile(longName.c_str(), "x", 1, nullptr, 0), Q7_ERR_OPEN);
  EXPECT_EQ(AudWriteFile("../escape", "x", 1, nullptr, 0), Q7_ERR_OPEN);
  EXPECT_EQ(AudWriteFile("abcdefghijklmnopqrstuvwxyz0123.000", "x", 1, nullptr, 0), 0);
}

TEST_F(StoreTest, ScoreTablesAndResetTimesHaveTheirDefaults) {
  AudLoadAllData();
  std::string f = Read("hiscores.000");
  EXPECT_EQ(Le32(f, 32), 99999u);
  EXPECT_EQ(Le32(f, 32 + 32), 99u);
  EXPECT_EQ(Le32(f, 32 + 36), 10u);
  EXPECT_EQ(Le32(f, 32 + 400), 99999u);
  EXPECT_EQ(Le32(f, 32 + 40), 0u);
  // rtimes: every block was restored on a fresh cabinet, so the words carry the load time.
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_FULL_RESET], -1);
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_OTHER], (int32_t)W().utc);
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_ADJUST], (int32_t)W().utc);
  // The stamps of the load are saved with it.
  EXPECT_EQ(AudGetBlock(AUD_BLK_RTIMES)->dirty, 0);
  int64_t loaded = W().utc;
  W().utc += 60;
  Restart();
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_ADJUST], (int32_t)loaded);
}

TEST_F(StoreTest, RejectedAndRepairedCopiesAreLoggedWithWhy) {
  Write("coin.000", CoinFile(kBadCrc));
  Write("coin.001", CoinFile(kGood));
  Write("coin.002", CoinFile(kOther));
  Write("GameUnit.000", std::string("QNAD", 4));
  Write("GameUnit.001", FileImage(0, std::string(948, 'u'), 0));
  for (const char* n : {"calibration.000", "calibration.001", "calibration.002"})
    Write(n, FileImage(9, std::string(24, '\0'), 0));
  AudLoadAllData();
  ASSERT_EQ(AudLoadUnitRecord(), 0);
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  for (const char* line : {
           "file coin.000.aud rejected: bad CRC.",
           "copy coin.000.aud bad CRC; rewriting it from the good copy.",
           "copy coin.002.aud holds other data; rewriting it from the good copy.",
           "file GameUnit.000.aud rejected: short.",
           "copy GameUnit.000.aud short; rewriting it from the good copy.",
           "copy GameUnit.002.aud missing; rewriting it from the good copy.",
           "file calibration, version 0x0 older than 0x1, rejected.",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // Copies that are missing on a fresh cabinet are not rejections.
  EXPECT_EQ(log.find("adjust.000.aud rejected"), std::string::npos);
  EXPECT_EQ(Read("coin.002"), CoinFile(kGood));
  // Named files carry the version word of the descriptor their index names ("adjustdef").
  EXPECT_EQ(Read("GameUnit.000"), FileImage(0, std::string(948, 'u'), ADJ_BLOCK_VERSION));
}

static size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(StoreTest, FailingSavesAreLoggedOnceAMinutePerStoreAndRetried) {
  AudLoadAllData();
  // A file where the folder should be: root can write anywhere, but not into a file.
  fs::remove_all(Dir());
  qtest::WriteFile(root.path() + "/ordwynuser/aud", "not a folder");
  auto log = [&] { return root.read("ordwynuser/log/syslog_tz5.txt"); };
  const std::string coinLine = "AudSave: error, coin ";
  AudSetCoinsIn(5);
  std::string first = "AudSave: error, coin not saved: open of " + Dir() +
                      " failed (Not a directory), result -9293; it is retried.";
  EXPECT_EQ(Count(log(), first), 1u) << log();
  for (int s = 1; s < 60; s++) {
    W().clockMs += 1000;
    AudLoop();  // the retry goes on every frame
    EXPECT_EQ(AudSaveWait(), -1);
  }
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->saveErrors, 60);
  EXPECT_EQ(Count(log(), coinLine), 1u);
  AudTouch(AUD_BLK_AUDIT);  // another store has its own series
  EXPECT_EQ(Count(log(), "AudSave: error, audit not saved"), 1u);
  W().clockMs += 1000;  // a minute after the first line
  AudLoop();
  AudSaveWait();
  EXPECT_EQ(Count(log(), coinLine), 2u);
  EXPECT_EQ(Count(log(), "AudSave: error, coin still not saved after 61 tries: open of"), 1u);
  // The folder comes back: the next retry saves, and says so once.
  fs::remove(root.path() + "/ordwynuser/aud");
  fs::create_directories(Dir());
  W().clockMs += 1;
  EXPECT_EQ(AudLoop(), 0);
  EXPECT_EQ(AudSaveWait(), 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 0);
  EXPECT_EQ(Count(log(), "AudSave: coin saved again after 61 failed tries."), 1u);
  EXPECT_EQ(Count(log(), coinLine), 2u);
  Restart();
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 5);
}

static long FailingWrite(void* f, const void* data, size_t n) { return -1; }

TEST_F(StoreTest, InjectedWriteFailureNamesTheStepAndResult) {
  AudLoadAllData();
  AudIo io = *AudPosixIo();
  io.write = FailingWrite;
  AudSetIo(&io);
  EXPECT_EQ(AudSaveBlock(AUD_BLK_AUDITADV), AUD_ERR_SAVE);
  AudSetIo(nullptr);
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_EQ(Count(log, "AudSave: error, auditAdv not saved: write of " + Dir() +
                          "auditAdv.000.aud.tmp failed, result -9294; it is retried."),
            1u)
      << log;
  // The failed spares are removed, so no torn file is left beside the copies.
  for (const char* c : {"auditAdv.000", "auditAdv.001", "auditAdv.002"})
    EXPECT_FALSE(fs::exists(File(c) + ".tmp")) << c;
}

TEST_F(StoreTest, FlushAllSavesEveryDirtyBlockWhateverItsInterval) {
  AudLoadAllData();
  // Blocks that are not frame-saved: the watchdog count and a reset stamp.
  AudCountIoReset();
  AudResetTimes()[AUD_RTIME_FULL_RESET] = 1234;
  AudSetDirty(AUD_BLK_RTIMES);
  AudGetBlock(AUD_BLK_AUDIT)->lastSaveMs = W().clockMs;  // saved a moment ago
  AudGetBlock(AUD_BLK_RTIMES)->lastSaveMs = W().clockMs;
  EXPECT_EQ(AudLoop(), 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 1);
  EXPECT_EQ(AudFlushAll(), 0);
  for (int b = 0; b < AUD_BLOCK_COUNT; b++) EXPECT_EQ(AudGetBlock(b)->dirty, 0) << b;
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_WATCHDOGS), 1);
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_FULL_RESET], 1234);
  // Without the flush the count stays in memory only.
  AudCountIoReset();
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_WATCHDOGS), 1);
}

TEST_F(StoreTest, FlushAllCountsTheBlocksItCouldNotSave) {
  AudLoadAllData();
  fs::remove_all(Dir());
  AudSetDirty(AUD_BLK_AUDIT);
  AudSetDirty(AUD_BLK_RTIMES);
  AudSetDirty(AUD_BLK_PTRAILID);
  EXPECT_EQ(AudFlushAll(), -3);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 1);
  fs::create_directories(Dir());
  EXPECT_EQ(AudFlushAll(), 0);
  // Before the load nothing is written over the stored copies.
  AudResetState();
  AudSetDirty(AUD_BLK_COIN);
  EXPECT_EQ(AudFlushAll(), -1);
}

// Rounds keep each spare and copy open from round to round. A file or folder changed from outside
// between saves must be seen before the next write: one written through a descriptor its name no
// longer holds would be lost, or would put the outside file under a copy's name.
TEST_F(StoreTest, FilesChangedFromOutsideBetweenSavesAreOpenedAfresh) {
  const std::string moved = root.path() + "/ordwynuser/aud.old";
  auto replace = [&](const std::string& path) {
    qtest::WriteFile(path + ".new", std::string(132, 'x'));
    fs::rename(path + ".new", path);
  };
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"spare replaced", [&] { replace(File("coin.001") + ".tmp"); }},
      {"spare removed", [&] { fs::remove(File("coin.001") + ".tmp"); }},
      {"copy replaced", [&] { replace(File("coin.001")); }},
      {"copy removed", [&] { fs::remove(File("coin.001")); }},
      {"folder moved away, a new one made", [&] {
         fs::rename(root.path() + "/ordwynuser/aud", moved);
         fs::create_directories(Dir());
       }},
  };
  // The credits a file holds; -1 when it is not there.
  auto coinsIn = [](const std::string& path) -> int64_t {
    std::string f = qtest::ReadFile(path);
    const size_t at = 32 + 4 * AUD_COIN_COINS_IN;
    return f.size() < at + 4 ? -1 : (int64_t)Le32(f, at);
  };
  uint32_t coins = 0;
  auto save = [&] {
    AudSetCoinsIn(++coins);
    return AudGetBlock(AUD_BLK_COIN)->dirty == 0;
  };
  AudLoadAllData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two saves: both the spare and the copy of every file are open.
    ASSERT_TRUE(save());
    ASSERT_TRUE(save());
    c.change();
    // Two more, each checked: a stale copy descriptor becomes the spare's in the second.
    for (int after = 1; after <= 2; after++) {
      EXPECT_TRUE(save()) << "save " << after << " after the change";
      for (const char* copy : {"coin.000", "coin.001", "coin.002"})
        EXPECT_EQ(coinsIn(File(copy)), coins) << copy << ", save " << after << " after the change";
    }
    if (fs::exists(moved)) {
      EXPECT_EQ(coinsIn(moved + "/coin.000.aud"), coins - 2);  // as it was moved
      fs::remove_all(moved);
    }
    Restart();
    EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), (int32_t)coins);
  }
}

static int OpenDescriptors() {
  int n = 0;
  for (auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().filename() != ".";
  return n;
}

// However many stores are saved, the files kept open stay bounded (two descriptors a file for a
// bounded number of files, and the folder's), the rest are closed after their round, and a reset
// closes them all.
TEST_F(StoreTest, KeptFilesAreBoundedAndClosedAtAReset) {
  const int kBound = 2 * 64 + 1;
  const int before = OpenDescriptors();
  AudLoadAllData();
  const int kStores = 30;  // with the blocks, more files than are kept
  for (int round = 0; round < 3; round++)
    for (int s = 0; s < kStores; s++) {
      std::string name = "store" + std::to_string(s);
      int32_t value = round * 100 + s;
      ASSERT_EQ(AudSaveNamedFile(name.c_str(), &value, sizeof value, nullptr, 0), 0) << name;
      ASSERT_LE(OpenDescriptors() - before, kBound) << name << " round " << round;
    }
  for (int s = 0; s < kStores; s++) {
    int32_t value = -1;
    std::string name = "store" + std::to_string(s);
    ASSERT_EQ(AudLoadNamedFile(name.c_str(), &value, sizeof value, nullptr, nullptr), 0) << name;
    EXPECT_EQ(value, 200 + s) << name;
  }
  AudResetState();
  EXPECT_EQ(OpenDescriptors(), before);
}
