// Data files of the e-prefixed folders: key and IV mixed from the file's name, whole-file read.
#include <sys/stat.h>

#include <cstring>

#include <openssl/crypto.h>

#include "core/crypt.h"
#include "core/cryptstream.h"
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

int64_t FileSizeUnderRoot(const char* path) {
  char full[1024];
  struct stat st;
  if (SysRootPath(path, full, sizeof full) < 0 || stat(full, &st) != 0) return -1;
  return (int64_t)st.st_size;
}

// Reads exactly n bytes; 0, or the stream's code (5 when the data ended early).
int ReadExactly(CryptStream* s, void* buf, int n) {
  int got = n;
  int rc = CryptStreamRead(s, buf, &got);
  if (rc == 0 && got == n) return 0;
  return rc == 0 ? 5 : rc;
}

// After the content the stream must end cleanly: this is where zlib's check and the cipher's
// final block are verified, so a damaged tail is never taken for good data.
int ExpectEnd(CryptStream* s) {
  uint8_t extra;
  int n = 1;
  int rc = CryptStreamRead(s, &extra, &n);
  return rc == 5 && n == 0 ? 0 : -1;
}
}  // namespace

int CryptDataFileKey(const char* path, uint8_t key[32], uint8_t iv[16]) {
  if (!path || !key || !iv) return 2;
  char name[kNameMax + 1];
  int n = NamePart(path, name);
  if (n == 0) return 2;
  int rc = CryptMixBytes(CryptKeyTable(), CRYPT_KEY_TABLE, name, n, key, 32);
  if (rc == 0) rc = CryptMixBytes(CryptIvTable(), CRYPT_IV_TABLE, name, n, iv, 16);
  OPENSSL_cleanse(name, sizeof name);
  return rc;
}

int CryptDataFileOpen(CryptStream* s, const char* path, int mode) {
  if (!s) return 1;
  uint8_t key[32], iv[16];
  int rc = CryptDataFileKey(path, key, iv);
  if (rc == 0) rc = CryptStreamOpen(s, mode, CRYPT_KIND_BF_CBC, path, key, 32, iv, 16);
  else {
    memset(s, 0, sizeof *s);
    s->closed = 1;
  }
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  return rc;
}

int FsReadCipherFile(const char* path, char** out, int* outLen) {
  if (!path || !out || !outLen) return -1;
  *out = nullptr;
  *outLen = 0;
  CryptStream s;
  if (CryptDataFileOpen(&s, path, CRYPT_STREAM_READ) != 0) {
    CryptStreamClose(&s);
    return -9293;
  }
  uint8_t word[4];
  if (ReadExactly(&s, word, 4) != 0 || GetLe32(word) < 0 || GetLe32(word) == 0x7fffffff) {
    CryptStreamClose(&s);
    return -9295;
  }
  int32_t len = GetLe32(word);
  // Deflate expands at most about 1032 times: a larger stored length is damage, and must not
  // become an allocation of gigabytes before zlib's check has had its say.
  int64_t size = FileSizeUnderRoot(path);
  if (size < 0 || (int64_t)len > size * 1040 + 1024) {
    CryptStreamClose(&s);
    return -9295;
  }
  char* buf = (char*)MemAllocZero((size_t)len + 1);
  if (!buf) {
    CryptStreamClose(&s);
    return -9398;
  }
  int rc = len > 0 ? ReadExactly(&s, buf, len) : 0;
  if (rc == 0) rc = ExpectEnd(&s);
  CryptStreamClose(&s);
  if (rc != 0) {
    OPENSSL_cleanse(buf, (size_t)len + 1);
    MemFree(buf);
    return -9295;
  }
  *out = buf;
  *outLen = len + 1;
  return 0;
}

int FsWriteCipherFile(const char* path, const void* data, int len) {
  if (!path || (!data && len > 0) || len < 0) return 2;
  CryptStream s;
  int rc = CryptDataFileOpen(&s, path, CRYPT_STREAM_WRITE);
  if (rc != 0) return rc;
  uint8_t word[4];
  for (int i = 0; i < 4; i++) word[i] = (uint8_t)((uint32_t)len >> (8 * i));
  int n = 4;
  rc = CryptStreamWrite(&s, word, &n);
  if (rc == 0 && len > 0) {
    n = len;
    rc = CryptStreamWrite(&s, data, &n);
  }
  int crc = CryptStreamClose(&s);
  return rc != 0 ? rc : crc;
}
