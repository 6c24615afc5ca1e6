// CRC-32 (ISO-HDLC: reflected polynomial 0xEDB88320, as Ethernet, zlib and PNG use it).
#pragma once
#include <cstddef>
#include <cstdint>

struct Crc32State {
  uint64_t count;  // bytes fed so far
  uint32_t reg;    // the running register (not complemented)
};

uint32_t Crc32(const void* data, size_t length);
int Crc32Init(Crc32State* state);  // count 0, register 0xFFFFFFFF; 0, or -1 for null
int Crc32Update(Crc32State* state, const void* data, size_t length);  // 0; -1 null state
// The CRC of everything fed so far; the state is unchanged so feeding may go on. 0 for null.
uint32_t Crc32Final(const Crc32State* state);

// The CRC-32 of a whole file. A file that cannot be opened or read gives 0, like an empty file,
// so callers that check a file must pass status: it receives 0 when the whole file was read,
// -1 for a null path, -2 when the file cannot be opened and -3 on a read error.
uint32_t FileCrc32(const char* path, int* status = nullptr);
