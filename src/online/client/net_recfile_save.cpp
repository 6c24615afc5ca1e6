// Enciphered record files: AES-256-CBC under the client's file key, with an initialisation
// vector mixed from each file's own path, so a file moved to another path no longer reads.
// Saving replaces the file whole through a "."-prefixed temporary beside it.
#include <sys/stat.h>

#include <cstring>
#include <mutex>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/crypt.h"
#include "core/cryptstream.h"
#include "core/fs.h"
#include "core/root.h"
#include "online/client/net_record_local.h"

namespace {

enum { kKeyBytes = 32, kMixBytes = 16, kIvBytes = 16 };

std::mutex gKeyMu;
uint8_t gKey[kKeyBytes];
uint8_t gMix[kMixBytes];
// The seed the keys were derived from, as a digest: the engine and the message queue both derive
// them at start-up from the same seed, and the second finds them made.
uint8_t gSeedDigest[EVP_MAX_MD_SIZE];
bool gDerived;

void KeysCopy(uint8_t key[kKeyBytes], uint8_t mix[kMixBytes]) {
  std::lock_guard<std::mutex> lock(gKeyMu);
  memcpy(key, gKey, kKeyBytes);
  if (mix) memcpy(mix, gMix, kMixBytes);
}

typedef int (*VectorFn)(const char* path, uint8_t iv[16]);

// Opens path as a cipher file: writing under target's vector, or reading under vector's.
int Open(CipherFile* cf, const char* path, const char* vectorPath, VectorFn vector, bool write) {
  uint8_t key[kKeyBytes], iv[kIvBytes];
  KeysCopy(key, nullptr);
  vector(vectorPath, iv);
  int rc = CipherFileOpen(cf, path, write ? "wb" : "rb", write ? 0 : 1, CRYPT_KIND_AES256_CBC,
                          key, kKeyBytes, iv, kIvBytes);
  OPENSSL_cleanse(key, sizeof key);
  return rc == CRYPT_OK ? NET_FILE_OK : NET_FILE_OPEN;
}

template <typename Record, typename WriteFn>
int Save(const char* path, const Record* record, WriteFn write) {
  if (!path || !record) return NET_FILE_ARGS;
  FsReplace tmp;
  if (FsReplaceBeginHidden(&tmp, path) != 0) return NET_FILE_OPEN;
  CipherFile cf;
  int rc = Open(&cf, tmp.tmp, path, NetRecordVector, true);
  if (rc == NET_FILE_OK) {
    NetRecordIo io;
    NetRecordIoCipher(&io, &cf, 0);
    rc = write(record, &io);
    if (CipherFileClose(&cf) != CRYPT_OK && rc == NET_FILE_OK) rc = NET_FILE_CLOSE;
  }
  if (rc == NET_FILE_OK && FsReplaceCommit(&tmp) != 0) rc = NET_FILE_CLOSE;
  FsReplaceAbort(&tmp);
  return rc;
}

int64_t FileSize(const char* path) {
  char real[FS_PATH_MAX];
  struct stat st;
  if (SysRootPath(path, real, sizeof real) < 0 || stat(real, &st) != 0) return -1;
  return (int64_t)st.st_size;
}

template <typename Record, typename ReadFn>
int Load(const char* path, Record* record, VectorFn vector, ReadFn read) {
  if (!path || !record) return NET_FILE_ARGS;
  int64_t size = FileSize(path);
  if (size < 0) return NET_FILE_OPEN;
  CipherFile cf;
  int rc = Open(&cf, path, path, vector, false);
  if (rc != NET_FILE_OK) return rc;
  NetRecordIo io;
  NetRecordIoCipher(&io, &cf, size);
  rc = read(record, &io);
  CipherFileFree(&cf);
  return rc;
}

}  // namespace

int NetRecordKeysDerive(const void* seed, int seedLen) {
  uint8_t digest[EVP_MAX_MD_SIZE] = {};
  bool digested = seed && seedLen > 0 && EVP_Digest(seed, size_t(seedLen), digest, nullptr, EVP_sha256(), nullptr) == 1;
  if (digested) {
    std::lock_guard<std::mutex> lock(gKeyMu);
    if (gDerived && CRYPTO_memcmp(digest, gSeedDigest, sizeof digest) == 0) return 0;
  }
  uint8_t key[kKeyBytes], mix[kMixBytes];
  if (CryptDeriveBytes(seed, seedLen, key, kKeyBytes) != 0) return NET_KEYS_KEY_FAILED;
  if (CryptDeriveBytes(seed, seedLen, mix, kMixBytes) != 0) {
    OPENSSL_cleanse(key, sizeof key);
    return NET_KEYS_MIX_FAILED;
  }
  std::lock_guard<std::mutex> lock(gKeyMu);
  memcpy(gKey, key, sizeof key);
  memcpy(gMix, mix, sizeof mix);
  memcpy(gSeedDigest, digest, sizeof digest);
  gDerived = digested;
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(mix, sizeof mix);
  OPENSSL_cleanse(digest, sizeof digest);
  return 0;
}

