// The offline check of an audit file image.
#include "audits/aud_check.h"
#include "audits/aud_local.h"
#include "core/base/crc32.h"

int AudCheckImage(const uint8_t* bytes, size_t size, AudFileInfo* info) {
  *info = AudFileInfo{};
  if (!bytes || size < AUD_HEADER_SIZE) return AUD_CHECK_SHORT;
  if (memcmp(bytes, "QNAD", 4)) return AUD_CHECK_MAGIC;
  info->blockIndex = AudGet32(bytes + 4);
  info->formatVersion = AudGet32(bytes + 8);
  info->dataLength = AudGet32(bytes + 16);
  uint64_t need = (uint64_t)AUD_HEADER_SIZE + info->dataLength + 8;
  if (size < need) return AUD_CHECK_SHORT;
  const uint8_t* tail = bytes + AUD_HEADER_SIZE + info->dataLength;
  info->storedCrc = AudGet32(tail);
  info->version = AudGet32(tail + 4);
  info->dataCrc = Crc32(bytes + AUD_HEADER_SIZE, info->dataLength);
  if (info->dataCrc != info->storedCrc) return AUD_CHECK_CRC;
  return size > need ? AUD_CHECK_TRAILING : AUD_CHECK_OK;
}

const char* AudCheckText(int result) {
  switch (result) {
    case AUD_CHECK_OK: return "ok";
    case AUD_CHECK_SHORT: return "short";
    case AUD_CHECK_MAGIC: return "bad magic";
    case AUD_CHECK_CRC: return "bad CRC";
    case AUD_CHECK_TRAILING: return "trailing bytes";
    default: return "?";
  }
}
