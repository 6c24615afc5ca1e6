// The digest-based random pool, the seed derivation built on it, the per-file key mixing and the
// library's random bytes.
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "core/crypt.h"

namespace {
constexpr int kBlock = 20;  // one SHA-1 digest

void Advance(CryptPool* p, int blockLen) {
  int next = p->pos + 1;
  p->pos = next >= CRYPT_POOL_SIZE - blockLen ? 0 : next;
}

void CounterBytes(const CryptPool* p, uint8_t out[4]) {
  for (int i = 0; i < 4; i++) out[i] = (uint8_t)(p->counter >> (8 * i));
}

// Digest of up to four parts into d->value; 0 or 3.
int Digest(CryptPool* p, const void* a, int an, const void* b, int bn, const void* c, int cn,
           const void* e, int en) {
  const void* parts[] = {a, b, c, e};
  int lens[] = {an, bn, cn, en};
  for (int i = 0; i < 4; i++) {
    if (!parts[i] || lens[i] <= 0) continue;
    int n = lens[i];
    if (CryptDigestWrite(&p->sha, parts[i], &n) != 0) return 3;
  }
  return CryptDigestFinish(&p->sha) == 0 && p->sha.valueLen >= kBlock ? 0 : 3;
}
}  // namespace

int CryptPoolInit(CryptPool* p) {
  if (!p) return 1;
  memset(p, 0, sizeof *p);
  return CryptDigestOpen(&p->sha, CRYPT_DIGEST_SHA1) == 0 ? 0 : 3;
}

int CryptPoolClear(CryptPool* p) {
  if (!p) return 1;
  CryptDigestFree(&p->sha);
  OPENSSL_cleanse(p, sizeof *p);
  return 0;
}

int CryptPoolAdd(CryptPool* p, const void* data, int len) {
  if (!p) return 1;
  if (!p->sha.ctx) return 3;
  const uint8_t* in = (const uint8_t*)data;
  for (int done = 0; in && done < len; done += kBlock) {
    int bl = len - done < kBlock ? len - done : kBlock;
    Advance(p, bl);
    uint8_t ctr[4];
    CounterBytes(p, ctr);
    if (Digest(p, p->state, CRYPT_POOL_STATE, p->pool + p->pos, bl, in + done, bl, ctr, 4)) return 3;
    memcpy(p->state, p->sha.value, kBlock);
    for (int k = 0; k < bl; k++) p->pool[p->pos + k] ^= p->sha.value[k];
    p->counter++;
  }
  // Stir: draw and throw away, so that the first bytes drawn depend on the whole seed.
  uint8_t waste[256];
  for (int i = 0; i < (len > 0 ? len : 0) + 256; i++)
    if (CryptPoolBytes(p, waste, sizeof waste) != 0) return 3;
  OPENSSL_cleanse(waste, sizeof waste);
  return 0;
}

int CryptPoolBytes(CryptPool* p, void* out, int n) {
  if (!p) return 1;
  if (!p->sha.ctx || (!out && n > 0)) return 3;
  uint8_t copy[CRYPT_POOL_STATE];
  memcpy(copy, p->state, sizeof copy);
  uint8_t* o = (uint8_t*)out;
  for (int done = 0; done < n; done += kBlock) {
    int bl = n - done < kBlock ? n - done : kBlock;
    Advance(p, bl);
    if (Digest(p, copy, CRYPT_POOL_STATE, p->pool + p->pos, bl, nullptr, 0, nullptr, 0)) return 3;
    memcpy(copy, p->sha.value, kBlock);
    memcpy(o + done, p->sha.value, (size_t)bl);
    for (int k = 0; k < bl; k++) p->pool[p->pos + k] ^= p->sha.value[kBlock - 1 - k];
  }
  p->counter++;
  uint8_t ctr[4];
  CounterBytes(p, ctr);
  int rc = Digest(p, ctr, 4, copy, CRYPT_POOL_STATE, p->state, CRYPT_POOL_STATE, nullptr, 0);
  if (rc == 0) memcpy(p->state, p->sha.value, kBlock);
  OPENSSL_cleanse(copy, sizeof copy);
  return rc;
}

int CryptDeriveBytes(const void* seed, int seedLen, void* out, int n) {
  if (!seed || seedLen <= 0 || !out || n <= 0) return 2;
  CryptPool pool;
  int rc = CryptPoolInit(&pool);
  if (rc == 0) rc = CryptPoolAdd(&pool, seed, seedLen);
  for (int i = 0; rc == 0 && i < seedLen + n; i++) rc = CryptPoolBytes(&pool, out, n);
  CryptPoolClear(&pool);
  return rc == 0 ? 0 : 3;
}

int CryptMixBytes(const void* a, int aLen, const void* b, int bLen, void* out, int n) {
  if (!a || !b || aLen <= 0 || bLen <= 0) return 2;
  if (n <= 0) return 0;
  if (!out) return 2;
  const uint8_t* A = (const uint8_t*)a;
  const uint8_t* B = (const uint8_t*)b;
  uint8_t* o = (uint8_t*)out;
  // Unsigned arithmetic throughout, as the files were mixed.
  uint32_t la = (uint32_t)aLen, lb = (uint32_t)bLen, un = (uint32_t)n;
  uint32_t i = (lb + un) % la;
  uint32_t j = (la + un) % lb;
  for (uint32_t k = 0; k < un; k++) {
    o[k] = A[i] ^ B[j];
    i = (k + B[j] + un + i) % la;
    j = (k + A[i] + un + j) % lb;
  }
  return 0;
}

void CryptRandomBytes(void* buf, int n) {
  if (!buf || n <= 0) return;
  CryptLibInit();
  if (RAND_bytes((unsigned char*)buf, n) != 1) {
    // Never leave a key copy readable because the generator failed: zero it instead.
    OPENSSL_cleanse(buf, (size_t)n);
  }
}