void NetRecordKeysClear() {
  std::lock_guard<std::mutex> lock(gKeyMu);
  OPENSSL_cleanse(gKey, sizeof gKey);
  OPENSSL_cleanse(gMix, sizeof gMix);
  OPENSSL_cleanse(gSeedDigest, sizeof gSeedDigest);
  gDerived = false;
}

int NetRecordVector(const char* path, uint8_t iv[16]) {
  if (!path || !iv) return -1;
  uint8_t mix[kMixBytes], key[kKeyBytes];
  KeysCopy(key, mix);
  OPENSSL_cleanse(key, sizeof key);
  // The mixing routine draws single bytes of its sources; drawn from the path's digest, every
  // character of the path changes the vector, not only those it happens to draw.
  uint8_t digest[CRYPT_DIGEST_MAX];
  int digestLen = sizeof digest;
  int rc = CryptDigestBuffer(CRYPT_DIGEST_SHA1, path, (int)strlen(path), digest, &digestLen);
  if (rc == 0) rc = CryptMixBytes(digest, digestLen, mix, kMixBytes, iv, kIvBytes);
  OPENSSL_cleanse(mix, sizeof mix);
  return rc == 0 ? 0 : -1;
}

int NetRecordOldVector(const char* path, uint8_t iv[16]) {
  if (!path || !iv) return -1;
  // Every character of the path stirs one byte of the table, turning with its position.
  memcpy(iv, CryptMsgIvTable(), kIvBytes);
  for (int i = 0; path[i]; i++) {
    uint8_t c = (uint8_t)path[i];
    int at = i % kIvBytes;
    iv[at] = (uint8_t)((iv[at] << 1 | iv[at] >> 7) ^ (uint8_t)(c + i));
  }
  return 0;
}

int NetResultSave(const char* path, const NetResult* result) {
  return Save(path, result, NetResultWrite);
}

int NetMsgSave(const char* path, const NetRequest* message) {
  return Save(path, message, NetMsgWriteRecord);
}

int NetRequestDataSave(const char* path, const NetRequestData* record) {
  return Save(path, record, NetRequestDataWrite);
}

int NetResultLoad(const char* path, NetResult* result) {
  return Load(path, result, NetRecordVector, NetResultRead);
}

int NetRequestDataLoad(const char* path, NetRequestData* record) {
  return Load(path, record, NetRecordVector, NetRequestDataRead);
}

int NetMsgLoad(const char* path, NetRequest* message) {
  if (!path || !message) return NET_FILE_ARGS;
  NetRequest keep = *message;
  int rc = Load(path, message, NetRecordOldVector, NetMsgReadRecord);
  if (rc == NET_FILE_OK || rc == NET_FILE_ARGS) return rc;
  *message = keep;
  return Load(path, message, NetRecordVector, NetMsgReadRecord);
}

// ---- whole plain files as one block ----
int FileWriteCrc(const void* data, int length, const char* path) {
  if (!path) return NET_BLOCK_NO_FILE;
  FsReplace tmp;
  if (FsReplaceBeginHidden(&tmp, path) != 0) return NET_BLOCK_NO_FILE;
  FILE* f = fopen(tmp.tmpReal, "wb");
  if (!f) {
    FsReplaceAbort(&tmp);
    return NET_BLOCK_NO_FILE;
  }
  int rc = FileWriteBlockCrc(data, length, 1, f);
  if (fclose(f) != 0 && rc == 0) rc = NET_BLOCK_SHORT_CRC;
  if (rc == 0 && FsReplaceCommit(&tmp) != 0) rc = NET_BLOCK_NOT_COMMITTED;
  FsReplaceAbort(&tmp);
  return rc;
}

int FileReadCrc(void* buffer, int length, const char* path) {
  char real[FS_PATH_MAX];
  if (!path || SysRootPath(path, real, sizeof real) < 0) return NET_BLOCK_NO_FILE;
  FILE* f = fopen(real, "rb");
  if (!f) return NET_BLOCK_NO_FILE;
  int rc = FileReadBlockCrc(buffer, length, 1, f);
  fclose(f);
  return rc;
}
