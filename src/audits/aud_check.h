// Checks one audit file image offline: the header, the length, the CRC-32 and the version word.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  AUD_CHECK_OK = 0,
  AUD_CHECK_SHORT = 1,      // shorter than a header, or than header + data + CRC + version
  AUD_CHECK_MAGIC = 2,      // not "QNAD"
  AUD_CHECK_CRC = 3,        // the data do not match the stored CRC
  AUD_CHECK_TRAILING = 4,   // bytes after the version word
};

struct AudFileInfo {
  uint32_t blockIndex;
  uint32_t formatVersion;
  uint32_t dataLength;
  uint32_t storedCrc;
  uint32_t dataCrc;  // CRC-32 of the data bytes as found
  uint32_t version;
};

// One of AUD_CHECK_*; info holds what could be read.
int AudCheckImage(const uint8_t* bytes, size_t size, AudFileInfo* info);
const char* AudCheckText(int result);
