// Ciphering of buffers with a caller's key and IV, and the preset uses of the online client.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/crypt.h"
#include "core/crypt_local.h"
#include "core/cryptstream.h"

namespace {
// Memory-cipher kinds are the first four cipher kinds of the stream layer.
bool KindOk(int kind) { return kind >= 0 && kind <= 3; }

int Grow(CryptMemCipherCtx* m, int extra) {
  if (m->outLen + extra <= m->outCap) return 0;
  int cap = m->outCap ? m->outCap : 256;
  while (cap < m->outLen + extra) {
    if (cap > (1 << 29)) return 3;
    cap *= 2;
  }
  uint8_t* p = (uint8_t*)realloc(m->out, (size_t)cap);
  if (!p) return 3;
  m->out = p;
  m->outCap = cap;
  return 0;
}

int Finish(CryptMemCipherCtx* m) {
  if (m->finished) return 0;
  if (Grow(m, EVP_MAX_BLOCK_LENGTH) != 0) return 3;
  int n = 0;
  if (EVP_CipherFinal_ex(m->ctx, m->out + m->outLen, &n) != 1) return 3;
  m->outLen += n;
  m->finished = 1;
  return 0;
}
}  // namespace

int CryptMemCipherOpen(CryptMemCipherCtx* m, int kind, int mode, const uint8_t* key, int keyLen,
                       const uint8_t* iv, int ivLen) {
  if (!m) return 1;
  memset(m, 0, sizeof *m);
  const EVP_CIPHER* c = KindOk(kind) ? CryptCipherOfKind((unsigned)kind) : nullptr;
  if (!c || !key || !iv || keyLen < CryptKindMinKey((unsigned)kind) ||
      ivLen < EVP_CIPHER_get_iv_length(c) || ivLen > (int)sizeof m->iv)
    return 3;
  m->ctx = EVP_CIPHER_CTX_new();
  if (!m->ctx) return 3;
  m->mode = mode;
  int enc = mode == CRYPT_DECIPHER ? 0 : 1;
  if (EVP_CipherInit_ex(m->ctx, c, nullptr, nullptr, nullptr, enc) != 1 ||
      (kind == 0 && EVP_CIPHER_CTX_set_key_length(m->ctx, keyLen) != 1) ||
      EVP_CipherInit_ex(m->ctx, nullptr, nullptr, key, iv, enc) != 1) {
    CryptMemCipherClose(m);
    return 4;
  }
  memcpy(m->iv, iv, (size_t)ivLen);
  m->ivLen = ivLen;
  return 0;
}

int CryptMemCipherWrite(CryptMemCipherCtx* m, const void* data, int* len) {
  if (!m || !m->ctx) return 1;
  if (!data || !len || *len < 0) return 2;
  if (m->finished || Grow(m, *len + EVP_MAX_BLOCK_LENGTH) != 0) return 3;
  int n = 0;
  if (EVP_CipherUpdate(m->ctx, m->out + m->outLen, &n, (const uint8_t*)data, *len) != 1) {
    *len = 0;
    return 3;
  }
  m->outLen += n;
  return 0;
}

int CryptMemCipherRead(CryptMemCipherCtx* m, void* buf, int* len) {
  if (!m || !m->ctx) return 1;
  if (!buf || !len || *len < 0) return 2;
  if (Finish(m) != 0) {
    *len = 0;
    return 3;
  }
  int avail = m->outLen - m->outPos;
  int n = *len < avail ? *len : avail;
  memcpy(buf, m->out + m->outPos, (size_t)n);
  m->outPos += n;
  *len = n;
  return 0;
}

int CryptMemCipherReset(CryptMemCipherCtx* m) {
  if (!m || !m->ctx) return 1;
  if (m->out) OPENSSL_cleanse(m->out, (size_t)m->outCap);
  m->outLen = m->outPos = 0;
  m->finished = 0;
  return EVP_CipherInit_ex(m->ctx, nullptr, nullptr, nullptr, m->iv, -1) == 1 ? 0 : 3;
}

void CryptMemCipherClose(CryptMemCipherCtx* m) {
  if (!m) return;
  EVP_CIPHER_CTX_free(m->ctx);
  if (m->out) OPENSSL_cleanse(m->out, (size_t)m->outCap);
  free(m->out);
  OPENSSL_cleanse(m, sizeof *m);
}

int CryptMemCipher(int mode, int kind, const uint8_t* key, int keyLen, const uint8_t* iv,
                   int ivLen, const void* in, int inLen, void* out, int* outLen) {
  if (!in || inLen < 0 || !out || !outLen) return 2;
  CryptMemCipherCtx m;
  int rc = CryptMemCipherOpen(&m, kind, mode, key, keyLen, iv, ivLen);
  if (rc != 0) return rc;
  int n = inLen;
  rc = CryptMemCipherWrite(&m, in, &n);
  if (rc == 0) rc = Finish(&m);
  if (rc == 0 && m.outLen > *outLen) rc = 3;  // not all of the result was taken
  if (rc == 0) {
    n = *outLen;
    rc = CryptMemCipherRead(&m, out, &n);
    *outLen = n;
  }
  CryptMemCipherClose(&m);
  return rc;
}

int CryptBufferEncipher(const uint8_t* key, const uint8_t* iv, const void* in, int inLen,
                        void* out, int* outLen) {
  return CryptMemCipher(CRYPT_ENCIPHER, 2, key, 32, iv, 16, in, inLen, out, outLen);
}

int CryptBufferDecipher(const uint8_t* key, const uint8_t* iv, const void* in, int inLen,
                        void* out, int* outLen) {
  return CryptMemCipher(CRYPT_DECIPHER, 2, key, 32, iv, 16, in, inLen, out, outLen);
}

int CryptReadCipherFile(const uint8_t* key, const uint8_t* iv, const char* path, uint8_t** out,
                        int* outSize) {
  if (!key || !iv || !path || !out || !outSize) return -1;
  *out = nullptr;
  *outSize = 0;
  char full[1024];
  if (CryptResolvePath(path, full, sizeof full) < 0) return -1;
  FILE* f = fopen(full, "rb");
  if (!f) return -1;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  uint8_t* buf = nullptr;
  bool ok = size > 0 && size < (1L << 30) && fseek(f, 0, SEEK_SET) == 0 &&
            (buf = (uint8_t*)malloc((size_t)size)) && fread(buf, 1, (size_t)size, f) == (size_t)size;
  fclose(f);
  int n = (int)size;
  // OFB keeps the length, so the plain text can replace the cipher text in place.
  if (ok) ok = CryptMemCipher(CRYPT_DECIPHER, 2, key, 32, iv, 16, buf, n, buf, &n) == 0;
  if (!ok) {
    free(buf);
    return -1;
  }
  *out = buf;
  *outSize = n;
  return 0;
}
