// The cabinet's client identity: an RSA-2048 key that is a pure function of the seed material and
// a self-signed X.509 v3 certificate over SHA-256. The primes are searched from a digest pool of
// the identity's own, so the process-wide generator is never swapped while other threads use it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "core/crypt.h"
#include "core/crypt_local.h"
#include "core/cryptstream.h"

namespace {
// Identities are made on the online client's threads while the start-up goes on: a process that
// ends meanwhile waits for them (ClientIdentityShutdown), and a prime search in progress gives up.
std::atomic<bool> gClosing{false};
std::mutex gFlightMu;
std::condition_variable gFlightDone;
int gInFlight;

struct Flight {
  bool admitted;
  Flight() {
    std::lock_guard<std::mutex> lock(gFlightMu);
    admitted = !gClosing.load();
    if (admitted) gInFlight++;
  }
  ~Flight() {
    if (!admitted) return;
    std::lock_guard<std::mutex> lock(gFlightMu);
    if (--gInFlight == 0) gFlightDone.notify_all();
  }
};

constexpr int kPrimeBytes = 128;  // two 1024-bit primes: a 2048-bit modulus
constexpr unsigned long kExponent = 65537;

// The next prime p >= a candidate drawn from the pool with gcd(p - 1, e) = 1. The top two bits are
// set so that the product of two such primes has exactly 2048 bits.
BIGNUM* DrawPrime(CryptPool* pool, BN_CTX* ctx) {
  uint8_t raw[kPrimeBytes];
  if (CryptPoolBytes(pool, raw, sizeof raw) != 0) return nullptr;
  raw[0] |= 0xC0;
  raw[kPrimeBytes - 1] |= 1;
  BIGNUM* p = BN_bin2bn(raw, sizeof raw, nullptr);
  OPENSSL_cleanse(raw, sizeof raw);
  if (!p) return nullptr;
  for (int tries = 0; tries < 100000 && !gClosing.load(std::memory_order_relaxed); tries++) {
    if (BN_num_bits(p) != kPrimeBytes * 8) break;
    BN_ULONG r = BN_mod_word(p, kExponent);
    if (r != 1 && r != (BN_ULONG)-1) {
      int prime = BN_check_prime(p, ctx, nullptr);
      if (prime == 1) return p;
      if (prime < 0) break;
    }
    if (!BN_add_word(p, 2)) break;
  }
  BN_clear_free(p);
  return nullptr;
}

struct RsaParts {
  BIGNUM *p, *q, *n, *e, *d, *dp, *dq, *qinv;
};

void FreeParts(RsaParts* r) {
  BIGNUM** all[] = {&r->p, &r->q, &r->n, &r->e, &r->d, &r->dp, &r->dq, &r->qinv};
  for (BIGNUM** b : all) {
    BN_clear_free(*b);
    *b = nullptr;
  }
}

// n, d and the CRT values from p, q and e; d is the inverse of e modulo lcm(p - 1, q - 1).
bool Complete(RsaParts* r, BN_CTX* ctx) {
  BIGNUM* p1 = BN_CTX_get(ctx);
  BIGNUM* q1 = BN_CTX_get(ctx);
  BIGNUM* g = BN_CTX_get(ctx);
  BIGNUM* phi = BN_CTX_get(ctx);
  BIGNUM* lcm = BN_CTX_get(ctx);
  r->n = BN_new();
  r->e = BN_new();
  r->d = BN_secure_new();
  r->dp = BN_secure_new();
  r->dq = BN_secure_new();
  r->qinv = BN_secure_new();
  if (!lcm || !r->n || !r->e || !r->d || !r->dp || !r->dq || !r->qinv) return false;
  return BN_set_word(r->e, kExponent) && BN_mul(r->n, r->p, r->q, ctx) &&
         BN_sub(p1, r->p, BN_value_one()) && BN_sub(q1, r->q, BN_value_one()) &&
         BN_gcd(g, p1, q1, ctx) && BN_mul(phi, p1, q1, ctx) && BN_div(lcm, nullptr, phi, g, ctx) &&
         BN_mod_inverse(r->d, r->e, lcm, ctx) && BN_mod(r->dp, r->d, p1, ctx) &&
         BN_mod(r->dq, r->d, q1, ctx) && BN_mod_inverse(r->qinv, r->q, r->p, ctx);
}

EVP_PKEY* BuildKey(const RsaParts* r) {
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  if (bld && pctx && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, r->n) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, r->e) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, r->d) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, r->p) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, r->q) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, r->dp) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, r->dq) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, r->qinv) &&
      (params = OSSL_PARAM_BLD_to_param(bld)) && EVP_PKEY_fromdata_init(pctx) == 1 &&
      EVP_PKEY_fromdata(pctx, &key, EVP_PKEY_KEYPAIR, params) != 1)
    key = nullptr;
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  EVP_PKEY_CTX_free(pctx);
  return key;
}

