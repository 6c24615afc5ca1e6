// The compressed stream layer: zlib over the cipher file layer.
#include <cstdio>
#include <cstring>

#include <openssl/crypto.h>

#include "core/crypt_local.h"
#include "core/cryptstream.h"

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
  if (rc == 5) s->cipherEnd = 1;
  if (rc != 0) return rc;
  s->zs.next_in = s->buf;
  s->zs.avail_in = (uInt)n;
  return 0;
}

// After zlib's end the cipher data must end too, so its final-block check runs; bytes past the
// zlib stream mean the file is not what was written.
int DrainAfterEnd(CryptStream* s) {
  while (!s->cipherEnd) {
    if (s->zs.avail_in > 0) return 6;
    int rc = Refill(s);
    if (rc != 0 && rc != 5) return rc;
  }
  return s->zs.avail_in > 0 ? 6 : 0;
}

int ReadFail(CryptStream* s, int rc, int zerr) {
  if (zerr != Z_OK) s->zerr = zerr;
  Abandon(s);
  return rc;
}
}  // namespace

int CryptStreamOpen(CryptStream* s, int mode, unsigned kind, const char* path, const uint8_t* key,
                    int keyLen, const uint8_t* iv, int ivLen) {
  if (!s) return 1;
  memset(s, 0, sizeof *s);
  MarkClosed(s);
  if (!path || !key || !iv || keyLen < 0 || ivLen < 0) return 2;
  if (mode != CRYPT_STREAM_READ && mode != CRYPT_STREAM_WRITE) return 2;
  s->mode = mode;
  bool reading = mode == CRYPT_STREAM_READ;
  int rc = CipherFileOpen(&s->cf, path, reading ? "rb" : "wb", reading, kind, key, keyLen, iv, ivLen);
  if (rc != 0) return rc;
  int z = reading ? inflateInit(&s->zs) : deflateInit(&s->zs, 6);
  if (z != Z_OK) {
    s->zerr = z;
    CipherFileFree(&s->cf);
    return 6;
  }
  s->zOpen = 1;
  s->closed = 0;
  return 0;
}

int CryptStreamRead(CryptStream* s, void* buf, int* len) {
  if (!s || s->closed || s->mode != CRYPT_STREAM_READ) return 1;
  if (!buf || !len || *len < 0) return 2;
  int want = *len;
  *len = 0;
  if (s->atEnd) return 5;
  s->zs.next_out = (Bytef*)buf;
  s->zs.avail_out = (uInt)want;
  while (s->zs.avail_out > 0 && !s->zEnd) {
    if (s->zs.avail_in == 0) {
      if (s->cipherEnd) {
        *len = want - (int)s->zs.avail_out;
        return ReadFail(s, 6, Z_DATA_ERROR);  // the cipher data ended inside the zlib stream
      }
      int rc = Refill(s);
      if (rc != 0 && rc != 5) {
        *len = want - (int)s->zs.avail_out;
        return ReadFail(s, rc, Z_OK);
      }
      continue;
    }
    int z = inflate(&s->zs, Z_NO_FLUSH);
    if (z == Z_NEED_DICT) z = Z_DATA_ERROR;
    if (z == Z_DATA_ERROR || z == Z_MEM_ERROR) {
      *len = want - (int)s->zs.avail_out;
      return ReadFail(s, 6, z);
    }
    if (z == Z_STREAM_ERROR) {
      s->zerr = z;
      *len = want - (int)s->zs.avail_out;
      return 6;
    }
    if (z == Z_STREAM_END) s->zEnd = 1;
  }
  *len = want - (int)s->zs.avail_out;
  if (!s->zEnd) return 0;
  int rc = DrainAfterEnd(s);
  if (rc != 0) return ReadFail(s, rc, rc == 6 ? Z_DATA_ERROR : Z_OK);
  if (*len == want && want > 0) return 0;
  s->atEnd = 1;
  return 5;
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
      return 6;
    }
    int produced = CRYPT_STREAM_BUF - (int)s->zs.avail_out;
    if (produced > 0) {
      int n = produced;
      int rc = CipherFileWrite(&s->cf, s->buf, &n);
      if (rc != 0) return rc;
      if (n < produced) return 7;
    }
    if (flush == Z_FINISH ? z == Z_STREAM_END : s->zs.avail_out > 0) return 0;
  }
}

