/*
 * Computes CRC-32 over a memory block, a stream of pieces or a file, with zlib doing the
 * arithmetic. Feed carries the raw register from call to call, and both the one-shot and
 * incremental forms go through it. A state must be initialised before it is updated; the file form
 * runs that same sequence over small reads.
 */
#include "core/base/crc32.h"

#include <zlib.h>

#include <cstdio>

#include "core/root.h"

// zlib's crc32 is the same reflected 0xEDB88320 CRC; it takes and returns the complemented
// register, so the state keeps the raw register and converts at each call.
namespace {

uint32_t Feed(uint32_t reg, const void* data, size_t length) {
  // The starting register 0xFFFFFFFF becomes 0 here, zlib's own initial value.
  uLong crc = ~reg & 0xFFFFFFFFu;
  crc = crc32_z(crc, static_cast<const Bytef*>(data), length);
  return ~static_cast<uint32_t>(crc);
}

}  // namespace

uint32_t Crc32(const void* data, size_t length) {
  if (!data || length == 0) return 0;
  return ~Feed(0xFFFFFFFFu, data, length);
}

int Crc32Init(Crc32State* state) {
  if (!state) return -1;
  state->count = 0;
  state->reg = 0xFFFFFFFFu;
  return 0;
}

int Crc32Update(Crc32State* state, const void* data, size_t length) {
  if (!state) return -1;
  if (!data || length == 0) return 0;
  state->reg = Feed(state->reg, data, length);
  state->count += length;
  return 0;
}

uint32_t Crc32Final(const Crc32State* state) {
  return state ? ~state->reg : 0;
}

uint32_t FileCrc32(const char* path, int* status) {
  int dummy;
  int* st = status ? status : &dummy;
  *st = -1;
  if (!path) return 0;
  char full[4096];
  if (SysRootPath(path, full, sizeof full) < 0) {
    *st = -2;
    return 0;
  }
  FILE* f = fopen(full, "rb");
  if (!f) {
    *st = -2;
    return 0;
  }
  Crc32State s;
  Crc32Init(&s);
  unsigned char buf[256];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) Crc32Update(&s, buf, got);
  // fread returns 0 both at the end and on an error, so only ferror tells them apart; it must be
  // asked before fclose.
  bool failed = ferror(f) != 0;
  fclose(f);
  *st = failed ? -3 : 0;
  return failed ? 0 : Crc32Final(&s);
}