EVP_PKEY* DeriveKey(const void* seed, int seedLen) {
  CryptPool pool;
  if (CryptPoolInit(&pool) != 0 || CryptPoolAdd(&pool, seed, seedLen) != 0) {
    CryptPoolClear(&pool);
    return nullptr;
  }
  BN_CTX* ctx = BN_CTX_secure_new();
  RsaParts r = {};
  EVP_PKEY* key = nullptr;
  if (ctx) {
    BN_CTX_start(ctx);
    r.p = DrawPrime(&pool, ctx);
    r.q = r.p ? DrawPrime(&pool, ctx) : nullptr;
    if (r.q && BN_cmp(r.p, r.q) < 0) {
      BIGNUM* t = r.p;
      r.p = r.q;
      r.q = t;
    }
    if (r.q && BN_cmp(r.p, r.q) != 0 && Complete(&r, ctx) && BN_num_bits(r.n) == 2048)
      key = BuildKey(&r);
    BN_CTX_end(ctx);
  }
  FreeParts(&r);
  BN_CTX_free(ctx);
  CryptPoolClear(&pool);
  return key;
}

// The online client's halves each make an identity from the same seed: the key is derived once a
// process and handed out as copies. A caller that comes while it is derived waits for it instead
// of searching the same primes again.
struct KeyMemo {
  std::mutex mu;
  uint8_t seedDigest[EVP_MAX_MD_SIZE];
  EVP_PKEY* key;
};
KeyMemo gMemo;

EVP_PKEY* DeriveKeyOnce(const void* seed, int seedLen) {
  uint8_t digest[EVP_MAX_MD_SIZE] = {};
  unsigned int n = 0;
  if (EVP_Digest(seed, size_t(seedLen), digest, &n, EVP_sha256(), nullptr) != 1) return nullptr;
  std::lock_guard<std::mutex> lock(gMemo.mu);
  if (!gMemo.key || CRYPTO_memcmp(digest, gMemo.seedDigest, sizeof digest) != 0) {
    EVP_PKEY* key = DeriveKey(seed, seedLen);
    if (!key) return nullptr;
    EVP_PKEY_free(gMemo.key);
    gMemo.key = key;
    memcpy(gMemo.seedDigest, digest, sizeof digest);
  }
  OPENSSL_cleanse(digest, sizeof digest);
  return EVP_PKEY_dup(gMemo.key);
}

X509* BuildCert(EVP_PKEY* key, const char* name) {
  X509* x = X509_new();
  X509_NAME* subj = x ? X509_get_subject_name(x) : nullptr;
  // Valid from now on; "99991231235959Z" is the standard "no expiry" time.
  bool ok = subj && X509_set_version(x, 2) == 1 &&
            ASN1_INTEGER_set(X509_get_serialNumber(x), 0) == 1 &&
            X509_gmtime_adj(X509_getm_notBefore(x), 0) &&
            ASN1_TIME_set_string(X509_getm_notAfter(x), "99991231235959Z") == 1 &&
            X509_set_pubkey(x, key) == 1 &&
            X509_NAME_add_entry_by_txt(subj, "C", MBSTRING_ASC, (const uint8_t*)"US", -1, -1, 0) &&
            X509_NAME_add_entry_by_txt(subj, "CN", MBSTRING_ASC, (const uint8_t*)name, -1, -1, 0) &&
            X509_set_issuer_name(x, subj) == 1 && X509_sign(x, key, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(x);
    return nullptr;
  }
  return x;
}

