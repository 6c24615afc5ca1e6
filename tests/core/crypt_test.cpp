// Crypto utilities: digests and hex against known answers, the pool and derivation, key mixing,
// memory ciphers, digest files and the client identity.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "core/crypt.h"
#include "support/testroot.h"

namespace {
// Two characters per byte and a terminator let 512 characters hold 255 bytes, far more than the 20
// of the longest digest used here.
std::string Hex(const uint8_t* b, int n) {
  char text[512];
  EXPECT_EQ(CryptBytesToHex(b, n, text, sizeof text, 0), 0);
  return text;
}

struct DigestCase {
  int kind;
  const char* input;
  const char* hex;
};

// Each digest is compared with its published value. The length is passed in as the capacity and
// comes back as the digest size, 16 for MD5 and 20 for SHA-1, which then tells Hex how much to
// convert.
TEST(CryptDigest, KnownAnswers) {
  const DigestCase cases[] = {
      {CRYPT_DIGEST_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {CRYPT_DIGEST_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {CRYPT_DIGEST_MD5, "The quick brown fox jumps over the lazy dog",
       "9e107d9d372bb6826bd81d3542a419d6"},
      {CRYPT_DIGEST_SHA1, "The quick brown fox jumps over the lazy dog",
       "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
  };
  for (const DigestCase& c : cases) {
    uint8_t out[64];
    // Filling with a non-zero byte first makes the later check of out[n] meaningful: a zero there
    // must have been written by the call.
    memset(out, 0xAA, sizeof out);
    int n = sizeof out;
    ASSERT_EQ(CryptDigestBuffer(c.kind, c.input, (int)strlen(c.input), out, &n), 0);
    EXPECT_EQ(Hex(out, n), c.hex);
    EXPECT_EQ(out[n], 0) << "the rest of the output is zeroed";
  }
}

TEST(CryptDigest, BadArgumentsAndShortOutput) {
  uint8_t out[64];
  int n = sizeof out;
  EXPECT_EQ(CryptDigestBuffer(1, nullptr, 3, out, &n), 2);
  EXPECT_EQ(CryptDigestBuffer(1, "abc", 0, out, &n), 2);
  // The length is reset to zero on purpose: no output room at all counts as a bad argument (2),
  // while some room that is too small gives 3.
  n = 0;
  EXPECT_EQ(CryptDigestBuffer(1, "abc", 3, out, &n), 2);
  memset(out, 0x5A, sizeof out);
  // SHA-1 needs 20 bytes, so 19 is the largest capacity that must fail. The fill pattern shows
  // that no partial digest is written.
  n = 19;
  EXPECT_EQ(CryptDigestBuffer(1, "abc", 3, out, &n), 3);
  for (int i = 0; i < 64; i++) ASSERT_EQ(out[i], 0x5A) << "a short output stays untouched";
}

TEST(CryptDigest, FileMatchesBufferAndContextIsReusable) {
  qtest::TempRoot root;
  std::string data(5000, 'q');
  // The bytes run through all 256 values, zeros included, so a reader that stopped at a zero byte
  // would give another digest than the buffer call.
  for (size_t i = 0; i < data.size(); i++) data[i] = (char)(i * 7);
  root.write("d/blob", data);
  uint8_t a[20], b[20];
  int na = 20, nb = 20;
  ASSERT_EQ(CryptDigestFile(1, "/d/blob", a, &na), 0);
  ASSERT_EQ(CryptDigestBuffer(1, data.data(), (int)data.size(), b, &nb), 0);
  EXPECT_EQ(Hex(a, na), Hex(b, nb));
  EXPECT_EQ(CryptDigestFile(1, "/d/missing", a, &na), 3);

  CryptDigest d;
  ASSERT_EQ(CryptDigestOpen(&d, 0), 0);
  // The second round writes without another open. It gives the same digest only if the finish
  // leaves the context ready for a new message while the value stays readable in d.value.
  for (int round = 0; round < 2; round++) {
    int len = 3;
    ASSERT_EQ(CryptDigestWrite(&d, "abc", &len), 0);
    ASSERT_EQ(CryptDigestFinish(&d), 0);
    EXPECT_EQ(Hex(d.value, d.valueLen), "900150983cd24fb0d6963f7d28e17f72");
  }
  CryptDigestFree(&d);
  int len = 3;
  // A freed context refuses further data with 1, so it must be opened again before use.
  EXPECT_EQ(CryptDigestWrite(&d, "abc", &len), 1);
}

TEST(CryptHex, BytesToHexAndBack) {
  const uint8_t b[] = {0x0A, 0xFF};
  char text[16];
  ASSERT_EQ(CryptBytesToHex(b, 2, text, sizeof text, 0), 0);
  EXPECT_STREQ(text, "0aff");
  ASSERT_EQ(CryptBytesToHex(b, 2, text, sizeof text, ':'), 0);
  EXPECT_STREQ(text, "0a:ff");
  // Room for one byte only: the second is not appended.
  ASSERT_EQ(CryptBytesToHex(b, 2, text, 4, 0), 0);
  // "0a" and its terminator take 3 of the 4 characters; the next byte would need 5 in all. The
  // call still returns 0, so a caller sees the cut only in the text.
  EXPECT_STREQ(text, "0a");
  EXPECT_EQ(CryptBytesToHex(nullptr, 2, text, 4, 0), -1);

  uint8_t out[2] = {0, 0};
  ASSERT_EQ(CryptHexToBytes("0aff", 4, out, 2, 0), 0);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  // The last argument is the width of the separator between bytes: 0 for "0aff", 1 for "0A:Ff".
  // Upper and lower case digits may be mixed.
  ASSERT_EQ(CryptHexToBytes("0A:Ff", 5, out, 2, 1), 0);
  EXPECT_EQ(out[1], 0xFF);
  // Three digits leave half a byte over, which is refused with its own code instead of being
  // rounded down.
  EXPECT_EQ(CryptHexToBytes("0af", 3, out, 2, 0), -2);
  EXPECT_EQ(CryptHexToBytes(nullptr, 3, out, 2, 0), -1);

  EXPECT_EQ(CryptCompareBytes("abc", "abc", 3), 0);
  // The result tells equal from different and gives no order: "abc" against "abd" is 1, where
  // memcmp would be negative. It cannot be used for sorting.
  EXPECT_EQ(CryptCompareBytes("abc", "abd", 3), 1);
  EXPECT_EQ(CryptCompareBytes(nullptr, "abd", 3), -1);
}

// The two inputs have different lengths, 3 and 2, and neither matches the 4 bytes asked for, so
// the expected values also fix how the inputs are stretched over the output. Changing them would
// change whatever is keyed through this function.
TEST(CryptMix, HandComputedAndArguments) {
  const uint8_t a[] = {1, 2, 3}, b[] = {4, 5};
  uint8_t out[4];
  ASSERT_EQ(CryptMixBytes(a, 3, b, 2, out, 4), 0);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{4, 5, 5, 6}));
  uint8_t keep = 0x77;
  // Asking for no output succeeds, but an input of length zero is an error, as there would be
  // nothing to mix from.
  EXPECT_EQ(CryptMixBytes(a, 3, b, 2, &keep, 0), 0);
  EXPECT_EQ(keep, 0x77) << "n = 0 writes nothing";
  EXPECT_EQ(CryptMixBytes(a, 0, b, 2, out, 4), 2);
  EXPECT_EQ(CryptMixBytes(a, 3, nullptr, 2, out, 4), 2);
}

// The derivation must depend on the seed alone: equal seeds give equal bytes in separate calls,
// and a changed seed gives others. Time or random input in the pool would break the first
// comparison.
TEST(CryptPool, DeterministicPerSeed) {
  uint8_t x[48], y[48], z[48];
  ASSERT_EQ(CryptDeriveBytes("seed-one", 8, x, sizeof x), 0);
  ASSERT_EQ(CryptDeriveBytes("seed-one", 8, y, sizeof y), 0);
  ASSERT_EQ(CryptDeriveBytes("seed-two", 8, z, sizeof z), 0);
  EXPECT_EQ(memcmp(x, y, sizeof x), 0);
  EXPECT_NE(memcmp(x, z, sizeof x), 0);
  EXPECT_EQ(CryptDeriveBytes(nullptr, 8, x, 4), 2);
  EXPECT_EQ(CryptDeriveBytes("s", 1, x, 0), 2);

  // Successive draws from one pool differ, and the pool wraps its position safely.
  CryptPool p;
  ASSERT_EQ(CryptPoolInit(&p), 0);
  ASSERT_EQ(CryptPoolAdd(&p, "abc", 3), 0);
  uint8_t big[4000], again[20];
  ASSERT_EQ(CryptPoolBytes(&p, big, sizeof big), 0);
  ASSERT_EQ(CryptPoolBytes(&p, again, sizeof again), 0);
  // Only the first 20 bytes of the large draw are compared with the second draw; they would match
  // if each draw started again from the same pool state.
  EXPECT_NE(memcmp(big, again, sizeof again), 0);
  EXPECT_EQ(CryptPoolClear(&p), 0);
  EXPECT_EQ(CryptPoolAdd(nullptr, "a", 1), 1);
  EXPECT_EQ(CryptPoolBytes(nullptr, big, 1), 1);
}

// Every kind from 0 to 3 is enciphered and deciphered with the same key and IV.
TEST(CryptMemCipher, RoundTripEveryKind) {
  uint8_t key[32], iv[16];
  for (int i = 0; i < 32; i++) key[i] = (uint8_t)(i * 3 + 1);
  for (int i = 0; i < 16; i++) iv[i] = (uint8_t)(200 - i);
  std::string plain = "a message that spans several cipher blocks, 0123456789";
  for (int kind = 0; kind <= 3; kind++) {
    uint8_t enc[128], dec[128];
    // Both lengths are in and out values: room before the call, bytes produced after it.
    // Deciphering takes ne rather than the plain size, because padding can make the enciphered
    // form longer, and nd must come back without that padding.
    int ne = sizeof enc, nd = sizeof dec;
    ASSERT_EQ(CryptMemCipher(CRYPT_ENCIPHER, kind, key, 32, iv, 16, plain.data(), (int)plain.size(),
                             enc, &ne), 0) << kind;
    EXPECT_NE(memcmp(enc, plain.data(), plain.size()), 0);
    ASSERT_EQ(CryptMemCipher(CRYPT_DECIPHER, kind, key, 32, iv, 16, enc, ne, dec, &nd), 0) << kind;
    EXPECT_EQ(std::string((char*)dec, nd), plain) << kind;
  }
  uint8_t out[8];
  int n = sizeof out;
  // The 54-byte message cannot fit into 8 bytes, so the call fails instead of returning a part of
  // it.
  EXPECT_EQ(CryptMemCipher(CRYPT_ENCIPHER, 1, key, 32, iv, 16, plain.data(), (int)plain.size(), out,
                           &n), 3) << "output too small";
  n = sizeof out;
  EXPECT_EQ(CryptMemCipher(CRYPT_ENCIPHER, 1, key, 16, iv, 16, "x", 1, out, &n), 3) << "short key";
  // OFB keeps the length: the preset buffer cipher.
  uint8_t ofb[64], back[64];
  int no = sizeof ofb, nb = sizeof back;
  ASSERT_EQ(CryptBufferEncipher(key, iv, plain.data(), (int)plain.size(), ofb, &no), 0);
  // A stream mode such as OFB adds no padding, so 54 bytes stay 54 and the output buffer need not
  // be larger than the input.
  EXPECT_EQ(no, (int)plain.size());
  ASSERT_EQ(CryptBufferDecipher(key, iv, ofb, no, back, &nb), 0);
  EXPECT_EQ(std::string((char*)back, nb), plain);
}

// One context enciphers the same text twice with a reset between. Without going back to the
// starting IV, the second block would be chained to the first and differ.
TEST(CryptMemCipher, ResetStartsANewMessage) {
  uint8_t key[32] = {1}, iv[16] = {2};
  CryptMemCipherCtx m;
  ASSERT_EQ(CryptMemCipherOpen(&m, 1, CRYPT_ENCIPHER, key, 32, iv, 16), 0);
  std::string first, second;
  for (std::string* out : {&first, &second}) {
    int n = 5;
    ASSERT_EQ(CryptMemCipherWrite(&m, "hello", &n), 0);
    char buf[64];
    n = sizeof buf;
    // The read also ends the message: it hands out the padded last block although no separate
    // finish is called.
    ASSERT_EQ(CryptMemCipherRead(&m, buf, &n), 0);
    *out = std::string(buf, n);
    ASSERT_EQ(CryptMemCipherReset(&m), 0);
  }
  CryptMemCipherClose(&m);
  // "hello" has 5 bytes and is padded to one full 16-byte block.
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first, second);
}

TEST(CryptDigestFile, RoundTripAndChangedDataRefused) {
  qtest::TempRoot root;
  root.make("f/x");
  const char msg[] = "payload of the framed file";
  // sizeof counts the terminating zero, so it is stored and compared as part of the content.
  ASSERT_EQ(CryptWriteDigestFile(1, "/f/framed.dat", msg, sizeof msg), 0);
  uint8_t* data = nullptr;
  int len = 0;
  ASSERT_EQ(CryptReadDigestFile(1, "/f/framed.dat", &data, &len), 0);
  EXPECT_EQ(len, (int)sizeof msg);
  EXPECT_EQ(memcmp(data, msg, sizeof msg), 0);
  free(data);

  std::string raw = root.read("f/framed.dat");
  // The frame is 28 bytes in front of the content: 4, then the 20-byte SHA-1 digest, then 4 more.
  ASSERT_EQ(raw.size(), 4 + 20 + 4 + sizeof msg);
  // With 28 bytes of frame, offset 30 is the third content byte. One flipped bit there leaves the
  // frame well formed, so only the digest comparison can notice it.
  raw[30] ^= 1;
  root.write("f/framed.dat", raw);
  EXPECT_EQ(CryptReadDigestFile(1, "/f/framed.dat", &data, &len), -4);
  // The pointer still held the block freed above, so a null here shows that the failing call
  // clears it and a caller cannot free it twice.
  EXPECT_EQ(data, nullptr);
  // Ten bytes end inside the digest, so the frame itself is incomplete, which has another code
  // than a digest that does not match.
  root.write("f/framed.dat", raw.substr(0, 10));
  EXPECT_EQ(CryptReadDigestFile(1, "/f/framed.dat", &data, &len), -3);
  EXPECT_EQ(CryptWriteDigestFile(1, "/nofolder/x.dat", msg, sizeof msg), -2);
  EXPECT_EQ(CryptWriteDigestFile(1, "/f/x.dat", nullptr, 3), -1);
}

// One identity is made once: the prime search is the slow part.
class ClientIdentityTest : public testing::Test {
 protected:
  // This runs once before the first test of the class, and the identity is shared by them all.
  // Tests must therefore not change or free it; they make identities of their own for that.
  static void SetUpTestSuite() {
    ASSERT_EQ(ClientIdentityCreate(&a_, "seed material", 13, "cabinet-0042"), 0);
  }
  static void TearDownTestSuite() { ClientIdentityFree(&a_); }
  static ClientIdentity a_;
};
ClientIdentity ClientIdentityTest::a_;

// With a null start pointer i2d_PUBKEY allocates the buffer itself, and it must go back through
// OPENSSL_free. A failed conversion gives an empty string.
std::string PublicDer(EVP_PKEY* k) {
  unsigned char* der = nullptr;
  int n = i2d_PUBKEY(k, &der);
  std::string s((char*)der, n > 0 ? n : 0);
  OPENSSL_free(der);
  return s;
}

// The key follows the seed and not the name: b has another name but the same key, while c has the
// same name and a seed differing only in the case of its last letter.
TEST_F(ClientIdentityTest, SameSeedSameKeyOtherSeedOtherKey) {
  ClientIdentity b, c;
  ASSERT_EQ(ClientIdentityCreate(&b, "seed material", 13, "another name"), 0);
  ASSERT_EQ(ClientIdentityCreate(&c, "seed materiaL", 13, "cabinet-0042"), 0);
  EXPECT_EQ(EVP_PKEY_eq(a_.key, b.key), 1);
  EXPECT_NE(PublicDer(a_.key), PublicDer(c.key));
  // The passphrase is derived from the seed too, so a key file written earlier can be opened again
  // by an identity made from the same seed.
  EXPECT_STREQ(a_.keyPass, b.keyPass);
  ClientIdentityFree(&b);
  ClientIdentityFree(&c);
  EXPECT_EQ(ClientIdentityCreate(nullptr, "s", 1, "n"), 1);
  EXPECT_EQ(ClientIdentityCreate(&b, nullptr, 0, "n"), 2);
}

TEST_F(ClientIdentityTest, CertificateIsV3Sha256AndCurrentlyValid) {
  EXPECT_EQ(EVP_PKEY_get_bits(a_.key), 2048);
  // X.509 versions are stored counting from zero, so 2 means version 3.
  EXPECT_EQ(X509_get_version(a_.cert), 2);
  EXPECT_EQ(X509_get_signature_nid(a_.cert), NID_sha256WithRSAEncryption);
  EXPECT_EQ(X509_verify(a_.cert, a_.key), 1);
  // X509_cmp_current_time gives -1 for a time in the past, 1 for one in the future and 0 on error,
  // so both checks also fail on an unreadable date.
  EXPECT_EQ(X509_cmp_current_time(X509_get0_notBefore(a_.cert)), -1);
  EXPECT_EQ(X509_cmp_current_time(X509_get0_notAfter(a_.cert)), 1);
  char cn[64];
  X509_NAME_get_text_by_NID(X509_get_subject_name(a_.cert), NID_commonName, cn, sizeof cn);
  EXPECT_STREQ(cn, "cabinet-0042");
  // Subject and issuer are the same, as the certificate is signed with its own key.
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(a_.cert), X509_get_issuer_name(a_.cert)), 0);

  char text[4096];
  ASSERT_EQ(ClientIdentityDescribe(&a_, text, sizeof text), 0);
  // Searching backwards from position 0 can match only at the start, so this means "begins with".
  EXPECT_EQ(std::string(text).rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  char tiny[11];
  ASSERT_EQ(ClientIdentityDescribe(&a_, tiny, sizeof tiny), 0);
  // An 11-character buffer gets the first 10 characters and a terminator, and the call still
  // returns 0. Success therefore does not mean the certificate is complete.
  EXPECT_EQ(strlen(tiny), 10u);
  EXPECT_EQ(ClientIdentityDescribe(&a_, tiny, 0), 2);
}

