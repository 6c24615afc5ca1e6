// The input layout of fuzz_cipher_data, shared with the generator of its seeds.
//
// Byte 0 selects what the rest is:
//   bit 7 clear: a stored file, enciphered under kind (bits 0..6 modulo 6). Kind 0 is read as an
//     engine data file (name-derived key, FsReadCipherFileWhy); the other kinds are deciphered to
//     a plain file through CryptStreamToFile with the fixed key below, bit 6 giving the length
//     prefix flag.
//   bit 7 set: the plain stream of a data file (zlib stream of the length word and the content);
//     the target enciphers it under the data file's key, so fuzzing reaches zlib and the length
//     checks without having to get through the cipher.
#pragma once
#include <cstdint>

enum : uint8_t {
  FUZZ_CIPHER_PLAIN = 0x80,
  FUZZ_CIPHER_PREFIX = 0x40,
  FUZZ_CIPHER_KIND_MASK = 0x3F,
};

// The data file's name: its key and IV are mixed from it.
inline const char* FuzzCipherFileName() { return "fuzz.dat"; }

inline const uint8_t* FuzzCipherKey() {
  static const uint8_t key[32] = {0x51, 0x75, 0x65, 0x6e, 0x64, 0x6c, 0x65, 0x20, 0x66, 0x75, 0x7a,
                                  0x7a, 0x20, 0x6b, 0x65, 0x79, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                  0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10};
  return key;
}

inline const uint8_t* FuzzCipherIv() {
  static const uint8_t iv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                                 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
  return iv;
}
