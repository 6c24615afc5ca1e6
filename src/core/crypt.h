// Crypto utilities over OpenSSL: digests of buffers and files, hex text, digest-framed files, the
// digest-based random pool, memory ciphers and the cabinet's client identity (an RSA key and a
// self-signed certificate made deterministically from seed material). Results are small codes,
// 0 for success.
#pragma once
#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;
struct evp_md_st;
struct evp_cipher_ctx_st;
struct evp_pkey_st;
struct x509_st;

// Loads OpenSSL's default and legacy providers once (Blowfish lives in legacy). Every routine of
// the crypto and cipher-stream modules calls it; calling it early is harmless. 0 ok, -1 failure.
int CryptLibInit();

// ---- digests ----
enum { CRYPT_DIGEST_MD5 = 0, CRYPT_DIGEST_SHA1 = 1 };  // any other kind: the null digest
enum { CRYPT_DIGEST_MAX = 64 };

struct CryptDigest {
  evp_md_ctx_st* ctx;
  const evp_md_st* md;
  uint8_t value[CRYPT_DIGEST_MAX];
  int valueLen;
};

int CryptDigestOpen(CryptDigest* d, int kind);                      // 0 or 3
int CryptDigestWrite(CryptDigest* d, const void* data, int* len);  // 0, 1, 2, 3
int CryptDigestFinish(CryptDigest* d);  // value into d->value; 0, or 3 (context freed)
void CryptDigestFree(CryptDigest* d);

// The digest of data into out; *outLen in: room, out: digest length. 0, 2 bad arguments, 3 failure
// or room too small (out untouched then).
int CryptDigestBuffer(int kind, const void* data, int len, uint8_t* out, int* outLen);
// The digest of a whole file (absolute paths under QUENDLE_ROOT). 0 or 3.
int CryptDigestFile(int kind, const char* path, uint8_t* out, int* outLen);

// "%02x" per byte, with sep > 0 between bytes. -1 null pointer, else 0.
int CryptBytesToHex(const uint8_t* bytes, int count, char* out, int outSize, int sep);
// count bytes from hex text, 2 characters a byte (3 when sepFlag > 0). -1 null, -2 short text, 0.
int CryptHexToBytes(const char* text, int textLen, uint8_t* out, int count, int sepFlag);
int CryptCompareBytes(const void* a, const void* b, int len);  // 0 equal, 1 different, -1 null

// Digest-framed data file: int32 digest length, digest, int32 data length, data (little-endian).
// Write: 0, -1 bad arguments, the digest's code, -2 cannot create, -3..-6 the four writes.
int CryptWriteDigestFile(int kind, const char* path, const void* data, int len);
// Read: *out is malloc'd (free with free), *outLen its length. 0; -1 bad arguments; -2 cannot
// open; -3 short or malformed file; -4 the digest does not match; -5 no memory.
int CryptReadDigestFile(int kind, const char* path, uint8_t** out, int* outLen);

// ---- random bytes and the digest-based pool ----
void CryptRandomBytes(void* buf, int n);

enum { CRYPT_POOL_SIZE = 1023, CRYPT_POOL_STATE = 64 };
struct CryptPool {
  uint8_t pool[CRYPT_POOL_SIZE];
  uint8_t state[CRYPT_POOL_STATE];
  uint32_t counter;
  int pos;
  CryptDigest sha;
};
int CryptPoolInit(CryptPool* p);   // 1 null pool, 3 digest failure, else 0
int CryptPoolClear(CryptPool* p);  // frees the digest and wipes everything; 1 null pool
int CryptPoolAdd(CryptPool* p, const void* data, int len);
int CryptPoolBytes(CryptPool* p, void* out, int n);

