// Development certificates: a certificate authority of our own and the server certificates it
// signs, for the data tree's region certificates, the test servers and a developer's stand-ins.
// Keys are RSA-2048, signatures SHA-256. Nothing here is for a cabinet in the field.
#pragma once
#include <cstdint>

struct evp_pkey_st;
struct x509_st;

enum DevCaResult {
  DEVCA_OK = 0,
  DEVCA_BAD_ARGUMENT = 1,
  DEVCA_KEY_FAILED = 2,   // the key could not be made
  DEVCA_CERT_FAILED = 3,  // the certificate could not be made or signed
  DEVCA_FILE_FAILED = 4,  // a file could not be read or written
};

struct DevCaPair {
  evp_pkey_st* key;
  x509_st* cert;
};

// A self-signed CA named commonName, valid from a day ago for the given days.
int DevCaMakeAuthority(DevCaPair* out, const char* commonName, int days);
// A server certificate for the names (each a DNS name or an IP address, at least one), signed by
// the CA, valid from notBeforeSeconds to notAfterSeconds relative to now (negative: in the past).
int DevCaIssueServer(const DevCaPair* ca, const char* const* names, int nameCount, int64_t notBeforeSeconds,
                     int64_t notAfterSeconds, DevCaPair* out);
// PEM files: the key unencrypted with mode 0600, the certificate 0644.
int DevCaWritePair(const DevCaPair* pair, const char* keyPath, const char* certPath);
int DevCaReadPair(const char* keyPath, const char* certPath, DevCaPair* out);
void DevCaFree(DevCaPair* pair);
