// Adjustments: the table, reads and writes, region defaults, the managed copy and the reconcile.
#include <cstdio>
#include <filesystem>

#include "aud_fixture.h"

using namespace audtest;

// Drives the adjustment store through whole load, change, save and restart cycles, then through a
// reconcile with rows as a server would send them. Expectations read the current record, the
// default record and the managed slot of an id, together with the block flags `restored` and
// `dirty`. Damaged or outdated files are built with FileImage and written between a load and a
// Restart, so the next load has to cope with them. Time comes from W(): `utc` supplies the stamps,
// and the reconcile compares those stamps with the row times.
class AdjTest : public AudTest {};

struct LimitCase {
  int id;
  int32_t def, min, max;
};

TEST_F(AdjTest, TableHoldsDefaultsAndLimits) {
  AudLoadAllData();
  const LimitCase cases[] = {{1, 1, 1, 255},    {4, 4, 0, 33},      {6, 0, 0, 14},
                             {8, 4, 1, 255},    {10, 2000, 500, 2000}, {23, 40, 0, 100},
                             {24, 10, 1, 1000}, {30, 1, 1, 10},     {32, 48, 0, 48},
                             {34, 1000, 10, 2000}, {36, 24, 1, 500}, {37, 0, 0, 1}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(AdjGet(c.id), c.def);
    const AdjEntry* r = AdjGetRecord(c.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, c.id);
    EXPECT_EQ(r->min, c.min);
    EXPECT_EQ(r->max, c.max);
    EXPECT_EQ(AdjGetDefaultRecord(c.id)->value, c.def);
  }
  // Valid ids run from 1 to 37, so 0 and 38 are the nearest misses on either side. Reads and
  // writes both answer -1 for them, and record lookups answer null.
  for (int id : {0, 38, -1}) {
    EXPECT_EQ(AdjGet(id), -1);
    EXPECT_EQ(AdjGetRecord(id), nullptr);
    EXPECT_EQ(AdjSet(id, 1, 1), -1);
    EXPECT_EQ(AdjSetDefault(id, 1, 0), -1);
    EXPECT_EQ(AdjResetToDefault(id), -1);
  }
  // Compares pointers, not contents: the index row has to refer to the same records that the
  // getters return.
  EXPECT_EQ(AdjIndexRow(15)->current, AdjGetRecord(15));
  EXPECT_EQ(AdjIndexRow(15)->defaults, AdjGetDefaultRecord(15));
  EXPECT_STREQ(AdjIndexRow(15)->name, "GAME_VOLUME");
  EXPECT_EQ(AdjIndexRow(20)->classBits, (uint32_t)ADJ_CLASS_LOCAL_ONLY);
  EXPECT_EQ(AdjIndexRow(21)->classBits, (uint32_t)ADJ_CLASS_NEW_DEFAULT);
}

// The id is valid, so the answer is 0 and not the -1 of an unknown id. The default of 2000 appears
// only after AudLoadAllData.
TEST_F(AdjTest, ReadsZeroUntilLoaded) { EXPECT_EQ(AdjGet(10), 0); }

// Stamp 0 marks values that came from defaults and not from a change. The load clears `restored`
// on the adjust block at its end, which is why the AdjSet further down is stamped with the clock.
TEST_F(AdjTest, FreshCabinetStampsZeroAndKeepsManagedEqual) {
  AudLoadAllData();
  for (int id = 1; id <= ADJ_COUNT; id++) {
    EXPECT_EQ(AdjGetRecord(id)->stamp, 0) << id;
    EXPECT_EQ(AdjGetManagedSlot(id)->value, AdjGet(id)) << id;
  }
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->restored, 0);  // cleared at the end of the load
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUSTMAN)->restored, 1);
  // From now on changes carry the time.
  ASSERT_EQ(AdjSet(10, 5000, 1), 0);  // the limits are the caller's business
  // 5000 is above this id's maximum of 2000 and is stored as given. The third argument 1 saves
  // within the call, so both blocks are already clean and the value outlives the restart.
  EXPECT_EQ(AdjGet(10), 5000);
  EXPECT_EQ(AdjGetRecord(10)->stamp, (int32_t)W().utc);
  EXPECT_EQ(AdjGetManagedSlot(10)->value, 5000);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUSTMAN)->dirty, 0);
  Restart();
  EXPECT_EQ(AdjGet(10), 5000);
  EXPECT_EQ(AdjGetRecord(10)->stamp, (int32_t)W().utc);
}

