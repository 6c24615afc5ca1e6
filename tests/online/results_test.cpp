// The result-set reader, the reply parsers, the clock and time texts, small record files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audits/aud_records.h"
#include "core/clock.h"
#include "core/fs.h"
#include "online/net_results.h"
#include "support/testroot.h"

namespace {

// One reply text with the row and field counts that opening it must give.
struct SetCase {
  const char* text;
  int rows, fields;
  std::vector<std::string> read;  // the fields read in order, one past the end included
};

TEST(ResultSet, CountsAndFieldsTable) {
  const SetCase cases[] = {
      {"a\tb\n\n", 1, 2, {"a", "b", ""}},
      {"a\tb\nc\td\n\n", 2, 2, {"a", "b", "c", "d", ""}},
      {"", 0, 0, {""}},
      {"\n\n", 0, 0, {""}},
      {"a\tb\nc\td", 2, 2, {"a", "b", "c", "d", ""}},  // no empty line: read to the end
      {"x", 1, 1, {"x", ""}},
      {"a\t\tc\n\n", 1, 3, {"a", "", "c", ""}},
      {"a\tb\n\nstray", 1, 2, {"a", "b", ""}},          // nothing past the empty line
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh writable copy for each case. The extra zero bytes mean that a read beyond the last
    // field meets terminators and not the end of the buffer.
    std::string buf = std::string(c.text) + std::string(4, '\0');
    ResultSet rs;
    ResultSetOpen(&rs, buf.data());
    EXPECT_EQ(rs.rows, c.rows);
    EXPECT_EQ(rs.fields, c.fields);
    // Reading runs on from one row into the next without a step between them, so two rows of two
    // fields come out as a, b, c, d.
    for (const std::string& want : c.read) EXPECT_EQ(ResultSetNextText(&rs, buf.data()), want);
    EXPECT_STREQ(ResultSetNextText(&rs, buf.data()), "");  // and stays empty
  }
}

// Each getter uses up one whole field whatever type it returns, so the calls must follow the order
// of the text.
TEST(ResultSet, TypedGetters) {
  char text[] = "42\t-7\t2.5\tZed\t4000000000\n\n";
  ResultSet rs;
  ResultSetOpen(&rs, text);
  EXPECT_EQ(ResultSetNextInt(&rs, text), 42);
  EXPECT_EQ(ResultSetNextLong(&rs, text), -7);
  EXPECT_FLOAT_EQ(ResultSetNextFloat(&rs, text), 2.5f);
  // Only the first letter of Zed is returned, but the whole field is consumed; the skip then
  // passes over 4000000000 and leaves nothing for the last read.
  EXPECT_EQ(ResultSetNextChar(&rs, text), 'Z');
  ResultSetSkip(&rs, text);
  EXPECT_EQ(ResultSetNextInt(&rs, text), 0);  // past the end
}

TEST(ResultSet, FieldTextStopsAtItsSize) {
  // Filled to the last byte with no terminator, as a fixed-size record field may be, so the copy
  // must stop at the given size.
  char full[32];
  memset(full, 'q', sizeof full);
  char out[64];
  EXPECT_EQ(NetFieldText(full, sizeof full, out, sizeof out), 32);
  EXPECT_EQ(strlen(out), 32u);
  // With 8 bytes of room, 7 characters and the terminator fit. The return value is the length
  // written, not the length of the source.
  EXPECT_EQ(NetFieldText(full, sizeof full, out, 8), 7);
  EXPECT_STREQ(out, "qqqqqqq");
}

// Every field names its own row and position, for example L1f7, so a value stored in the wrong
// slot shows at once. The second parameter makes rows with a wrong number of fields.
std::string LocationRow(int n, int fields = NET_LOCATION_FIELDS) {
  std::string row;
  for (int f = 0; f < fields; ++f) row += (f ? "\t" : "") + std::string("L") + std::to_string(n) + "f" + std::to_string(f);
  return row + "\n";
}

TEST(Locations, ParsedIntoRecordsCappedAndRejected) {
  // The table has to be allocated before a reply is parsed, and is freed at the end of the test.
  NetAllocLocationList();
  std::string reply = LocationRow(0) + LocationRow(1) + "\n";
  ASSERT_EQ(NetParseGetLocations(reply.data()), 0);
  int count = 0;
  const uint8_t* list = NetLocationList(&count);
  ASSERT_EQ(count, 2);
  // The second record, which also proves the distance between records.
  const char* rec = reinterpret_cast<const char*>(list + NET_LOCATION_SIZE);
  EXPECT_STREQ(rec, "L1f0");
  // Fields 0 to 7 lie in 32-byte slots under their own numbers. Slot 8 is left out, so from field
  // 8 on the slot number is one higher than the field number.
  EXPECT_STREQ(rec + 7 * 32, "L1f7");
  EXPECT_STREQ(rec + 8 * 32, "");      // the slot this reply leaves empty
  EXPECT_STREQ(rec + 9 * 32, "L1f8");
  // By that shift field 11 starts at 12 * 32 = 384. It has 256 bytes, so field 12 starts at 640,
  // and field 16 follows four 32-byte slots later at 768.
  EXPECT_STREQ(rec + 384, "L1f11");    // the long text
  EXPECT_STREQ(rec + 640, "L1f12");
  EXPECT_STREQ(rec + 768, "L1f16");

  testing::internal::CaptureStdout();
  // Sixteen fields is too few. The row is refused before the table is touched, which the unchanged
  // count of 2 confirms.
  std::string bad = LocationRow(5, 16) + "\n";
  EXPECT_EQ(NetParseGetLocations(bad.data()), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "GetLocations procedure returned an unexpected number of fields."),
            std::string::npos);
  NetLocationList(&count);
  EXPECT_EQ(count, 2);  // the table as it was

