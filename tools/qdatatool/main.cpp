// qdatatool encipher SRC DST [--utf16] [--keys FILE]   plain file -> data file (key from DST's name)
// qdatatool decipher SRC DST [--keys FILE]             data file -> plain file (key from SRC's name)
// --utf16 turns UTF-8 text into UTF-16LE with a byte-order mark first (the text tables are kept
// in UTF-8 in the sources and read as UTF-16 by the game). The key material comes from FILE when
// given, else the compiled defaults. Paths are taken as they are: QUENDLE_ROOT does not apply.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/crypto.h>

#include "core/cryptstream.h"

#include "tool_file.h"

namespace {
int Usage() {
  fprintf(stderr, "usage: qdatatool encipher|decipher SRC DST [--utf16] [--keys FILE]\n");
  return 2;
}

bool ReadFile(const char* path, std::string* out) { return ToolReadAll(path, out); }

void PutUnit(std::string* out, unsigned u) {
  out->push_back((char)(u & 0xFF));
  out->push_back((char)(u >> 8));
}

// UTF-8 to UTF-16LE with a mark; false on a malformed sequence. A UTF-8 mark is dropped.
bool Utf8ToUtf16(const std::string& in, std::string* out) {
  size_t i = in.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  PutUnit(out, 0xFEFF);
  while (i < in.size()) {
    unsigned char c = (unsigned char)in[i];
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= in.size() + (extra ? 0 : 1)) return false;
    unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
      unsigned char cc = (unsigned char)in[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(out, 0xD800 + (cp >> 10));
      PutUnit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      PutUnit(out, cp);
    }
  }
  return true;
}

int Encipher(const char* src, const char* dst, bool utf16) {
  std::string text;
  if (!ReadFile(src, &text)) return 3;
  if (utf16) {
    std::string wide;
    if (!Utf8ToUtf16(text, &wide)) {
      fprintf(stderr, "qdatatool: %s is not UTF-8 text\n", src);
      return 2;
    }
    text.swap(wide);
  }
  if (text.size() > 0x7ffffffe) return 3;
  return FsWriteCipherFile(dst, text.data(), (int)text.size());
}

int Decipher(const char* src, const char* dst) {
  uint8_t key[32], iv[16];
  if (CryptDataFileKey(src, key, iv) != 0) return 2;
  int rc = CryptStreamToFile(dst, src, 1, CRYPT_KIND_BF_CBC, 1, key, sizeof key, iv, sizeof iv);
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  return rc;
}
}  // namespace

int main(int argc, char** argv) {
  unsetenv("QUENDLE_ROOT");
  if (argc < 4) return Usage();
  bool encipher = strcmp(argv[1], "encipher") == 0;
  if (!encipher && strcmp(argv[1], "decipher") != 0) return Usage();
  bool utf16 = false;
  for (int i = 4; i < argc; i++) {
    if (strcmp(argv[i], "--utf16") == 0 && encipher) {
      utf16 = true;
    } else if (strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
      int k = CryptKeysUseFile(argv[++i]);
      if (k != 0) {
        fprintf(stderr, "qdatatool: key file %s %s\n", argv[i], k == -1 ? "cannot be read" : "is malformed");
        return 1;
      }
    } else {
      return Usage();
    }
  }
  int rc = encipher ? Encipher(argv[2], argv[3], utf16) : Decipher(argv[2], argv[3]);
  if (rc != 0) {
    fprintf(stderr, "qdatatool: %s %s -> %s failed (%d)\n", argv[1], argv[2], argv[3], rc);
    remove(argv[3]);
    return 1;
  }
  return 0;
}
