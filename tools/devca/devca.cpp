/*
 * Makes RSA keys with X.509 certificates for development: a self-signed authority, and server
 * certificates signed by it. Both go through the same steps: a new key, a certificate body from
 * NewCert, the issuer name, the extensions, and the signature last. A DevCaPair owns its key and
 * certificate until DevCaFree. The functions that fill one clear it first without freeing old
 * contents, so a pair in use must be freed before it is passed in again. Pairs are stored as two
 * PEM files and checked against each other when read back.
 */
#include "devca.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/crypt.h"

namespace {
constexpr int kRsaBits = 2048;
constexpr int kSerialBytes = 16;
constexpr long kDaySeconds = 24L * 60 * 60;
constexpr mode_t kKeyMode = 0600;
constexpr mode_t kCertMode = 0644;
const char kCountry[] = "US";
const char kOrganisation[] = "Quendle development";

// issuer supplies what an authority key identifier refers to, and cert the key that "hash" is
// computed from, so the public key must be set beforehand. X509_add_ext stores a copy, which is
// why ext is freed on success as well; freeing null is allowed.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  // There is no configuration database, so value has to be complete in itself and cannot refer to
  // a section.
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  bool ok = ext && X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A fresh certificate body: random serial, the validity window, the subject, the public key.
X509* NewCert(EVP_PKEY* key, const char* commonName, int64_t notBefore, int64_t notAfter) {
  X509* cert = X509_new();
  uint8_t serial[kSerialBytes];
  if (!cert || RAND_bytes(serial, sizeof serial) != 1) {
    X509_free(cert);
    return nullptr;
  }
  serial[0] &= 0x7F;  // a positive serial number
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  X509_NAME* name = X509_get_subject_name(cert);
  // Version numbers count from zero, so 2 means X.509 v3, which extensions require. Both validity
  // bounds are offsets in seconds from the present: -86400 is a day ago. The chain stops at the
  // first failure, and the half-made certificate is then freed.
  bool ok = bn && X509_set_version(cert, 2) == 1 && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) &&
            X509_gmtime_adj(X509_getm_notBefore(cert), long(notBefore)) &&
            X509_gmtime_adj(X509_getm_notAfter(cert), long(notAfter)) && X509_set_pubkey(cert, key) == 1 &&
            X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, (const unsigned char*)kCountry, -1, -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const unsigned char*)kOrganisation, -1, -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, (const unsigned char*)commonName, -1, -1, 0) == 1;
  BN_free(bn);
  if (!ok) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

bool IsAddress(const char* name) {
  unsigned char raw[sizeof(in6_addr)];
  return inet_pton(AF_INET, name, raw) == 1 || inet_pton(AF_INET6, name, raw) == 1;
}

FILE* OpenWith(const char* path, mode_t mode) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  // The mode passed to open applies just to a newly created file and is cut by the umask; this
  // sets it on an existing file too, before anything is written.
  fchmod(fd, mode);
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}
}  // namespace

int DevCaMakeAuthority(DevCaPair* out, const char* commonName, int days) {
  if (!out) return DEVCA_BAD_ARGUMENT;
  // Cleared before the other checks, so DevCaFree on the pair after any failure has nothing stale
  // to free.
  memset(out, 0, sizeof *out);
  if (!commonName || !commonName[0] || days <= 0) return DEVCA_BAD_ARGUMENT;
  if (CryptLibInit() != 0) return DEVCA_KEY_FAILED;
  out->key = EVP_RSA_gen(kRsaBits);
  if (!out->key) return DEVCA_KEY_FAILED;
  // The validity starts a day back, so a machine whose clock is somewhat behind still accepts it.
  // For 10 days the window runs from -86400 to 864000 seconds.
  out->cert = NewCert(out->key, commonName, -kDaySeconds, int64_t(days) * kDaySeconds);
  // Issuer and subject are the same name, which makes it self-signed. The subject key identifier
  // set here is what DevCaIssueServer later refers to through "keyid". Signing comes last because
  // the signature covers all the fields before it.
  bool ok = out->cert && X509_set_issuer_name(out->cert, X509_get_subject_name(out->cert)) == 1 &&
            AddExtension(out->cert, out->cert, NID_basic_constraints, "critical,CA:TRUE") &&
            AddExtension(out->cert, out->cert, NID_key_usage, "critical,keyCertSign,cRLSign") &&
            AddExtension(out->cert, out->cert, NID_subject_key_identifier, "hash") &&
            X509_sign(out->cert, out->key, EVP_sha256()) > 0;
  if (!ok) {
    DevCaFree(out);
    return DEVCA_CERT_FAILED;
  }
  return DEVCA_OK;
}

