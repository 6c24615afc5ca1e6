// The unit record (its first 32 bytes are the unit id that opens every request record) and the
// operator record, both kept as named files of the audit store.
#pragma once
#include <cstdint>

enum {
  AUD_UNIT_RECORD_SIZE = 948,
  AUD_OPERATOR_RECORD_SIZE = 240,
  AUD_UNIT_ID_SIZE = 32,
  AUD_UNIT_SERVICE_OFFSET = 32,   // three int32 service words of the online services
  AUD_UNIT_LOCATION_OFFSET = 76,  // the 808-byte location block
  AUD_UNIT_LOCATION_SIZE = 808,
};

uint8_t* AudUnitRecord();      // AUD_UNIT_RECORD_SIZE bytes
uint8_t* AudOperatorRecord();  // AUD_OPERATOR_RECORD_SIZE bytes, ten texts of 24 bytes

int AudSaveUnitRecord();      // 0, or -1 when any copy failed
int AudSaveOperatorRecord();
// Copies .000 to .002 (the unit record has no single-file fallback): 0 when a copy matched its
// CRC. A copy that cannot be read clears the unit record's service words and location block.
int AudLoadUnitRecord();
// Copies .000 to .002 and then "op.aud".
int AudLoadOperatorRecord();

// The operator record's standing: valid when it came whole from its files (or was saved) with an
// id (its first text) that is not empty; unknown otherwise (nothing here marks it invalid).
enum { AUD_OPERATOR_INVALID = -1, AUD_OPERATOR_UNKNOWN = 0, AUD_OPERATOR_VALID = 1 };
int AudOperatorRecordState();

// The game's start clears these before loading both records.
void AudClearOperatorRecord();
void AudClearUnitServiceWords();
