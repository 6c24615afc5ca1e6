// audcheck FILE...: prints the header, length, CRC and version of each audit file and whether it
// would load. Exit status 1 when any file fails.
#include <cstdio>
#include <vector>

#include "audits/aud_check.h"

static int CheckOne(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    printf("%s: cannot open\n", path);
    return 1;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  AudFileInfo info;
  int r = AudCheckImage(bytes.data(), bytes.size(), &info);
  printf("%s: %s; index %u, format %u, %u data bytes, CRC %08X (data %08X), version 0x%X\n", path,
         AudCheckText(r), info.blockIndex, info.formatVersion, info.dataLength, info.storedCrc,
         info.dataCrc, info.version);
  return r == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: audcheck FILE...\n");
    return 2;
  }
  int bad = 0;
  for (int i = 1; i < argc; i++) bad |= CheckOne(argv[i]);
  return bad;
}