TEST_F(AdjTest, RegionListSetsDefaults) {
  // The -1 row ends the list. The unknown id 99 sits before id 8 on purpose: 8 must still become
  // 2, so a bad row is passed over and does not stop the list.
  static const LocAdjDefault region[] = {{15, 20}, {99, 1}, {8, 2}, {-1, 0}};
  W().region = region;
  AudLoadAllData();
  EXPECT_EQ(AdjGet(15), 20);
  EXPECT_EQ(AdjGet(8), 2);
  EXPECT_EQ(AdjGetDefaultRecord(15)->value, 20);
  EXPECT_EQ(AdjRegionDefault(15), 20);
  EXPECT_EQ(AdjRegionDefault(16), -1);
  EXPECT_EQ(AdjApplyRegionValues(), -1);  // id 99 is not in the table
  W().region = nullptr;
  EXPECT_EQ(AdjApplyRegionValues(), -1);
}

TEST_F(AdjTest, NewDefaultTableKeepsOperatorValuesExceptClassZeroBit) {
  AudLoadAllData();
  AdjSet(15, 99, 1);  // game volume: kept from the managed copy
  AdjSet(8, 7, 1);    // start cost: takes the new default
  AdjSet(21, 9, 1);   // update hour: takes the new default
  // The old program's default table carried an older version word.
  std::string def = Read("adjustdef.000").substr(32, 740);
  // All three copies are replaced, since one left with the current version could still be loaded
  // and hide the case.
  for (const char* n : {"adjustdef.000", "adjustdef.001", "adjustdef.002"})
    Write(n, FileImage(0, def, 0x101));
  Restart();
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUSTDEF)->olderFile, 1);
  EXPECT_EQ(AdjGet(15), 99);
  EXPECT_EQ(AdjGet(8), 4);
  EXPECT_EQ(AdjGet(21), 4);
  EXPECT_EQ(AdjGetManagedSlot(15)->value, 99);
}

TEST_F(AdjTest, ManagedFileWithOldEntryVersionIsStillUsed) {
  AudLoadAllData();
  AdjSet(16, 55, 1);
  // The managed block holds 760 bytes, which is 20 more than the 740 of the default table.
  std::string man = Read("adjustman.000").substr(32, 760);
  for (const char* n : {"adjustman.000", "adjustman.001", "adjustman.002"})
    Write(n, FileImage(0, man, 0x101));
  // A new default table forces the rebuild from the managed copy.
  std::string def = Read("adjustdef.000").substr(32, 740);
  for (const char* n : {"adjustdef.000", "adjustdef.001", "adjustdef.002"})
    Write(n, FileImage(0, def, 0x100));
  EXPECT_EQ(Restart(), 0);
  // 55 can only have come from the managed copy, as the default of id 16 is 16. The old entry
  // version is logged but does not discard the data.
  EXPECT_EQ(AdjGet(16), 55);
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find("unsupported AdjEntry version 1"), std::string::npos);
}

