// Key material of the data files and the client identity: a settings file in the data tree, the
// compiled defaults when it is absent. Loaded on first use, because the very first init deciphers
// its tables before any other module is up. Never logged; wiped with OPENSSL_cleanse.
#include <cstdio>
#include <cstring>
#include <mutex>

#include <openssl/crypto.h>

#include "core/crypt.h"
#include "core/crypt_local.h"
#include "core/cryptstream.h"

const char* const kCryptKeysFile = "/q7/ordwyndata/keys/cryptkeys.txt";

namespace {
struct KeyMaterial {
  uint8_t key[CRYPT_KEY_TABLE];
  uint8_t iv[CRYPT_IV_TABLE];
  uint8_t seed[CRYPT_SEED_MAX];
  int seedLen;
  uint8_t msgIv[CRYPT_MSG_IV_TABLE];
};

std::mutex gMu;
bool gLoaded = false;
KeyMaterial gMat;
char gExplicit[1024];  // file named by CryptKeysUseFile, "" for the data tree's

enum { kMaxFile = 8192 };

// One "name=hex" value into out: exactly `need` bytes, or 1..cap bytes when need is 0.
int DecodeValue(const char* hex, int hexLen, uint8_t* out, int need, int cap) {
  while (hexLen > 0 && (hex[hexLen - 1] == ' ' || hex[hexLen - 1] == '\t' || hex[hexLen - 1] == '\r'))
    hexLen--;
  if (hexLen % 2 != 0) return -1;
  int n = hexLen / 2;
  if (need ? n != need : (n < 1 || n > cap)) return -1;
  return CryptHexToBytes(hex, hexLen, out, n, 0) == 0 ? n : -1;
}

int ParseLine(const char* line, int len, KeyMaterial* m) {
  const char* eq = (const char*)memchr(line, '=', (size_t)len);
  if (!eq) return 0;
  int nameLen = (int)(eq - line);
  const char* v = eq + 1;
  int vlen = len - nameLen - 1;
  auto is = [&](const char* name) {
    return (int)strlen(name) == nameLen && memcmp(line, name, (size_t)nameLen) == 0;
  };
  if (is("datakeytable")) return DecodeValue(v, vlen, m->key, CRYPT_KEY_TABLE, 0) < 0 ? -1 : 0;
  if (is("dataivtable")) return DecodeValue(v, vlen, m->iv, CRYPT_IV_TABLE, 0) < 0 ? -1 : 0;
  if (is("netmsgivtable"))
    return DecodeValue(v, vlen, m->msgIv, CRYPT_MSG_IV_TABLE, 0) < 0 ? -1 : 0;
  if (is("identityseed")) {
    int n = DecodeValue(v, vlen, m->seed, 0, CRYPT_SEED_MAX);
    if (n < 0) return -1;
    m->seedLen = n;
  }
  return 0;
}

// 0 read and parsed, -1 no such file, -2 malformed. A malformed file leaves the defaults in m.
int ParseFile(const char* full, KeyMaterial* m) {
  FILE* f = fopen(full, "rb");
  if (!f) return -1;
  static char text[kMaxFile + 1];
  size_t n = fread(text, 1, kMaxFile + 1, f);
  fclose(f);
  int rc = n > kMaxFile ? -2 : 0;
  KeyMaterial tmp = *m;
  for (size_t at = 0; rc == 0 && at < n;) {
    const char* nl = (const char*)memchr(text + at, '\n', n - at);
    size_t end = nl ? (size_t)(nl - text) : n;
    if (text[at] != '#' && ParseLine(text + at, (int)(end - at), &tmp) != 0) rc = -2;
    at = end + 1;
  }
  if (rc == 0) *m = tmp;
  OPENSSL_cleanse(&tmp, sizeof tmp);
  OPENSSL_cleanse(text, sizeof text);
  return rc;
}

void LoadDefaults(KeyMaterial* m) {
  memcpy(m->key, kCryptDefaultKeyTable, sizeof m->key);
  memcpy(m->iv, kCryptDefaultIvTable, sizeof m->iv);
  memset(m->seed, 0, sizeof m->seed);
  memcpy(m->seed, kCryptDefaultIdentitySeed, sizeof kCryptDefaultIdentitySeed);
  m->seedLen = (int)sizeof kCryptDefaultIdentitySeed;
  memcpy(m->msgIv, kCryptDefaultMsgIvTable, sizeof m->msgIv);
}

int LoadLocked() {
  if (gLoaded) return 0;
  LoadDefaults(&gMat);
  char full[1024];
  int rc;
  if (gExplicit[0]) rc = ParseFile(gExplicit, &gMat);
  else rc = CryptResolvePath(kCryptKeysFile, full, sizeof full) == 0 ? ParseFile(full, &gMat) : -1;
  gLoaded = true;
  return rc;
}
}  // namespace

const uint8_t* CryptKeyTable() {
  std::lock_guard<std::mutex> lock(gMu);
  LoadLocked();
  return gMat.key;
}

const uint8_t* CryptIvTable() {
  std::lock_guard<std::mutex> lock(gMu);
  LoadLocked();
  return gMat.iv;
}

const uint8_t* CryptMsgIvTable() {
  std::lock_guard<std::mutex> lock(gMu);
  LoadLocked();
  return gMat.msgIv;
}

int CryptIdentitySeed(uint8_t* out, int size) {
  std::lock_guard<std::mutex> lock(gMu);
  LoadLocked();
  if (!out || size < gMat.seedLen) return 0;
  memcpy(out, gMat.seed, (size_t)gMat.seedLen);
  return gMat.seedLen;
}

int CryptKeysUseFile(const char* path) {
  std::lock_guard<std::mutex> lock(gMu);
  if (path && strlen(path) >= sizeof gExplicit) return -1;
  snprintf(gExplicit, sizeof gExplicit, "%s", path ? path : "");
  OPENSSL_cleanse(&gMat, sizeof gMat);
  gLoaded = false;
  int rc = LoadLocked();
  if (rc == -1 && !path) return 0;  // no file in the data tree: the compiled defaults
  return rc;
}

void CryptKeysReset() {
  {
    std::lock_guard<std::mutex> lock(gMu);
    OPENSSL_cleanse(&gMat, sizeof gMat);
    gLoaded = false;
  }
  ClientIdentityForgetKeys();
}
