// The data-file reader on arbitrary plain streams: the input is enciphered under the file's own
// key (so the cipher layer passes) and read back, which drives zlib and the length checks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/cryptstream.h"
#include "core/mem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/quendle-fuzz.XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    dir = tmpl;
    unsetenv("QUENDLE_ROOT");
  }
  if (size > (1 << 16)) return 0;
  std::string path = dir + "/fuzz.dat";
  uint8_t key[32], iv[16];
  if (CryptDataFileKey(path.c_str(), key, iv) != 0) return 0;
  CipherFile cf;
  if (CipherFileOpen(&cf, path.c_str(), "wb", 0, CRYPT_KIND_BF_CBC, key, 32, iv, 16) != 0) return 0;
  int n = (int)size;
  if (size > 0) CipherFileWrite(&cf, data, &n);
  CipherFileClose(&cf);
  char* buf = nullptr;
  int len = 0;
  if (FsReadCipherFile(path.c_str(), &buf, &len) == 0) MemFree(buf);
  return 0;
}