// Seeds a fresh pool with seed, draws n bytes into out seedLen + n times keeping the last draw,
// and clears the pool. 2 bad arguments, else 0.
int CryptDeriveBytes(const void* seed, int seedLen, void* out, int n);
// Fills n bytes of out from A and B (the per-file key mixing). 2 when a length is 0 or a source
// null, else 0.
int CryptMixBytes(const void* a, int aLen, const void* b, int bLen, void* out, int n);

// ---- memory cipher ----
// Kinds: 0 Blowfish-CBC (key length as given), 1 AES-256-CBC, 2 AES-256-OFB, 3 AES-256-CFB128.
enum { CRYPT_ENCIPHER = 0, CRYPT_DECIPHER = 1 };
struct CryptMemCipherCtx {
  evp_cipher_ctx_st* ctx;
  uint8_t* out;   // produced bytes not yet read
  int outLen;
  int outCap;
  int outPos;
  int finished;   // the final block has been produced
  int mode;
  uint8_t iv[32];
  int ivLen;
};
// 0, 1 null record, 3 a library object not made (or bad kind / short key), 4 key or IV refused.
int CryptMemCipherOpen(CryptMemCipherCtx* m, int kind, int mode, const uint8_t* key, int keyLen,
                       const uint8_t* iv, int ivLen);
int CryptMemCipherWrite(CryptMemCipherCtx* m, const void* data, int* len);  // 0, 1, 2, 3
// Finishes the cipher on first call, then copies up to *len produced bytes. 0, 1, 2, 3.
int CryptMemCipherRead(CryptMemCipherCtx* m, void* buf, int* len);
int CryptMemCipherReset(CryptMemCipherCtx* m);  // drops output; restarts with the same key and IV
void CryptMemCipherClose(CryptMemCipherCtx* m);
// open, write all, read all. *outLen in: room, out: bytes produced. 3 when not all was taken.
int CryptMemCipher(int mode, int kind, const uint8_t* key, int keyLen, const uint8_t* iv,
                   int ivLen, const void* in, int inLen, void* out, int* outLen);

// Preset uses with a 32-byte key and a 16-byte IV.
int CryptBufferEncipher(const uint8_t* key, const uint8_t* iv, const void* in, int inLen,
                        void* out, int* outLen);  // AES-256-OFB
int CryptBufferDecipher(const uint8_t* key, const uint8_t* iv, const void* in, int inLen,
                        void* out, int* outLen);
// Whole file deciphered in place with AES-256-OFB into a malloc'd buffer; -1 on any failure.
int CryptReadCipherFile(const uint8_t* key, const uint8_t* iv, const char* path, uint8_t** out,
                        int* outSize);

// ---- client identity ----
struct ClientIdentity {
  evp_pkey_st* key;
  x509_st* cert;
  char keyPass[65];  // passphrase of the written key file, derived from the seed material
};
// RSA-2048 key derived deterministically from the seed material with a generator of its own,
// and a self-signed X.509 v3 certificate (SHA-256, C=US, CN=name, valid from now on).
// 0, 1 null identity, 2 no seed, 3 failure.
int ClientIdentityCreate(ClientIdentity* id, const void* seed, int seedLen, const char* name);
// The certificate as PEM, at most size - 1 characters. 0, 1 no certificate, 2 bad buffer, 3.
int ClientIdentityDescribe(const ClientIdentity* id, char* text, int size);
int ClientIdentityWriteCert(const ClientIdentity* id, const char* path);  // 0, 1, 3
// The private key as PKCS#8 PEM enciphered with AES-256-CBC under keyPass, mode 0600. 0, 1, 3.
int ClientIdentityWriteKey(const ClientIdentity* id, const char* path);
void ClientIdentityFree(ClientIdentity* id);
// The key of the last seed is derived once a process and kept for the next identity of that seed;
// this drops it (CryptKeysReset calls it).
void ClientIdentityForgetKeys();
// At the process's end: identities being made on other threads end first (a prime search gives
// up, the identity fails), none is made after, and the kept key is dropped.
void ClientIdentityShutdown();
