// Enciphered files on arbitrary input: stored files of every cipher kind deciphered through the
// data-file reader or the stream layer, and arbitrary plain streams enciphered under a data
// file's own key and read back (zlib and the length checks). See cipher_data_layout.h.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/cryptstream.h"
#include "core/mem.h"
#include "cipher_data_layout.h"

namespace {

std::string gDir;

std::string InDir(const char* name) { return gDir + "/" + name; }

// The folder goes at exit: libFuzzer ends its runs with exit().
void RemoveDir() {
  unlink(InDir(FuzzCipherFileName()).c_str());
  unlink(InDir("plain.out").c_str());
  rmdir(gDir.c_str());
}

void MakeDir() {
  char tmpl[] = "/tmp/quendle-fuzz.XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  gDir = tmpl;
  unsetenv("QUENDLE_ROOT");
  atexit(RemoveDir);
}

bool WriteRaw(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

void ReadDataFile(const std::string& path) {
  char* buf = nullptr;
  int len = 0;
  int why = 0;
  if (FsReadCipherFileWhy(path.c_str(), &buf, &len, &why) == 0) MemFree(buf);
  CryptDataFaultText(why);
}

void StoredFile(uint8_t selector, const uint8_t* data, size_t size) {
  std::string path = InDir(FuzzCipherFileName());
  if (!WriteRaw(path, data, size)) return;
  unsigned kind = (selector & FUZZ_CIPHER_KIND_MASK) % 6;
  if (kind == CRYPT_KIND_BF_CBC) {
    ReadDataFile(path);
    return;
  }
  int prefix = (selector & FUZZ_CIPHER_PREFIX) ? 1 : 0;
  CryptStreamToFile(InDir("plain.out").c_str(), path.c_str(), 1, kind, prefix, FuzzCipherKey(), 32,
                    FuzzCipherIv(), 16);
}

void PlainStream(const uint8_t* data, size_t size) {
  std::string path = InDir(FuzzCipherFileName());
  uint8_t key[32], iv[16];
  if (CryptDataFileKey(path.c_str(), key, iv) != 0) return;
  CipherFile cf;
  if (CipherFileOpen(&cf, path.c_str(), "wb", 0, CRYPT_KIND_BF_CBC, key, 32, iv, 16) != 0) return;
  int n = (int)size;
  if (size > 0) CipherFileWrite(&cf, data, &n);
  CipherFileClose(&cf);
  ReadDataFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gDir.empty()) MakeDir();
  if (size < 1 || size > (1 << 16)) return 0;
  if (data[0] & FUZZ_CIPHER_PLAIN) PlainStream(data + 1, size - 1);
  else StoredFile(data[0], data + 1, size - 1);
  return 0;
}
