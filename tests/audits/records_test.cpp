// Unit and operator records.
#include "aud_fixture.h"

using namespace audtest;

// Builds unit and operator records in memory and as file images, then checks which copy a load
// takes, what it clears when copies are missing or unreadable, and which files it writes back.
class RecordsTest : public AudTest {
 protected:
  // The nine bytes copied include the terminator, so the name reads as a C string although the
  // fill follows it directly.
  static std::string Unit(char fill) {
    std::string s(AUD_UNIT_RECORD_SIZE, fill);
    memcpy(&s[0], "17-QUENZ\0", 9);
    return s;
  }
  // Flips one bit of record byte 100, past the 32-byte header. The length stays right, so the file
  // reads fully and only the check of its contents can reject it.
  static std::string Corrupt(std::string image) {
    image[32 + 100] ^= 1;
    return image;
  }
};

TEST_F(RecordsTest, SaveAndLoadBothRecords) {
  memcpy(AudUnitRecord(), Unit('u').data(), AUD_UNIT_RECORD_SIZE);
  memset(AudOperatorRecord(), 'o', AUD_OPERATOR_RECORD_SIZE);
  ASSERT_EQ(AudSaveUnitRecord(), 0);
  ASSERT_EQ(AudSaveOperatorRecord(), 0);
  EXPECT_EQ(Read("GameUnit.002"), FileImage(0, Unit('u'), 0));
  // Both records are wiped first, so what the loads bring back can only come from the files.
  memset(AudUnitRecord(), 0, AUD_UNIT_RECORD_SIZE);
  AudClearOperatorRecord();
  EXPECT_EQ(AudLoadUnitRecord(), 0);
  EXPECT_EQ(AudLoadOperatorRecord(), 0);
  EXPECT_EQ(std::string((char*)AudUnitRecord(), AUD_UNIT_RECORD_SIZE), Unit('u'));
  EXPECT_EQ(AudOperatorRecord()[239], 'o');
  EXPECT_STREQ(AudUnitRecord() ? (const char*)AudUnitRecord() : "", "17-QUENZ");
}

TEST_F(RecordsTest, OperatorRecordFromTheSingleFile) {
  Write("op", FileImage(0, std::string(240, 'p'), 0));
  EXPECT_EQ(AudLoadOperatorRecord(), 0);
  EXPECT_EQ(AudOperatorRecord()[0], 'p');
}

TEST_F(RecordsTest, UnitRecordHasNoSingleFileFallback) {
  Write("GameUnit", FileImage(0, Unit('u'), 0));
  EXPECT_EQ(AudLoadUnitRecord(), Q7_ERR_OPEN);
  EXPECT_EQ(AudUnitRecord()[0], 0);
}

TEST_F(RecordsTest, MissingFirstCopyClearsServiceWordsThenLoadsTheNext) {
  memset(AudUnitRecord(), 'x', AUD_UNIT_RECORD_SIZE);
  Write("GameUnit.001", FileImage(0, Unit('u'), 0));
  EXPECT_EQ(AudLoadUnitRecord(), 0);
  EXPECT_EQ(std::string((char*)AudUnitRecord(), AUD_UNIT_RECORD_SIZE), Unit('u'));
}

// Copies that read fully but fail their check leave the record as it was. A copy too short to read
// clears bytes 32 to 43 and 76 to 883, and its error is the result even though the later copies
// are corrupt; bytes 44 and 884 show that the neighbours are kept.
TEST_F(RecordsTest, BadCopiesNeverReachTheRecord) {
  memset(AudUnitRecord(), 'x', AUD_UNIT_RECORD_SIZE);
  for (const char* n : {"GameUnit.000", "GameUnit.001", "GameUnit.002"})
    Write(n, Corrupt(FileImage(0, Unit('u'), 0)));
  EXPECT_EQ(AudLoadUnitRecord(), -1);
  EXPECT_EQ(AudUnitRecord()[100], 'x');
  // A read failure on the way clears the service words and the location block.
  Write("GameUnit.000", "short");
  EXPECT_EQ(AudLoadUnitRecord(), Q7_ERR_READ);
  EXPECT_EQ(AudUnitRecord()[32], 0);
  EXPECT_EQ(AudUnitRecord()[76 + 807], 0);
  EXPECT_EQ(AudUnitRecord()[44], 'x');
  EXPECT_EQ(AudUnitRecord()[884], 'x');
}

TEST_F(RecordsTest, StartClearsOperatorRecordAndServiceWords) {
  memset(AudUnitRecord(), 'x', AUD_UNIT_RECORD_SIZE);
  memset(AudOperatorRecord(), 'o', AUD_OPERATOR_RECORD_SIZE);
  AudClearUnitServiceWords();
  AudClearOperatorRecord();
  // Byte 43 is the last of the service words and 44 the first after them, so this pins the end of
  // the cleared range.
  EXPECT_EQ(AudUnitRecord()[43], 0);
  EXPECT_EQ(AudUnitRecord()[44], 'x');
  EXPECT_EQ(AudOperatorRecord()[10], 0);
}

// One good copy is enough: the load rewrites the corrupt .000 and also creates the absent .002.
TEST_F(RecordsTest, LoadRepairsDamagedCopies) {
  std::string good = FileImage(0, Unit('u'), 0);
  Write("GameUnit.000", Corrupt(good));
  Write("GameUnit.001", good);
  EXPECT_EQ(AudLoadUnitRecord(), 0);
  EXPECT_EQ(Read("GameUnit.000"), good);
  EXPECT_EQ(Read("GameUnit.002"), good);
}
