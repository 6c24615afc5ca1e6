// Writes the seeds of fuzz_cipher_data into a folder: a valid stored file of every cipher kind
// (with and without the length prefix where it matters) and a few plain data-file streams.
//   cipher_seeds OUTDIR
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../cipher_data_layout.h"
#include "core/cryptstream.h"

namespace {

// Set once in main and read by the helpers: finished seeds go under gOut, while plain and
// encrypted intermediates stay in gWork.
std::string gOut;
std::string gWork;

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string ReadAll(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the test so that the file is closed even after a short write, and a
  // failed final flush also counts as failure.
  return fclose(f) == 0 && ok;
}

// A seed is one selector byte, then the stored bytes.
bool Seed(const std::string& name, uint8_t selector, const std::string& body) {
  std::string bytes(1, (char)selector);
  bytes += body;
  if (!WriteAll(gOut + "/" + name, bytes)) return false;
  printf("%s: %zu bytes\n", name.c_str(), bytes.size());
  return true;
}

// Puts the content's size in front as four bytes, lowest first: the 28 bytes of main's text give
// 1C 00 00 00.
std::string LengthAndContent(const std::string& content) {
  std::string s;
  for (int i = 0; i < 4; i++) s.push_back((char)((uint32_t)content.size() >> (8 * i)));
  return s + content;
}

// A text table line in UTF-16LE with its mark.
std::string Utf16(const std::string& ascii) {
  std::string s = "\xFF\xFE";
  // The zero high byte is right for ASCII only: "HE" becomes FF FE 48 00 45 00.
  for (char c : ascii) {
    s.push_back(c);
    s.push_back('\0');
  }
  return s;
}

bool DataFileSeed(const std::string& name, const std::string& content) {
  std::string path = gWork + "/" + FuzzCipherFileName();
  if (FsWriteCipherFile(path.c_str(), content.data(), (int)content.size()) != 0) return false;
  return Seed(name, CRYPT_KIND_BF_CBC, ReadAll(path));
}

// Encrypts through a scratch file. The selector carries the prefix flag beside the kind, so it
// records how the body was made.
bool KindSeed(const std::string& name, unsigned kind, bool prefix, const std::string& content) {
  std::string plain = gWork + "/plain.in", enc = gWork + "/" + FuzzCipherFileName();
  if (!WriteAll(plain, content)) return false;
  if (CryptStreamToFile(plain.c_str(), enc.c_str(), 0, kind, prefix ? 1 : 0, FuzzCipherKey(), 32,
                        FuzzCipherIv(), 16) != 0)
    return false;
  return Seed(name, (uint8_t)(kind | (prefix ? FUZZ_CIPHER_PREFIX : 0)), ReadAll(enc));
}

bool PlainSeed(const std::string& name, const std::string& content) {
  std::string in = LengthAndContent(content);
  // n starts as the worst-case size and compress2 lowers it to the real one, hence the resize
  // below. Empty content still compresses its four length bytes.
  uLongf n = compressBound(in.size());
  std::string z(n, '\0');
  if (compress2((Bytef*)&z[0], &n, (const Bytef*)in.data(), in.size(), 6) != Z_OK) return false;
  z.resize(n);
  return Seed(name, FUZZ_CIPHER_PLAIN, z);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: cipher_seeds OUTDIR\n");
    return 2;
  }
  gOut = argv[1];
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/quendle-seeds.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gWork = tmpl;
  unsetenv("QUENDLE_ROOT");
  const std::string text = "# command file\nrun(attract)\n";
  const std::string table = Utf16("HELLO,\"Hello\",\"\"\n");
  // The chain stops at the first seed that fails, but the cleanup below still runs.
  bool ok = DataFileSeed("data_text", text) && DataFileSeed("data_table", table) &&
            DataFileSeed("data_empty", "") &&
            KindSeed("aes256cbc", CRYPT_KIND_AES256_CBC, true, text) &&
            KindSeed("aes256ofb", CRYPT_KIND_AES256_OFB, true, text) &&
            KindSeed("aes256cfb", CRYPT_KIND_AES256_CFB, false, text) &&
            KindSeed("aes128cbc", CRYPT_KIND_AES128_CBC, true, table) &&
            KindSeed("none", CRYPT_KIND_NONE, true, text) && PlainSeed("plain_text", text) &&
            PlainSeed("plain_empty", "");
  unlink((gWork + "/plain.in").c_str());
  unlink((gWork + "/" + FuzzCipherFileName()).c_str());
  // rmdir removes only an empty folder, so both scratch files go first.
  rmdir(gWork.c_str());
  return ok ? 0 : 1;
}
