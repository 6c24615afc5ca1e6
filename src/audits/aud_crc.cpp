// The store's CRC-32 under its own names: the files of the store and the data-file checks use
// these, and they are core's CRC over the same bytes.
#include "audits/aud_store.h"

uint32_t AudCrc32(const void* data, uint32_t length) { return Crc32(data, length); }

int AudCrc32Begin(AudCrc32State* state) { return Crc32Init(state); }

int AudCrc32Add(AudCrc32State* state, const void* data, int length) {
  if (!state) return -1;
  if (length <= 0) return 0;
  return Crc32Update(state, data, size_t(length));
}

uint32_t AudCrc32End(const AudCrc32State* state) { return Crc32Final(state); }

uint32_t Crc32File(const char* path) { return FileCrc32(path); }