// Fails the close of every read of a chosen file, the rest as POSIX does.
static std::string gFailCloseOf;
static void* gLastOpened;
static void* OpenReadTrack(const char* path) {
  void* f = AudPosixIo()->openRead(path);
  // The empty check matters because strstr finds an empty string in every path, which would mark
  // each opened file.
  if (f && !gFailCloseOf.empty() && strstr(path, gFailCloseOf.c_str())) gLastOpened = f;
  return f;
}
static int CloseMaybeFail(void* f) {
  // The file is really closed before the failure is reported, so no handle leaks. Clearing
  // gLastOpened limits the failure to one close, even if a later open gets the same pointer value.
  int r = AudPosixIo()->close(f);
  if (f == gLastOpened) {
    gLastOpened = nullptr;
    return -1;
  }
  return r;
}

TEST_F(AdjTest, FailingCloseOfManagedHeaderFallsBack) {
  AudLoadAllData();
  AdjSet(17, 2, 1);
  AudGameRecords();
  AudAddGameRecord(30);
  // Starts from a copy of the POSIX table, so only open and close differ. The copy is local to
  // this test, so AudSetIo(nullptr) has to drop the pointer to it before the test returns.
  AudIo io = *AudPosixIo();
  io.openRead = OpenReadTrack;
  io.close = CloseMaybeFail;
  gFailCloseOf = "adjustman.000";
  AudSetIo(&io);
  AudResetState();
  AudInit();
  EXPECT_EQ(AudLoadAllData(), Q7_ERR_READ);
  AudSetIo(nullptr);
  gFailCloseOf.clear();
  // The load went on: the managed copy follows the current values, the ring is back.
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUSTMAN)->restored, 1);
  EXPECT_EQ(AdjGetManagedSlot(17)->value, 2);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->restored, 0);
  EXPECT_EQ(AudGameRecords()[0].tickets, 30);
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find("error reading header from file adjustman"), std::string::npos);
  EXPECT_NE(log.find("setting managed adjustments to current Adj values"), std::string::npos);
}

TEST_F(AdjTest, ResetToDefaultsEndsRestoredStateOnceSaved) {
  AudLoadAllData();
  AdjSet(15, 99, 1);
  // The reset's save succeeds here, so `restored` is already 0 and the next AdjSet gets a real
  // stamp. The clock moves by 100 in between to tell the reset time from the time of that change.
  AudReset(3);
  EXPECT_EQ(AdjGet(15), 32);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->restored, 0);
  W().utc += 100;
  AdjSet(15, 50, 0);
  EXPECT_EQ(AdjGetRecord(15)->stamp, (int32_t)W().utc);  // not 0: wins against older server rows
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_ADJUST], (int32_t)(W().utc - 100));
}

TEST_F(AdjTest, ResetWhoseSaveFailedStaysRestoredUntilAGoodSave) {
  AudLoadAllData();
  // Without its folder the save inside AudReset fails, which leaves the block both `restored` and
  // `dirty`. While `restored` stands, AdjSet stamps 0. Once the folder is back, a round started by
  // AudLoop and finished by AudSaveWait clears the flag, and the next change is stamped.
  std::filesystem::remove_all(Dir());
  AudReset(3);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->restored, 1);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 1);
  AdjSet(15, 50, 0);
  EXPECT_EQ(AdjGetRecord(15)->stamp, 0);  // the defaults are not on disk yet
  std::filesystem::create_directories(Dir());
  // Moves the millisecond clock on so that the loop step takes up the pending save.
  W().clockMs += 1000;
  EXPECT_EQ(AudLoop(), 0);
  EXPECT_EQ(AudSaveWait(), 0);  // the step hands the block over; the round is waited for here
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->restored, 0);
  W().utc += 10;
  AdjSet(15, 51, 0);
  EXPECT_EQ(AdjGetRecord(15)->stamp, (int32_t)W().utc);
}

TEST_F(AdjTest, ResetOneAndSetDefault) {
  AudLoadAllData();
  AdjSet(15, 99, 0);
  int32_t stamp = AdjGetRecord(15)->stamp;
  // Without this step a wrongly renewed stamp would equal the old one and go unnoticed.
  W().utc += 5;
  EXPECT_EQ(AdjResetToDefault(15), 0);
  EXPECT_EQ(AdjGet(15), 32);
  EXPECT_EQ(AdjGetRecord(15)->stamp, stamp);  // no stamp
  EXPECT_EQ(AdjSetDefault(15, 40, 1), 0);
  EXPECT_EQ(AdjGetDefaultRecord(15)->value, 40);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUSTDEF)->dirty, 0);
}

