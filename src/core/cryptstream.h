// Enciphered files and compressed enciphered streams. The e-prefixed folders of the data tree hold
// data files: the Blowfish-CBC encipherment of a zlib stream of a 4-byte little-endian length and
// the content, with each file's key and IV mixed from its own name and the key tables.
#pragma once
#include <cstdint>
#include <zlib.h>

#include "core/result.h"

struct bio_st;

// Cipher kinds: 0 Blowfish-CBC, 1 AES-256-CBC, 2 AES-256-OFB, 3 AES-256-CFB128, 4 AES-128-CBC,
// 5 no cipher.
enum {
  CRYPT_KIND_BF_CBC = 0,
  CRYPT_KIND_AES256_CBC = 1,
  CRYPT_KIND_AES256_OFB = 2,
  CRYPT_KIND_AES256_CFB = 3,
  CRYPT_KIND_AES128_CBC = 4,
  CRYPT_KIND_NONE = 5,
};

// Results of the cipher file layer; the stream layer adds 6 and 7.
enum {
  CRYPT_OK = 0,
  CRYPT_ENULL = 1,     // null record / stream, or wrong mode
  CRYPT_EARGS = 2,     // bad arguments
  CRYPT_EFAIL = 3,     // failure
  CRYPT_EBADFINAL = 4, // the cipher reports a bad final block
  CRYPT_END = 5,       // end of data
  CRYPT_EZLIB = 6,     // zlib error (kept in the stream's zerr)
  CRYPT_ESHORT = 7,    // short write
};

struct CipherFile {
  bio_st* file;
  bio_st* cipher;
  int writing;
  int atEnd;
};

// Absolute paths are resolved under QUENDLE_ROOT. decrypt 0 enciphers.
int CipherFileOpen(CipherFile* cf, const char* path, const char* mode, int decrypt, unsigned kind,
                   const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen);
int CipherFileRead(CipherFile* cf, void* buf, int* len);
int CipherFileWrite(CipherFile* cf, const void* data, int* len);
int CipherFileClose(CipherFile* cf);  // 0, or 3 when flushing the final block failed
void CipherFileFree(CipherFile* cf);
int CipherFileAtEnd(const CipherFile* cf);
// The destination is written beside itself and renamed over the old one only when whole, so a
// failure leaves the old destination (or none). 0, 2, 3, or the cipher file's code.
int CipherFileDecryptToFile(const char* src, const char* dst, int decrypt, unsigned kind,
                            const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen);

enum { CRYPT_STREAM_BUF = 16384 };
enum { CRYPT_STREAM_WRITE = 0, CRYPT_STREAM_READ = 1 };

struct CryptStream {
  z_stream zs;
  CipherFile cf;
  uint8_t buf[CRYPT_STREAM_BUF];
  int mode;
  int zerr;      // last zlib error code
  int atEnd;
  int failed;    // a write error happened
  int closed;
  int zOpen;     // inflate / deflate state needs ending
  int cipherEnd; // the cipher file reported its end
  int zEnd;      // zlib reported the end of its stream
};

// On any failure the stream is left closed, so CryptStreamClose on it is harmless.
int CryptStreamOpen(CryptStream* s, int mode, unsigned kind, const char* path, const uint8_t* key,
                    int keyLen, const uint8_t* iv, int ivLen);
// Fills the buffer unless the data ends (then 5 with *len the bytes delivered). The end is only
// reported after zlib's check and the cipher's final block have both passed; a stream whose
// cipher data ends before the zlib stream does is damaged and gives 6.
int CryptStreamRead(CryptStream* s, void* buf, int* len);
// Null data and null len finish the stream.
int CryptStreamWrite(CryptStream* s, const void* data, int* len);
int CryptStreamClose(CryptStream* s);
int CryptStreamAtEnd(const CryptStream* s);
// direction 1: enciphered -> plain; 0: plain -> enciphered. The file written (plain or
// enciphered) replaces the old one only when whole, as in CipherFileDecryptToFile. 0, 2 bad
// arguments, 3 file failure, or the stream's code.
int CryptStreamToFile(const char* plainPath, const char* encPath, int direction, unsigned kind,
                      int lengthPrefix, const uint8_t* key, int keyLen, const uint8_t* iv,
                      int ivLen);

// ---- data files of the e-prefixed folders ----
// The 32-byte key and 16-byte IV of a data file from the name part of its path. 0, or 2.
int CryptDataFileKey(const char* path, uint8_t key[32], uint8_t iv[16]);
// Opens a data file for reading (mode 1) or writing (mode 0) with its name-derived key; the key
// material is wiped before returning. CryptStreamOpen codes.
int CryptDataFileOpen(CryptStream* s, const char* path, int mode);
// Reads a whole data file. 0 and *out holds the content plus a terminator (MemAllocZero, release
// with MemFree), *outLen = L + 1. -1 bad arguments, Q7_ERR_OPEN cannot open, Q7_ERR_READ damaged
// or short, Q7_ERR_NO_MEMORY; on failure *out is null and *outLen 0.
int FsReadCipherFile(const char* path, char** out, int* outLen);
// Why a data file was refused, for the log line of the loader that needed it.
enum CryptDataFault {
  CRYPT_DATA_OK = 0,
  CRYPT_DATA_BAD_ARGS,
  CRYPT_DATA_MISSING,         // no such file
  CRYPT_DATA_NO_ACCESS,       // exists but cannot be opened
  CRYPT_DATA_UNDECIPHERABLE,  // the cipher's final block is bad: other key material, or cut short
  CRYPT_DATA_BAD_STREAM,      // zlib's check failed: other key material, or damaged
  CRYPT_DATA_BAD_LENGTH,      // the stored length is negative or larger than the file can hold
  CRYPT_DATA_SHORT,           // the content ends before its stored length
  CRYPT_DATA_TRAILING,        // data follows the content
  CRYPT_DATA_NO_MEMORY,
};
// As FsReadCipherFile; *why (when given) receives a CryptDataFault.
int FsReadCipherFileWhy(const char* path, char** out, int* outLen, int* why);
// A short text for a CryptDataFault ("missing", "cannot be deciphered (bad final block)", ...).
const char* CryptDataFaultText(int why);
// Writes content as a data file under the name-derived key (the tool's direction), replacing the
// old file only when whole. 0 or a code.
int FsWriteCipherFile(const char* path, const void* data, int len);

// ---- key material: a settings file in the data tree, the compiled defaults when absent ----
// "/q7/ordwyndata/keys/cryptkeys.txt": lines "datakeytable=<hex 512 bytes>",
// "dataivtable=<hex 256 bytes>", "identityseed=<hex>", "netmsgivtable=<hex 16 bytes>", '#'
// comments.
enum { CRYPT_KEY_TABLE = 512, CRYPT_IV_TABLE = 256, CRYPT_SEED_MAX = 256, CRYPT_MSG_IV_TABLE = 16 };
extern const char* const kCryptKeysFile;
// Loaded on first use. Never logged.
const uint8_t* CryptKeyTable();
const uint8_t* CryptIvTable();
// The table of the online client's older message-file vector.
const uint8_t* CryptMsgIvTable();
// Copies the identity seed material; returns its length (0 when out is too small).
int CryptIdentitySeed(uint8_t* out, int size);
// Reloads the key material now, from an explicit file (the data tool) or, for null, the data
// tree's file under the root. 0; -1 the explicit file cannot be read; -2 the file is malformed
// (the compiled defaults stay in force).
int CryptKeysUseFile(const char* path);
// Wipes the loaded material (OPENSSL_cleanse); the next use loads it again.
void CryptKeysReset();
