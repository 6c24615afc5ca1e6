// The S-record parser: every S1 line checked for its hex digits, count, checksum and address
// range before a byte lands; other record types are skipped.
#include "cabinet/srecord.h"

#include <cstring>

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int Byte(const char* p) {
  int hi = Hex(p[0]), lo = Hex(p[1]);
  return (hi < 0 || lo < 0) ? -1 : hi << 4 | lo;
}

// One S1 line (without its end of line) into the image.
int Record(const char* line, size_t len, uint8_t* image) {
  if (len < 4 || (len - 2) % 2 != 0) return SREC_BAD_COUNT;
  int count = Byte(line + 2);
  if (count < 0) return SREC_BAD_HEX;
  if (size_t(count) * 2 != len - 4 || count < 3) return SREC_BAD_COUNT;
  uint8_t bytes[256];
  unsigned sum = unsigned(count);
  for (int i = 0; i < count; i++) {
    int b = Byte(line + 4 + 2 * i);
    if (b < 0) return SREC_BAD_HEX;
    bytes[i] = uint8_t(b);
    sum += unsigned(b);
  }
  if ((sum & 0xFF) != 0xFF) return SREC_BAD_CHECKSUM;
  int address = bytes[0] << 8 | bytes[1];
  int data = count - 3;
  if (address + data > SREC_IMAGE) return SREC_BAD_ADDRESS;
  memcpy(image + address, bytes + 2, size_t(data));
  return SREC_OK;
}

}  // namespace

int SrecParse(const char* text, size_t n, uint8_t* image, int* records) {
  memset(image, 0xFF, SREC_IMAGE);
  int taken = 0;
  size_t i = 0;
  while (i < n) {
    size_t end = i;
    while (end < n && text[end] != '\n' && text[end] != '\r') end++;
    if (end - i >= 2 && text[i] == 'S' && text[i + 1] == '1') {
      int rc = Record(text + i, end - i, image);
      if (rc != SREC_OK) return rc;
      taken++;
    }
    i = end + 1;
  }
  if (records) *records = taken;
  return SREC_OK;
}
