// Cipher files, compressed enciphered streams and the engine's data files: round trips, the edge
// cases of the layers, and damaged or renamed files failing without handing anything out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/crypt.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "support/testroot.h"

namespace {
const uint8_t kKey[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const uint8_t kIv[16] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 121, 98, 219};

// A linear congruential generator with wrapping unsigned arithmetic: the same seed gives the same
// bytes on every run, so failures can be repeated. Such bytes hardly compress, which makes the
// stream carry about as much data as it is given.
std::string Noise(size_t n, unsigned seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    s[i] = (char)(seed >> 16);
  }
  return s;
}

// Reads a data file; "" with rc set on failure.
std::string ReadData(const char* path, int* rc) {
  // The odd starting values show whether a failing read really sets the pointer to null and the
  // length to 0; a caller may then free or test them without looking at the code first.
  char* buf = (char*)1;
  int len = -5;
  *rc = FsReadCipherFile(path, &buf, &len);
  if (*rc != 0) {
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, 0);
    return "";
  }
  // The length from FsReadCipherFile includes the terminating zero, so the content is len - 1
  // bytes. This differs from GameLoadEncFile, whose size leaves it out.
  EXPECT_EQ(buf[len - 1], 0) << "terminated";
  std::string s(buf, len - 1);
  MemFree(buf);
  return s;
}

class CryptStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    CryptKeysReset();
    root_.make("q7/ordwyndata/etest/x");
  }
  // The key tables are shared by the whole process. Resetting them after each test keeps a key
  // file loaded by one test from changing how the next one enciphers.
  void TearDown() override { CryptKeysReset(); }
  qtest::TempRoot root_;
};

TEST_F(CryptStreamTest, DataFileRoundTripsIncludingEmptyAndLarge) {
  // The four contents cover no data, a short text, data that hardly compresses and data that
  // shrinks to very little. All go to the same path, so each write must fully replace a file of
  // another size.
  const std::string contents[] = {"", "hello, tower", Noise(100000, 7), std::string(300000, 'a')};
  for (const std::string& c : contents) {
    ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/etest/file.txt", c.data(), (int)c.size()), 0);
    int rc;
    EXPECT_EQ(ReadData("/q7/ordwyndata/etest/file.txt", &rc), c);
    EXPECT_EQ(rc, 0);
  }
  char* buf = nullptr;
  int len = 0;
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/etest/empty.txt", "", 0), 0);
  ASSERT_EQ(FsReadCipherFile("/q7/ordwyndata/etest/empty.txt", &buf, &len), 0);
  // An empty file is a success with length 1, the terminator alone, so the buffer is never null on
  // success and still has to be freed.
  EXPECT_EQ(len, 1);
  EXPECT_EQ(buf[0], 0);
  MemFree(buf);
  EXPECT_EQ(FsReadCipherFile(nullptr, &buf, &len), -1);
  EXPECT_EQ(FsReadCipherFile("/q7/ordwyndata/etest/none.txt", &buf, &len), -9293);
}

// A file made by CryptStreamToFile with the prefix flag set is an ordinary data file: the prefix
// is the stored length that the data file reader expects in front of the content.
TEST_F(CryptStreamTest, StreamToFileWithPrefixReadsBackAsDataFile) {
  std::string plain = Noise(40000, 3);
  root_.write("plain.bin", plain);
  const char* enc = "/q7/ordwyndata/etest/made.dat";
  uint8_t key[32], iv[16];
  // The reader derives the key and IV from the path of the enciphered file, so the writer must
  // derive them from that same path and not from the source path.
  ASSERT_EQ(CryptDataFileKey(enc, key, iv), 0);
  ASSERT_EQ(CryptStreamToFile("/plain.bin", enc, 0, CRYPT_KIND_BF_CBC, 1, key, 32, iv, 16), 0);
  int rc;
  EXPECT_EQ(ReadData(enc, &rc), plain);
  // The plain path stays first and the enciphered path second in both directions; only the third
  // argument, 0 to encipher and 1 to decipher, says which one is read.
  ASSERT_EQ(CryptStreamToFile("/back.bin", enc, 1, CRYPT_KIND_BF_CBC, 1, key, 32, iv, 16), 0);
  EXPECT_EQ(root_.read("back.bin"), plain);
  EXPECT_EQ(CryptStreamToFile("/missing.bin", enc, 0, 0, 1, key, 32, iv, 16), 3);
  EXPECT_EQ(CryptStreamToFile(nullptr, enc, 0, 0, 1, key, 32, iv, 16), 2);
}

