// The cipher file layer: an OpenSSL cipher BIO pushed on a file BIO.
#include <cstdio>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/evp.h>

#include "core/crypt.h"
#include "core/crypt_local.h"
#include "core/cryptstream.h"
#include "core/fs.h"

namespace {
bool LengthsOk(unsigned kind, const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen) {
  int minKey = CryptKindMinKey(kind), minIv = CryptKindMinIv(kind);
  if (minKey < 0 || minIv < 0 || keyLen < minKey || ivLen < minIv) return false;
  return (minKey == 0 || key) && (minIv == 0 || iv);
}

int SetCipher(CipherFile* cf, unsigned kind, int encrypt, const uint8_t* key, int keyLen,
              const uint8_t* iv) {
  const EVP_CIPHER* c = CryptCipherOfKind(kind);
  if (!c || BIO_set_cipher(cf->cipher, c, nullptr, nullptr, encrypt) != 1) return CRYPT_EFAIL;
  EVP_CIPHER_CTX* ctx = nullptr;
  if (BIO_get_cipher_ctx(cf->cipher, &ctx) != 1 || !ctx) return CRYPT_EFAIL;
  // Blowfish takes the key length it is given; the AES kinds use their fixed length.
  if (kind == CRYPT_KIND_BF_CBC && EVP_CIPHER_CTX_set_key_length(ctx, keyLen) != 1)
    return CRYPT_EFAIL;
  return EVP_CipherInit_ex(ctx, nullptr, nullptr, key, iv, encrypt) == 1 ? CRYPT_OK : CRYPT_EFAIL;
}
}  // namespace

int CipherFileOpen(CipherFile* cf, const char* path, const char* mode, int decrypt, unsigned kind,
                   const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen) {
  if (!cf) return CRYPT_ENULL;
  memset(cf, 0, sizeof *cf);
  if (!path || !mode) return CRYPT_EARGS;
  if (!LengthsOk(kind, key, keyLen, iv, ivLen)) return CRYPT_EFAIL;
  char full[1024];
  if (CryptResolvePath(path, full, sizeof full) < 0) return CRYPT_EFAIL;
  cf->writing = mode[0] == 'w' || mode[0] == 'a';
  cf->file = BIO_new_file(full, mode);
  cf->cipher = cf->file ? BIO_new(BIO_f_cipher()) : nullptr;
  if (!cf->cipher || SetCipher(cf, kind, decrypt ? 0 : 1, key, keyLen, iv) != CRYPT_OK) {
    CipherFileFree(cf);
    return CRYPT_EFAIL;
  }
  BIO_push(cf->cipher, cf->file);
  return CRYPT_OK;
}

int CipherFileRead(CipherFile* cf, void* buf, int* len) {
  if (!cf || !cf->cipher) return CRYPT_ENULL;
  if (!buf || !len || *len < 0) return CRYPT_EARGS;
  if (cf->atEnd) {
    *len = 0;
    return CRYPT_END;
  }
  // BIO_read of nothing returns 0, which below would be taken for the end of the data.
  if (*len == 0) return CRYPT_OK;
  int got = BIO_read(cf->cipher, buf, *len);
  if (got > 0) {
    *len = got;
    return CRYPT_OK;
  }
  *len = 0;
  if (got < 0 && !BIO_should_retry(cf->cipher)) return CRYPT_EFAIL;
  if (BIO_get_cipher_status(cf->cipher) == 0) return CRYPT_EBADFINAL;
  if (BIO_should_retry(cf->cipher)) return CRYPT_OK;
  cf->atEnd = 1;
  return CRYPT_END;
}

int CipherFileWrite(CipherFile* cf, const void* data, int* len) {
  if (!cf || !cf->cipher) return CRYPT_ENULL;
  if (!data || !len || *len < 0) return CRYPT_EARGS;
  if (*len == 0) return CRYPT_OK;
  int put = BIO_write(cf->cipher, data, *len);
  if (put <= 0) {
    *len = 0;
    return CRYPT_EFAIL;
  }
  *len = put;
  return CRYPT_OK;
}

int CipherFileClose(CipherFile* cf) {
  if (!cf || !cf->cipher) return CRYPT_ENULL;
  int rc = CRYPT_OK;
  // The flush writes the final padded block; without it the file is incomplete.
  if (cf->writing && BIO_flush(cf->cipher) != 1) rc = CRYPT_EFAIL;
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
  if (!src || !dst) return CRYPT_EARGS;
  FsReplace out;
  if (FsReplaceBegin(&out, dst) != 0) return CRYPT_EFAIL;
  FILE* f = fopen(out.tmpReal, "wb");
  if (!f) {
    FsReplaceAbort(&out);
    return CRYPT_EFAIL;
  }
  CipherFile cf;
  int rc = CipherFileOpen(&cf, src, "rb", decrypt, kind, key, keyLen, iv, ivLen);
  uint8_t block[1024];
  while (rc == CRYPT_OK) {
    int n = sizeof block;
    rc = CipherFileRead(&cf, block, &n);
    if (rc == CRYPT_OK && n > 0 && fwrite(block, 1, (size_t)n, f) != (size_t)n) rc = CRYPT_EFAIL;
  }
  if (rc == CRYPT_END) rc = CRYPT_OK;
  CipherFileFree(&cf);
  if (fclose(f) != 0 && rc == CRYPT_OK) rc = CRYPT_EFAIL;
  if (rc == CRYPT_OK && FsReplaceCommit(&out) != 0) rc = CRYPT_EFAIL;
  FsReplaceAbort(&out);
  return rc;
}