TEST_F(AdjTest, RecordIdsFromFilesNeverIndexOutsideTheManagedSlots) {
  AudLoadAllData();
  // The managed slot is chosen by the id inside the record, not by the id passed to AdjSet. With
  // 99 there, the current value becomes 3 while slot 15 keeps its 32.
  AdjGetRecord(15)->id = 99;
  EXPECT_EQ(AdjSet(15, 3, 0), 0);
  EXPECT_EQ(AdjGet(15), 3);
  EXPECT_EQ(AdjGetManagedSlot(15)->value, 32);
}

// ---- reconcile ----

static std::vector<uint8_t> Rows(std::initializer_list<AdjSyncRecord> rows) {
  std::vector<uint8_t> out(rows.size() * ADJ_SYNC_RECORD_SIZE);
  size_t i = 0;
  // Packs the records back to back, 104 bytes each, the form that AdjReconcileWithServer and
  // AdjFindServerRow take.
  for (const AdjSyncRecord& r : rows) AdjSyncRecordPack(&r, out.data() + ADJ_SYNC_RECORD_SIZE * i++);
  return out;
}

static AdjSyncRecord Row(int id, int value, const char* time) {
  AdjSyncRecord r = {};
  snprintf(r.unitId, sizeof r.unitId, "server");
  r.id = id;
  r.value = value;
  snprintf(r.timeText, sizeof r.timeText, "%s", time);
  return r;
}

// Ids of the records sent to the server, in the order of sending. Reconcile clears the list first,
// so after it these belong to that call alone.
static std::vector<int> SentIds() {
  std::vector<int> ids;
  for (auto& rec : W().setAdjustment) {
    AdjSyncRecord r;
    AdjSyncRecordUnpack(rec.data(), &r);
    ids.push_back(r.id);
  }
  return ids;
}

// Puts every adjustment at one known stamp, so that a row's time text alone decides whether it is
// older, equal or newer. Tests name only the rows that deviate; Reconcile fills in matching rows
// for the other ids.
class ReconcileTest : public AudTest {
 protected:
  void SetUp() override {
    AudTest::SetUp();
    AudLoadAllData();
    // Nine bytes: the eight characters and the terminating zero.
    memcpy(AudUnitRecord(), "17-QUENZ", 9);
    W().utc = 1767225600;  // 2026-01-01 00:00:00
    // Writes each value back over itself just to replace the zero stamp of a fresh load. The third
    // argument 0 leaves the save for later, so a test that checks for a clean block has to save
    // first.
    for (int id = 1; id <= ADJ_COUNT; id++) AdjSet(id, AdjGet(id), 0);  // all stamped now
  }
  // Reconciles with rows for every id (equal time and value) except the given ones.
  void Reconcile(std::initializer_list<AdjSyncRecord> special) {
    std::vector<AdjSyncRecord> rows;
    for (int id = 1; id <= ADJ_COUNT; id++) {
      bool skip = false;
      // A negative id means the server has no row for it: Row(-19, ...) drops id 19 from the
      // matching rows and, not being positive, is not added below either.
      for (const AdjSyncRecord& s : special) skip |= s.id == id || s.id == -id;
      if (!skip) rows.push_back(Row(id, AdjGet(id), "2026-01-01 00:00:00"));
    }
    for (const AdjSyncRecord& s : special)
      if (s.id > 0) rows.push_back(s);
    std::vector<uint8_t> packed(rows.size() * ADJ_SYNC_RECORD_SIZE);
    for (size_t i = 0; i < rows.size(); i++) AdjSyncRecordPack(&rows[i], &packed[i * 104]);
    W().setAdjustment.clear();
    W().syncQueries.clear();
    ASSERT_EQ(AdjReconcileWithServer(packed.data(), (int)rows.size()), 0);
    ASSERT_EQ(W().syncQueries.size(), 1u);
    ASSERT_EQ(W().syncQueries[0].size(), 37u * 104u);
  }
};