// Opens a file for a secret: created 0600 (and made 0600 when it existed), no link followed.
FILE* OpenPrivate(const char* path) {
  char full[1024];
  if (!path || CryptResolvePath(path, full, sizeof full) < 0) return nullptr;
  int fd = open(full, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (fchmod(fd, 0600) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

FILE* OpenPublic(const char* path) {
  char full[1024];
  if (!path || CryptResolvePath(path, full, sizeof full) < 0) return nullptr;
  return fopen(full, "wb");
}
}  // namespace

int ClientIdentityCreate(ClientIdentity* id, const void* seed, int seedLen, const char* name) {
  if (!id) return 1;
  memset(id, 0, sizeof *id);
  if (!seed || seedLen <= 0) return 2;
  Flight flight;
  if (!name || !flight.admitted || CryptLibInit() != 0) return 3;
  static const char kLabel[] = "quendle key file";
  uint8_t passSeed[CRYPT_SEED_MAX + sizeof kLabel];
  uint8_t pass[32];
  int n = seedLen < CRYPT_SEED_MAX ? seedLen : CRYPT_SEED_MAX;
  memcpy(passSeed, seed, (size_t)n);
  memcpy(passSeed + n, kLabel, sizeof kLabel);
  int rc = CryptDeriveBytes(passSeed, n + (int)sizeof kLabel, pass, sizeof pass);
  if (rc == 0) CryptBytesToHex(pass, sizeof pass, id->keyPass, sizeof id->keyPass, 0);
  OPENSSL_cleanse(passSeed, sizeof passSeed);
  OPENSSL_cleanse(pass, sizeof pass);
  id->key = rc == 0 ? DeriveKeyOnce(seed, seedLen) : nullptr;
  id->cert = id->key ? BuildCert(id->key, name) : nullptr;
  if (!id->cert) {
    ClientIdentityFree(id);
    return 3;
  }
  return 0;
}

int ClientIdentityDescribe(const ClientIdentity* id, char* text, int size) {
  if (!id || !id->cert) return 1;
  if (!text || size <= 0) return 2;
  BIO* mem = BIO_new(BIO_s_mem());
  char* data = nullptr;
  long len = 0;
  if (!mem || PEM_write_bio_X509(mem, id->cert) != 1 || (len = BIO_get_mem_data(mem, &data)) <= 0) {
    BIO_free(mem);
    return 3;
  }
  size_t n = (size_t)len < (size_t)size - 1 ? (size_t)len : (size_t)size - 1;
  memcpy(text, data, n);
  text[n] = 0;
  BIO_free(mem);
  return 0;
}

int ClientIdentityWriteCert(const ClientIdentity* id, const char* path) {
  if (!id || !id->cert) return 1;
  FILE* f = OpenPublic(path);
  if (!f) return 3;
  bool ok = PEM_write_X509(f, id->cert) == 1;
  if (fclose(f) != 0) ok = false;
  return ok ? 0 : 3;
}

int ClientIdentityWriteKey(const ClientIdentity* id, const char* path) {
  if (!id || !id->key) return 1;
  FILE* f = OpenPrivate(path);
  if (!f) return 3;
  bool ok = PEM_write_PKCS8PrivateKey(f, id->key, EVP_aes_256_cbc(), id->keyPass,
                                      (int)strlen(id->keyPass), nullptr, nullptr) == 1;
  if (fclose(f) != 0) ok = false;
  return ok ? 0 : 3;
}

void ClientIdentityForgetKeys() {
  std::lock_guard<std::mutex> lock(gMemo.mu);
  EVP_PKEY_free(gMemo.key);
  gMemo.key = nullptr;
  OPENSSL_cleanse(gMemo.seedDigest, sizeof gMemo.seedDigest);
}

void ClientIdentityShutdown() {
  {
    std::unique_lock<std::mutex> lock(gFlightMu);
    gClosing.store(true);
    gFlightDone.wait(lock, [] { return gInFlight == 0; });
  }
  ClientIdentityForgetKeys();
}

void ClientIdentityFree(ClientIdentity* id) {
  if (!id) return;
  EVP_PKEY_free(id->key);
  X509_free(id->cert);
  OPENSSL_cleanse(id, sizeof *id);
}