  std::string many;
  // Three rows more than the table holds: the surplus is dropped and the parse still succeeds.
  for (int i = 0; i < NET_LOCATIONS_MAX + 3; ++i) many += LocationRow(i);
  many += "\n";
  ASSERT_EQ(NetParseGetLocations(many.data()), 0);
  NetLocationList(&count);
  EXPECT_EQ(count, NET_LOCATIONS_MAX);
  EXPECT_EQ(NetParseGetLocations(nullptr), -1);
  NetFreeLocationList();
  EXPECT_EQ(NetLocationList(&count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(OperatorInfo, NameIsThirdThenSecondField) {
  // A writable array, since the parser takes a non-const pointer. Ten fields are needed; the
  // nine-field reply below is refused.
  char reply[] = "op7\tSmith\tJane\ta\tb\tc\td\te\tf\tskip\n\n";
  // Success is 1 here, unlike the 0 of the locations parser.
  ASSERT_EQ(NetParseGetOperatorById(reply), 1);
  const char* rec = reinterpret_cast<const char*>(NetOperatorInfo());
  EXPECT_STREQ(rec, "op7");
  // Slots are 24 bytes wide. Two name fields become one slot, so the later fields move down by
  // one: field 3, a, is in slot 2 and field 8, f, in slot 7.
  EXPECT_STREQ(rec + 24, "Jane Smith");
  EXPECT_STREQ(rec + 2 * 24, "a");
  EXPECT_STREQ(rec + 7 * 24, "f");
  testing::internal::CaptureStdout();
  char nine[] = "1\t2\t3\t4\t5\t6\t7\t8\t9\n\n";
  EXPECT_EQ(NetParseGetOperatorById(nine), -1);
  char empty[] = "";
  EXPECT_EQ(NetParseGetOperatorById(empty), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ProcessGetOperatorById"), std::string::npos);
  EXPECT_EQ(NetParseGetOperatorById(nullptr), -1);
  // Empties the operator info, which the refused replies above do not do for the test.
  PrtsInfoInit();
  EXPECT_EQ(NetOperatorInfo()[0], 0);
}

// The wall clock of ClockTest in microseconds. It is shared by its tests, so one that depends on
// the time sets it first.
int64_t gWallUs = 1800000000LL * 1000000;
int FixedWall(int64_t* us) {
  *us = gWallUs;
  return 0;
}

// Runs each test on a fixed wall clock under a test root, with the log of clock settings emptied
// before and after.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SysClockSetTimeReset();
    SysClockSetSource(FixedWall);
  }
  void TearDown() override {
    SysClockSetSource(nullptr);
    SysClockSetTimeReset();
  }
  qtest::TempRoot root_;
};

TEST_F(ClockTest, SetClockGoesThroughTheSeamAndRefusesBadDates) {
  // Covers leap years (29 February exists in 2028 but not in 2027), months 0 and 13, hour 24, 31
  // April and a year before 1970.
  struct Case {
    int y, mo, d, h, mi, s;
    int want;
  } cases[] = {{2027, 1, 2, 3, 4, 5, 0},   {2028, 2, 29, 0, 0, 0, 0}, {2027, 2, 29, 0, 0, 0, -1},
               {2027, 13, 1, 0, 0, 0, -1}, {2027, 0, 1, 0, 0, 0, -1},  {2027, 1, 1, 24, 0, 0, -1},
               {1969, 12, 31, 0, 0, 0, -1}, {2027, 4, 31, 0, 0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y * 10000 + c.mo * 100 + c.d);
    // Accepted dates earlier in the table have already raised the count, so a refusal is checked
    // against the value just before the call.
    int before = SysClockSetTimeLog().calls;
    EXPECT_EQ(NetSetClock(c.y, c.mo, c.d, c.h, c.mi, c.s), c.want);
    if (c.want == 0) {
      struct tm tm{};
      // struct tm counts years from 1900 and months from 0, so January 2027 is 127 and 0.
      tm.tm_year = c.y - 1900;
      tm.tm_mon = c.mo - 1;
      tm.tm_mday = c.d;
      tm.tm_hour = c.h;
      tm.tm_min = c.mi;
      tm.tm_sec = c.s;
      EXPECT_EQ(SysClockSetTimeLog().lastUs, SysTimeMake(&tm) * 1000000);
      EXPECT_EQ(SysClockSetTimeLog().machine, 0);  // never the machine's clock from a test root
    } else {
      EXPECT_EQ(SysClockSetTimeLog().calls, before);  // the clock untouched
    }
  }
}

TEST_F(ClockTest, TimeTexts) {
  // Zero stands for no time at all and is not shown as 1970.
  NetFormatTime(0);
  EXPECT_STREQ(NetTimeText(), "Never");
  gWallUs = 1800000000LL * 1000000;  // 2027-01-15 08:00:00 UTC
  NetStampNowUtc();
  EXPECT_STREQ(NetTimeText(), "2027-01-15 08:00:00");
  NetStampGameStart();
  EXPECT_STREQ(NetGameStartText(), "2027-01-15 08:00:00");
  // Clears the game start text too, so a start stamped earlier does not remain after the init.
  PrtsInfoInit();
  EXPECT_STREQ(NetGameStartText(), "");
}

TEST_F(ClockTest, TimeZoneOnlyWithValidOperatorRecord) {
  AudClearOperatorRecord();
  EXPECT_EQ(AudOperatorRecordState(), 0);
  EXPECT_EQ(NetApplyLocationTimeZone(), -1);
  memcpy(AudOperatorRecord(), "op7", 4);
  // The folder must exist before the record can be saved, and the state becomes 1 only once the
  // record is filled and saved.
  ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
  ASSERT_EQ(AudSaveOperatorRecord(), 0);
  ASSERT_EQ(AudOperatorRecordState(), 1);
  int32_t offset = -8, dst = 1;
  // Gives every zone in the table with this offset and daylight setting a file holding just the
  // TZif signature, so whichever matching row is chosen has its zone file under the test root.
  for (int i = 0; i < SYS_TIME_ZONE_COUNT; ++i) {
    const SysTimeZoneRow& row = SysTimeZoneTable()[i];
    if (row.offset == offset && row.dst == dst)
      root_.write(std::string("usr/share/zoneinfo/") + row.zone, "TZif");
  }
  // Written only so that the etc folder exists in the test root.
  root_.write("etc/.keep", "");
  memcpy(AudUnitRecord() + AUD_UNIT_LOCATION_OFFSET + NET_LOC_TZ_OFFSET, &offset, 4);
  memcpy(AudUnitRecord() + AUD_UNIT_LOCATION_OFFSET + NET_LOC_TZ_DST, &dst, 4);
  EXPECT_EQ(NetApplyLocationTimeZone(), 0);
  EXPECT_STREQ(SysTimeZoneText(), "GMT-8");
  AudClearOperatorRecord();
  // TZ belongs to the whole process; it is removed and read again so that later tests do not run
  // in this zone.
  unsetenv("TZ");
  tzset();
}

TEST(SmallFiles, RoundTripAndErrors) {
  qtest::TempRoot root;
  const int32_t data[3] = {5, 6, 7};
  // Three records of 4 bytes under the number 9, which a reader has to repeat: asking with 8 below
  // is a header error.
  EXPECT_EQ(NetWriteRecordFile("rec", "/", ".dat", 9, 3, data, 4), 1);
  int32_t back[3] = {};
  // Returns the number of records, not of bytes.
  EXPECT_EQ(NetReadRecordFile("rec", "/", ".dat", 9, 4, back, sizeof back), 3);
  EXPECT_EQ(back[2], 7);
  EXPECT_EQ(NetReadRecordFile("rec", "/", ".dat", 8, 4, back, sizeof back), NET_SMALL_HEADER);
  // The file holds 3 * 4 = 12 bytes, but only 8 are offered.
  EXPECT_EQ(NetReadRecordFile("rec", "/", ".dat", 9, 4, back, 8), NET_SMALL_NO_ROOM);
  EXPECT_EQ(NetReadRecordFile("none", "/", ".dat", 9, 4, back, sizeof back), NET_SMALL_OPEN);
  EXPECT_EQ(NetReadRecordFile(std::string(33, 'n').c_str(), "/", ".dat", 9, 4, back, 12),
            NET_SMALL_NAME);
  // A blob shares the header of a record file, so it can be read back as three records of one
  // byte.
  EXPECT_EQ(NetWriteBlobFile("blob", "/", ".b", 1, 3, "xyz"), 1);
  char blob[3];
  EXPECT_EQ(NetReadRecordFile("blob", "/", ".b", 1, 1, blob, 3), 3);
  // A header that promises more than the file holds.
  int32_t big[2] = {1, 2};
  EXPECT_EQ(NetWriteRecordFile("short", "/", ".dat", 4, 2, big, 4), 1);
  int32_t three[3];
  // Two records read as 6 bytes each would need 12, and the buffer has room for them, but the file
  // holds 2 * 4 = 8. That separates this error from the one for missing room.
  EXPECT_EQ(NetReadRecordFile("short", "/", ".dat", 4, 6, three, sizeof three), NET_SMALL_SHORT);
}

TEST(ScaledStat, Kinds) {
  // The second value scales by 1000 (4 gives 4000), kind 1 scales the first by 100 (3 gives 300),
  // and the ratio 1 / 3 scales by 10000.
  NetScaledRecord r{3, 4, 1, 3};
  EXPECT_EQ(NetScaledStat(&r, NET_SCALED_SECOND), 4000);
  EXPECT_EQ(NetScaledStat(&r, NET_SCALED_RATIO), 3333);
  EXPECT_EQ(NetScaledStat(&r, 1), 300);
  NetScaledRecord two{0, 0, 2, 3};
  // 20000 / 3 is 6666.67, so the result is rounded and not cut off.
  EXPECT_EQ(NetScaledStat(&two, NET_SCALED_RATIO), 6667);
  // Both give 0: a zero divisor, and a ratio above one, 5 / 3.
  NetScaledRecord zero{0, 0, 1, 0}, below{0, 0, 5, 3};
  EXPECT_EQ(NetScaledStat(&zero, NET_SCALED_RATIO), 0);
  EXPECT_EQ(NetScaledStat(&below, NET_SCALED_RATIO), 0);
}

}  // namespace