TEST_F(ClientIdentityTest, KeyFileIsEncipheredAndPrivate) {
  qtest::TempRoot root;
  root.make("id/x");
  ASSERT_EQ(ClientIdentityWriteKey(&a_, "/id/client.key"), 0);
  ASSERT_EQ(ClientIdentityWriteCert(&a_, "/id/client.crt"), 0);
  struct stat st;
  ASSERT_EQ(stat((root.path() + "/id/client.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string pem = root.read("id/client.key");
  // This header marks a PKCS#8 key under a passphrase. The two searches after it make sure that
  // neither the unencrypted PKCS#8 form nor the traditional RSA form was written.
  EXPECT_NE(pem.find("BEGIN ENCRYPTED PRIVATE KEY"), std::string::npos);
  EXPECT_EQ(pem.find("BEGIN PRIVATE KEY"), std::string::npos);
  EXPECT_EQ(pem.find("BEGIN RSA PRIVATE KEY"), std::string::npos);

  FILE* f = fopen((root.path() + "/id/client.key").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Without a callback OpenSSL takes the last argument as a zero-terminated passphrase. Reading
  // the key back proves that keyPass is the one used for the file.
  EVP_PKEY* back = PEM_read_PrivateKey(f, nullptr, nullptr, (void*)a_.keyPass);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(back, a_.key), 1);
  EVP_PKEY_free(back);
  EXPECT_NE(root.read("id/client.crt").find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_EQ(ClientIdentityWriteKey(&a_, "/missing-folder/k"), 3);
}

// The online client's two halves make their identities from one seed on their own threads: the
// key is searched once and each gets a copy of it that signs its own certificate; forgotten, the
// same seed derives the same key again.
TEST(ClientIdentityThreads, OneSeedOnTwoThreadsGivesOneKeyToEach) {
  static const char kSeed[] = "two threads' seed";
  ClientIdentity ids[2];
  // Starting at -1 means a thread that stored no result would be noticed. The results are read
  // only after both joins, so no lock is needed.
  int rcs[2] = {-1, -1};
  std::thread a([&] { rcs[0] = ClientIdentityCreate(&ids[0], kSeed, sizeof kSeed, "engine"); });
  std::thread b([&] { rcs[1] = ClientIdentityCreate(&ids[1], kSeed, sizeof kSeed, "xfer"); });
  a.join();
  b.join();
  ASSERT_EQ(rcs[0], 0);
  ASSERT_EQ(rcs[1], 0);
  // Each identity owns its key object and can be freed without touching the other.
  EXPECT_NE(ids[0].key, ids[1].key) << "copies, not one shared object";
  EXPECT_EQ(EVP_PKEY_eq(ids[0].key, ids[1].key), 1);
  for (ClientIdentity& id : ids) EXPECT_EQ(X509_verify(id.cert, id.key), 1);
  // Forgetting drops the remembered keys only. The identities already handed out keep their
  // copies, which is why ids[0] can still be compared with the newly derived key.
  ClientIdentityForgetKeys();
  ClientIdentity again;
  ASSERT_EQ(ClientIdentityCreate(&again, kSeed, sizeof kSeed, "again"), 0);
  EXPECT_EQ(EVP_PKEY_eq(again.key, ids[0].key), 1);
  ClientIdentityFree(&again);
  for (ClientIdentity& id : ids) ClientIdentityFree(&id);
}

}  // namespace
