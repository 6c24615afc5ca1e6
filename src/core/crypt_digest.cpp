// Digests of buffers and files, hex text, byte comparison and digest-framed data files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/crypt.h"
#include "core/crypt_local.h"

namespace {
const EVP_MD* DigestOfKind(int kind) {
  CryptLibInit();
  if (kind == CRYPT_DIGEST_MD5) return EVP_md5();
  if (kind == CRYPT_DIGEST_SHA1) return EVP_sha1();
  return EVP_md_null();
}

FILE* OpenUnderRoot(const char* path, const char* mode) {
  char full[1024];
  if (!path || CryptResolvePath(path, full, sizeof full) < 0) return nullptr;
  return fopen(full, mode);
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

int32_t GetLe32(const uint8_t* p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}
}  // namespace

int CryptDigestOpen(CryptDigest* d, int kind) {
  if (!d) return 3;
  memset(d, 0, sizeof *d);
  d->md = DigestOfKind(kind);
  d->ctx = EVP_MD_CTX_new();
  if (!d->md || !d->ctx || EVP_DigestInit_ex(d->ctx, d->md, nullptr) != 1) {
    CryptDigestFree(d);
    return 3;
  }
  return 0;
}

int CryptDigestWrite(CryptDigest* d, const void* data, int* len) {
  if (!d || !d->ctx) return 1;
  if (!data || !len || *len < 0) return 2;
  if (EVP_DigestUpdate(d->ctx, data, (size_t)*len) != 1) {
    *len = 0;
    return 3;
  }
  return 0;
}

int CryptDigestFinish(CryptDigest* d) {
  if (!d || !d->ctx) return 3;
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(d->ctx, d->value, &n) != 1 ||
      EVP_DigestInit_ex(d->ctx, d->md, nullptr) != 1) {
    CryptDigestFree(d);
    return 3;
  }
  d->valueLen = (int)n;
  return 0;
}

void CryptDigestFree(CryptDigest* d) {
  if (!d) return;
  EVP_MD_CTX_free(d->ctx);
  d->ctx = nullptr;
  OPENSSL_cleanse(d->value, sizeof d->value);
  d->valueLen = 0;
}

// The digest goes to out only when it fits: a short output is left as it was.
static int CopyDigest(const CryptDigest* d, uint8_t* out, int* outLen) {
  if (*outLen < d->valueLen) return 3;
  memset(out, 0, (size_t)*outLen);
  memcpy(out, d->value, (size_t)d->valueLen);
  *outLen = d->valueLen;
  return 0;
}

int CryptDigestBuffer(int kind, const void* data, int len, uint8_t* out, int* outLen) {
  if (!data || len <= 0 || !out || !outLen || *outLen <= 0) return 2;
  CryptDigest d;
  if (CryptDigestOpen(&d, kind) != 0) return 3;
  int n = len;
  int rc = CryptDigestWrite(&d, data, &n);
  if (rc == 0) rc = CryptDigestFinish(&d) == 0 ? CopyDigest(&d, out, outLen) : 3;
  CryptDigestFree(&d);
  return rc == 0 ? 0 : 3;
}

int CryptDigestFile(int kind, const char* path, uint8_t* out, int* outLen) {
  if (!out || !outLen || *outLen <= 0) return 3;
  FILE* f = OpenUnderRoot(path, "rb");
  if (!f) return 3;
  CryptDigest d;
  int rc = CryptDigestOpen(&d, kind);
  uint8_t block[1024];
  while (rc == 0) {
    size_t got = fread(block, 1, sizeof block, f);
    if (got == 0) {
      rc = ferror(f) ? 3 : 0;
      break;
    }
    int n = (int)got;
    rc = CryptDigestWrite(&d, block, &n);
  }
  fclose(f);
  if (rc == 0) rc = CryptDigestFinish(&d) == 0 ? CopyDigest(&d, out, outLen) : 3;
  CryptDigestFree(&d);
  return rc == 0 ? 0 : 3;
}

