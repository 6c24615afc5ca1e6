// The one check of an audit file image, shared by the store's loader and the offline checker:
// the header, the data length, the CRC-32 and, for the blocks, the version word.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  AUD_CHECK_OK = 0,
  AUD_CHECK_SHORT = 1,   // shorter than a header, or than header + data + CRC + version
  AUD_CHECK_MAGIC = 2,   // not "QNAD"
  AUD_CHECK_CRC = 3,     // the data do not match the stored CRC
  AUD_CHECK_LENGTH = 4,  // read by the header's length, which is 0 or more than any store holds
  AUD_CHECK_OLDER = 5,   // a block file whose version word is older than the block's
};

// Offsets of the header fields (all little-endian 32-bit words).
enum {
  AUD_HDR_MAGIC = 0,
  AUD_HDR_BLOCK_INDEX = 4,
  AUD_HDR_FORMAT_VERSION = 8,
  AUD_HDR_DATA_LENGTH = 16,
  AUD_TAIL_SIZE = 8,  // the CRC and the version word after the data
};

struct AudFileInfo {
  uint32_t blockIndex;
  uint32_t formatVersion;
  uint32_t dataLength;     // as the header announces it
  uint32_t checkedLength;  // the data bytes the check read
  uint32_t storedCrc;
  uint32_t dataCrc;  // CRC-32 of the data bytes as found
  uint32_t version;
  uint64_t trailingBytes;  // after the version word; the loader never reads them
};

// Checks one image as the loader reads it: length data bytes follow the header (0: the header's
// own length, which must be 1..AUD_DATA_MAX), then the CRC and the version word. Bytes after the
// version word are counted, not refused. One of AUD_CHECK_OK..AUD_CHECK_CRC; info holds what
// could be read.
int AudCheckImage(const uint8_t* bytes, size_t size, uint32_t length, AudFileInfo* info);

// The data length the loader reads for a store name (a block's size, a named file's size), or 0
// when it takes the header's length (the managed adjustments, names it does not know).
uint32_t AudStoreLength(const char* storeName);
// The store name of a file name ("dir/coin.001.aud" and "coin.aud" give "coin"). 0, or -1 when it
// does not fit.
int AudStoreNameOf(const char* fileName, char* out, size_t size);
// 1 when the loader keeps a block file of this version word (the block's own word or a newer
// one), else 0; the managed adjustments keep every version.
int AudBlockVersionAccepted(int block, uint32_t version);

// The whole check of one file of the audit folder by its file name: the image check with the
// store's length, then the version rule of its block. One of AUD_CHECK_*.
int AudCheckFile(const char* fileName, const uint8_t* bytes, size_t size, AudFileInfo* info);
const char* AudCheckText(int result);