TEST_F(CryptStreamTest, EveryKindRoundTripsWithoutPrefix) {
  std::string plain = Noise(50000, 11) + std::string(20000, 'z');
  root_.write("in.bin", plain);
  for (unsigned kind = 0; kind <= 5; kind++) {
    // Kind 4 takes a 16-byte key. The other kinds are given 32.
    int keyLen = kind == 4 ? 16 : 32;
    ASSERT_EQ(CryptStreamToFile("/in.bin", "/k.enc", 0, kind, 0, kKey, keyLen, kIv, 16), 0) << kind;
    ASSERT_EQ(CryptStreamToFile("/out.bin", "/k.enc", 1, kind, 0, kKey, keyLen, kIv, 16), 0) << kind;
    EXPECT_EQ(root_.read("out.bin"), plain) << kind;
  }
}

// Arguments that make no sense at all give 2; a key, IV or kind that does not fit the cipher, or a
// file that cannot be opened, gives 3. After each failure the same stream object can be opened
// again.
TEST_F(CryptStreamTest, OpenArgumentsAndKeyLengths) {
  CryptStream s;
  EXPECT_EQ(CryptStreamOpen(&s, 2, 0, "/k.enc", kKey, 32, kIv, 16), 2);
  EXPECT_EQ(CryptStreamClose(&s), 0);
  EXPECT_EQ(CryptStreamOpen(&s, 0, 1, "/k.enc", kKey, 16, kIv, 16), 3) << "AES-256 needs 32 bytes";
  EXPECT_EQ(CryptStreamOpen(&s, 0, 4, "/k.enc", kKey, 16, kIv, 8), 3) << "AES needs a 16-byte IV";
  EXPECT_EQ(CryptStreamOpen(&s, 0, 6, "/k.enc", kKey, 32, kIv, 16), 3) << "no kind 6";
  EXPECT_EQ(CryptStreamOpen(&s, 0, 0, nullptr, kKey, 32, kIv, 16), 2);
  EXPECT_EQ(CryptStreamOpen(&s, 1, 0, "/absent.enc", kKey, 32, kIv, 16), 3);
  EXPECT_EQ(CryptStreamClose(&s), 0) << "closing a failed open does nothing";
  EXPECT_EQ(CryptStreamRead(nullptr, nullptr, nullptr), 1);
  // Null counts as the end, so a loop that reads until the end stops instead of spinning.
  EXPECT_EQ(CryptStreamAtEnd(nullptr), 1);
  CipherFile cf;
  EXPECT_EQ(CipherFileOpen(&cf, "/k.enc", "wb", 0, 0, kKey, 32, kIv, 4), 3) << "Blowfish IV is 8";
  EXPECT_EQ(CipherFileAtEnd(nullptr), 1);
}