TEST_F(ReconcileTest, InSyncSendsNothingAndSavesNothing) {
  // Clears what SetUp left unsaved, so that a dirty block afterwards could only come from the
  // reconcile.
  AudSaveAll();
  Reconcile({});
  EXPECT_TRUE(W().setAdjustment.empty());
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 0);
}

TEST_F(ReconcileTest, OlderServerRowLosesAndTheLocalRecordIsSent) {
  AdjSet(15, 77, 0);
  // One hour before the local stamp, so the local 77 stands and goes out under this unit's id.
  Reconcile({Row(15, 10, "2025-12-31 23:00:00")});
  EXPECT_EQ(AdjGet(15), 77);
  ASSERT_EQ(SentIds(), std::vector<int>{15});
  AdjSyncRecord sent;
  AdjSyncRecordUnpack(W().setAdjustment[0].data(), &sent);
  EXPECT_STREQ(sent.unitId, "17-QUENZ");
  EXPECT_EQ(sent.value, 77);
  EXPECT_STREQ(sent.timeText, "2026-01-01 00:00:00");
}

TEST_F(ReconcileTest, NewerServerRowWinsWithItsTimeAndIsSaved) {
  Reconcile({Row(15, 60, "2026-01-02 00:00:00")});
  EXPECT_EQ(AdjGet(15), 60);
  // The stamp is the row's own time, one day (86400 s) past the local clock, not the moment of the
  // reconcile.
  EXPECT_EQ(AdjGetRecord(15)->stamp, 1767225600 + 86400);
  EXPECT_EQ(AdjGetManagedSlot(15)->value, 60);
  EXPECT_TRUE(W().setAdjustment.empty());
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 0);
  Restart();
  EXPECT_EQ(AdjGet(15), 60);
}

TEST_F(ReconcileTest, ServerValuesAreClampedToTheLimits) {
  Reconcile({Row(10, 9999, "2026-01-02 00:00:00"), Row(23, -5, "2026-01-02 00:00:00")});
  EXPECT_EQ(AdjGet(10), 2000);
  EXPECT_EQ(AdjGet(23), 0);
}

TEST_F(ReconcileTest, LocalOnlyAdjustmentIsNeverTakenNorSent) {
  Reconcile({Row(20, 1, "2027-01-01 00:00:00")});
  EXPECT_EQ(AdjGet(20), 0);
  EXPECT_TRUE(W().setAdjustment.empty());
  AdjSyncRecord rec;
  // Ids start at 1, so id 20 is at index 19. Value and time are the server's, but the unit id is
  // this cabinet's and not the "server" that Row wrote.
  AdjSyncRecordUnpack(&W().syncQueries[0][19 * 104], &rec);  // record of id 20 carries the server's
  EXPECT_EQ(rec.value, 1);
  EXPECT_STREQ(rec.timeText, "2027-01-01 00:00:00");
  EXPECT_STREQ(rec.unitId, "17-QUENZ");
}

TEST_F(ReconcileTest, IdsTheServerLacksAreSentEvenLocalOnlyOnes) {
  Reconcile({Row(-19, 0, ""), Row(-20, 0, ""), Row(-5, 0, "")});
  // The ids come out ascending although the rows were given as 19, 20, 5: the reconcile goes by
  // id, not by row order.
  EXPECT_EQ(SentIds(), (std::vector<int>{5, 19, 20}));
}

