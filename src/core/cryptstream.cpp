// The compressed stream layer: zlib over the cipher file layer.
#include <cstdio>
#include <cstring>

#include <openssl/crypto.h>

#include "core/crypt_local.h"
#include "core/cryptstream.h"
#include "core/fs.h"

namespace {
void MarkClosed(CryptStream* s) {
  s->closed = 1;
  s->zOpen = 0;
}

// Ends the zlib state and frees the cipher file without writing anything more.
void Abandon(CryptStream* s) {
  if (s->zOpen) {
    if (s->mode == CRYPT_STREAM_READ) inflateEnd(&s->zs);
    else deflateEnd(&s->zs);
  }
  CipherFileFree(&s->cf);
  MarkClosed(s);
}

// Refills the compressed input from the cipher file. 0, or a cipher code (5 at its end).
int Refill(CryptStream* s) {
  int n = CRYPT_STREAM_BUF;
  int rc = CipherFileRead(&s->cf, s->buf, &n);
  if (rc == CRYPT_END) s->cipherEnd = 1;
  if (rc != CRYPT_OK) return rc;
  s->zs.next_in = s->buf;
  s->zs.avail_in = (uInt)n;
  return CRYPT_OK;
}

// After zlib's end the cipher data must end too, so its final-block check runs; bytes past the
// zlib stream mean the file is not what was written.
int DrainAfterEnd(CryptStream* s) {
  while (!s->cipherEnd) {
    if (s->zs.avail_in > 0) return CRYPT_EZLIB;
    int rc = Refill(s);
    if (rc != CRYPT_OK && rc != CRYPT_END) return rc;
  }
  return s->zs.avail_in > 0 ? CRYPT_EZLIB : CRYPT_OK;
}

int ReadFail(CryptStream* s, int rc, int zerr) {
  if (zerr != Z_OK) s->zerr = zerr;
  Abandon(s);
  return rc;
}
}  // namespace

int CryptStreamOpen(CryptStream* s, int mode, unsigned kind, const char* path, const uint8_t* key,
                    int keyLen, const uint8_t* iv, int ivLen) {
  if (!s) return CRYPT_ENULL;
  memset(s, 0, sizeof *s);
  MarkClosed(s);
  if (!path || !key || !iv || keyLen < 0 || ivLen < 0) return CRYPT_EARGS;
  if (mode != CRYPT_STREAM_READ && mode != CRYPT_STREAM_WRITE) return CRYPT_EARGS;
  s->mode = mode;
  bool reading = mode == CRYPT_STREAM_READ;
  int rc = CipherFileOpen(&s->cf, path, reading ? "rb" : "wb", reading, kind, key, keyLen, iv, ivLen);
  if (rc != CRYPT_OK) return rc;
  int z = reading ? inflateInit(&s->zs) : deflateInit(&s->zs, 6);
  if (z != Z_OK) {
    s->zerr = z;
    CipherFileFree(&s->cf);
    return CRYPT_EZLIB;
  }
  s->zOpen = 1;
  s->closed = 0;
  return CRYPT_OK;
}

int CryptStreamRead(CryptStream* s, void* buf, int* len) {
  if (!s || s->closed || s->mode != CRYPT_STREAM_READ) return CRYPT_ENULL;
  if (!buf || !len || *len < 0) return CRYPT_EARGS;
  int want = *len;
  *len = 0;
  if (s->atEnd) return CRYPT_END;
  s->zs.next_out = (Bytef*)buf;
  s->zs.avail_out = (uInt)want;
  while (s->zs.avail_out > 0 && !s->zEnd) {
    if (s->zs.avail_in == 0) {
      if (s->cipherEnd) {
        *len = want - (int)s->zs.avail_out;
        // The cipher data ended inside the zlib stream.
        return ReadFail(s, CRYPT_EZLIB, Z_DATA_ERROR);
      }
      int rc = Refill(s);
      if (rc != CRYPT_OK && rc != CRYPT_END) {
        *len = want - (int)s->zs.avail_out;
        return ReadFail(s, rc, Z_OK);
      }
      continue;
    }
    int z = inflate(&s->zs, Z_NO_FLUSH);
    if (z == Z_NEED_DICT) z = Z_DATA_ERROR;
    if (z == Z_DATA_ERROR || z == Z_MEM_ERROR) {
      *len = want - (int)s->zs.avail_out;
      return ReadFail(s, CRYPT_EZLIB, z);
    }
    if (z == Z_STREAM_ERROR) {
      s->zerr = z;
      *len = want - (int)s->zs.avail_out;
      return CRYPT_EZLIB;
    }
    if (z == Z_STREAM_END) s->zEnd = 1;
  }
  *len = want - (int)s->zs.avail_out;
  if (!s->zEnd) return CRYPT_OK;
  int rc = DrainAfterEnd(s);
  if (rc != CRYPT_OK) return ReadFail(s, rc, rc == CRYPT_EZLIB ? Z_DATA_ERROR : Z_OK);
  if (*len == want && want > 0) return CRYPT_OK;
  s->atEnd = 1;
  return CRYPT_END;
}

