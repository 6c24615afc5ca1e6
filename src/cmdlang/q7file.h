// The .q7 resource file container, shared by the loader and the resource tool: a 128-byte header
// text, then chunks back to back (a 20-byte chunk header, the chunk data, a 4-byte trailer), the
// file ending right after a trailer. Chunk data is a resource image: 36-byte record slots whose
// payloads lie in the same chunk (payload layouts: objects/payload.h). All numbers little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#include "objects/res.h"

enum : uint32_t { Q7_MAGIC = 0xae136457 };

enum {
  Q7_HEADER_SIZE = 128,
  Q7_CHUNK_HEADER_SIZE = 20,
  Q7_TRAILER_SIZE = 4,
  Q7_TAG_SIZE = 10,
  // Chunk header fields.
  Q7_CHUNK_MAGIC = 0,
  Q7_CHUNK_TAG = 4,
  Q7_CHUNK_EXTRA = 14,  // u16: "tmp" chunks, the budget of their records (Q7ExtraBytes each)
  Q7_CHUNK_SIZE = 16,   // u32 bytes of chunk data
  // A record slot.
  Q7_REC_SIZE = 36,
  Q7_REC_KIND = 8,        // u8: 2 a record; 0 an image header or the end of the image
  Q7_REC_TYPE = 9,        // u8 resource type
  Q7_REC_FLAGS = 10,      // u16 link flags: only the level and keep bits are taken
  Q7_REC_DATA_FLAGS = 12, // u16: only the command-mode and loop bits are taken
  Q7_REC_TAG = 14,        // char[2], replaced by the load tag
  Q7_REC_NAME = 16,       // char[16]
  Q7_REC_DATA = 32,       // ref to the payload
  // An image header: u32 total size from the header on, byte 8 = 0, byte 9 = the mark; its group
  // record follows at byte 12 and its members from byte 48.
  Q7_IMAGE_TOTAL = 0,
  Q7_IMAGE_MARK_AT = 9,
  Q7_IMAGE_MARK = 242,
  Q7_IMAGE_GROUP = 12,
  Q7_IMAGE_MEMBERS = 48,
  Q7_IMAGE_GROUP_WORD = 20,  // u16 at the header: 0x0102 (kind 2, type 1) when a group follows
  Q7_IMAGE_GROUP_VALUE = 0x0102,
};

// The header text every .q7 file begins with: compared case-insensitively, '?' matching any one
// character. The tool writes it with the version filled in, padded with zero bytes to 128.
inline constexpr char kQ7HeaderPattern[] = "# Q7 resource file (Quendle) v?.??";
inline constexpr char kQ7HeaderText[] = "# Q7 resource file (Quendle) v1.80\n";

inline bool Q7HeaderMatches(const uint8_t* header, size_t size) {
  for (size_t i = 0; kQ7HeaderPattern[i]; i++) {
    if (i >= size) return false;
    char p = kQ7HeaderPattern[i], c = char(header[i]);
    if (p == '?') continue;
    if (p >= 'A' && p <= 'Z') p = char(p + 32);
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (p != c) return false;
  }
  return true;
}

inline uint16_t Q7Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Q7Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Q7Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Q7Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// What a record takes of a "tmp" chunk's extra area: its 36-byte slot, and its payload's bytes
// for the types whose fix-up compacts a payload there. Key animations and sequences have no such
// fix-up: they are charged their slot alone.
inline uint64_t Q7ExtraBytes(int type, uint64_t payloadBytes) {
  bool slotOnly = type == RES_KAN || type == RES_SEQUENCE;
  return Q7_REC_SIZE + (slotOnly ? 0 : payloadBytes);
}
