// The check of an audit file image that the loader and the offline checker share.
#include <cstdio>
#include <initializer_list>

#include "audits/aud_check.h"
#include "audits/aud_games.h"
#include "audits/aud_local.h"
#include "audits/aud_records.h"
#include "audits/aud_store.h"

// The fields of info are filled in as the checks pass, from a cleared start, so after an early
// failure the ones not reached are 0.
int AudCheckImage(const uint8_t* bytes, size_t size, uint32_t length, AudFileInfo* info) {
  *info = AudFileInfo{};
  if (!bytes || size < AUD_HEADER_SIZE) return AUD_CHECK_SHORT;
  if (memcmp(bytes + AUD_HDR_MAGIC, "QNAD", 4)) return AUD_CHECK_MAGIC;
  info->blockIndex = AudGet32(bytes + AUD_HDR_BLOCK_INDEX);
  info->formatVersion = AudGet32(bytes + AUD_HDR_FORMAT_VERSION);
  info->dataLength = AudGet32(bytes + AUD_HDR_DATA_LENGTH);
  // With a length from the caller, the header's own length is recorded but not compared. It is
  // bounded only where it decides how much is read.
  if (length == 0) {
    if (info->dataLength == 0 || info->dataLength > AUD_DATA_MAX) return AUD_CHECK_LENGTH;
    length = info->dataLength;
  }
  info->checkedLength = length;
  // The sum is made in 64 bits, since a length near the 32-bit limit would wrap and let a short
  // image through. Beyond this test the tail and data lie inside the buffer.
  uint64_t need = (uint64_t)AUD_HEADER_SIZE + length + AUD_TAIL_SIZE;
  if (size < need) return AUD_CHECK_SHORT;
  const uint8_t* tail = bytes + AUD_HEADER_SIZE + length;
  info->storedCrc = AudGet32(tail);
  // The version word is read before the CRC is judged, so it is reported for damaged data too. The
  // CRC covers the data bytes, not the header or this word.
  info->version = AudGet32(tail + 4);
  info->dataCrc = AudCrc32(bytes + AUD_HEADER_SIZE, length);
  info->trailingBytes = size - need;
  return info->dataCrc == info->storedCrc ? AUD_CHECK_OK : AUD_CHECK_CRC;
}

// The named files outside the blocks that use the format, with the lengths their owners load.
struct NamedStore {
  // The name without folder, copy number or ".aud", as AudStoreNameOf gives it.
  const char* name;
  uint32_t length;
};
static const NamedStore kNamedStores[] = {
    {"CoinQueue", 256}, {"dbsrvr", 30},  {"filesrvr", 30},
    {"gamerec", AUD_GAME_RECORDS * sizeof(AudGameRecord)},
    {"GameUnit", AUD_UNIT_RECORD_SIZE}, {"op", AUD_OPERATOR_RECORD_SIZE},
};

uint32_t AudStoreLength(const char* storeName) {
  int block = AudBlockByName(storeName);
  if (block >= 0) {
    const AudBlock* b = AudGetBlock(block);
    // The managed block answers 0 because its file may come from a layout of another size;
    // AudCheckImage then goes by the header's length.
    return (b->frameSave & AUD_MANAGED) ? 0 : b->blockSize;
  }
  for (const NamedStore& n : kNamedStores)
    if (strcmp(n.name, storeName) == 0) return n.length;
  return 0;
}

// Takes the length separately because the caller shortens the name by count, without writing a
// terminator into it.
static int EndsWith(const char* s, size_t n, const char* suffix) {
  size_t k = strlen(suffix);
  return n >= k && memcmp(s + n - k, suffix, k) == 0;
}

int AudStoreNameOf(const char* fileName, char* out, size_t size) {
  const char* base = strrchr(fileName, '/');
  base = base ? base + 1 : fileName;
  size_t n = strlen(base);
  // The ".aud" ending must go first, or the copy number would not be at the end. For
  // "coin.001.aud" n goes from 12 to 8, then to 4.
  if (EndsWith(base, n, ".aud")) n -= 4;
  for (const char* copy : {".000", ".001", ".002"})
    if (EndsWith(base, n, copy)) n -= 4;
  if (n + 1 > size) return -1;
  memcpy(out, base, n);
  out[n] = 0;
  return 0;
}

int AudBlockVersionAccepted(int block, uint32_t version) {
  const AudBlock* b = AudGetBlock(block);
  if (!b) return 0;
  // A word equal to the block's or above it passes: a block at 0x201 takes 0x201 and 0x300 but not
  // 0x200.
  return (b->frameSave & AUD_MANAGED) || b->versionWord <= version;
}

int AudCheckFile(const char* fileName, const uint8_t* bytes, size_t size, AudFileInfo* info) {
  char store[AUD_NAME_MAX + 1];
  if (AudStoreNameOf(fileName, store, sizeof store) < 0) store[0] = 0;
  int r = AudCheckImage(bytes, size, AudStoreLength(store), info);
  int block = AudBlockByName(store);
  // The version rule applies to an intact image alone, so damage is reported ahead of age.
  if (r == AUD_CHECK_OK && block >= 0 && !AudBlockVersionAccepted(block, info->version))
    r = AUD_CHECK_OLDER;
  return r;
}

// An unknown result gives "?" and not null, so the text can be printed without a test.
const char* AudCheckText(int result) {
  switch (result) {
    case AUD_CHECK_OK: return "ok";
    case AUD_CHECK_SHORT: return "short";
    case AUD_CHECK_MAGIC: return "bad magic";
    case AUD_CHECK_CRC: return "bad CRC";
    case AUD_CHECK_LENGTH: return "bad data length";
    case AUD_CHECK_OLDER: return "older version";
    default: return "?";
  }
}