namespace {
// Runs deflate with the given flush and writes what it produced. 0 or a stream code.
int Deflate(CryptStream* s, int flush) {
  for (;;) {
    s->zs.next_out = s->buf;
    s->zs.avail_out = CRYPT_STREAM_BUF;
    int z = deflate(&s->zs, flush);
    if (z == Z_STREAM_ERROR) {
      s->zerr = z;
      return CRYPT_EZLIB;
    }
    int produced = CRYPT_STREAM_BUF - (int)s->zs.avail_out;
    if (produced > 0) {
      int n = produced;
      int rc = CipherFileWrite(&s->cf, s->buf, &n);
      if (rc != CRYPT_OK) return rc;
      if (n < produced) return CRYPT_ESHORT;
    }
    if (flush == Z_FINISH ? z == Z_STREAM_END : s->zs.avail_out > 0) return CRYPT_OK;
  }
}

void WriteFail(CryptStream* s) {
  s->failed = 1;
  Abandon(s);
}
}  // namespace

int CryptStreamWrite(CryptStream* s, const void* data, int* len) {
  if (!s || s->closed || s->mode != CRYPT_STREAM_WRITE) return CRYPT_ENULL;
  if (!data && !len) {
    int rc = Deflate(s, Z_FINISH);
    if (rc != CRYPT_OK) WriteFail(s);
    return rc;
  }
  if (!data || !len || *len < 0) return CRYPT_EARGS;
  s->zs.next_in = (Bytef*)data;
  s->zs.avail_in = (uInt)*len;
  int rc = Deflate(s, Z_NO_FLUSH);
  *len -= (int)s->zs.avail_in;
  s->zs.avail_in = 0;
  if (rc != CRYPT_OK) WriteFail(s);
  return rc;
}

int CryptStreamClose(CryptStream* s) {
  if (!s) return CRYPT_ENULL;
  if (s->closed) return CRYPT_OK;
  int rc = CRYPT_OK;
  if (s->mode == CRYPT_STREAM_READ) {
    inflateEnd(&s->zs);
    CipherFileFree(&s->cf);
  } else {
    if (!s->failed && s->zerr == Z_OK) rc = Deflate(s, Z_FINISH);
    deflateEnd(&s->zs);
    // A write stream that could not be finished must not flush a final block that looks valid.
    int crc = rc == CRYPT_OK ? CipherFileClose(&s->cf) : (CipherFileFree(&s->cf), CRYPT_OK);
    if (rc == CRYPT_OK) rc = crc;
  }
  MarkClosed(s);
  return rc;
}

int CryptStreamAtEnd(const CryptStream* s) { return s ? s->atEnd : 1; }