int CryptBytesToHex(const uint8_t* bytes, int count, char* out, int outSize, int sep) {
  if (!bytes || !out) return -1;
  int step = sep > 0 ? 3 : 2;
  int pos = 0;
  if (outSize > 0) out[0] = 0;
  for (int i = 0; i < count && outSize - pos > step; i++) {
    bool last = i == count - 1;
    if (sep > 0 && !last)
      pos += snprintf(out + pos, (size_t)(outSize - pos), "%02x%c", bytes[i], sep);
    else
      pos += snprintf(out + pos, (size_t)(outSize - pos), "%02x", bytes[i]);
  }
  return 0;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int CryptHexToBytes(const char* text, int textLen, uint8_t* out, int count, int sepFlag) {
  if (!text || !out) return -1;
  int step = sepFlag > 0 ? 3 : 2;
  for (int i = 0; i < count; i++) {
    int at = i * step;
    // The last byte needs no separator after it.
    if (textLen - at < 2) return -2;
    int hi = HexDigit(text[at]), lo = HexDigit(text[at + 1]);
    if (hi < 0 || lo < 0) return -2;
    out[i] = (uint8_t)(hi << 4 | lo);
  }
  return 0;
}

int CryptCompareBytes(const void* a, const void* b, int len) {
  if (!a || !b) return -1;
  return CRYPTO_memcmp(a, b, (size_t)(len > 0 ? len : 0)) == 0 ? 0 : 1;
}

int CryptWriteDigestFile(int kind, const char* path, const void* data, int len) {
  if (!path || !data || len <= 0) return -1;
  uint8_t digest[CRYPT_DIGEST_MAX];
  int dlen = sizeof digest;
  int rc = CryptDigestBuffer(kind, data, len, digest, &dlen);
  if (rc != 0) return rc;
  FILE* f = OpenUnderRoot(path, "wb");
  if (!f) return -2;
  uint8_t word[4];
  PutLe32(word, (uint32_t)dlen);
  rc = 0;
  if (fwrite(word, 1, 4, f) != 4) rc = -3;
  else if (dlen > 0 && fwrite(digest, 1, (size_t)dlen, f) != (size_t)dlen) rc = -4;
  else {
    PutLe32(word, (uint32_t)len);
    if (fwrite(word, 1, 4, f) != 4) rc = -5;
    else if (fwrite(data, 1, (size_t)len, f) != (size_t)len) rc = -6;
  }
  if (fclose(f) != 0 && rc == 0) rc = -6;
  return rc;
}

int CryptReadDigestFile(int kind, const char* path, uint8_t** out, int* outLen) {
  if (!path || !out || !outLen) return -1;
  *out = nullptr;
  *outLen = 0;
  FILE* f = OpenUnderRoot(path, "rb");
  if (!f) return -2;
  uint8_t word[4], stored[CRYPT_DIGEST_MAX];
  int rc = -3;
  int32_t dlen = -1, len = -1;
  uint8_t* data = nullptr;
  if (fread(word, 1, 4, f) == 4 && (dlen = GetLe32(word)) >= 0 && dlen <= CRYPT_DIGEST_MAX &&
      fread(stored, 1, (size_t)dlen, f) == (size_t)dlen && fread(word, 1, 4, f) == 4 &&
      (len = GetLe32(word)) > 0) {
    data = (uint8_t*)malloc((size_t)len);
    if (!data) rc = -5;
    else if (fread(data, 1, (size_t)len, f) == (size_t)len) rc = 0;
  }
  fclose(f);
  if (rc == 0) {
    uint8_t digest[CRYPT_DIGEST_MAX];
    int n = sizeof digest;
    if (CryptDigestBuffer(kind, data, len, digest, &n) != 0 || n != dlen ||
        CryptCompareBytes(digest, stored, n) != 0)
      rc = -4;
  }
  if (rc != 0) {
    free(data);
    return rc;
  }
  *out = data;
  *outLen = len;
  return 0;
}
