// Insides of the audits subsystem shared by its files.
#pragma once
#include <cstdint>
#include <cstring>

#include "audits/adj.h"
#include "audits/aud_check.h"
#include "audits/aud_counters.h"
#include "audits/aud_hooks.h"
#include "audits/aud_store.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "block data is stored as it lies in memory, which the file format fixes as little-endian");

enum {
  AUD_AUDITADV_WORDS = 3,
  AUD_SCORE_TABLES = 3,
  AUD_SCORE_BYTES = 800,
  AUD_CALIB_FLOATS = 6,
};

// The live data of the twelve blocks, each member the memory image of one block.
struct AudStoreData {
  AdjEntry adjDef[ADJ_COUNT];         // "adjustdef"
  AdjEntry adj[ADJ_COUNT];            // "adjust"
  AdjEntry adjMan[ADJ_MANAGED_SLOTS]; // "adjustman", indexed by id
  int32_t coin[AUD_COIN_WORDS];       // "coin", words AUD_COIN_*
  int32_t audit[AUD_AUDIT_WORDS];     // "audit", words AUD_* of aud_counters.h
  int32_t auditAdv[AUD_AUDITADV_WORDS];
  int32_t rtimes[AUD_RTIMES_WORDS];   // "rtimes", words AUD_RTIME_*
  uint8_t scores[AUD_SCORE_TABLES][AUD_SCORE_BYTES];  // "hiscores", "besttimes", "topstreaks"
  float calib[AUD_CALIB_FLOATS];      // "calibration"
  uint32_t pTrail;                    // "pTrailId"
};
extern AudStoreData gAud;

// Little-endian helpers of the file formats.
static inline void AudPut32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}
static inline uint32_t AudGet32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Paths of the audit folder. AUD_PATH_MAX bounds every full path.
enum { AUD_PATH_MAX = 2048, AUD_COPIES = 3 };
// The idx-th folder of the folder list, with a trailing '/', resolved under the root: 0, or -1
// when there is no such folder or it does not fit.
int AudDirAt(int idx, char* out, size_t size);
// "<name>.aud" into out (AUD_NAME_MAX + 1 bytes): 0, or -1 for an empty, long or non-plain name.
int AudFileName(const char* name, char* out);
int AudJoinPath(const char* dir, const char* file, char* out, size_t size);
// The name of copy 0..2 of a store ("coin.001"), or with copy 3 the single file ("coin").
int AudCopyName(const char* name, int copy, char* out, size_t size);
// Forgets the failure series of the save log and that the folder was known durable, so that the
// next save syncs it before it reuses a spare (AudResetState, which a new load runs).
void AudSaveReset();

// Logging through the system log.
void AudLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Seconds since 1970 (UTC) from the hook; -1 on failure.
int64_t AudUtcNow();
// The game clock from the hook.
uint32_t AudGameClock();
// "%Y-%m-%d %H:%M:%S" of a UTC time into out (size >= 20); -1 when it cannot be broken down.
int AudFormatUtc(int64_t seconds, char* out, int size);
// Seconds since 1970 from "%d-%d-%d %d:%d:%d" (UTC), fields clamped; 0 when it does not match.
int64_t AudParseUtc(const char* text);

// Writes the three copies of a block without the bookkeeping of a save (result 0 or -1).
int AudWriteBlockCopies(int block);
// Saves a block unless it is blocked: the common tail of the adjustment writes.
int AudWriteUnlessBlocked(int block);
// Reads the header of one file: 0 and its data length; Q7_ERR_OPEN, or Q7_ERR_READ for a short
// header, a wrong magic or a failing close.
int AudPeekHeader(const char* name, uint32_t* dataLength);
// Reads copy `file` ("coin.000") as an image of length data bytes into image, which holds
// AUD_HEADER_SIZE + length + AUD_TAIL_SIZE bytes, and checks it (AudCheckImage). Q7_ERR_OPEN when
// it does not open, Q7_ERR_READ when reading or closing fails; else 0 with *check.
int AudReadCopy(const char* file, uint32_t length, uint8_t* image, int* check, AudFileInfo* info);
// Loads one copy: 0 with its data in buffer; Q7_ERR_OPEN; Q7_ERR_READ for an unreadable or
// malformed copy; 1 with *crcBad set when the data fail their CRC. A copy that is there but
// rejected is logged with its name and why. The buffer only ever gets checked data.
int AudLoadCopy(const char* file, void* buffer, uint32_t length, uint32_t* crcOut,
                uint32_t* versionOut, int* crcBad);
// 1 when any of the three copies of a store is missing, damaged or differs from data: the loader
// then writes the good data over all three at once. Each such copy is logged with why.
int AudNamedFileNeedsRepair(const char* name, const void* data, uint32_t length);
// 1 while AudLoadAllData runs.
int AudLoading();

// Sends a payout of n tickets to dispenser 0 (USB I/O board, else the JAMMA board).
int AudDispense(int n);

// The unit id: the first 32 bytes of the unit record.
const char* AudUnitId();

// Pending fatal-signal and trap counts that arrived before the store was loaded.
void AudAddPendingSignals();
// Adds the ring loaded from "gamerec" (end of the store's load).
int AudLoadGameRecords();
void AudClearGameRecords();
