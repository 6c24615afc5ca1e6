// Provider loading and the helpers every crypto routine shares.
#include <cstdlib>
#include <mutex>

#include <openssl/provider.h>

#include "core/crypt.h"
#include "core/crypt_local.h"
#include "core/root.h"

namespace {
std::once_flag gProvidersOnce;
int gProvidersOk = 0;
OSSL_PROVIDER* gDefault = nullptr;
OSSL_PROVIDER* gLegacy = nullptr;

// Runs before OpenSSL's own exit clean-up, which was registered earlier.
void UnloadProviders() {
  if (gLegacy) OSSL_PROVIDER_unload(gLegacy);
  if (gDefault) OSSL_PROVIDER_unload(gDefault);
  gLegacy = gDefault = nullptr;
}

void LoadProviders() {
  // Loading one provider explicitly stops OpenSSL from loading the default on its own.
  gDefault = OSSL_PROVIDER_load(nullptr, "default");
  gLegacy = OSSL_PROVIDER_load(nullptr, "legacy");
  gProvidersOk = (gDefault && gLegacy) ? 1 : 0;
  atexit(UnloadProviders);
}
}  // namespace

int CryptLibInit() {
  std::call_once(gProvidersOnce, LoadProviders);
  return gProvidersOk ? 0 : -1;
}

int CryptResolvePath(const char* path, char* out, size_t size) {
  return SysRootPath(path, out, size) < 0 ? -1 : 0;
}

const EVP_CIPHER* CryptCipherOfKind(unsigned kind) {
  CryptLibInit();
  switch (kind) {
    case 0: return EVP_bf_cbc();
    case 1: return EVP_aes_256_cbc();
    case 2: return EVP_aes_256_ofb();
    case 3: return EVP_aes_256_cfb128();
    case 4: return EVP_aes_128_cbc();
    case 5: return EVP_enc_null();
    default: return nullptr;
  }
}

int CryptKindMinKey(unsigned kind) {
  static const int kMin[] = {1, 32, 32, 32, 16, 0};
  return kind < 6 ? kMin[kind] : -1;
}

int CryptKindMinIv(unsigned kind) {
  const EVP_CIPHER* c = CryptCipherOfKind(kind);
  if (!c) return -1;
  int own = EVP_CIPHER_get_iv_length(c);
  int table = (kind >= 1 && kind <= 4) ? 16 : 0;
  return own > table ? own : table;
}