TEST_F(CryptStreamTest, ReadPastTheRestReportsEndWithWhatWasDelivered) {
  CryptStream s;
  ASSERT_EQ(CryptStreamOpen(&s, 0, 1, "/r.enc", kKey, 32, kIv, 16), 0);
  int n = 10;
  ASSERT_EQ(CryptStreamWrite(&s, "0123456789", &n), 0);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(CryptStreamClose(&s), 0);
  EXPECT_EQ(CryptStreamClose(&s), 0) << "a second close does nothing";

  ASSERT_EQ(CryptStreamOpen(&s, 1, 1, "/r.enc", kKey, 32, kIv, 16), 0);
  char buf[64];
  n = 4;
  ASSERT_EQ(CryptStreamRead(&s, buf, &n), 0);
  EXPECT_EQ(std::string(buf, n), "0123");
  n = sizeof buf;
  // Ten bytes were stored and four are taken, so a request for 64 delivers the last six together
  // with code 5. A caller must use n even when the return is not 0, or the tail is lost.
  EXPECT_EQ(CryptStreamRead(&s, buf, &n), 5);
  EXPECT_EQ(std::string(buf, n), "456789");
  EXPECT_EQ(CryptStreamAtEnd(&s), 1);
  n = sizeof buf;
  // Reading again at the end gives the same code with nothing delivered; the state does not
  // change.
  EXPECT_EQ(CryptStreamRead(&s, buf, &n), 5);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(CryptStreamClose(&s), 0);
}

// Each byte of the enciphered file is changed in its lowest and then its highest bit, and every
// such file must be refused as a whole. The content is kept short because each change costs two
// complete reads.
TEST_F(CryptStreamTest, EveryOneByteChangeFails) {
  const char* path = "/q7/ordwyndata/etest/small.txt";
  std::string content = "a short data file that fills several cipher blocks: " + Noise(60, 5);
  ASSERT_EQ(FsWriteCipherFile(path, content.data(), (int)content.size()), 0);
  const std::string good = root_.read("q7/ordwyndata/etest/small.txt");
  for (size_t at = 0; at < good.size(); at++) {
    for (int bit : {0x01, 0x80}) {
      std::string bad = good;
      bad[at] ^= (char)bit;
      root_.write("q7/ordwyndata/etest/small.txt", bad);
      int rc;
      // The text is ignored here because ReadData itself checks that a failing read hands out
      // neither a buffer nor a length.
      ReadData(path, &rc);
      ASSERT_EQ(rc, -9295) << "byte " << at << " of " << good.size();

      // The stream layer names the place: final block (4) or zlib's check (6).
      uint8_t key[32], iv[16];
      ASSERT_EQ(CryptDataFileKey(path, key, iv), 0);
      CryptStream s;
      ASSERT_EQ(CryptStreamOpen(&s, 1, 0, path, key, 32, iv, 16), 0);
      char buf[1024];
      // The buffer is larger than the content with its length word, so this single read runs to
      // the end of the file. A smaller one could return before the closing checks are reached.
      int n = sizeof buf;
      int src = CryptStreamRead(&s, buf, &n);
      EXPECT_TRUE(src == 4 || src == 6) << "byte " << at << " gave " << src;
      CryptStreamClose(&s);
    }
  }
}

// The name is part of the key, and the end of the file is checked, so a file cannot be exchanged
// for another, shortened or lengthened without the read failing.
TEST_F(CryptStreamTest, RenamedTruncatedAndPaddedFilesFail) {
  std::string content = Noise(5000, 9);
  ASSERT_EQ(FsWriteCipherFile("/q7/ordwyndata/etest/one.txt", content.data(), (int)content.size()), 0);
  std::string raw = root_.read("q7/ordwyndata/etest/one.txt");
  int rc;
  root_.write("q7/ordwyndata/etest/two.txt", raw);
  ReadData("/q7/ordwyndata/etest/two.txt", &rc);
  EXPECT_EQ(rc, -9295) << "enciphered under another name";
  // Same name in another folder: the key follows the name only.
  root_.write("q7/ordwyndata/eother/one.txt", raw);
  EXPECT_EQ(ReadData("/q7/ordwyndata/eother/one.txt", &rc), content);
  // The cuts remove one 8-byte cipher block, a single byte so that the last block is incomplete,
  // and half the file; then they leave only the first block, and nothing at all. The empty file
  // must fail too, as even empty content is stored with a length.
  for (size_t cut : {raw.size() - 8, raw.size() - 1, raw.size() / 2, (size_t)8, (size_t)0}) {
    root_.write("q7/ordwyndata/etest/one.txt", raw.substr(0, cut));
    ReadData("/q7/ordwyndata/etest/one.txt", &rc);
    EXPECT_EQ(rc, -9295) << "cut at " << cut;
  }
  // The appended block is a whole one, so the file size still fits the cipher and the extra data
  // itself has to be noticed.
  root_.write("q7/ordwyndata/etest/one.txt", raw + raw.substr(0, 8));
  ReadData("/q7/ordwyndata/etest/one.txt", &rc);
  EXPECT_EQ(rc, -9295) << "a block appended";
}

