// qdatatool encipher SRC DST [--keys FILE]   plain file -> data file (key from DST's name)
// qdatatool decipher SRC DST [--keys FILE]   data file -> plain file (key from SRC's name)
// The key material comes from FILE when given, else the compiled defaults. Paths are taken as
// they are: QUENDLE_ROOT does not apply to the tool.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>

#include "core/cryptstream.h"

namespace {
int Usage() {
  fprintf(stderr, "usage: qdatatool encipher|decipher SRC DST [--keys FILE]\n");
  return 2;
}

int Convert(bool encipher, const char* src, const char* dst) {
  const char* dataFile = encipher ? dst : src;
  const char* plainFile = encipher ? src : dst;
  uint8_t key[32], iv[16];
  if (CryptDataFileKey(dataFile, key, iv) != 0) return 2;
  int rc = CryptStreamToFile(plainFile, dataFile, encipher ? 0 : 1, CRYPT_KIND_BF_CBC, 1, key,
                             sizeof key, iv, sizeof iv);
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  return rc;
}
}  // namespace

int main(int argc, char** argv) {
  unsetenv("QUENDLE_ROOT");
  if (argc != 4 && argc != 6) return Usage();
  bool encipher = strcmp(argv[1], "encipher") == 0;
  if (!encipher && strcmp(argv[1], "decipher") != 0) return Usage();
  if (argc == 6) {
    if (strcmp(argv[4], "--keys") != 0) return Usage();
    int k = CryptKeysUseFile(argv[5]);
    if (k != 0) {
      fprintf(stderr, "qdatatool: key file %s %s\n", argv[5], k == -1 ? "cannot be read" : "is malformed");
      return 1;
    }
  }
  int rc = Convert(encipher, argv[2], argv[3]);
  if (rc != 0) {
    fprintf(stderr, "qdatatool: %s %s -> %s failed (%d)\n", argv[1], argv[2], argv[3], rc);
    if (encipher) remove(argv[3]);
    return 1;
  }
  return 0;
}