namespace {
FILE* OpenPlain(const char* path, const char* mode) {
  char full[1024];
  if (CryptResolvePath(path, full, sizeof full) < 0) return nullptr;
  return fopen(full, mode);
}

int Decipher(CryptStream* s, FILE* out, int lengthPrefix) {
  uint8_t block[CRYPT_STREAM_BUF];
  if (lengthPrefix) {
    int n = 4;
    int rc = CryptStreamRead(s, block, &n);
    if (rc != CRYPT_OK) return rc == CRYPT_END ? CRYPT_EFAIL : rc;
  }
  for (;;) {
    int n = sizeof block;
    int rc = CryptStreamRead(s, block, &n);
    if (n > 0 && fwrite(block, 1, (size_t)n, out) != (size_t)n) return CRYPT_EFAIL;
    if (rc == CRYPT_END) return CRYPT_OK;
    if (rc != CRYPT_OK) return rc;
  }
}

int Encipher(CryptStream* s, FILE* in, int lengthPrefix) {
  uint8_t block[CRYPT_STREAM_BUF];
  if (lengthPrefix) {
    long size = -1;
    if (fseek(in, 0, SEEK_END) == 0) size = ftell(in);
    if (size < 0 || size > 0x7fffffffL || fseek(in, 0, SEEK_SET) != 0) return CRYPT_EFAIL;
    for (int i = 0; i < 4; i++) block[i] = (uint8_t)((unsigned long)size >> (8 * i));
    int n = 4;
    int rc = CryptStreamWrite(s, block, &n);
    if (rc != CRYPT_OK) return rc;
  }
  for (;;) {
    size_t got = fread(block, 1, sizeof block, in);
    if (got == 0) return ferror(in) ? CRYPT_EFAIL : CRYPT_OK;
    int n = (int)got;
    int rc = CryptStreamWrite(s, block, &n);
    if (rc != CRYPT_OK) return rc;
  }
}

// Plain file out: written to a temporary beside it, renamed over it when whole.
int DecipherToFile(const char* plainPath, const char* encPath, unsigned kind, int lengthPrefix,
                   const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen) {
  FsReplace out;
  if (FsReplaceBegin(&out, plainPath) != 0) return CRYPT_EFAIL;
  FILE* plain = fopen(out.tmpReal, "wb");
  CryptStream s;
  int rc = plain ? CryptStreamOpen(&s, CRYPT_STREAM_READ, kind, encPath, key, keyLen, iv, ivLen)
                 : CRYPT_EFAIL;
  if (rc == CRYPT_OK) rc = Decipher(&s, plain, lengthPrefix);
  if (plain) {
    int crc = CryptStreamClose(&s);
    if (rc == CRYPT_OK) rc = crc;
    if (fclose(plain) != 0 && rc == CRYPT_OK) rc = CRYPT_EFAIL;
  }
  if (rc == CRYPT_OK && FsReplaceCommit(&out) != 0) rc = CRYPT_EFAIL;
  FsReplaceAbort(&out);
  return rc;
}

// Enciphered file out: the stream writes a temporary beside it, renamed over it when whole.
int EncipherToFile(const char* plainPath, const char* encPath, unsigned kind, int lengthPrefix,
                   const uint8_t* key, int keyLen, const uint8_t* iv, int ivLen) {
  FILE* plain = OpenPlain(plainPath, "rb");
  if (!plain) return CRYPT_EFAIL;
  FsReplace out;
  int rc = FsReplaceBegin(&out, encPath) == 0 ? CRYPT_OK : CRYPT_EFAIL;
  CryptStream s;
  if (rc == CRYPT_OK)
    rc = CryptStreamOpen(&s, CRYPT_STREAM_WRITE, kind, out.tmp, key, keyLen, iv, ivLen);
  if (rc == CRYPT_OK) {
    rc = Encipher(&s, plain, lengthPrefix);
    int crc = CryptStreamClose(&s);
    if (rc == CRYPT_OK) rc = crc;
  }
  fclose(plain);
  if (rc == CRYPT_OK && FsReplaceCommit(&out) != 0) rc = CRYPT_EFAIL;
  FsReplaceAbort(&out);
  return rc;
}
}  // namespace

int CryptStreamToFile(const char* plainPath, const char* encPath, int direction, unsigned kind,
                      int lengthPrefix, const uint8_t* key, int keyLen, const uint8_t* iv,
                      int ivLen) {
  if (!plainPath || !encPath || (direction != 0 && direction != 1)) return CRYPT_EARGS;
  if (direction == 1)
    return DecipherToFile(plainPath, encPath, kind, lengthPrefix, key, keyLen, iv, ivLen);
  return EncipherToFile(plainPath, encPath, kind, lengthPrefix, key, keyLen, iv, ivLen);
}