TEST_F(CryptStreamTest, BadStoredLengthsFail) {
  struct Case {
    int32_t length;
    std::string content;
  };
  // The content is 3 bytes each time, while the stored length is negative, too large, too small,
  // or about a gigabyte. The third case shows that data left over after the stated length is an
  // error too.
  const Case cases[] = {{-1, "abc"}, {10, "abc"}, {2, "abc"}, {0x40000000, "abc"}};
  const char* path = "/q7/ordwyndata/etest/len.txt";
  for (const Case& c : cases) {
    CryptStream s;
    ASSERT_EQ(CryptDataFileOpen(&s, path, CRYPT_STREAM_WRITE), 0);
    uint8_t word[4];
    // The length is stored lowest byte first: 10 becomes 0A 00 00 00 and -1 becomes four FF bytes.
    // The cast to unsigned keeps the shift well defined for the negative case.
    for (int i = 0; i < 4; i++) word[i] = (uint8_t)((uint32_t)c.length >> (8 * i));
    int n = 4;
    ASSERT_EQ(CryptStreamWrite(&s, word, &n), 0);
    n = (int)c.content.size();
    ASSERT_EQ(CryptStreamWrite(&s, c.content.data(), &n), 0);
    ASSERT_EQ(CryptStreamClose(&s), 0);
    int rc;
    ReadData(path, &rc);
    EXPECT_EQ(rc, -9295) << "length " << c.length;
  }
}

// CipherFile is the layer without compression or length word, so what is on disk is just the
// enciphered bytes, and the caller has to know kind, key and IV.
TEST_F(CryptStreamTest, CipherFileDecryptToFile) {
  CipherFile cf;
  ASSERT_EQ(CipherFileOpen(&cf, "/raw.bin", "wb", 0, 2, kKey, 32, kIv, 16), 0);
  int n = 11;
  ASSERT_EQ(CipherFileWrite(&cf, "hello world", &n), 0);
  ASSERT_EQ(CipherFileClose(&cf), 0);
  EXPECT_EQ(root_.read("raw.bin").size(), 11u) << "OFB keeps the length";
  ASSERT_EQ(CipherFileDecryptToFile("/raw.bin", "/plain.bin", 1, 2, kKey, 32, kIv, 16), 0);
  EXPECT_EQ(root_.read("plain.bin"), "hello world");
  // A read of nothing is not the end of the data.
  ASSERT_EQ(CipherFileOpen(&cf, "/raw.bin", "rb", 1, 2, kKey, 32, kIv, 16), 0);
  char buf[32];
  n = 0;
  // Asking for zero bytes succeeds and leaves the end flag clear, so a count of 0 alone must not
  // be taken as the end.
  EXPECT_EQ(CipherFileRead(&cf, buf, &n), 0);
  EXPECT_EQ(CipherFileAtEnd(&cf), 0);
  n = sizeof buf;
  // Here a short delivery of 11 bytes returns 0 and only the next read gives 5. CryptStreamRead
  // differs: it returns 5 together with the last bytes.
  EXPECT_EQ(CipherFileRead(&cf, buf, &n), 0);
  EXPECT_EQ(std::string(buf, n), "hello world");
  n = sizeof buf;
  EXPECT_EQ(CipherFileRead(&cf, buf, &n), 5);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(CipherFileClose(&cf), 0);
  EXPECT_EQ(CipherFileDecryptToFile("/raw.bin", "/nofolder/x", 1, 2, kKey, 32, kIv, 16), 3);
  EXPECT_EQ(CipherFileDecryptToFile(nullptr, "/x", 1, 2, kKey, 32, kIv, 16), 2);
}