int DevCaIssueServer(const DevCaPair* ca, const char* const* names, int nameCount, int64_t notBeforeSeconds,
                     int64_t notAfterSeconds, DevCaPair* out) {
  if (!out) return DEVCA_BAD_ARGUMENT;
  memset(out, 0, sizeof *out);
  if (!ca || !ca->key || !ca->cert || !names || nameCount <= 0 || !names[0] || !names[0][0])
    return DEVCA_BAD_ARGUMENT;
  std::string alt;
  for (int i = 0; i < nameCount; i++) {
    // Commas separate the entries of the extension value, so a name containing one would be read
    // as two.
    if (!names[i] || !names[i][0] || strchr(names[i], ',')) return DEVCA_BAD_ARGUMENT;
    alt += std::string(alt.empty() ? "" : ",") + (IsAddress(names[i]) ? "IP:" : "DNS:") + names[i];
  }
  if (CryptLibInit() != 0) return DEVCA_KEY_FAILED;
  out->key = EVP_RSA_gen(kRsaBits);
  if (!out->key) return DEVCA_KEY_FAILED;
  // The first name also serves as the common name. Both times count from now, so a negative end
  // gives a certificate that has already expired.
  out->cert = NewCert(out->key, names[0], notBeforeSeconds, notAfterSeconds);
  bool ok = out->cert && X509_set_issuer_name(out->cert, X509_get_subject_name(ca->cert)) == 1 &&
            AddExtension(out->cert, ca->cert, NID_basic_constraints, "critical,CA:FALSE") &&
            AddExtension(out->cert, ca->cert, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
            AddExtension(out->cert, ca->cert, NID_ext_key_usage, "serverAuth") &&
            AddExtension(out->cert, ca->cert, NID_authority_key_identifier, "keyid") &&
            AddExtension(out->cert, ca->cert, NID_subject_alt_name, alt.c_str()) &&
            X509_sign(out->cert, ca->key, EVP_sha256()) > 0;
  if (!ok) {
    DevCaFree(out);
    return DEVCA_CERT_FAILED;
  }
  return DEVCA_OK;
}

int DevCaWritePair(const DevCaPair* pair, const char* keyPath, const char* certPath) {
  if (!pair || !pair->key || !pair->cert || !keyPath || !certPath) return DEVCA_BAD_ARGUMENT;
  FILE* k = OpenWith(keyPath, kKeyMode);
  // No cipher is given, so the key is written in plain PEM; the owner-only file mode is what
  // restricts access to it.
  bool ok = k && PEM_write_PrivateKey(k, pair->key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Buffered bytes may not reach the file until fclose, so a full disk can show up here first.
  if (k && fclose(k) != 0) ok = false;
  // The certificate file is not opened unless the key was written, so a failed key write leaves an
  // existing certificate as it was.
  FILE* c = ok ? OpenWith(certPath, kCertMode) : nullptr;
  ok = ok && c && PEM_write_X509(c, pair->cert) == 1;
  if (c && fclose(c) != 0) ok = false;
  return ok ? DEVCA_OK : DEVCA_FILE_FAILED;
}

int DevCaReadPair(const char* keyPath, const char* certPath, DevCaPair* out) {
  if (!out) return DEVCA_BAD_ARGUMENT;
  memset(out, 0, sizeof *out);
  if (!keyPath || !certPath) return DEVCA_BAD_ARGUMENT;
  if (CryptLibInit() != 0) return DEVCA_KEY_FAILED;
  FILE* k = fopen(keyPath, "rb");
  if (k) {
    // No pass phrase prompt: an enciphered key is no development key.
    out->key = PEM_read_PrivateKey(k, nullptr, [](char*, int, int, void*) { return 0; }, nullptr);
    fclose(k);
  }
  FILE* c = fopen(certPath, "rb");
  if (c) {
    out->cert = PEM_read_X509(c, nullptr, nullptr, nullptr);
    fclose(c);
  }
  // A missing or unreadable file leaves its pointer null and ends here too. A key and certificate
  // that do not belong together are refused, and whatever was loaded is freed.
  if (!out->key || !out->cert || X509_check_private_key(out->cert, out->key) != 1) {
    DevCaFree(out);
    return DEVCA_FILE_FAILED;
  }
  return DEVCA_OK;
}

void DevCaFree(DevCaPair* pair) {
  if (!pair) return;
  EVP_PKEY_free(pair->key);
  X509_free(pair->cert);
  // Nulled so that a second call frees nothing.
  pair->key = nullptr;
  pair->cert = nullptr;
}