void WriteFail(CryptStream* s) {
  s->failed = 1;
  Abandon(s);
}
}  // namespace

int CryptStreamWrite(CryptStream* s, const void* data, int* len) {
  if (!s || s->closed || s->mode != CRYPT_STREAM_WRITE) return 1;
  if (!data && !len) {
    int rc = Deflate(s, Z_FINISH);
    if (rc != 0) WriteFail(s);
    return rc;
  }
  if (!data || !len || *len < 0) return 2;
  s->zs.next_in = (Bytef*)data;
  s->zs.avail_in = (uInt)*len;
  int rc = Deflate(s, Z_NO_FLUSH);
  *len -= (int)s->zs.avail_in;
  s->zs.avail_in = 0;
  if (rc != 0) WriteFail(s);
  return rc;
}

int CryptStreamClose(CryptStream* s) {
  if (!s) return 1;
  if (s->closed) return 0;
  int rc = 0;
  if (s->mode == CRYPT_STREAM_READ) {
    inflateEnd(&s->zs);
    CipherFileFree(&s->cf);
  } else {
    if (!s->failed && s->zerr == Z_OK) rc = Deflate(s, Z_FINISH);
    deflateEnd(&s->zs);
    // A write stream that could not be finished must not flush a final block that looks valid.
    int crc = rc == 0 ? CipherFileClose(&s->cf) : (CipherFileFree(&s->cf), 0);
    if (rc == 0) rc = crc;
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
    if (rc != 0) return rc == 5 ? 3 : rc;
  }
  for (;;) {
    int n = sizeof block;
    int rc = CryptStreamRead(s, block, &n);
    if (n > 0 && fwrite(block, 1, (size_t)n, out) != (size_t)n) return 3;
    if (rc == 5) return 0;
    if (rc != 0) return rc;
  }
}

int Encipher(CryptStream* s, FILE* in, int lengthPrefix) {
  uint8_t block[CRYPT_STREAM_BUF];
  if (lengthPrefix) {
    long size = -1;
    if (fseek(in, 0, SEEK_END) == 0) size = ftell(in);
    if (size < 0 || size > 0x7fffffffL || fseek(in, 0, SEEK_SET) != 0) return 3;
    for (int i = 0; i < 4; i++) block[i] = (uint8_t)((unsigned long)size >> (8 * i));
    int n = 4;
    int rc = CryptStreamWrite(s, block, &n);
    if (rc != 0) return rc;
  }
  for (;;) {
    size_t got = fread(block, 1, sizeof block, in);
    if (got == 0) return ferror(in) ? 3 : 0;
    int n = (int)got;
    int rc = CryptStreamWrite(s, block, &n);
    if (rc != 0) return rc;
  }
}
}  // namespace

int CryptStreamToFile(const char* plainPath, const char* encPath, int direction, unsigned kind,
                      int lengthPrefix, const uint8_t* key, int keyLen, const uint8_t* iv,
                      int ivLen) {
  if (!plainPath || !encPath || (direction != 0 && direction != 1)) return 2;
  FILE* plain = OpenPlain(plainPath, direction ? "wb" : "rb");
  if (!plain) return 3;
  CryptStream s;
  int rc = CryptStreamOpen(&s, direction ? CRYPT_STREAM_READ : CRYPT_STREAM_WRITE, kind, encPath,
                           key, keyLen, iv, ivLen);
  if (rc == 0) rc = direction ? Decipher(&s, plain, lengthPrefix) : Encipher(&s, plain, lengthPrefix);
  int crc = CryptStreamClose(&s);
  if (rc == 0) rc = crc;
  if (fclose(plain) != 0 && rc == 0) rc = 3;
  return rc;
}
