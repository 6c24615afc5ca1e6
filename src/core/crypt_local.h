// Insides shared by the crypto and cipher-stream modules.
#pragma once
#include <cstddef>
#include <cstdint>

#include <openssl/evp.h>

// The compiled defaults of the key material (crypt_keys_default.cpp), used when the data tree
// has no key file.
extern const uint8_t kCryptDefaultKeyTable[512];
extern const uint8_t kCryptDefaultIvTable[256];
extern const uint8_t kCryptDefaultIdentitySeed[64];
extern const uint8_t kCryptDefaultMsgIvTable[16];

// Resolves an absolute path under the root into out; relative paths are copied. 0, or -1 when the
// result does not fit.
int CryptResolvePath(const char* path, char* out, size_t size);

// The OpenSSL cipher of a kind (0..5); null for another kind.
const EVP_CIPHER* CryptCipherOfKind(unsigned kind);
// Minimum key and IV lengths of a kind (the IV at least the cipher's own).
int CryptKindMinKey(unsigned kind);
int CryptKindMinIv(unsigned kind);
