// The identity signature the board requires in report kind 5: a setting of the data tree's keys
// file ("dniosignature=" and 20 hex digits) with a compiled default. Never logged.
#include <cstdio>
#include <cstring>

#include "cabinet/dnio.h"
#include "core/cryptstream.h"
#include "core/root.h"

namespace {
const uint8_t kDefaultSignature[10] = {'Q', 'N', 'D', 'L', '-', 'D', 'N', 'I', 'O', '1'};
const char kKey[] = "dniosignature=";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool FromLine(const char* line, uint8_t out[10]) {
  if (strncmp(line, kKey, sizeof(kKey) - 1) != 0) return false;
  const char* h = line + sizeof(kKey) - 1;
  uint8_t v[10];
  for (int i = 0; i < 10; i++) {
    int hi = HexDigit(h[2 * i]), lo = hi < 0 ? -1 : HexDigit(h[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    v[i] = uint8_t(hi << 4 | lo);
  }
  if (h[20] != 0 && h[20] != '\n' && h[20] != '\r' && h[20] != ' ') return false;
  memcpy(out, v, sizeof(v));
  return true;
}
}  // namespace

int DNIO_IdentitySignature(uint8_t out[10]) {
  memcpy(out, kDefaultSignature, sizeof(kDefaultSignature));
  char path[4096];
  if (SysRootPath(kCryptKeysFile, path, sizeof(path)) < 0) return 0;
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char line[1200];
  int found = 0;
  while (!found && fgets(line, sizeof(line), f)) found = FromLine(line, out) ? 1 : 0;
  fclose(f);
  memset(line, 0, sizeof(line));
  return found;
}