// Writing a file out (deciphered, or enciphered by the stream) replaces the destination only
// when the whole file is there: a failure half-way leaves the old destination or none, and no
// temporary file stays behind.
TEST_F(CryptStreamTest, FileOutputReplacesTheDestinationOnlyWhenWhole) {
  const std::string content = Noise(10000, 3);
  // With CBC a wrong key shows only in the padding of the last block, after nearly all of the
  // 10000 bytes have been deciphered. That makes it a failure late in the output, when a direct
  // write would already have spoiled the destination.
  const uint8_t wrongKey[32] = {1};
  CipherFile cf;
  ASSERT_EQ(CipherFileOpen(&cf, "/cbc.bin", "wb", 0, CRYPT_KIND_AES256_CBC, kKey, 32, kIv, 16), 0);
  int n = (int)content.size();
  ASSERT_EQ(CipherFileWrite(&cf, content.data(), &n), 0);
  ASSERT_EQ(CipherFileClose(&cf), 0);
  root_.write("plain.bin", content);
  ASSERT_EQ(CryptStreamToFile("/plain.bin", "/good.enc", 0, CRYPT_KIND_AES256_CBC, 1, kKey, 32, kIv, 16), 0);
  std::string good = root_.read("good.enc");
  // Removing exactly 16 bytes, one AES block, leaves a file of whole blocks, so the loss shows
  // only at the end of the stream.
  root_.write("cut.enc", good.substr(0, good.size() - 16));
  // The folder itself serves as a source that exists but cannot be read as a file, unlike
  // /none.bin, which does not exist.
  root_.make("folder/x");
  // The three helpers all write to /out/dst, so one set of checks fits every case and direction.
  auto decrypt = [&](const char* src, const uint8_t* key) {
    return CipherFileDecryptToFile(src, "/out/dst", 1, CRYPT_KIND_AES256_CBC, key, 32, kIv, 16);
  };
  auto toPlain = [&](const char* enc) {
    return CryptStreamToFile("/out/dst", enc, 1, CRYPT_KIND_AES256_CBC, 1, kKey, 32, kIv, 16);
  };
  auto toEnc = [&](const char* plain) {
    return CryptStreamToFile(plain, "/out/dst", 0, CRYPT_KIND_AES256_CBC, 1, kKey, 32, kIv, 16);
  };
  struct Case {
    const char* what;
    std::function<int()> run;
    bool ok;
  };
  const Case cases[] = {
      {"decipher, wrong key", [&] { return decrypt("/cbc.bin", wrongKey); }, false},
      {"decipher, no source", [&] { return decrypt("/none.bin", kKey); }, false},
      {"decipher", [&] { return decrypt("/cbc.bin", kKey); }, true},
      {"stream to plain, cut short", [&] { return toPlain("/cut.enc"); }, false},
      {"stream to plain", [&] { return toPlain("/good.enc"); }, true},
      {"stream to enciphered, unreadable source", [&] { return toEnc("/folder"); }, false},
      {"stream to enciphered, no source", [&] { return toEnc("/none.bin"); }, false},
      {"stream to enciphered", [&] { return toEnc("/plain.bin"); }, true},
  };
  for (bool withOld : {false, true}) {
    for (const Case& c : cases) {
      std::string what = std::string(c.what) + (withOld ? ", old destination" : ", none");
      qtest::RemoveTree(root_.path() + "/out");
      // This creates the folder but no entry x in it, as the listing below expects the folder to
      // hold dst or nothing.
      root_.make("out/x");
      if (withOld) root_.write("out/dst", "old");
      int rc = c.run();
      // The return value alone is not enough: the folder is listed afterwards, and any further
      // name in it would be a temporary file left behind.
      EXPECT_EQ(rc == 0, c.ok) << what << ": " << rc;
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(root_.path() + "/out"))
        names.push_back(e.path().filename().string());
      if (c.ok) {
        EXPECT_EQ(names, std::vector<std::string>{"dst"}) << what;
        std::string got = root_.read("out/dst");
        // For the two plain directions dst equals the content at once. Enciphered output differs,
        // so it is deciphered first and the result compared instead.
        if (got != content) {  // the enciphered direction: read it back
          EXPECT_EQ(CryptStreamToFile("/back.bin", "/out/dst", 1, CRYPT_KIND_AES256_CBC, 1, kKey, 32, kIv, 16), 0);
          got = root_.read("back.bin");
        }
        EXPECT_EQ(got, content) << what;
      } else if (withOld) {
        EXPECT_EQ(names, std::vector<std::string>{"dst"}) << what;
        // The old content must survive a failed run byte for byte, so a destination that was
        // emptied first and not refilled would be caught here.
        EXPECT_EQ(root_.read("out/dst"), "old") << what;
      } else {
        EXPECT_TRUE(names.empty()) << what << ": " << (names.empty() ? "" : names[0]);
      }
    }
  }
}

