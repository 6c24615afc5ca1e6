// Unit and operator records.
#include "audits/aud_local.h"
#include "audits/aud_records.h"

// Keeps the unit and operator records in memory and moves them to and from the named files
// "GameUnit" and "op". The accessors hand out the live buffers, so a change made through them
// reaches disk only with the matching save. A load that finds a good record also rewrites the
// copies when one is missing, damaged or different.
static uint8_t gUnit[AUD_UNIT_RECORD_SIZE];
static uint8_t gOperator[AUD_OPERATOR_RECORD_SIZE];
static bool gOperatorIntact;  // the record came whole from its files (or was saved since)

uint8_t* AudUnitRecord() { return gUnit; }
uint8_t* AudOperatorRecord() { return gOperator; }
const char* AudUnitId() { return (const char*)gUnit; }

int AudSaveUnitRecord() { return AudSaveNamedFile("GameUnit", gUnit, sizeof gUnit, nullptr, 0); }

int AudSaveOperatorRecord() {
  int r = AudSaveNamedFile("op", gOperator, sizeof gOperator, nullptr, 0);
  // A failed save leaves the flag as it was.
  if (r == 0) gOperatorIntact = true;
  return r;
}

static void ClearServiceAndLocation() {
  memset(gUnit + AUD_UNIT_SERVICE_OFFSET, 0, 12);
  memset(gUnit + AUD_UNIT_LOCATION_OFFSET, 0, AUD_UNIT_LOCATION_SIZE);
}

// The first good copy wins. Without one, the result is the last error other than a CRC failure:
// missing, bad CRC, missing gives Q7_ERR_OPEN.
int AudLoadUnitRecord() {
  static const char* const kCopies[3] = {"GameUnit.000", "GameUnit.001", "GameUnit.002"};
  int err = 0;
  uint8_t scratch[AUD_UNIT_RECORD_SIZE];
  for (const char* copy : kCopies) {
    int crcBad = 0;
    int r = AudLoadCopy(copy, scratch, sizeof scratch, nullptr, nullptr, &crcBad);
    if (r == 0) {
      memcpy(gUnit, scratch, sizeof gUnit);
      if (AudNamedFileNeedsRepair("GameUnit", gUnit, sizeof gUnit)) AudSaveUnitRecord();
      return 0;
    }
    if (!crcBad) {
      // Lasts only if no later copy loads, since a good one overwrites the whole record.
      ClearServiceAndLocation();
      err = r;
    }
  }
  return err ? err : AUD_ERR_CRC;
}

int AudLoadOperatorRecord() {
  int r = AudLoadNamedFile("op", gOperator, sizeof gOperator, nullptr, nullptr);
  gOperatorIntact = r == 0;
  if (r == 0 && AudNamedFileNeedsRepair("op", gOperator, sizeof gOperator)) AudSaveOperatorRecord();
  return r;
}

void AudClearOperatorRecord() {
  memset(gOperator, 0, sizeof gOperator);
  gOperatorIntact = false;
}

int AudOperatorRecordState() {
  // The first byte decides whether the id text is empty.
  return gOperatorIntact && gOperator[0] != 0 ? AUD_OPERATOR_VALID : AUD_OPERATOR_UNKNOWN;
}
void AudClearUnitServiceWords() { memset(gUnit + AUD_UNIT_SERVICE_OFFSET, 0, 12); }
