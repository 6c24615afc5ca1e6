// audcheck FILE...: prints the header, length, CRC and version of each audit file and whether the
// store's loader would take it, by the check the loader itself uses. Exit status 1 when any file
// would be rejected.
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
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) {
    printf("%s: read error\n", path);
    return 1;
  }
  AudFileInfo info;
  int r = AudCheckFile(path, bytes.data(), bytes.size(), &info);
  printf("%s: %s; index %u, format %u, %u data bytes (%u read), CRC %08X (data %08X), version 0x%X",
         path, AudCheckText(r), info.blockIndex, info.formatVersion, info.dataLength,
         info.checkedLength, info.storedCrc, info.dataCrc, info.version);
  if (info.trailingBytes) printf(", %llu trailing bytes ignored", (unsigned long long)info.trailingBytes);
  printf("\n");
  return r == AUD_CHECK_OK ? 0 : 1;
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
