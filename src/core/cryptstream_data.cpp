// Data files of the e-prefixed folders: key and IV mixed from the file's name, whole-file read.
#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include <openssl/crypto.h>

#include "core/crypt.h"
#include "core/cryptstream.h"
#include "core/fs.h"
#include "core/mem.h"
#include "core/root.h"

namespace {
enum { kNameMax = 127 };

// The name part of a path: after the last '/' or '\', at most 127 characters.
int NamePart(const char* path, char* name) {
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  size_t n = strnlen(base, kNameMax);
  memcpy(name, base, n);
  name[n] = 0;
  return (int)n;
}

int32_t GetLe32(const uint8_t* p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// The reason of a failed read from the stream's code: the cipher's final block, zlib's check,
// or the data ending before the stored length.
int ReadFault(int streamCode) {
  if (streamCode == CRYPT_EBADFINAL) return CRYPT_DATA_UNDECIPHERABLE;
  if (streamCode == CRYPT_END) return CRYPT_DATA_SHORT;
  return CRYPT_DATA_BAD_STREAM;
}

// Reads exactly n bytes; 0, or the stream's code (5 when the data ended early).
int ReadExactly(CryptStream* s, void* buf, int n) {
  int got = n;
  int rc = CryptStreamRead(s, buf, &got);
  if (rc == CRYPT_OK && got == n) return CRYPT_OK;
  return rc == CRYPT_OK ? CRYPT_END : rc;
}

// After the content the stream must end cleanly: this is where zlib's check and the cipher's
// final block are verified, so a damaged tail is never taken for good data. A fault code.
int ExpectEnd(CryptStream* s) {
  uint8_t extra;
  int n = 1;
  int rc = CryptStreamRead(s, &extra, &n);
  if (rc == CRYPT_END && n == 0) return CRYPT_DATA_OK;
  return rc == CRYPT_OK ? CRYPT_DATA_TRAILING : ReadFault(rc);
}
}  // namespace

int CryptDataFileKey(const char* path, uint8_t key[32], uint8_t iv[16]) {
  if (!path || !key || !iv) return CRYPT_EARGS;
  char name[kNameMax + 1];
  int n = NamePart(path, name);
  if (n == 0) return CRYPT_EARGS;
  int rc = CryptMixBytes(CryptKeyTable(), CRYPT_KEY_TABLE, name, n, key, 32);
  if (rc == CRYPT_OK) rc = CryptMixBytes(CryptIvTable(), CRYPT_IV_TABLE, name, n, iv, 16);
  OPENSSL_cleanse(name, sizeof name);
  return rc;
}

int CryptDataFileOpen(CryptStream* s, const char* path, int mode) {
  if (!s) return CRYPT_ENULL;
  uint8_t key[32], iv[16];
  int rc = CryptDataFileKey(path, key, iv);
  if (rc == CRYPT_OK) rc = CryptStreamOpen(s, mode, CRYPT_KIND_BF_CBC, path, key, 32, iv, 16);
  else {
    memset(s, 0, sizeof *s);
    s->closed = 1;
  }
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  return rc;
}

namespace {
int64_t FileSizeUnderRootOrMissing(const char* path, bool* missing) {
  char full[1024];
  struct stat st;
  *missing = false;
  if (SysRootPath(path, full, sizeof full) < 0) return -1;
  if (stat(full, &st) != 0) {
    *missing = errno == ENOENT || errno == ENOTDIR;
    return -1;
  }
  return (int64_t)st.st_size;
}

int Refuse(CryptStream* s, int* why, int fault, int code) {
  CryptStreamClose(s);
  if (why) *why = fault;
  return code;
}
}  // namespace

int FsReadCipherFileWhy(const char* path, char** out, int* outLen, int* why) {
  if (why) *why = CRYPT_DATA_OK;
  if (!path || !out || !outLen) {
    if (why) *why = CRYPT_DATA_BAD_ARGS;
    return -1;
  }
  *out = nullptr;
  *outLen = 0;
  bool missing = false;
  int64_t size = FileSizeUnderRootOrMissing(path, &missing);
  CryptStream s;
  if (size < 0 || CryptDataFileOpen(&s, path, CRYPT_STREAM_READ) != CRYPT_OK) {
    if (size >= 0) CryptStreamClose(&s);
    if (why) *why = missing ? CRYPT_DATA_MISSING : CRYPT_DATA_NO_ACCESS;
    return Q7_ERR_OPEN;
  }
  uint8_t word[4];
  int rc = ReadExactly(&s, word, 4);
  if (rc != CRYPT_OK) return Refuse(&s, why, ReadFault(rc), Q7_ERR_READ);
  int32_t len = GetLe32(word);
  // Deflate expands at most about 1032 times: a larger stored length is damage, and must not
  // become an allocation of gigabytes before zlib's check has had its say.
  if (len < 0 || len == 0x7fffffff || (int64_t)len > size * 1040 + 1024)
    return Refuse(&s, why, CRYPT_DATA_BAD_LENGTH, Q7_ERR_READ);
  char* buf = (char*)MemAllocZero((size_t)len + 1);
  if (!buf) return Refuse(&s, why, CRYPT_DATA_NO_MEMORY, Q7_ERR_NO_MEMORY);
  rc = len > 0 ? ReadExactly(&s, buf, len) : CRYPT_OK;
  int fault = rc == CRYPT_OK ? ExpectEnd(&s) : ReadFault(rc);
  CryptStreamClose(&s);
  if (fault != CRYPT_DATA_OK) {
    OPENSSL_cleanse(buf, (size_t)len + 1);
    MemFree(buf);
    if (why) *why = fault;
    return Q7_ERR_READ;
  }
  *out = buf;
  *outLen = len + 1;
  return 0;
}

int FsReadCipherFile(const char* path, char** out, int* outLen) {
  return FsReadCipherFileWhy(path, out, outLen, nullptr);
}

const char* CryptDataFaultText(int why) {
  switch (why) {
    case CRYPT_DATA_OK: return "ok";
    case CRYPT_DATA_BAD_ARGS: return "bad arguments";
    case CRYPT_DATA_MISSING: return "missing";
    case CRYPT_DATA_NO_ACCESS: return "cannot be opened";
    case CRYPT_DATA_UNDECIPHERABLE: return "cannot be deciphered (bad final block)";
    case CRYPT_DATA_BAD_STREAM:
      return "cannot be deciphered or is damaged (compressed data check failed)";
    case CRYPT_DATA_BAD_LENGTH: return "bad stored length";
    case CRYPT_DATA_SHORT: return "shorter than its stored length";
    case CRYPT_DATA_TRAILING: return "data after the content";
    case CRYPT_DATA_NO_MEMORY: return "no memory";
    default: return "unknown fault";
  }
}

// Written beside the destination and renamed over it when whole, under the destination's key.
int FsWriteCipherFile(const char* path, const void* data, int len) {
  if (!path || (!data && len > 0) || len < 0) return CRYPT_EARGS;
  uint8_t key[32], iv[16];
  int rc = CryptDataFileKey(path, key, iv);
  if (rc != CRYPT_OK) return rc;
  FsReplace out;
  CryptStream s;
  rc = FsReplaceBegin(&out, path) == 0 ? CRYPT_OK : CRYPT_EFAIL;
  if (rc == CRYPT_OK)
    rc = CryptStreamOpen(&s, CRYPT_STREAM_WRITE, CRYPT_KIND_BF_CBC, out.tmp, key, 32, iv, 16);
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  if (rc == CRYPT_OK) {
    uint8_t word[4];
    for (int i = 0; i < 4; i++) word[i] = (uint8_t)((uint32_t)len >> (8 * i));
    int n = 4;
    rc = CryptStreamWrite(&s, word, &n);
    if (rc == CRYPT_OK && len > 0) {
      n = len;
      rc = CryptStreamWrite(&s, data, &n);
    }
    int crc = CryptStreamClose(&s);
    if (rc == CRYPT_OK) rc = crc;
  }
  if (rc == CRYPT_OK && FsReplaceCommit(&out) != 0) rc = CRYPT_EFAIL;
  FsReplaceAbort(&out);
  return rc;
}
