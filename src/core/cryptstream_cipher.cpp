// The cipher file layer: an OpenSSL cipher BIO pushed on a file BIO.
#include <cstdio>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/evp.h>

#include "core/crypt.h"
#include "core/crypt_local.h"
#include "core/cryptstream.h"

namespace {
bool LengthsOk(unsigned kind, const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen) {
  int minKey = CryptKindMinKey(kind), minIv = CryptKindMinIv(kind);
  if (minKey < 0 || minIv < 0 || keyLen < minKey || ivLen < minIv) return false;
  return (minKey == 0 || key) && (minIv == 0 || iv);
}

int SetCipher(CipherFile* cf, unsigned kind, int encrypt, const uint8_t* key, int keyLen,
              const uint8_t* iv) {
  const EVP_CIPHER* c = CryptCipherOfKind(kind);
  if (!c || BIO_set_cipher(cf->cipher, c, nullptr, nullptr, encrypt) != 1) return 3;
  EVP_CIPHER_CTX* ctx = nullptr;
  if (BIO_get_cipher_ctx(cf->cipher, &ctx) != 1 || !ctx) return 3;
  // Blowfish takes the key length it is given; the AES kinds use their fixed length.
  if (kind == CRYPT_KIND_BF_CBC && EVP_CIPHER_CTX_set_key_length(ctx, keyLen) != 1) return 3;
  return EVP_CipherInit_ex(ctx, nullptr, nullptr, key, iv, encrypt) == 1 ? 0 : 3;
}
}  // namespace

int CipherFileOpen(CipherFile* cf, const char* path, const char* mode, int decrypt, unsigned kind,
                   const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen) {
  if (!cf) return 1;
  memset(cf, 0, sizeof *cf);
  if (!path || !mode) return 2;
  if (!LengthsOk(kind, key, keyLen, iv, ivLen)) return 3;
  char full[1024];
  if (CryptResolvePath(path, full, sizeof full) < 0) return 3;
  cf->writing = mode[0] == 'w' || mode[0] == 'a';
  cf->file = BIO_new_file(full, mode);
  cf->cipher = cf->file ? BIO_new(BIO_f_cipher()) : nullptr;
  if (!cf->cipher || SetCipher(cf, kind, decrypt ? 0 : 1, key, keyLen, iv) != 0) {
    CipherFileFree(cf);
    return 3;
  }
  BIO_push(cf->cipher, cf->file);
  return 0;
}

int CipherFileRead(CipherFile* cf, void* buf, int* len) {
  if (!cf || !cf->cipher) return 1;
  if (!buf || !len || *len < 0) return 2;
  if (cf->atEnd) {
    *len = 0;
    return 5;
  }
  // BIO_read of nothing returns 0, which below would be taken for the end of the data.
  if (*len == 0) return 0;
  int got = BIO_read(cf->cipher, buf, *len);
  if (got > 0) {
    *len = got;
    return 0;
  }
  *len = 0;
  if (got < 0 && !BIO_should_retry(cf->cipher)) return 3;
  if (BIO_get_cipher_status(cf->cipher) == 0) return 4;
  if (BIO_should_retry(cf->cipher)) return 0;
  cf->atEnd = 1;
  return 5;
}

int CipherFileWrite(CipherFile* cf, const void* data, int* len) {
  if (!cf || !cf->cipher) return 1;
  if (!data || !len || *len < 0) return 2;
  if (*len == 0) return 0;
  int put = BIO_write(cf->cipher, data, *len);
  if (put <= 0) {
    *len = 0;
    return 3;
  }
  *len = put;
  return 0;
}

int CipherFileClose(CipherFile* cf) {
  if (!cf || !cf->cipher) return 1;
  int rc = 0;
  // The flush writes the final padded block; without it the file is incomplete.
  if (cf->writing && BIO_flush(cf->cipher) != 1) rc = 3;
  CipherFileFree(cf);
  return rc;
}

void CipherFileFree(CipherFile* cf) {
  if (!cf) return;
  if (cf->cipher) {
    BIO_pop(cf->cipher);
    BIO_free(cf->cipher);
  }
  if (cf->file) BIO_free(cf->file);
  cf->cipher = nullptr;
  cf->file = nullptr;
}

int CipherFileAtEnd(const CipherFile* cf) { return cf ? cf->atEnd : 1; }

int CipherFileDecryptToFile(const char* src, const char* dst, int decrypt, unsigned kind,
                            const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen) {
  if (!src || !dst) return 2;
  char full[1024];
  if (CryptResolvePath(dst, full, sizeof full) < 0) return 3;
  FILE* out = fopen(full, "wb");
  if (!out) return 3;
  CipherFile cf;
  int rc = CipherFileOpen(&cf, src, "rb", decrypt, kind, key, keyLen, iv, ivLen);
  uint8_t block[1024];
  while (rc == 0) {
    int n = sizeof block;
    rc = CipherFileRead(&cf, block, &n);
    if (rc == 0 && n > 0 && fwrite(block, 1, (size_t)n, out) != (size_t)n) rc = 3;
  }
  if (rc == 5) rc = 0;
  CipherFileFree(&cf);
  if (fclose(out) != 0 && rc == 0) rc = 3;
  return rc;
}
