// Motorola S-record images: the "S1" records (count, 16-bit address, data, checksum) of a text
// into a 65535-byte image filled with 0xFF. Any bad record fails the whole load.
#pragma once
#include <cstddef>
#include <cstdint>

enum { SREC_IMAGE = 65535 };
enum {
  SREC_OK = 0,
  SREC_BAD_HEX = -1,
  SREC_BAD_COUNT = -2,
  SREC_BAD_CHECKSUM = -3,
  SREC_BAD_ADDRESS = -4,
};
// Parses text of length n into image (SREC_IMAGE bytes, filled with 0xFF first); *records gets
// the S1 records taken (may be null).
int SrecParse(const char* text, size_t n, uint8_t* image, int* records);