TEST_F(CryptStreamTest, KeyMaterialFileInTheDataTree) {
  const char* path = "/q7/ordwyndata/etest/keyed.txt";
  ASSERT_EQ(FsWriteCipherFile(path, "under defaults", 14), 0);
  // The data tree's key file holds the compiled defaults: files stay readable with it.
  std::string source = qtest::ReadFile(QUENDLE_TEST_SOURCE_DIR "/data/ordwyndata/keys/cryptkeys.txt");
  ASSERT_FALSE(source.empty());
  root_.write("q7/ordwyndata/keys/cryptkeys.txt", source);
  // A null path selects the key file of the data tree, cryptkeys.txt in q7/ordwyndata/keys. A file
  // written before loading it still reads, which shows that its tables match the compiled ones.
  ASSERT_EQ(CryptKeysUseFile(nullptr), 0);
  int rc;
  EXPECT_EQ(ReadData(path, &rc), "under defaults");

  // Other material: the old file no longer reads, a new one does.
  std::string other = "datakeytable=" + std::string(1024, '5') + "\ndataivtable=" +
                      std::string(512, 'b') + "\nidentityseed=0102\n";
  // The tables are hex text: 1024 digits give 512 key bytes and 512 digits give 256 IV bytes,
  // while the identity seed 0102 gives two bytes.
  root_.write("q7/ordwyndata/keys/cryptkeys.txt", other);
  ASSERT_EQ(CryptKeysUseFile(nullptr), 0);
  // The digit pair "55" makes the byte 0x55, which marks the loaded table in this test and is
  // looked for again after the malformed file.
  EXPECT_EQ(CryptKeyTable()[0], 0x55);
  uint8_t seed[8];
  EXPECT_EQ(CryptIdentitySeed(seed, sizeof seed), 2);
  ReadData(path, &rc);
  // The file is intact but was enciphered under the former tables, so changing the key material
  // makes existing data files unreadable until they are written again.
  EXPECT_EQ(rc, -9295);
  ASSERT_EQ(FsWriteCipherFile(path, "under other", 11), 0);
  EXPECT_EQ(ReadData(path, &rc), "under other");

  // A malformed file keeps the compiled defaults.
  root_.write("q7/ordwyndata/keys/cryptkeys.txt", "datakeytable=abc\n");
  EXPECT_EQ(CryptKeysUseFile(nullptr), -2);
  // The tables loaded just before are gone as well: after a malformed file the compiled defaults
  // are in force, not the last good file. A path that does not exist has its own code, -1.
  EXPECT_NE(CryptKeyTable()[0], 0x55);
  EXPECT_EQ(CryptKeysUseFile("/no/such/file"), -1);
  CryptKeysUseFile(nullptr);
}

}  // namespace