TEST_F(ReconcileTest, EqualTimeDifferentValueSendsLocal) {
  // On a tie in time the local value wins: 16 stays, and is sent to replace the server's 3.
  Reconcile({Row(16, 3, "2026-01-01 00:00:00")});
  EXPECT_EQ(AdjGet(16), 16);
  EXPECT_EQ(SentIds(), std::vector<int>{16});
}

TEST_F(ReconcileTest, RestoredStampsLoseToAnyLaterServerRow) {
  // Stamp 0 is the start of 1970, so even a row from 2001 counts as newer.
  AdjGetRecord(15)->stamp = 0;
  Reconcile({Row(15, 5, "2001-01-01 00:00:00")});
  EXPECT_EQ(AdjGet(15), 5);
}

TEST_F(ReconcileTest, WithoutRowsEverythingIsSent) {
  W().setAdjustment.clear();
  ASSERT_EQ(AdjReconcileWithServer(nullptr, 0), 0);
  EXPECT_EQ(W().setAdjustment.size(), 37u);
  EXPECT_EQ(AdjFindServerRow(nullptr, 0, 1), nullptr);
  std::vector<uint8_t> rows = Rows({Row(3, 1, ""), Row(3, 2, "")});
  const uint8_t* r = AdjFindServerRow(rows.data(), 2, 3);
  ASSERT_NE(r, nullptr);
  // With two rows for id 3 the first one is returned, as a pointer into the packed rows and not a
  // copy.
  EXPECT_EQ(r, rows.data());
}

TEST_F(AdjTest, ManagedFilesOfOtherLengthsNeverOverrunTheBuffer) {
  AudLoadAllData();
  AdjSet(17, 2, 1);
  // .000 announces no data, .002 a whole table: the header says there is nothing to take.
  Write("adjustman.000", FileImage(0, "", 0x201));
  Write("adjustman.001", FileImage(0, std::string(5000, 'z'), 0x201));
  // The length of 0 in .000 is final: the load reports a read error and does not go on to .001.
  // The managed slot is then filled from the current values, hence the 2.
  EXPECT_EQ(Restart(), Q7_ERR_READ);
  EXPECT_EQ(AdjGetManagedSlot(17)->value, 2);
  // .000 is short, .001 long: read with the first header's length, .001 fails its CRC.
  Write("adjustman.000", FileImage(0, std::string(40, '\0'), 0x201));
  EXPECT_EQ(Restart(), 0);
  EXPECT_EQ(AdjGet(17), 2);
}

TEST_F(AdjTest, NamedLoadWithoutLengthTakesTheFirstHeader) {
  std::string data(60, 'd');
  Write("thing.000", FileImage(0, "", 0));
  Write("thing.001", FileImage(0, data, 0));
  char buf[60] = {};
  // Length 0 asks the loader to take the size from the first readable header. That header
  // announces 0 bytes, so the load fails although .001 holds 60.
  EXPECT_EQ(AudLoadNamedFile("thing", buf, 0, nullptr, nullptr), Q7_ERR_READ);
  Write("thing.000", "garbage");
  EXPECT_EQ(AudLoadNamedFile("thing", buf, 0, nullptr, nullptr), 0);  // .000 has no header
  EXPECT_EQ(buf[59], 'd');
}

TEST_F(AdjTest, ManagedHeaderAnnouncingHugeDataFallsBack) {
  AudLoadAllData();
  AdjSet(17, 2, 1);
  std::string image = FileImage(0, std::string(40, '\0'), 0x201);
  // Bytes 16 to 19 hold the data length, low byte first. They become 0x7fffffff, or 2147483647
  // bytes, over only 40 bytes of real data, so the buffer allocation fails. The load still returns
  // 0, and the managed slot follows the current value.
  image[16] = image[17] = image[18] = '\xff';
  image[19] = '\x7f';
  Write("adjustman.000", image);
  EXPECT_EQ(Restart(), 0);
  EXPECT_EQ(AdjGetManagedSlot(17)->value, 2);
  std::string log = root.read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_NE(log.find("error allocating data buffer of size"), std::string::npos);
}
